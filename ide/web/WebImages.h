// The pictures that the page fetches: bitmaps as .bmp files, and the stores
// that keep them for the HTTP threads.
//
// The GUI thread encodes; the HTTP threads only look up what it stored, so
// they never touch the control model or a package's resources (a package
// may be uninstalled while a request runs).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "rtl/Resources.h"
#include "vcl/Graphics.h"

namespace Ide::Web {

using TBlob = std::shared_ptr<const std::string>;

// A DIB as a BITMAPFILEHEADER followed by the DIB's bytes unchanged; raises
// EInvalidResource when the DIB is not one that ParseDib takes.
std::string BmpFileOfDib(System::TByteSpan dib);
// A bitmap as an uncompressed 24-bit .bmp file (rows bottom-up, padded to
// four bytes).
std::string BmpFileOfBitmap(const Graphics::TBitmap& bitmap);

// Files by name, replaced as a whole. The set before the newest stays
// findable, so that a page still showing the previous state can fetch what
// that state named. Thread-safe.
class TBlobStore {
 public:
  void Replace(std::map<std::string, TBlob> blobs);
  // nullptr when neither set holds it.
  TBlob Find(const std::string& name) const;

 private:
  mutable std::mutex FLock;
  std::map<std::string, TBlob> FCurrent, FPrevious;
};

// Gathers the pictures of one state. A picture's name is a hash of its
// size and pixels, so its URL changes exactly when the picture does; one
// already in `known` is not encoded again.
class TImageCollector {
 public:
  explicit TImageCollector(const TBlobStore& known) : FKnown(known) {}
  // "/api/image/NAME"
  std::string Url(const Graphics::TBitmap& bitmap);
  std::map<std::string, TBlob> Take() { return std::move(FImages); }

 private:
  const TBlobStore& FKnown;
  std::map<std::string, TBlob> FImages;
};

}  // namespace Ide::Web
