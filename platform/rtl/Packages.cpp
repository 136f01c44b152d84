#include "rtl/Packages.h"

#include <dirent.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace SysUtils {

using System::TResId;

namespace {

constexpr const char* kStartupUnit = "SysInit";

void CheckName(std::string_view name, const char* what) {
  if (name.empty()) throw EInvalidManifest(Format("%s with an empty name", {what}));
  if (name.find('\0') != std::string_view::npos) throw EInvalidManifest(Format("%s with a NUL byte in its name", {what}));
}

void PutU32(TBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutName(TBytes& out, const String& name) {
  out.push_back(PackageNameHash(name));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
}

// Reads the manifest front to back; every read checks the bytes left.
class TManifestReader {
 public:
  explicit TManifestReader(TByteSpan bytes) : FBytes(bytes) {}

  std::uint32_t U32(const char* what) {
    if (Left() < 4) Fail(Format("truncated in %s", {what}));
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(FBytes[FPos + i]) << (8 * i);
    FPos += 4;
    return v;
  }

  std::uint8_t U8(const char* what) {
    if (Left() < 1) Fail(Format("truncated in %s", {what}));
    return FBytes[FPos++];
  }

  String Name(std::uint8_t hash, const char* what) {
    size_t start = FPos;
    while (FPos < FBytes.size() && FBytes[FPos] != 0) ++FPos;
    if (FPos == FBytes.size()) Fail(Format("unterminated name in %s", {what}));
    String name(reinterpret_cast<const char*>(FBytes.data() + start), FPos - start);
    ++FPos;
    if (name.empty()) Fail(Format("empty name in %s", {what}));
    if (PackageNameHash(name) != hash) Fail(Format("wrong name hash of '%s' in %s", {name, what}));
    return name;
  }

  // A count of entries of at least minSize bytes each must fit in what is left.
  std::uint32_t Count(const char* what, size_t minSize) {
    std::uint32_t n = U32(what);
    if (n > Left() / minSize) Fail(Format("%s count %u exceeds the manifest's size", {what, n}));
    return n;
  }

  void Finish() {
    size_t padding = Left();
    if (padding > 3) Fail(Format("%u bytes after the package name", {static_cast<unsigned>(padding)}));
    for (size_t i = FPos; i < FBytes.size(); ++i)
      if (FBytes[i] != 0) Fail("non-zero padding");
    if (FBytes.size() % 4 != 0) Fail("size is not a multiple of four");
  }

 private:
  size_t Left() const { return FBytes.size() - FPos; }
  [[noreturn]] void Fail(const String& why) { throw EInvalidManifest("invalid PACKAGEINFO: " + why); }

  TByteSpan FBytes;
  size_t FPos = 0;
};

struct TLoadedPackage {
  String File;
  String Name;
  int Count = 0;
};

std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex m;
  return m;
}

std::map<HMODULE, TLoadedPackage>& Loaded() {
  static std::map<HMODULE, TLoadedPackage> loaded;
  return loaded;
}

std::vector<String>& SearchPath() {
  static std::vector<String> path;
  return path;
}

bool FileExists(const String& path) { return access(path.c_str(), R_OK) == 0; }

String FolderOf(const String& path) {
  size_t slash = path.rfind('/');
  return slash == String::npos ? String(".") : path.substr(0, slash);
}

std::optional<TPackageInfo> ManifestOf(HMODULE module) {
  try {
    auto bytes = System::FindModuleResource(module, System::RT_RCDATA, "PACKAGEINFO");
    if (!bytes) return std::nullopt;
    return ReadPackageInfo(*bytes);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// The other loaded packages: every registered module with a manifest, and
// the packages this loader opened.
std::vector<HMODULE> OtherPackages(HMODULE self) {
  std::set<HMODULE> modules;
  System::EnumModules([&](const System::TLibModule& m) {
    modules.insert(m.Instance);
    return true;
  });
  for (const auto& [module, pkg] : Loaded()) modules.insert(module);
  modules.erase(self);
  return {modules.begin(), modules.end()};
}

void CheckDuplicateUnits(const String& file, const TPackageInfo& info, HMODULE self) {
  for (HMODULE other : OtherPackages(self)) {
    auto otherInfo = ManifestOf(other);
    if (!otherInfo) continue;
    for (const TPackageUnit& unit : info.Contains) {
      if (SameText(unit.Name, kStartupUnit)) continue;
      for (const TPackageUnit& otherUnit : otherInfo->Contains)
        if (SameText(unit.Name, otherUnit.Name))
          throw EPackageError(Format("Cannot load package '%s' (%s): it contains unit '%s', which is also contained in package '%s'",
                                     {info.Name, file, unit.Name, otherInfo->Name}));
    }
  }
}

void CallEntry(HMODULE module, const char* entry, const String& file) {
  auto proc = reinterpret_cast<TProcedure>(System::ModuleSymbol(module, entry));
  if (!proc) throw EPackageError(Format("Package '%s' has no %s entry point", {file, entry}));
  proc();
}

// Opens the package and hands it out only once everything has succeeded.
class TOpenedPackage {
 public:
  explicit TOpenedPackage(HMODULE module) : FModule(module) {}
  ~TOpenedPackage() {
    if (FModule) System::ReleaseModule(FModule);
  }
  HMODULE Module() const { return FModule; }
  HMODULE Release() { return std::exchange(FModule, 0); }

 private:
  HMODULE FModule;
};

}  // namespace

std::uint8_t PackageNameHash(std::string_view name) {
  std::uint8_t h = 0;
  for (char ch : name) {
    auto c = static_cast<std::uint8_t>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    h = static_cast<std::uint8_t>(((h << 3) | (h >> 5)) ^ c);
  }
  return h;
}

TBytes WritePackageInfo(const TPackageInfo& info) {
  TBytes out;
  PutU32(out, info.Flags);
  PutU32(out, static_cast<std::uint32_t>(info.Requires.size()));
  for (const String& r : info.Requires) {
    CheckName(r, "required package");
    PutName(out, r);
  }
  PutU32(out, static_cast<std::uint32_t>(info.Contains.size()));
  for (const TPackageUnit& u : info.Contains) {
    CheckName(u.Name, "contained unit");
    out.push_back(u.Flags);
    PutName(out, u.Name);
  }
  CheckName(info.Name, "package");
  PutName(out, info.Name);
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

TPackageInfo ReadPackageInfo(TByteSpan bytes) {
  TManifestReader r(bytes);
  TPackageInfo info;
  info.Flags = r.U32("the flags");
  std::uint32_t requireCount = r.Count("the required packages", 3);
  for (std::uint32_t i = 0; i < requireCount; ++i) {
    std::uint8_t hash = r.U8("the required packages");
    info.Requires.push_back(r.Name(hash, "the required packages"));
  }
  std::uint32_t containCount = r.Count("the contained units", 4);
  for (std::uint32_t i = 0; i < containCount; ++i) {
    TPackageUnit unit;
    unit.Flags = r.U8("the contained units");
    std::uint8_t hash = r.U8("the contained units");
    unit.Name = r.Name(hash, "the contained units");
    info.Contains.push_back(std::move(unit));
  }
  std::uint8_t hash = r.U8("the package name");
  info.Name = r.Name(hash, "the package name");
  r.Finish();
  return info;
}

TPackageInfo GetPackageInfo(HMODULE module) {
  auto bytes = System::FindModuleResource(module, System::RT_RCDATA, "PACKAGEINFO");
  if (!bytes) throw EPackageError(Format("Module '%s' has no PACKAGEINFO resource", {System::ModuleFileName(module)}));
  return ReadPackageInfo(*bytes);
}

String GetPackageDescription(HMODULE module) {
  auto bytes = System::FindModuleResource(module, System::RT_RCDATA, "DESCRIPTION");
  if (!bytes) return String();
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
    auto c = static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return Utf16ToUtf8(text);
}

void PackageLoad(const PackageInfoTable* table, const System::TLibModule*) {
  if (!table) return;
  int done = 0;
  try {
    for (; done < table->UnitCount; ++done)
      if (table->UnitInfo[done].Init) table->UnitInfo[done].Init();
  } catch (...) {
    while (done-- > 0)
      if (table->UnitInfo[done].FInit) table->UnitInfo[done].FInit();
    throw;
  }
}

void PackageUnload(const PackageInfoTable* table, const System::TLibModule*) {
  if (!table) return;
  for (int i = table->UnitCount; i-- > 0;)
    if (table->UnitInfo[i].FInit) table->UnitInfo[i].FInit();
}

void SetPackagePath(const std::vector<String>& folders) {
  std::lock_guard lock(LoaderLock());
  SearchPath() = folders;
}

String FindPackageFile(const String& name) {
  if (name.empty()) return String();
  if (name.find('/') != String::npos) return FileExists(name) ? name : String();
  String file = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 ? name : name + ".so";
  std::vector<String> folders;
  {
    std::lock_guard lock(LoaderLock());
    folders = SearchPath();
  }
  folders.push_back(FolderOf(System::ModuleFileName(System::InstanceOfAddress(reinterpret_cast<const void*>(&FindPackageFile)))));
  for (const String& folder : folders)
    if (FileExists(folder + "/" + file)) return folder + "/" + file;
  // Package names ignore letter case; file names here do not.
  for (const String& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    String found;
    while (dirent* entry = readdir(dir))
      if (SameText(entry->d_name, file)) {
        found = folder + "/" + entry->d_name;
        break;
      }
    closedir(dir);
    if (!found.empty()) return found;
  }
  return String();
}

HMODULE LoadPackage(const String& name) {
  std::lock_guard lock(LoaderLock());
  String path = FindPackageFile(name);
  if (path.empty()) throw EPackageError(Format("Can't load package '%s': file not found", {name}));
  // Errors name the file as a person knows it, without the folder.
  String file = path.substr(path.rfind('/') + 1);
  HMODULE module = System::LoadModule(path);
  if (!module) throw EPackageError(Format("Can't load package '%s': %s", {file, System::LastModuleError()}));
  TOpenedPackage opened(module);
  if (auto it = Loaded().find(module); it != Loaded().end()) {
    ++it->second.Count;
    return opened.Release();
  }
  TPackageInfo info;
  try {
    auto bytes = System::FindModuleResource(module, System::RT_RCDATA, "PACKAGEINFO");
    if (!bytes) throw EPackageError(Format("'%s' is not a package: it has no PACKAGEINFO resource", {file}));
    info = ReadPackageInfo(*bytes);
  } catch (const EInvalidManifest& e) {
    throw EPackageError(Format("'%s' has a damaged manifest: %s", {file, e.Message()}));
  } catch (const EInvalidResource& e) {
    throw EPackageError(Format("'%s' has damaged resources: %s", {file, e.Message()}));
  }
  if ((info.Flags & pfModuleTypeMask) != pfPackageModule)
    throw EPackageError(Format("'%s' is not a package: its manifest describes another kind of module", {file}));
  if (!(info.Flags & pfIgnoreDupUnits)) CheckDuplicateUnits(file, info, module);
  CallEntry(module, "Initialize", file);
  Loaded()[module] = TLoadedPackage{path, info.Name, 1};
  return opened.Release();
}

void UnloadPackage(HMODULE module) {
  std::lock_guard lock(LoaderLock());
  auto it = Loaded().find(module);
  if (it == Loaded().end()) throw EPackageError("UnloadPackage: not a package loaded by LoadPackage");
  if (--it->second.Count > 0) {
    System::ReleaseModule(module);
    return;
  }
  String file = it->second.File;
  Loaded().erase(it);
  TOpenedPackage opened(module);  // closed on every path, also when Finalize raises
  CallEntry(module, "Finalize", file);
}

String RegisterProcSymbol(const String& unit) {
  return "_ZN" + IntToStr(static_cast<std::int64_t>(unit.size())) + unit + "8RegisterEv";
}

TProcedure FindRegisterProc(HMODULE module, const String& unit) {
  if (!IsValidIdent(unit)) return nullptr;
  return reinterpret_cast<TProcedure>(System::ModuleSymbol(module, RegisterProcSymbol(unit).c_str()));
}

}  // namespace SysUtils
