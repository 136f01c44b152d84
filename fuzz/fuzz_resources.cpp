// Every resource reader takes any bytes: it returns or raises a SysUtils
// exception, never reads out of bounds. What a reader accepts, its writer
// must write back to something the reader gives back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "rtl/Resources.h"
#include "win/Mmsystem.h"

using namespace System;

namespace {

// Swallows only SysUtils exceptions, the permitted refusal of bad input; anything else thrown
// leaves the fuzz target and counts as a crash.
template <class F>
void Try(F f) {
  try {
    f();
  } catch (const SysUtils::Exception&) {
  }
}

void Directory(TByteSpan bytes) {
  TResourceDirectory dir = TResourceDirectory::Parse(bytes);
  std::vector<TResourceInput> inputs;
  for (const TResourceEntry& e : dir.Entries()) {
    // Compares addresses, so two entries with the same type and name would trap here: Find can
    // return only one of them.
    if (dir.Find(e.Type, e.Name) != &e) __builtin_trap();
    inputs.push_back({e.Type, e.Name, TBytes(e.Data.begin(), e.Data.end())});
  }
  TBytes blob = WriteResourceDirectory(inputs);
  TResourceDirectory again = TResourceDirectory::Parse(blob);
  if (again.Entries().size() != inputs.size()) __builtin_trap();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const TResourceEntry& e = again.Entries()[i];
    // Entries are matched by index, so the writer and Parse together must keep the order as well
    // as the contents.
    if (!(e.Type == inputs[i].Type) || !(e.Name == inputs[i].Name) ||
        !std::equal(e.Data.begin(), e.Data.end(), inputs[i].Data.begin(), inputs[i].Data.end()))
      __builtin_trap();
  }
}

// The lookups of one resource agree with Parse: the same bytes, or the same
// error.
void Lookups(TByteSpan bytes) {
  // Stands in for a file read and clips to the input instead of failing: with 10 bytes, offset 8
  // and count 5 give 2 bytes, and offset 12 gives none.
  auto read = [bytes](std::uint64_t offset, std::uint64_t count) {
    TByteSpan part = bytes.subspan(std::min<std::uint64_t>(offset, bytes.size()));
    part = part.first(std::min<std::uint64_t>(count, part.size()));
    return TBytes(part.begin(), part.end());
  };
  std::optional<TResourceDirectory> dir;
  String error;
  try {
    dir = TResourceDirectory::Parse(bytes);
  } catch (const SysUtils::Exception& e) {
    error = e.Message();
  }
  // An empty string means that nothing was raised.
  auto errorOf = [](auto f) {
    try {
      f();
    } catch (const SysUtils::Exception& e) {
      return e.Message();
    }
    return String();
  };
  // Even a lookup of one fixed name must fail with Parse's own message, whichever part of the
  // directory is broken.
  if (!dir) {
    if (errorOf([&] { FindResourceIn(bytes, RT_RCDATA, "PACKAGEINFO"); }) != error) __builtin_trap();
    if (errorOf([&] { ReadResourceAt(bytes.size(), read, RT_RCDATA, "PACKAGEINFO"); }) != error) __builtin_trap();
    return;
  }
  for (const TResourceEntry& e : dir->Entries()) {
    auto found = FindResourceIn(bytes, e.Type, e.Name);
    // FindResourceIn must return a view into the input at the same address as Parse's entry;
    // ReadResourceAt returns a copy, so only its contents can be compared.
    if (!found || found->data() != e.Data.data() || found->size() != e.Data.size()) __builtin_trap();
    auto copied = ReadResourceAt(bytes.size(), read, e.Type, e.Name);
    if (!copied || !std::equal(copied->begin(), copied->end(), e.Data.begin(), e.Data.end())) __builtin_trap();
  }
}

void Version(TByteSpan bytes) {
  TVersionInfo info = ParseVersionInfo(bytes);
  TVersionInfo again = ParseVersionInfo(WriteVersionInfo(info));
  if (again.FileVersion != info.FileVersion || again.ProductVersion != info.ProductVersion ||
      again.Language != info.Language || again.CodePage != info.CodePage || again.Strings != info.Strings)
    __builtin_trap();
}

void Dib(TByteSpan bytes) {
  TDibInfo info = ParseDib(bytes);
  // The corners reach the first and last pixel of the outermost rows; each has its own Try, so one
  // refusal does not skip the others.
  for (std::pair<int, int> corner : {std::pair{0, 0}, std::pair{info.Width - 1, 0}, std::pair{0, info.Height - 1},
                                     std::pair{info.Width - 1, info.Height - 1}})
    Try([&] { DibPixel(bytes, info, corner.first, corner.second); });
}

void Elf(TByteSpan bytes) {
  // Guarded separately, so that an error here does not prevent the .zvres lookup.
  Try([&] { FindElfSection(bytes, ".text"); });
  std::optional<TByteSpan> section = FindElfSection(bytes, ".zvres");
  if (section) Directory(*section);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TByteSpan bytes(data, size);
  Try([&] { Directory(bytes); });
  // Runs without Try: once Parse has accepted the bytes, an exception from either lookup is a
  // failure.
  Lookups(bytes);
  for (unsigned i = 0; i < 16; ++i) Try([&] { ReadStringBlock(bytes, i); });
  Try([&] { Dib(bytes); });
  Try([&] { ParseDib(DibFromBmpFile(bytes)); });
  Try([&] { Version(bytes); });
  Try([&] { IconResourcesFromIcoFile(bytes, 1); });
  Try([&] { Elf(bytes); });
  Windows::IsWaveFile(bytes);
  return 0;
}
