// What the designer's tests share: a palette with design packages installed
// once for the whole program, and a file of a test's own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>

#include "ide/PackageList.h"
#include "ide/Palette.h"

namespace ZvTest {

using System::String;

struct TInstalledPalette {
  Ide::TPalette Palette;
  Ide::TPackageList Packages{Palette};
  explicit TInstalledPalette(std::initializer_list<const char*> packages) {
    for (const char* package : packages) Packages.Install(package);
  }
};

// The core design package alone.
inline const Ide::TPalette& CorePalette() {
  static TInstalledPalette installed{"ZarvoCoreDesign"};
  return installed.Palette;
}

// Both design packages.
inline const Ide::TPalette& DesignPalette() {
  static TInstalledPalette installed{"ZarvoCoreDesign", "ZarvoProtocolsDesign"};
  return installed.Palette;
}

// A file of its own for a test, removed after it.
class TTempFile {
 public:
  TTempFile() {
    char pattern[] = "/tmp/zv-designer-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    FPath = pattern;
  }
  ~TTempFile() { unlink(FPath.c_str()); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const String& Path() const { return FPath; }
  void Put(const String& text) const { std::ofstream(FPath) << text; }

 private:
  String FPath;
};

}  // namespace ZvTest
