// Packages: the PACKAGEINFO manifest, unit tables, and loading.
//
// The manifest (resource RCDATA "PACKAGEINFO"), all integers little-endian:
//   u32 flags
//   u32 number of required packages, then per package:
//       u8 name hash, the package file name (NAME.so), zero-terminated
//   u32 number of contained units, then per unit:
//       u8 unit flags, u8 name hash, the unit name, zero-terminated
//   u8 name hash, the package name, zero-terminated
//   zero bytes up to a multiple of four.
// The name hash (PackageNameHash) is ours: over the ASCII-upper-cased name,
// h = rotate_left_8(h, 3) xor c for each byte c, starting at 0. The reader
// checks every hash, so a damaged name is caught.
//
// Loading (LoadPackage): read the file's manifest without loading the file
// (from memory when it is loaded already), refuse a file that is not a
// package, and check what it requires, package by package and their
// required packages in turn, each file found as FindPackageFile finds it and
// its manifest read the same way: none of their code runs while they are
// checked. A required package that cannot be found or checked stops the load
// before any code of the package runs, with EPackageError "Cannot load
// package NAME: it requires REQUIRED, which cannot be found" (or "..., which
// cannot be loaded: REASON"). Refuse a package that contains a unit that
// another loaded package contains (SysInit, in every package, excepted).
// Then open the required packages, the deepest first (their attaches run),
// then the file itself (its attach runs), and call its Initialize, which
// runs its unit table's initializations in order (PackageLoad). Required
// packages are opened, not initialized: the unit table of each package that
// uses their units initializes those; they stay open while the package is
// loaded. UnloadPackage calls Finalize (the finalizations in reverse,
// PackageUnload), closes the file, which runs the detaches, then closes the
// required packages. Any failure leaves nothing loaded and raises
// EPackageError naming the file.
//
// Entry points of a package, exported unmangled: Initialize, Finalize,
// GetPackageInfoTable. A unit's registration procedure is `void
// Unit::Register()`, found by its Itanium-mangled name.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/Modules.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"

namespace SysUtils {

using System::HMODULE;
using System::TByteSpan;
using System::TBytes;

enum : std::uint32_t {
  pfNeverBuild = 0x00000001,
  pfDesignOnly = 0x00000002,
  pfRunOnly = 0x00000004,
  pfIgnoreDupUnits = 0x00000008,
  // Written by zvpkg: the manifest comes from this platform's build tools.
  pfToolsManifest = 0x00100000,
  pfProducerMask = 0x0C000000,
  pfProducerCpp = 0x08000000,  // the producer code of the C++ build tools
  pfModuleTypeMask = 0xC0000000,
  pfExeModule = 0x00000000,
  pfPackageModule = 0x40000000,
  pfLibModule = 0x80000000,
};

enum : std::uint8_t {
  ufMainUnit = 0x01,
  ufPackageUnit = 0x02,
};

struct ZV_EXPORT TPackageUnit {
  std::uint8_t Flags = 0;
  String Name;
  bool operator==(const TPackageUnit&) const = default;
};

struct ZV_EXPORT TPackageInfo {
  std::uint32_t Flags = 0;
  std::vector<String> Requires;  // file names, NAME.so
  std::vector<TPackageUnit> Contains;
  String Name;
  bool operator==(const TPackageInfo&) const = default;
};

ZV_EXPORT std::uint8_t PackageNameHash(std::string_view name);
// Raises EInvalidManifest for a name that is empty or holds a NUL byte.
ZV_EXPORT TBytes WritePackageInfo(const TPackageInfo& info);
// Raises EInvalidManifest, saying what is wrong, for anything that does not
// follow the layout above: truncation, counts beyond what the bytes can hold,
// empty or unterminated names, wrong hashes, non-zero padding or trailing bytes.
ZV_EXPORT TPackageInfo ReadPackageInfo(TByteSpan bytes);
// The manifest of a loaded module; EPackageError when it has none.
ZV_EXPORT TPackageInfo GetPackageInfo(HMODULE module);
// The manifest of a package file, read from the file without loading it.
// Raises EPackageError naming the file when it cannot be read, is not an ELF
// file, or has no manifest or a damaged one.
ZV_EXPORT TPackageInfo ReadPackageInfoOfFile(const String& path);

// While one lives on a thread, FindPackageFile and ReadPackageInfoOfFile on
// that thread look each name and read each path once and answer from memory
// after that (failures are not kept). A host holds one across one install:
// checking the packages that a package requires, before each load, finds
// and reads the same files again and again, and neither the files nor the
// package path change within it. Scopes nest; the outermost one counts.
class ZV_EXPORT TPackageLookupScope {
 public:
  TPackageLookupScope();
  ~TPackageLookupScope();
  TPackageLookupScope(const TPackageLookupScope&) = delete;
  TPackageLookupScope& operator=(const TPackageLookupScope&) = delete;

 private:
  bool FOutermost;
};
// The text a host shows for the package: its DESCRIPTION resource (UTF-16,
// zero-terminated), or "" without one.
ZV_EXPORT String GetPackageDescription(HMODULE module);

// The unit table: per unit slot an optional initialization and finalization.
using TProcedure = void (*)();
struct PackageUnitEntry {
  TProcedure Init;
  TProcedure FInit;
};
struct PackageInfoTable {
  int UnitCount;
  const PackageUnitEntry* UnitInfo;
};

// Runs the initializations in slot order. When one raises, the finalizations
// of the units initialized so far run in reverse and the error propagates.
ZV_EXPORT void PackageLoad(const PackageInfoTable* table, const System::TLibModule* module);
// Runs the finalizations in reverse slot order.
ZV_EXPORT void PackageUnload(const PackageInfoTable* table, const System::TLibModule* module);

// Folders searched for a package file given without a folder; the folder of
// the run-time library itself is always searched last.
ZV_EXPORT void SetPackagePath(const std::vector<String>& folders);
// The file that LoadPackage(name) would open, or "" when there is none; the
// name's letter case does not matter.
ZV_EXPORT String FindPackageFile(const String& name);

// name: a package name, a file name (NAME.so) or a path.
ZV_EXPORT HMODULE LoadPackage(const String& name);
ZV_EXPORT void UnloadPackage(HMODULE module);

// The Itanium-mangled name of `void Unit::Register()`.
ZV_EXPORT String RegisterProcSymbol(const String& unit);
// The unit's Register procedure exported by the module itself, or nullptr.
ZV_EXPORT TProcedure FindRegisterProc(HMODULE module, const String& unit);

}  // namespace SysUtils
