// The package unit of ZarvoProtocolsDesign: the library entry point (process
// attach and detach, with the module record) and the package entry points.
#include <cstdint>

#include "rtl/Modules.h"
#include "rtl/Packages.h"
#include "sysinit/SysInit.h"

namespace ZarvoProtocolsDesign {

namespace {

System::TLibModule gModule;

constexpr int DLL_PROCESS_DETACH = 0;
constexpr int DLL_PROCESS_ATTACH = 1;

}  // namespace

// The library's entry point: reason 1 on load, 0 on unload; every other
// reason does nothing. Always succeeds.
ZV_EXPORT bool initialization(int reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      SysInit::AttachModule(gModule, reinterpret_cast<const void*>(&initialization));
      break;
    case DLL_PROCESS_DETACH:
      SysInit::DetachModule(gModule);
      break;
    default:
      break;
  }
  return true;
}

ZV_EXPORT void PackageLoad() { SysUtils::PackageLoad(&SysInit::PackageUnitTable, &gModule); }
ZV_EXPORT void PackageUnload() { SysUtils::PackageUnload(&SysInit::PackageUnitTable, &gModule); }
ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return &SysInit::PackageUnitTable; }

namespace {
__attribute__((constructor)) void ProcessAttach() { initialization(DLL_PROCESS_ATTACH); }
__attribute__((destructor)) void ProcessDetach() { initialization(DLL_PROCESS_DETACH); }
}  // namespace

}  // namespace ZarvoProtocolsDesign

extern "C" {

ZV_EXPORT void Initialize() { ZarvoProtocolsDesign::PackageLoad(); }
ZV_EXPORT void Finalize() { ZarvoProtocolsDesign::PackageUnload(); }
ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return ZarvoProtocolsDesign::GetPackageInfoTable(); }

}
