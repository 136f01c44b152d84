// The package unit of the platform's own packages: process attach registers
// the module record, detach unregisters it (freeing a resource module), and
// the entry points run the unit table.
#include "sysinit/SysInit.h"

#include "rtl/Modules.h"

namespace {

System::TLibModule gModule;

void LocalAnchor() {}

__attribute__((constructor)) void ProcessAttach() { SysInit::AttachModule(gModule, reinterpret_cast<const void*>(&LocalAnchor)); }

__attribute__((destructor)) void ProcessDetach() { SysInit::DetachModule(gModule); }

}  // namespace

extern "C" {

ZV_EXPORT void Initialize() { SysUtils::PackageLoad(&SysInit::PackageUnitTable, &gModule); }
ZV_EXPORT void Finalize() { SysUtils::PackageUnload(&SysInit::PackageUnitTable, &gModule); }
ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return &SysInit::PackageUnitTable; }

}
