// The package unit of the platform's own packages: process attach registers
// the module record, detach unregisters it (freeing a resource module), and
// the entry points run the unit table.
#include "sysinit/SysInit.h"

#include "rtl/Modules.h"

namespace {

System::TLibModule gModule;

void LocalAnchor() {}

__attribute__((constructor)) void ProcessAttach() {
  SysInit::HInstance = System::InstanceOfAddress(reinterpret_cast<const void*>(&LocalAnchor));
  gModule.Instance = SysInit::HInstance;
  gModule.CodeInstance = 0;
  gModule.DataInstance = 0;
  System::RegisterModule(&gModule);
}

__attribute__((destructor)) void ProcessDetach() {
  System::UnregisterModule(&gModule);
  if (gModule.ResInstance != 0 && gModule.ResInstance != gModule.Instance) System::ReleaseModule(gModule.ResInstance);
}

}  // namespace

extern "C" {

ZV_EXPORT void Initialize() { SysUtils::PackageLoad(&SysInit::PackageUnitTable, &gModule); }
ZV_EXPORT void Finalize() { SysUtils::PackageUnload(&SysInit::PackageUnitTable, &gModule); }
ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return &SysInit::PackageUnitTable; }

}
