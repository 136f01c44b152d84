/*
 * Builds .bmp files in memory, either by putting a file header before a ready DIB or by writing
 * the headers and pixel rows of a bitmap. The image collector hashes a bitmap to a name, then
 * takes the blob of that name from the store it knows, or encodes the bitmap when the store has
 * none. Replace and Find of the store take the same lock. Blobs are shared pointers, so one that a
 * reader holds outlives its removal from the store.
 */
#include "ide/web/WebImages.h"

#include <cstdio>

namespace Ide::Web {

namespace {

// Low byte first whatever the host's byte order, as the BMP format needs: 24 becomes the bytes 18
// 00 in hexadecimal.
void PutU16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void PutFileHeader(std::string& out, std::uint32_t fileSize, std::uint32_t pixelOffset) {
  out += "BM";
  PutU32(out, fileSize);
  PutU32(out, 0);  // two reserved words
  PutU32(out, pixelOffset);
}

}  // namespace

std::string BmpFileOfDib(System::TByteSpan dib) {
  const System::TDibInfo info = System::ParseDib(dib);
  std::string out;
  out.reserve(kFileHeaderSize + dib.size());
  // ParseDib counts the pixel offset from the start of the DIB, the header from the start of the
  // file, hence the 14 bytes more.
  PutFileHeader(out, static_cast<std::uint32_t>(kFileHeaderSize + dib.size()),
                static_cast<std::uint32_t>(kFileHeaderSize + info.PixelOffset));
  out.append(reinterpret_cast<const char*>(dib.data()), dib.size());
  return out;
}

std::string BmpFileOfBitmap(const Graphics::TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  // Rounds the row up to a multiple of four: a width of 5 has 15 bytes of colour and takes 16.
  const std::uint32_t rowSize = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t pixelSize = rowSize * static_cast<std::uint32_t>(height);
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
  std::string out;
  out.reserve(offset + pixelSize);
  PutFileHeader(out, offset + pixelSize, offset);
  PutU32(out, kInfoHeaderSize);
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up
  PutU16(out, 1);                                   // planes
  PutU16(out, 24);                                  // bits per pixel
  PutU32(out, 0);                                   // BI_RGB
  PutU32(out, pixelSize);
  PutU32(out, 3780);  // 96 pixels per inch, in pixels per metre
  PutU32(out, 3780);
  PutU32(out, 0);  // colours used
  PutU32(out, 0);  // important colours
  for (int y = height; y-- > 0;) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = bitmap.Pixel(x, y);
      out += static_cast<char>(rgb & 0xFF);
      out += static_cast<char>((rgb >> 8) & 0xFF);
      out += static_cast<char>((rgb >> 16) & 0xFF);
    }
    out.append(rowSize - static_cast<std::uint32_t>(width) * 3, '\0');
  }
  return out;
}

void TBlobStore::Replace(std::map<std::string, TBlob> blobs) {
  std::lock_guard lock(FLock);
  if (blobs.empty() && FCurrent.empty() && FPrevious.empty()) return;
  // The set that was in FPrevious is let go here; a name is lost after two replacements without
  // it.
  FPrevious = std::move(FCurrent);
  FCurrent = std::move(blobs);
}

TBlob TBlobStore::Find(const std::string& name) const {
  std::lock_guard lock(FLock);
  if (auto it = FCurrent.find(name); it != FCurrent.end()) return it->second;
  if (auto it = FPrevious.find(name); it != FPrevious.end()) return it->second;
  return nullptr;
}

std::string TImageCollector::Url(const Graphics::TBitmap& bitmap) {
  // FNV-1a over the size and the pixels, a pixel at a time.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](std::uint32_t v) {
    hash ^= v;
    hash *= 0x100000001b3ull;
  };
  mix(static_cast<std::uint32_t>(bitmap.Width()));
  mix(static_cast<std::uint32_t>(bitmap.Height()));
  for (std::uint32_t pixel : bitmap.Pixels()) mix(pixel);
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  if (!FImages.count(name)) {
    // A picture still in the store goes into the new set by pointer, without being encoded.
    TBlob blob = FKnown.Find(name);
    FImages[name] = blob ? blob : std::make_shared<const std::string>(BmpFileOfBitmap(bitmap));
  }
  return std::string("/api/image/") + name;
}

}  // namespace Ide::Web
