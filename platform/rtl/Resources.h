// Readers and writers of the resource formats. Pure functions on bytes: no
// module is involved (Modules.h finds a module's directory in memory).
//
// Every reader takes bytes from outside: a truncated, oversized or malformed
// input raises EInvalidResource with a message that says what is wrong; no
// reader reads past the end of its input.
//
// The resource directory (the blob that tools/zvrc puts into a module, in the
// section ".zvres", under the exported symbol ZvResourceDirectory):
//   offset  0  "ZVRS"
//           4  u32 version, 1
//           8  u32 size of the whole blob in bytes
//          12  u32 number of entries N
//          16  N entries of 24 bytes:
//                u32 type id (1..65535), or 0 for a named type
//                u32 offset of the type name (zero-terminated), 0 with an id
//                u32 name id (1..65535), or 0 for a named resource
//                u32 offset of the name (zero-terminated), 0 with an id
//                u32 offset of the data
//                u32 size of the data
//          then the names, then the data (each item aligned to 4 bytes).
// All integers little-endian; names are upper-case ASCII. A type and name
// pair occurs at most once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"

namespace System {

using TBytes = std::vector<std::uint8_t>;
using TByteSpan = std::span<const std::uint8_t>;

// Standard resource types.
enum : std::uint16_t {
  RT_BITMAP = 2,
  RT_ICON = 3,
  RT_STRING = 6,
  RT_RCDATA = 10,
  RT_GROUP_ICON = 14,
  RT_VERSION = 16,
};

// A resource type or name: a number, or a name. Names compare without letter
// case; "#123" as a name means the number 123, as in resource scripts.
struct ZV_EXPORT TResId {
  TResId(int id);
  TResId(const char* name);
  TResId(const String& name);
  std::uint16_t Id = 0;  // nonzero for a number
  String Name;           // upper case, for a name
  bool operator==(const TResId& other) const { return Id == other.Id && Name == other.Name; }
  // "RCDATA", "BITMAP", ... for a standard type number, else the number or name.
  String TypeText() const;
  String Text() const;  // the number in decimal, or the name
};

struct ZV_EXPORT TResourceEntry {
  TResId Type = 0;
  TResId Name = 0;
  TByteSpan Data;  // points into the directory's bytes
};

class ZV_EXPORT TResourceDirectory {
 public:
  TResourceDirectory() = default;
  // Validates the whole blob; the entries point into `blob`, which must
  // outlive the directory.
  static TResourceDirectory Parse(TByteSpan blob);
  const std::vector<TResourceEntry>& Entries() const { return FEntries; }
  const TResourceEntry* Find(const TResId& type, const TResId& name) const;

 private:
  std::vector<TResourceEntry> FEntries;
};

// One resource of a directory blob: what Parse(blob).Find(type, name) gives,
// with every check and error of Parse (every entry is checked, repeats
// included), without building the directory.
ZV_EXPORT std::optional<TByteSpan> FindResourceIn(TByteSpan blob, const TResId& type, const TResId& name);

struct ZV_EXPORT TResourceInput {
  TResId Type = 0;
  TResId Name = 0;
  TBytes Data;
};
// Raises EInvalidResource for a duplicate type and name or an id of 0.
ZV_EXPORT TBytes WriteResourceDirectory(const std::vector<TResourceInput>& resources);

// String tables: block b holds the strings with identifiers (b - 1) * 16 to
// (b - 1) * 16 + 15; a block is 16 strings, each a u16 length in code units
// followed by that many UTF-16LE code units.
ZV_EXPORT constexpr std::uint16_t StringBlockOf(std::uint32_t ident) { return static_cast<std::uint16_t>(ident / 16 + 1); }
// The string at `index` (0..15) of a block; raises EInvalidResource when the
// block ends early.
ZV_EXPORT std::u16string ReadStringBlock(TByteSpan block, unsigned index);
ZV_EXPORT TBytes WriteStringBlock(const std::array<std::u16string, 16>& strings);

// A device-independent bitmap as stored in a BITMAP resource: a 40-byte
// BITMAPINFOHEADER, a colour table for 1, 4 and 8 bits per pixel, then the
// rows (each padded to 4 bytes). Only uncompressed bitmaps (BI_RGB) are taken.
struct ZV_EXPORT TDibInfo {
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // always positive here
  bool BottomUp = true;
  std::uint16_t BitCount = 0;
  std::uint32_t ColorCount = 0;  // entries of the colour table
  std::size_t PaletteOffset = 0;
  std::size_t PixelOffset = 0;
  std::size_t RowSize = 0;   // bytes per row, padded
  std::size_t PixelSize = 0;  // RowSize * Height
};
ZV_EXPORT TDibInfo ParseDib(TByteSpan dib);
// The colour of a pixel (x, y from the top-left) as 0xRRGGBB.
ZV_EXPORT std::uint32_t DibPixel(TByteSpan dib, const TDibInfo& info, int x, int y);
// A .bmp file's content without its 14-byte file header; raises
// EInvalidResource when it is not a bitmap file that ParseDib accepts.
ZV_EXPORT TBytes DibFromBmpFile(TByteSpan file);

// Version information (the standard VS_VERSIONINFO block).
struct ZV_EXPORT TVersionInfo {
  std::array<std::uint16_t, 4> FileVersion{};
  std::array<std::uint16_t, 4> ProductVersion{};
  std::uint16_t Language = 0x0409;
  std::uint16_t CodePage = 1252;
  // The string table's texts, in order (names may have empty values).
  std::vector<std::pair<String, String>> Strings;
};
ZV_EXPORT TBytes WriteVersionInfo(const TVersionInfo& info);
ZV_EXPORT TVersionInfo ParseVersionInfo(TByteSpan block);

// Icon files: the images of a .ico file as ICON resources numbered from
// firstId, and the GROUP_ICON directory that refers to them.
struct ZV_EXPORT TIconResources {
  std::vector<TBytes> Images;
  TBytes Group;
};
ZV_EXPORT TIconResources IconResourcesFromIcoFile(TByteSpan file, std::uint16_t firstId);

// The bytes of the named section of a 64-bit little-endian ELF file, or
// nothing when it has none; raises EInvalidResource when the file is not such
// an ELF file or its headers are malformed.
ZV_EXPORT std::optional<TByteSpan> FindElfSection(TByteSpan file, const char* name);

// Where the named section lies in an ELF file of `fileSize` bytes, found by
// reading only the file's header, its section header table and its section
// name table through `read` (which returns `count` bytes at `offset`, and
// may raise): nothing when there is no such section, a size of 0 for one
// without bytes in the file. Raises EInvalidResource as FindElfSection does,
// also for a section that runs past the end of the file.
struct TElfSectionPlace {
  std::uint64_t Offset = 0;
  std::uint64_t Size = 0;
};
using TReadAtFn = std::function<TBytes(std::uint64_t offset, std::uint64_t count)>;
ZV_EXPORT std::optional<TElfSectionPlace> LocateElfSection(std::uint64_t fileSize, const TReadAtFn& read,
                                                           const char* name);

// FindResourceIn on a directory blob of `size` bytes that is not in memory:
// only its header, entry table and names are read through `read` (a few
// reads), then the resource's bytes, unless they came with those. Raises
// EInvalidResource as FindResourceIn does, also for a short read.
ZV_EXPORT std::optional<TBytes> ReadResourceAt(std::uint64_t size, const TReadAtFn& read, const TResId& type,
                                               const TResId& name);

}  // namespace System
