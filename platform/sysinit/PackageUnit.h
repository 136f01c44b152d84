// The package unit of a design package, the way the host's build tools
// write it: ZV_PACKAGE_UNIT(Name) in the package's main source defines
//   Name::initialization(reason)   the library's entry point: reason 1
//                                  (process attach) registers the module
//                                  record, 0 (detach) unregisters it; every
//                                  other reason does nothing; always true
//   Name::PackageLoad, Name::PackageUnload, Name::GetPackageInfoTable
//   Initialize, Finalize, GetPackageInfoTable   the same three, unmangled
// with the module record kept inside the package. The shared object's load
// and unload are the process attach and detach.
#pragma once

#include "rtl/Modules.h"
#include "rtl/Packages.h"
#include "sysinit/SysInit.h"

// Expands to a package's entry points around one module record, kept in an unnamed namespace so
// that it stays private to the package's source. Loading the library runs ProcessAttach, which
// calls initialization(1) and so AttachModule; unloading runs ProcessDetach, which calls
// initialization(0) and DetachModule. The address of initialization is the anchor that leads
// AttachModule to the instance handle, so it has to lie in this library. PackageLoad and
// PackageUnload hand the unit table on together with that same record. The macro belongs at global
// scope and once per library: the extern "C" names do not depend on Name, so a second expansion
// would define them twice.
#define ZV_PACKAGE_UNIT(Name)                                                                                    \
  namespace Name {                                                                                               \
  namespace {                                                                                                    \
  System::TLibModule gModule;                                                                                    \
  constexpr int DLL_PROCESS_DETACH = 0;                                                                          \
  constexpr int DLL_PROCESS_ATTACH = 1;                                                                          \
  }                                                                                                              \
  ZV_EXPORT bool initialization(int reason) {                                                                    \
    switch (reason) {                                                                                            \
      case DLL_PROCESS_ATTACH:                                                                                   \
        SysInit::AttachModule(gModule, reinterpret_cast<const void*>(&initialization));                         \
        break;                                                                                                   \
      case DLL_PROCESS_DETACH:                                                                                   \
        SysInit::DetachModule(gModule);                                                                          \
        break;                                                                                                   \
      default:                                                                                                   \
        break;                                                                                                   \
    }                                                                                                            \
    return true;                                                                                                 \
  }                                                                                                              \
  ZV_EXPORT void PackageLoad() { SysUtils::PackageLoad(&SysInit::PackageUnitTable, &gModule); }                  \
  ZV_EXPORT void PackageUnload() { SysUtils::PackageUnload(&SysInit::PackageUnitTable, &gModule); }              \
  ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return &SysInit::PackageUnitTable; }       \
  namespace {                                                                                                    \
  __attribute__((constructor)) void ProcessAttach() { initialization(DLL_PROCESS_ATTACH); }                      \
  __attribute__((destructor)) void ProcessDetach() { initialization(DLL_PROCESS_DETACH); }                       \
  }                                                                                                              \
  }                                                                                                              \
  extern "C" {                                                                                                   \
  ZV_EXPORT void Initialize() { Name::PackageLoad(); }                                                           \
  ZV_EXPORT void Finalize() { Name::PackageUnload(); }                                                           \
  ZV_EXPORT const SysUtils::PackageInfoTable* GetPackageInfoTable() { return Name::GetPackageInfoTable(); }      \
  }
