// The generators of zvart's outputs; each returns finished file contents.
#pragma once

#include <string>
#include <vector>

#include "Bytes.h"

namespace Zvart {

struct TArtFile {
  std::string Path;  // relative to the output folder
  TBytes Data;
};

// One 24x24 bitmap per component class, for the IDE's component palette.
std::vector<TArtFile> PaletteBitmaps();
// The four 32x16 glyphs of the editor's move buttons.
std::vector<TArtFile> ArrowBitmaps();
TBytes MainIcon();
TBytes AboutPicture();
TBytes KitchenSinkPicture();
TBytes DrainSound();

}  // namespace Zvart
