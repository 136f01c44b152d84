// The component palette: pages in the order they were created, each with
// its classes in registration order, each class with the package that
// registered it.
//
// Register takes one RegisterComponents call: it refuses the whole call
// (EComponentError) when one of its classes is on the palette already, by
// name, letter case ignored. RemovePackage takes a package's classes off;
// pages left empty go.
#pragma once

#include <vector>

#include "rtl/Classes.h"

namespace Ide {

using System::String;
using System::TClass;

struct TPaletteEntry {
  TClass Class;
  System::HMODULE Package;
};

struct TPalettePage {
  String Name;
  std::vector<TPaletteEntry> Classes;
};

class TPalette {
 public:
  void Register(const String& page, const std::vector<TClass>& classes, System::HMODULE package);
  void RemovePackage(System::HMODULE package);
  // The entry of the class of that name, or nullptr.
  const TPaletteEntry* Find(const String& className) const;
  const std::vector<TPalettePage>& Pages() const { return FPages; }

 private:
  std::vector<TPalettePage> FPages;
};

}  // namespace Ide
