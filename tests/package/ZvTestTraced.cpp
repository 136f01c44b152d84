// The package unit of a test package that only leaves a trace: its attach,
// Initialize, Finalize and detach, under the name ZV_TEST_PACKAGE_NAME.
#include "ZvTestTrace.h"
#include "sysinit/SysInit.h"

namespace {

System::TLibModule gModule;

__attribute__((constructor)) void ProcessAttach() {
  SysInit::AttachModule(gModule, reinterpret_cast<const void*>(&ProcessAttach));
  ZvTestTrace::Log("attach " ZV_TEST_PACKAGE_NAME);
}

__attribute__((destructor)) void ProcessDetach() {
  ZvTestTrace::Log("detach " ZV_TEST_PACKAGE_NAME);
  SysInit::DetachModule(gModule);
}

}  // namespace

extern "C" {

ZV_EXPORT void Initialize() {
  ZvTestTrace::Log("Initialize " ZV_TEST_PACKAGE_NAME);
  SysUtils::PackageLoad(&SysInit::PackageUnitTable, &gModule);
}

ZV_EXPORT void Finalize() {
  ZvTestTrace::Log("Finalize " ZV_TEST_PACKAGE_NAME);
  SysUtils::PackageUnload(&SysInit::PackageUnitTable, &gModule);
}

ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return &SysInit::PackageUnitTable; }

}
