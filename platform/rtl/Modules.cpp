#include "rtl/Modules.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "rtl/SysUtils.h"

namespace System {

namespace {

std::recursive_mutex& ListLock() {
  static std::recursive_mutex m;
  return m;
}

TLibModule*& ListHead() {
  static TLibModule* head = nullptr;
  return head;
}

String& LanguageSetting() {
  static String lang;
  return lang;
}

struct TOpenModule {
  void* Handle;
  int Count;
  // Tells this open apart from an earlier one at the same address.
  std::uint64_t Generation;
  // The resource directory, parsed at its first use: the bytes stay mapped
  // while the module is open.
  std::shared_ptr<const TResourceDirectory> Resources;
};

std::uint64_t gNextGeneration = 0;  // under OpenLock

std::mutex& OpenLock() {
  static std::mutex m;
  return m;
}

std::map<HINSTANCE, TOpenModule>& OpenModules() {
  static std::map<HINSTANCE, TOpenModule> modules;
  return modules;
}

thread_local String tLastError;

struct TObjectSearch {
  explicit TObjectSearch(HINSTANCE instance) : Instance(instance) {}
  HINSTANCE Instance;
  bool Found = false;
  String Name;
};

// The mapping base of a loaded object: its load bias plus its lowest
// loadable segment, which is what dladdr reports as dli_fbase.
HINSTANCE BaseOf(const dl_phdr_info* info) {
  ElfW(Addr) low = ~ElfW(Addr)(0);
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < low) low = info->dlpi_phdr[i].p_vaddr;
  if (low == ~ElfW(Addr)(0)) low = 0;
  return static_cast<HINSTANCE>(info->dlpi_addr + (low & ~ElfW(Addr)(getpagesize() - 1)));
}

int SearchObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<TObjectSearch*>(data);
  if (BaseOf(info) != search->Instance) return 0;
  search->Found = true;
  search->Name = info->dlpi_name ? info->dlpi_name : "";
  return 1;
}

String SelfExecutable() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? String(buf, static_cast<size_t>(n)) : String();
}

// Runs f with a dlopen handle of the module at `instance`, taken without
// loading anything; f is not run when no such module is loaded. A module
// that LoadModule holds open lends its own handle, held by one more count
// meanwhile (a dlopen by name compares the name with every loaded object's).
template <class F>
auto WithHandle(HINSTANCE instance, F f) -> decltype(f(nullptr)) {
  void* held = nullptr;
  {
    std::lock_guard lock(OpenLock());
    auto it = OpenModules().find(instance);
    if (it != OpenModules().end()) {
      ++it->second.Count;
      held = it->second.Handle;
    }
  }
  if (held) {
    struct TRelease {
      HINSTANCE Instance;
      ~TRelease() { ReleaseModule(Instance); }
    } release{instance};
    return f(held);
  }
  TObjectSearch search(instance);
  dl_iterate_phdr(SearchObject, &search);
  if (!search.Found) return decltype(f(nullptr))();
  void* handle = dlopen(search.Name.empty() ? nullptr : search.Name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return decltype(f(nullptr))();
  auto result = f(handle);
  dlclose(handle);
  return result;
}

HINSTANCE LoadResourceModule(HINSTANCE instance) {
  String lang = ResourceLanguage();
  if (lang.empty()) return 0;
  String file = ModuleFileName(instance);
  if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0) file.resize(file.size() - 3);
  String candidate = file + "." + lang;
  if (access(candidate.c_str(), R_OK) != 0) return 0;
  return LoadModule(candidate);
}

}  // namespace

void RegisterModule(TLibModule* module) {
  if (!module) return;
  HINSTANCE res = LoadResourceModule(module->Instance);
  std::lock_guard lock(ListLock());
  module->ResInstance = res ? res : module->Instance;
  module->Next = ListHead();
  ListHead() = module;
}

void UnregisterModule(TLibModule* module) {
  std::lock_guard lock(ListLock());
  for (TLibModule** link = &ListHead(); *link; link = &(*link)->Next) {
    if (*link == module) {
      *link = module->Next;
      module->Next = nullptr;
      return;
    }
  }
}

void EnumModules(const std::function<bool(const TLibModule&)>& f) {
  std::lock_guard lock(ListLock());
  for (TLibModule* m = ListHead(); m; m = m->Next)
    if (!f(*m)) return;
}

HINSTANCE FindResourceHInstance(HINSTANCE instance) {
  std::lock_guard lock(ListLock());
  for (TLibModule* m = ListHead(); m; m = m->Next)
    if (instance == m->Instance || (instance && (instance == m->CodeInstance || instance == m->DataInstance)))
      return m->ResInstance;
  return instance;
}

void SetResourceLanguage(const String& extension) {
  std::lock_guard lock(ListLock());
  LanguageSetting() = extension;
}

String ResourceLanguage() {
  std::lock_guard lock(ListLock());
  return LanguageSetting();
}

namespace {

struct TAddressSearch {
  ElfW(Addr) Address;
  HINSTANCE Instance = 0;
};

int SearchAddress(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<TAddressSearch*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const ElfW(Addr) start = info->dlpi_addr + segment.p_vaddr;
    if (search->Address >= start && search->Address - start < segment.p_memsz) {
      search->Instance = BaseOf(info);
      return 1;
    }
  }
  return 0;
}

}  // namespace

// By the loaded segments rather than dladdr, which also looks for the
// nearest symbol, through every symbol of the object.
HINSTANCE InstanceOfAddress(const void* address) {
  if (!address) return 0;
  TAddressSearch search{reinterpret_cast<ElfW(Addr)>(address)};
  dl_iterate_phdr(SearchAddress, &search);
  return search.Instance;
}

