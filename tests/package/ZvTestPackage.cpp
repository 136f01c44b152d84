// The package unit: the library entry point (attach and detach) with the
// module record, and the package entry points.
#include "ZvTestTrace.h"
#include "sysinit/SysInit.h"

namespace {

System::TLibModule gModule;

void DllEntry(int reason) {
  switch (reason) {
    case 1:
      SysInit::AttachModule(gModule, reinterpret_cast<const void*>(&DllEntry));
      ZvTestTrace::Log("attach ZvTestPackage");
      break;
    case 0:
      ZvTestTrace::Log("detach ZvTestPackage");
      SysInit::DetachModule(gModule);
      break;
    default:
      break;
  }
}

__attribute__((constructor)) void ProcessAttach() { DllEntry(1); }
__attribute__((destructor)) void ProcessDetach() { DllEntry(0); }

}  // namespace

extern "C" {

ZV_EXPORT void Initialize() {
  ZvTestTrace::Log("Initialize ZvTestPackage");
  SysUtils::PackageLoad(&SysInit::PackageUnitTable, &gModule);
}

ZV_EXPORT void Finalize() {
  ZvTestTrace::Log("Finalize ZvTestPackage");
  SysUtils::PackageUnload(&SysInit::PackageUnitTable, &gModule);
}

ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return &SysInit::PackageUnitTable; }

}
