// The installed design packages, in load order.
//
// The list loads the host's design-time interface package (designide100)
// first; design packages that require it find it there.
//
// Install loads a package (the design packages it requires first, read from
// the manifests of their files before anything is loaded), then calls the
// Register procedure of each contained unit that exports one, in manifest
// order, with the palette taking what they register. Any failure leaves
// nothing of that package behind: its classes leave the palette and it is
// unloaded; the error propagates. Installing an installed package does
// nothing.
//
// Uninstall removes the packages that require the package first, then the
// package: its classes leave the palette (OnRemoving runs first, so the
// designer can delete placed components of its classes), its editors leave
// the registries, then it is unloaded.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "ide/Palette.h"
#include "rtl/Packages.h"

namespace Ide {

struct TInstalledPackage {
  String Name;
  String File;
  String Description;
  System::HMODULE Module = 0;
  SysUtils::TPackageInfo Info;
};

class TPackageList {
 public:
  explicit TPackageList(TPalette& palette);
  ~TPackageList();
  TPackageList(const TPackageList&) = delete;
  TPackageList& operator=(const TPackageList&) = delete;

  void Install(const String& name);
  // False when no installed package has that name.
  bool Uninstall(const String& name);
  // The installed packages that Uninstall(name) removes, in the order it
  // removes them (the package itself last); empty when none has that name.
  std::vector<const TInstalledPackage*> UninstallPlan(const String& name) const;
  // An uninstall of `name` made undoable, for the undo step of its
  // components: Reinstall installs again the packages that Uninstall(name)
  // removes now (those required first), taking back what it installed when
  // one fails; Uninstall uninstalls them again, refusing (EPackageError,
  // nothing removed) when that would now remove other packages too.
  // `changed` runs after either has changed the list.
  struct TUndoable {
    std::function<void()> Reinstall, Uninstall;
  };
  TUndoable UndoableUninstall(const String& name, std::function<void()> changed = {});
  void UninstallAll();
  const std::vector<TInstalledPackage>& Installed() const { return FInstalled; }
  const TInstalledPackage* Find(const String& name) const;

  std::function<void(const TInstalledPackage&)> OnRemoving;

 private:
  void InstallFile(const String& file, std::vector<String>& installing);
  void Remove(size_t index);

  TPalette& FPalette;
  std::vector<TInstalledPackage> FInstalled;
  System::HMODULE FDesignInterface = 0;
};

// The manifest of a package file, read from the file without loading it;
// nothing when the file has none that can be read.
std::optional<SysUtils::TPackageInfo> ReadManifestOfFile(const String& file);

}  // namespace Ide