String ModuleFileName(HINSTANCE instance) {
  TObjectSearch search(instance);
  dl_iterate_phdr(SearchObject, &search);
  if (!search.Found) return String();
  return search.Name.empty() ? SelfExecutable() : search.Name;
}

HMODULE LoadModule(const String& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    tLastError = err ? err : "cannot open " + path;
    return 0;
  }
  link_map* map = nullptr;
  HINSTANCE instance = 0;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) instance = InstanceOfAddress(map->l_ld);
  if (!instance) {
    dlclose(handle);
    tLastError = "cannot find where " + path + " was loaded";
    return 0;
  }
  std::lock_guard lock(OpenLock());
  auto [it, inserted] = OpenModules().try_emplace(instance, TOpenModule{handle, 0, ++gNextGeneration, nullptr});
  ++it->second.Count;
  if (!inserted) dlclose(handle);  // the first open's handle stands for all of them
  return instance;
}

String LastModuleError() { return tLastError; }

bool ReleaseModule(HMODULE module) {
  void* handle = nullptr;
  {
    std::lock_guard lock(OpenLock());
    auto it = OpenModules().find(module);
    if (it == OpenModules().end()) return false;
    if (--it->second.Count > 0) return true;
    handle = it->second.Handle;
    OpenModules().erase(it);
  }
  // Outside the lock: the module's destructors may release modules too.
  dlclose(handle);
  return true;
}

void* ModuleSymbol(HMODULE module, const char* name) {
  return WithHandle(module, [&](void* handle) -> void* {
    void* sym = dlsym(handle, name);
    return sym && InstanceOfAddress(sym) == module ? sym : nullptr;
  });
}

bool IsModuleLoaded(HMODULE module) {
  TObjectSearch search(module);
  dl_iterate_phdr(SearchObject, &search);
  return search.Found;
}

namespace {

// The module's resource directory bytes, bounded by the symbol's own size.
std::optional<TByteSpan> DirectoryBytes(HINSTANCE instance) {
  return WithHandle(instance, [&](void* handle) -> std::optional<TByteSpan> {
    void* sym = dlsym(handle, "ZvResourceDirectory");
    if (!sym) return std::nullopt;
    Dl_info info;
    void* extra = nullptr;
    if (!dladdr1(sym, &info, &extra, RTLD_DL_SYMENT) || !extra ||
        reinterpret_cast<HINSTANCE>(info.dli_fbase) != instance)
      return std::nullopt;
    return TByteSpan(static_cast<const std::uint8_t*>(sym), static_cast<const ElfW(Sym)*>(extra)->st_size);
  });
}

}  // namespace

namespace {

std::shared_ptr<const TResourceDirectory> ParseDirectory(HINSTANCE instance) {
  auto bytes = DirectoryBytes(instance);
  return std::make_shared<const TResourceDirectory>(bytes ? TResourceDirectory::Parse(*bytes) : TResourceDirectory());
}

// The module's directory: parsed once for a module that LoadModule holds
// open (packages look up their strings and bitmaps all the time), afresh
// for any other. The loader's calls run outside OpenLock, since a module's
// constructors run under the loader's own lock and may look up resources.
std::shared_ptr<const TResourceDirectory> DirectoryOf(HINSTANCE instance) {
  std::optional<std::uint64_t> generation;
  {
    std::lock_guard lock(OpenLock());
    auto it = OpenModules().find(instance);
    if (it != OpenModules().end()) {
      if (it->second.Resources) return it->second.Resources;
      generation = it->second.Generation;
    }
  }
  auto dir = ParseDirectory(instance);
  if (!generation) return dir;
  std::lock_guard lock(OpenLock());
  auto it = OpenModules().find(instance);
  if (it != OpenModules().end() && it->second.Generation == *generation && !it->second.Resources)
    it->second.Resources = dir;
  return dir;
}

}  // namespace

TResourceDirectory ModuleResources(HINSTANCE instance) { return *DirectoryOf(instance); }

namespace {
thread_local TMissingResourceScope* tMissing = nullptr;
}

TMissingResourceScope::TMissingResourceScope(const TResId& name) : FName(name), FOuter(tMissing) { tMissing = this; }

TMissingResourceScope::~TMissingResourceScope() { tMissing = FOuter; }

bool TMissingResourceScope::Hides(const TResId& name) {
  for (const TMissingResourceScope* m = tMissing; m; m = m->FOuter)
    if (m->FName == name) return true;
  return false;
}

std::optional<TByteSpan> FindModuleResource(HINSTANCE instance, const TResId& type, const TResId& name) {
  if (tMissing && TMissingResourceScope::Hides(name)) return std::nullopt;
  auto dir = DirectoryOf(instance);
  const TResourceEntry* entry = dir->Find(type, name);
  if (!entry) return std::nullopt;
  return entry->Data;
}

String LoadStr(HINSTANCE instance, std::uint32_t ident) {
  if (ident > 0xFFFF) return String();
  auto block = FindModuleResource(instance, RT_STRING, StringBlockOf(ident));
  if (!block) return String();
  return SysUtils::Utf16ToUtf8(ReadStringBlock(*block, ident % 16));
}

String LoadResString(const TResStringRec* rec) {
  if (!rec || !rec->Module) return String();
  return LoadStr(FindResourceHInstance(*rec->Module), rec->Identifier);
}

}  // namespace System
