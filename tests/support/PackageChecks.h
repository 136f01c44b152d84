// What the tests of the design packages share: the palette as lines of
// text, whether a package file is loaded, the words a command prints, and
// the mangled name of a unit's routine.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ide/Palette.h"
#include "rtl/Packages.h"

namespace ZvTest {

using System::String;

// "PAGE: Class1, Class2, ..." per page, in order.
inline std::vector<String> PaletteLines(const Ide::TPalette& palette) {
  std::vector<String> lines;
  for (const Ide::TPalettePage& page : palette.Pages()) {
    String line = page.Name + ":";
    for (size_t i = 0; i < page.Classes.size(); ++i) line += (i ? ", " : " ") + String(page.Classes[i].Class->Name);
    lines.push_back(line);
  }
  return lines;
}

// Whether the package's file is loaded, asked without loading it.
inline bool IsFileLoaded(const char* name) {
  String file = SysUtils::FindPackageFile(name);
  void* h = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// The words of each line that a command prints; its exit status in
// `status` when asked (-1 when it could not be run).
inline std::vector<std::vector<String>> CommandRows(const String& command, int* status = nullptr) {
  std::vector<std::vector<String>> rows;
  if (status) *status = -1;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::vector<String> words;
    for (char* w = strtok(line, " \n"); w; w = strtok(nullptr, " \n")) words.push_back(w);
    rows.push_back(words);
  }
  const int result = pclose(pipe);
  if (status) *status = result;
  return rows;
}

// The Itanium-mangled name of `Unit::Name(params)`; "v" for no parameters.
inline String Mangled(const String& unit, const String& name, const char* params = "v") {
  return "_ZN" + SysUtils::IntToStr(static_cast<std::int64_t>(unit.size())) + unit +
         SysUtils::IntToStr(static_cast<std::int64_t>(name.size())) + name + "E" + params;
}

}  // namespace ZvTest
