#include "rtl/Packages.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace SysUtils {

using System::TElfSectionPlace;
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
    if (PackageNameHash(name) != hash) Fail(Format("wrong name hash of '%s' in %s", {Excerpt(name), what}));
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
  std::vector<HMODULE> Required;  // opened for it, in the order they were opened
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

// Errors name a file as a person knows it, without the folder.
String FileNameOf(const String& path) { return path.substr(path.rfind('/') + 1); }

// A required package as a person names it: without the file extension.
String PackageNameOf(const String& file) {
  return file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0 ? file.substr(0, file.size() - 3) : file;
}

// A package file opened for its manifest: the headers that locate the
// resource section are read, then only the header, table and names of the
// resource directory in it, and the one resource's bytes (mapping the
// section costs more than all these reads).
class TPackageFile {
 public:
  explicit TPackageFile(const String& path) : FPath(path) {
    FFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) Fail();
    struct stat st;
    if (fstat(FFd, &st) != 0) Fail();
    FSize = static_cast<std::uint64_t>(st.st_size);
  }
  ~TPackageFile() {
    if (FFd >= 0) close(FFd);
  }
  TPackageFile(const TPackageFile&) = delete;
  TPackageFile& operator=(const TPackageFile&) = delete;

  // Raises EInvalidResource for a file that is not a sound ELF file.
  std::optional<TElfSectionPlace> Section(const char* name) {
    return System::LocateElfSection(
        FSize, [this](std::uint64_t offset, std::uint64_t count) { return ReadAt(offset, count); }, name);
  }

  // A resource of the directory in the section; raises EInvalidResource for
  // a damaged directory.
  std::optional<TBytes> Resource(const TElfSectionPlace& section, const TResId& type, const TResId& name) {
    return System::ReadResourceAt(
        section.Size,
        [this, &section](std::uint64_t offset, std::uint64_t count) { return ReadAt(section.Offset + offset, count); },
        type, name);
  }

 private:
  TBytes ReadAt(std::uint64_t offset, std::uint64_t count) {
    TBytes bytes(count);
    std::uint64_t done = 0;
    while (done < count) {
      ssize_t n = pread(FFd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail();
      if (n == 0) break;  // the file shrank: the caller sees a short read
      done += static_cast<std::uint64_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

  [[noreturn]] void Fail(int error = errno) const {
    throw EPackageError(Format("Can't load package '%s': %s", {FileNameOf(FPath), String(std::strerror(error))}));
  }

  String FPath;
  int FFd = -1;
  std::uint64_t FSize = 0;
};

// The instance handle of the file when it is loaded already, found without
// loading it; 0 when it is not loaded.
HMODULE LoadedInstanceOf(const String& path) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return 0;
  link_map* map = nullptr;
  HMODULE instance = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map ? System::InstanceOfAddress(map->l_ld) : 0;
  dlclose(handle);
  return instance;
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

// self: the package's own instance when it is loaded already, else 0.
void CheckDuplicateUnits(const String& file, const TPackageInfo& info, HMODULE self) {
  for (HMODULE other : OtherPackages(self)) {
    auto otherInfo = ManifestOf(other);
    if (!otherInfo) continue;
    for (const TPackageUnit& unit : info.Contains) {
      if (SameText(unit.Name, kStartupUnit)) continue;
      for (const TPackageUnit& otherUnit : otherInfo->Contains)
        if (SameText(unit.Name, otherUnit.Name))
          throw EPackageError(Format("Cannot load package '%s' (%s): it contains unit '%s', which is also contained in package '%s'",
                                     {Excerpt(info.Name), file, Excerpt(unit.Name), Excerpt(otherInfo->Name)}));
    }
  }
}

void CallEntry(HMODULE module, const char* entry, const String& file) {
  auto proc = reinterpret_cast<TProcedure>(System::ModuleSymbol(module, entry));
  if (!proc) throw EPackageError(Format("Package '%s' has no %s entry point", {file, entry}));
  proc();
}

// The manifest among a package's resources, as `find` finds its bytes; the
// errors name the file.
template <class F>
TPackageInfo ReadManifest(const String& file, F find) {
  try {
    std::optional<TByteSpan> bytes = find();
    if (!bytes) throw EPackageError(Format("'%s' is not a package: it has no PACKAGEINFO resource", {file}));
    return ReadPackageInfo(*bytes);
  } catch (const EInvalidManifest& e) {
    throw EPackageError(Format("'%s' has a damaged manifest: %s", {file, e.Message()}));
  } catch (const EInvalidResource& e) {
    throw EPackageError(Format("'%s' has damaged resources: %s", {file, e.Message()}));
  }
}

// The manifest of a package file. When the file is loaded already (its code
// has run), from memory, which costs far less than reading the file; else
// from the file, so that nothing of it runs.
std::shared_ptr<const TPackageInfo> SharedPackageInfoOfFile(const String& path);

std::shared_ptr<const TPackageInfo> ReadPackageInfoOf(const String& path, HMODULE loaded) {
  if (!loaded) return SharedPackageInfoOfFile(path);
  return std::make_shared<const TPackageInfo>(ReadManifest(
      FileNameOf(path), [&] { return System::FindModuleResource(loaded, System::RT_RCDATA, "PACKAGEINFO"); }));
}

// Modules opened for a package, closed newest first unless handed out.
class TOpenedModules {
 public:
  TOpenedModules() = default;
  explicit TOpenedModules(std::vector<HMODULE> modules) : FModules(std::move(modules)) {}
  ~TOpenedModules() {
    for (auto it = FModules.rbegin(); it != FModules.rend(); ++it) System::ReleaseModule(*it);
  }
  TOpenedModules(const TOpenedModules&) = delete;
  TOpenedModules& operator=(const TOpenedModules&) = delete;
  void Add(HMODULE module) { FModules.push_back(module); }
  std::vector<HMODULE> Release() { return std::exchange(FModules, {}); }

 private:
  std::vector<HMODULE> FModules;
};

// A package file and those it requires, in turn, checked from their
// manifests before any of them is opened.
class TRequiredPackages {
 public:
  // Raises EPackageError for the package itself as LoadPackage does, and
  // names the chain of packages for a required one that fails.
  // loaded: the package's instance when it is loaded already, else 0.
  TRequiredPackages(const String& path, HMODULE loaded) {
    FEntries.push_back(TEntry{path, CheckedInfo(path, loaded), -1, String()});
    Check(0);
  }

  const TPackageInfo& Info() const { return *FEntries.front().Info; }

  // Opens every required package, the deepest first; on failure closes
  // those it opened.
  std::vector<HMODULE> Open() const {
    TOpenedModules opened;
    for (size_t index : FOpenOrder) {
      const TEntry& entry = FEntries[index];
      HMODULE module = System::LoadModule(entry.Path);
      if (!module) {
        String reason = Format("Can't load package '%s': %s", {FileNameOf(entry.Path), System::LastModuleError()});
        Fail(entry.Parent, entry.AsRequired, "cannot be loaded: " + reason);
      }
      opened.Add(module);
    }
    return opened.Release();
  }

 private:
  struct TEntry {
    String Path;
    std::shared_ptr<const TPackageInfo> Info;
    int Parent;         // the entry that first required it; -1 for the package asked for
    String AsRequired;  // the name its parent requires it by
    bool Checking = true;
  };

  static std::shared_ptr<const TPackageInfo> CheckedInfo(const String& path, HMODULE loaded) {
    std::shared_ptr<const TPackageInfo> info = ReadPackageInfoOf(path, loaded);
    if ((info->Flags & pfModuleTypeMask) != pfPackageModule)
      throw EPackageError(
          Format("'%s' is not a package: its manifest describes another kind of module", {FileNameOf(path)}));
    return info;
  }

  void Check(int index) {
    // Held here: entries are added while it is walked.
    const std::shared_ptr<const TPackageInfo> info = FEntries[index].Info;
    for (const String& required : info->Requires) {
      String path = FindPackageFile(required);
      if (path.empty()) Fail(index, required, "cannot be found");
      auto known = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Path == path; });
      if (known != FEntries.end()) {
        if (known->Checking)
          Fail(index, required,
               known - FEntries.begin() == index ? String("is the package itself") : "requires it in turn");
        continue;
      }
      std::shared_ptr<const TPackageInfo> requiredInfo;
      try {
        requiredInfo = CheckedInfo(path, LoadedInstanceOf(path));
      } catch (const EPackageError& e) {
        Fail(index, required, "cannot be loaded: " + e.Message());
      }
      FEntries.push_back(TEntry{path, std::move(requiredInfo), index, required});
      Check(static_cast<int>(FEntries.size() - 1));
    }
    FEntries[index].Checking = false;
    if (index > 0) FOpenOrder.push_back(static_cast<size_t>(index));
  }

  // Raises the error of `required`, required by the entry `index`, wrapped
  // in the errors of the packages that required that one, up to the package
  // asked for.
  [[noreturn]] void Fail(int index, const String& required, const String& which) const {
    String message = Format("Cannot load package %s: it requires %s, which %s",
                            {Excerpt(FEntries[index].Info->Name), Excerpt(PackageNameOf(required)), which});
    for (int i = index; FEntries[i].Parent >= 0; i = FEntries[i].Parent)
      message = Format("Cannot load package %s: it requires %s, which cannot be loaded: %s",
                       {Excerpt(FEntries[FEntries[i].Parent].Info->Name), Excerpt(PackageNameOf(FEntries[i].AsRequired)),
                        message});
    throw EPackageError(message);
  }

  std::vector<TEntry> FEntries;
  std::vector<size_t> FOpenOrder;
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

namespace {

// What the thread's outermost TPackageLookupScope has found and read.
struct TPackageLookups {
  std::unordered_map<String, String> Files;
  std::unordered_map<String, std::shared_ptr<const TPackageInfo>> Manifests;
};
thread_local TPackageLookups* tLookups = nullptr;
}  // namespace

namespace {

String SearchPackageFile(const String& name) {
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

}  // namespace

String FindPackageFile(const String& name) {
  if (!tLookups) return SearchPackageFile(name);
  if (auto it = tLookups->Files.find(name); it != tLookups->Files.end()) return it->second;
  String file = SearchPackageFile(name);
  if (!file.empty()) tLookups->Files.emplace(name, file);
  return file;
}

TPackageLookupScope::TPackageLookupScope() : FOutermost(tLookups == nullptr) {
  if (FOutermost) tLookups = new TPackageLookups();
}

TPackageLookupScope::~TPackageLookupScope() {
  if (!FOutermost) return;
  delete tLookups;
  tLookups = nullptr;
}

namespace {

TPackageInfo ReadPackageInfoFromFile(const String& path) {
  String file = FileNameOf(path);
  TPackageFile package(path);
  std::optional<TElfSectionPlace> section;
  try {
    section = package.Section(".zvres");
  } catch (const EInvalidResource& e) {
    throw EPackageError(Format("Can't load package '%s': %s", {file, e.Message()}));
  }
  std::optional<TBytes> manifest;
  return ReadManifest(file, [&]() -> std::optional<TByteSpan> {
    if (!section) return std::nullopt;
    manifest = package.Resource(*section, System::RT_RCDATA, "PACKAGEINFO");
    return manifest ? std::optional<TByteSpan>(*manifest) : std::nullopt;
  });
}

// The loader's own reads share what the scope keeps rather than copying it
// (a run-time package lists a hundred units and more).
std::shared_ptr<const TPackageInfo> SharedPackageInfoOfFile(const String& path) {
  if (!tLookups) return std::make_shared<const TPackageInfo>(ReadPackageInfoFromFile(path));
  if (auto it = tLookups->Manifests.find(path); it != tLookups->Manifests.end()) return it->second;
  auto info = std::make_shared<const TPackageInfo>(ReadPackageInfoFromFile(path));
  tLookups->Manifests.emplace(path, info);
  return info;
}

}  // namespace

TPackageInfo ReadPackageInfoOfFile(const String& path) {
  if (!tLookups) return ReadPackageInfoFromFile(path);
  return *SharedPackageInfoOfFile(path);
}

HMODULE LoadPackage(const String& name) {
  std::lock_guard lock(LoaderLock());
  String path = FindPackageFile(name);
  if (path.empty()) throw EPackageError(Format("Can't load package '%s': file not found", {Excerpt(name)}));
  String file = FileNameOf(path);
  HMODULE loaded = LoadedInstanceOf(path);
  if (auto it = Loaded().find(loaded); loaded && it != Loaded().end()) {
    ++it->second.Count;
    return loaded;
  }
  TRequiredPackages packages(path, loaded);
  const TPackageInfo& info = packages.Info();
  if (!(info.Flags & pfIgnoreDupUnits)) CheckDuplicateUnits(file, info, loaded);
  TOpenedModules required(packages.Open());
  HMODULE module = System::LoadModule(path);
  if (!module) throw EPackageError(Format("Can't load package '%s': %s", {file, System::LastModuleError()}));
  TOpenedModules opened({module});
  CallEntry(module, "Initialize", file);
  opened.Release();
  Loaded()[module] = TLoadedPackage{path, info.Name, 1, required.Release()};
  return module;
}

void UnloadPackage(HMODULE module) {
  std::lock_guard lock(LoaderLock());
  auto it = Loaded().find(module);
  if (it == Loaded().end()) throw EPackageError("UnloadPackage: not a package loaded by LoadPackage");
  if (--it->second.Count > 0) return;
  String file = it->second.File;
  // Both close on every path, also when Finalize raises: the package first.
  TOpenedModules required(std::move(it->second.Required));
  Loaded().erase(it);
  TOpenedModules opened({module});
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
