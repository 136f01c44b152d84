// zvart: draws the project's pictures and synthesizes its one sound, and
// writes them into the source tree, where they are committed.
//
//   zvart --out DIR
//     DIR/core/res/bitmaps/*.bmp, DIR/protocols/res/bitmaps/*.bmp
//                                  the component palette bitmaps
//     DIR/core/res/MAINICON.ico    the application icon
//     DIR/core/res/TZVABOUTPICTURE.bmp, TZVKITCHENSINK.bmp
//                                  the About box pictures
//     DIR/core/res/TZVDRAIN.wav    the About box sound
//     DIR/protocols/res/ARROW*.bmp the editor's move-button glyphs
//
// Nothing is read: every byte comes from the code, the same on every run, so
// that a test can compare the committed files with a fresh run. Errors go to
// standard error; the exit code is 1, or 2 for a bad command line.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Art.h"
#include "rtl/Resources.h"

namespace fs = std::filesystem;
using namespace Zvart;

namespace {

constexpr const char* Usage = "usage: zvart --out DIR\n";

std::vector<TArtFile> AllFiles() {
  std::vector<TArtFile> files = PaletteBitmaps();
  for (TArtFile& f : ArrowBitmaps()) files.push_back(std::move(f));
  files.push_back({"core/res/MAINICON.ico", MainIcon()});
  files.push_back({"core/res/TZVABOUTPICTURE.bmp", AboutPicture()});
  files.push_back({"core/res/TZVKITCHENSINK.bmp", KitchenSinkPicture()});
  files.push_back({"core/res/TZVDRAIN.wav", DrainSound()});
  return files;
}

// The resource compiler will take these files; a picture it would refuse is
// better found here.
void CheckReadable(const TArtFile& file) {
  try {
    if (file.Path.ends_with(".bmp")) System::DibFromBmpFile(file.Data);
    if (file.Path.ends_with(".ico")) System::IconResourcesFromIcoFile(file.Data, 1);
  } catch (const std::exception& e) {
    throw EArt(file.Path + ": " + e.what());
  }
}

// Through a temporary file, so that an interrupted run leaves no half-written
// picture behind to be committed.
void Write(const fs::path& path, const TBytes& data) {
  fs::create_directories(path.parent_path());
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw EArt("cannot write " + temp.string() + ": " + std::strerror(errno));
  }
  fs::rename(temp, path);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 2 || args[0] != "--out") {
    std::cerr << Usage;
    return 2;
  }
  try {
    std::vector<TArtFile> files = AllFiles();
    for (const TArtFile& f : files) CheckReadable(f);
    for (const TArtFile& f : files) Write(fs::path(args[1]) / f.Path, f.Data);
    std::cout << "zvart: wrote " << files.size() << " files under " << args[1] << "\n";
  } catch (const std::exception& e) {
    std::cerr << "zvart: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
