// The component palette: pages in the order they were created, each with
// its classes in registration order, each class with the package that
// registered it.
//
// Register takes one RegisterComponents call: it refuses the whole call
// (EComponentError) when one of its classes is on the palette already, by
// name, letter case ignored. RemovePackage takes a package's classes off;
// pages left empty go.
#pragma once

#include <unordered_map>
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
  // The entry of the class of that name, or nullptr; valid until the class
  // leaves the palette.
  const TPaletteEntry* Find(const String& className) const;
  const std::vector<TPalettePage>& Pages() const { return FPages; }

 private:
  std::vector<TPalettePage> FPages;
  // Every class on the palette by its name in upper case: packages register
  // a hundred classes at a time, and every drop looks one up.
  std::unordered_map<String, TPaletteEntry> FByName;
};

}  // namespace Ide
