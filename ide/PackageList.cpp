/*
 * Installs design packages into the running designer and takes them out again. Install turns a
 * name into a file, and InstallFile recurses through the manifests so that required design
 * packages are loaded before the one that needs them. While a package's Register procedures run, a
 * hook leads what they register into the palette under that package's module. Removal goes the
 * other way: UninstallPlan puts the dependents first, and Remove clears each package from the
 * list, the palette and the editor registries before unloading it.
 */
#include "ide/PackageList.h"

#include "designide/DesignIntf.h"

#include <dlfcn.h>

#include <algorithm>

namespace Ide {

using namespace SysUtils;

std::optional<TPackageInfo> ReadManifestOfFile(const String& file) {
  try {
    return ReadPackageInfoOfFile(file);
  } catch (const Exception&) {
    // InstallFile then skips the requirements and leaves it to LoadPackage to judge the file.
    return std::nullopt;
  }
}

namespace {

constexpr const char* kDesignInterface = "designide100";

// Platform packages that the host itself loaded (the design-time interface)
// are there already; they are not the user's to install.
bool IsLoadedByTheHost(const String& file) {
  // RTLD_NOLOAD gives a handle only for a library already in the process, but still counts a
  // reference, which the dlclose gives back.
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TPackageList::TPackageList(TPalette& palette) : FPalette(palette) {
  Classes::SetRegisterComponentsProc(nullptr);
  // The host's own design-time interface, loaded before any design package.
  String file = FindPackageFile(kDesignInterface);
  // A file not found and a module that gives 0 end in the same error.
  FDesignInterface = file.empty() ? 0 : System::LoadModule(file);
  if (!FDesignInterface) throw EPackageError(Format("Can't load the design-time interface '%s'", {kDesignInterface}));
}

TPackageList::~TPackageList() {
  // The packages go before the design-time interface that they may depend on.
  UninstallAll();
  System::ReleaseModule(FDesignInterface);
}

// The pointer leads into FInstalled: an install or uninstall can make it dangle.
const TInstalledPackage* TPackageList::Find(const String& name) const {
  for (const TInstalledPackage& p : FInstalled)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

void TPackageList::Install(const String& name) {
  // Each package file is found and its manifest read once for the whole
  // install.
  TPackageLookupScope lookups;
  String file = FindPackageFile(name);
  if (file.empty()) throw EPackageError(Format("Can't load package '%s': file not found", {Excerpt(name)}));
  std::vector<String> installing;
  InstallFile(file, installing);
}

void TPackageList::InstallFile(const String& file, std::vector<String>& installing) {
  // `installing` is the chain of files whose requirements are being followed. If A requires B and
  // B requires A, it holds A and B when A comes up again, and neither has been loaded yet.
  if (std::find(installing.begin(), installing.end(), file) != installing.end())
    throw EPackageError(Format("Package '%s' requires itself", {file}));
  for (const TInstalledPackage& p : FInstalled)
    if (p.File == file) return;
  installing.push_back(file);
  if (auto info = ReadManifestOfFile(file)) {
    for (const String& required : info->Requires) {
      String requiredFile = FindPackageFile(required);
      if (requiredFile.empty()) continue;  // the loader names what is missing
      // Such a library gets no entry in FInstalled, so an uninstall leaves it alone.
      if (IsLoadedByTheHost(requiredFile)) continue;
      auto requiredInfo = ReadManifestOfFile(requiredFile);
      // Other required packages are not installed through this list; the loader sees to them.
      if (requiredInfo && (requiredInfo->Flags & pfDesignOnly)) InstallFile(requiredFile, installing);
    }
  }
  installing.pop_back();

  HMODULE module = LoadPackage(file);
  TInstalledPackage pkg;
  pkg.File = file;
  pkg.Module = module;
  try {
    pkg.Info = GetPackageInfo(module);
    pkg.Name = pkg.Info.Name;
    pkg.Description = GetPackageDescription(module);
    // The hook captures `this` and the module, so it is set just around the Register calls and
    // cleared on both ways out.
    Classes::SetRegisterComponentsProc([this, module](const String& page, const std::vector<System::TClass>& classes) {
      FPalette.Register(page, classes, module);
    });
    for (const TPackageUnit& unit : pkg.Info.Contains)
      if (TProcedure reg = FindRegisterProc(module, unit.Name)) reg();
    Classes::SetRegisterComponentsProc(nullptr);
  } catch (...) {
    Classes::SetRegisterComponentsProc(nullptr);
    // The palette and the editor registries let go of the module while its code is still loaded;
    // the unload comes last.
    FPalette.RemovePackage(module);
    DesignIntf::UnregisterModuleEditors(module);
    UnloadPackage(module);
    throw;
  }
  FInstalled.push_back(std::move(pkg));
}

bool TPackageList::Uninstall(const String& name) {
  const std::vector<const TInstalledPackage*> plan = UninstallPlan(name);
  if (plan.empty()) return false;
  // The names are copied because the plan points into FInstalled, and each Remove shifts its
  // entries.
  std::vector<String> names;
  for (const TInstalledPackage* p : plan) names.push_back(p->Name);
  for (const String& n : names) {
    auto it =
        std::find_if(FInstalled.begin(), FInstalled.end(), [&](const TInstalledPackage& p) { return p.Name == n; });
    Remove(static_cast<size_t>(it - FInstalled.begin()));
  }
  return true;
}

TPackageList::TUndoable TPackageList::UndoableUninstall(const String& name, std::function<void()> changed) {
  auto namesOf = [this](const String& of) {
    std::vector<String> names;
    for (const TInstalledPackage* p : UninstallPlan(of)) names.push_back(p->Name);
    return names;
  };
  // Taken now, while the packages are installed. Both closures also hold `this`, so the list must
  // outlive them.
  const std::vector<String> names = namesOf(name);
  TUndoable undoable;
  undoable.Reinstall = [this, names, changed] {
    std::vector<String> installed;
    try {
      // The names are in removal order, so the walk is backwards: for B, A (B requires A) it
      // installs A first.
      for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // A package that is there already is left out of `installed`, so a failure further on does
        // not uninstall it.
        if (Find(*it)) continue;
        Install(*it);
        installed.push_back(*it);
      }
    } catch (...) {
      for (auto it = installed.rbegin(); it != installed.rend(); ++it) Uninstall(*it);
      if (changed) changed();
      throw;
    }
    if (changed) changed();
  };
  undoable.Uninstall = [this, name, names, namesOf, changed] {
    // A package installed since that requires one of them would go too,
    // with components that no step holds.
    if (namesOf(name) != names)
      throw EPackageError(Format("Cannot uninstall '%s' again: other packages that require it are installed",
                                 {Excerpt(name)}));
    Uninstall(name);
    if (changed) changed();
  };
  return undoable;
}

std::vector<const TInstalledPackage*> TPackageList::UninstallPlan(const String& name) const {
  std::vector<const TInstalledPackage*> left, plan;
  for (const TInstalledPackage& p : FInstalled) left.push_back(&p);
  auto find = [&](const String& n) {
    return std::find_if(left.begin(), left.end(), [&](const TInstalledPackage* p) { return SameText(p->Name, n); });
  };
  // Depth first over `left`, the packages not yet planned. With A, B (requires A) and C (requires
  // B), visiting A reaches B, which reaches C, and the plan becomes C, B, A.
  auto visit = [&](auto& self, const String& n) -> void {
    auto it = find(n);
    if (it == left.end()) return;
    const String file = (*it)->Name + ".so";
    // Those that require it go first, newest first.
    for (size_t i = left.size(); i-- > 0;) {
      const auto& req = left[i]->Info.Requires;
      if (std::any_of(req.begin(), req.end(), [&](const String& r) { return SameText(r, file); })) {
        self(self, left[i]->Name);
        // The recursion has shortened `left`; the clamp keeps the next index inside it.
        i = std::min(i, left.size());
      }
    }
    // Looked up again, since the erasures of the recursion invalidate the iterator.
    it = find(n);
    plan.push_back(*it);
    left.erase(it);
  };
  visit(visit, name);
  return plan;
}

void TPackageList::UninstallAll() {
  while (!FInstalled.empty()) Remove(FInstalled.size() - 1);
}

void TPackageList::Remove(size_t index) {
  // Moved out before the callback, so OnRemoving sees a list without the package, while its
  // classes are still on the palette and its code is loaded.
  TInstalledPackage pkg = std::move(FInstalled[index]);
  FInstalled.erase(FInstalled.begin() + static_cast<std::ptrdiff_t>(index));
  if (OnRemoving) OnRemoving(pkg);
  FPalette.RemovePackage(pkg.Module);
  DesignIntf::UnregisterModuleEditors(pkg.Module);
  UnloadPackage(pkg.Module);
}

}  // namespace Ide
