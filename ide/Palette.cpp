#include "ide/Palette.h"

#include <algorithm>

namespace Ide {

using namespace SysUtils;

void TPalette::Register(const String& page, const std::vector<TClass>& classes, System::HMODULE package) {
  for (size_t i = 0; i < classes.size(); ++i) {
    bool twiceInCall = std::any_of(classes.begin(), classes.begin() + static_cast<std::ptrdiff_t>(i),
                                   [&](TClass c) { return SameText(c->Name, classes[i]->Name); });
    if (twiceInCall || Find(classes[i]->Name))
      throw EComponentError(Format("Class %s is already registered", {classes[i]->Name}));
  }
  auto it = std::find_if(FPages.begin(), FPages.end(), [&](const TPalettePage& p) { return p.Name == page; });
  if (it == FPages.end()) it = FPages.insert(FPages.end(), TPalettePage{page, {}});
  for (TClass c : classes) it->Classes.push_back({c, package});
}

void TPalette::RemovePackage(System::HMODULE package) {
  for (TPalettePage& page : FPages)
    std::erase_if(page.Classes, [&](const TPaletteEntry& e) { return e.Package == package; });
  std::erase_if(FPages, [](const TPalettePage& p) { return p.Classes.empty(); });
}

const TPaletteEntry* TPalette::Find(const String& className) const {
  for (const TPalettePage& page : FPages)
    for (const TPaletteEntry& e : page.Classes)
      if (SameText(e.Class->Name, className)) return &e;
  return nullptr;
}

}  // namespace Ide
