/*
 * Holds each class twice, in its page for display order and in an upper-case index for lookup, and
 * uses the package handle in both entries to take a package's classes off again.
 */
#include "ide/Palette.h"

#include <algorithm>

namespace Ide {

using namespace SysUtils;

void TPalette::Register(const String& page, const std::vector<TClass>& classes, System::HMODULE package) {
  std::vector<String> keys;
  keys.reserve(classes.size());
  for (TClass c : classes) {
    String key = UpperCase(c->Name);
    // Every name is checked before anything is stored, so a refused call changes neither
    // structure; searching keys also catches a class given twice in one call.
    if (FByName.count(key) || std::find(keys.begin(), keys.end(), key) != keys.end())
      throw EComponentError(Format("Class %s is already registered", {c->Name}));
    keys.push_back(std::move(key));
  }
  auto it = std::find_if(FPages.begin(), FPages.end(), [&](const TPalettePage& p) { return p.Name == page; });
  if (it == FPages.end()) it = FPages.insert(FPages.end(), TPalettePage{page, {}});
  for (size_t i = 0; i < classes.size(); ++i) {
    it->Classes.push_back({classes[i], package});
    FByName.emplace(std::move(keys[i]), TPaletteEntry{classes[i], package});
  }
}

void TPalette::RemovePackage(System::HMODULE package) {
  for (TPalettePage& page : FPages)
    std::erase_if(page.Classes, [&](const TPaletteEntry& e) { return e.Package == package; });
  std::erase_if(FPages, [](const TPalettePage& p) { return p.Classes.empty(); });
  std::erase_if(FByName, [&](const auto& item) { return item.second.Package == package; });
}

const TPaletteEntry* TPalette::Find(const String& className) const {
  // Folded as Register folds its keys, or mixed-case names would miss.
  auto it = FByName.find(UpperCase(className));
  return it == FByName.end() ? nullptr : &it->second;
}

}  // namespace Ide
