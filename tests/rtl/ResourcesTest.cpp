/*
 * Exercises the readers and writers for a resource directory, string tables, bitmaps, version
 * information, icons and ELF sections. The round-trip tests encode sample input, decode it again
 * and compare the two, while some also check fixed byte offsets so that a matching mistake in
 * writer and reader cannot hide. The rejection tests start from valid bytes, let a table of small
 * edits spoil a fresh copy per case, and check that the resulting EInvalidResource carries a word
 * naming the intended reason. Little-endian put and get helpers do the edits, and prefix loops add
 * truncation at successive lengths. The ELF tests take the running test program itself as their
 * sample, so they need a system with /proc.
 */
#include "rtl/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

using namespace System;
using SysUtils::EInvalidResource;

namespace {

// Stores the low byte first whatever the host's byte order. The vector is not grown, so `at + 1`
// must already lie inside it; the same holds for the wider versions below.
void Put16(TBytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(TBytes& b, std::size_t at, std::uint32_t v) {
  // Multiplication binds tighter than the shift, so byte i receives bits 8*i and up: 0x01020304 is
  // stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> 8 * i);
}
void Put64(TBytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> 8 * i);
}
std::uint16_t Get16(const TBytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t Get32(const TBytes& b, std::size_t at) {
  // Widening before the shift matters: a byte promotes to signed int, and a top byte of 0x80 or
  // more shifted by 24 would not fit in it.
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
std::uint64_t Get64(const TBytes& b, std::size_t at) { return Get32(b, at) | std::uint64_t(Get32(b, at + 4)) << 32; }

TBytes Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

// A case of a rejection table: how to spoil valid input, and a word that the
// message must contain (so the input is refused for the right reason).
struct TSpoil {
  const char* Label;
  // Edits the buffer in place and may also resize it. Callers pass a copy, so one case cannot
  // affect the next.
  std::function<void(TBytes&)> Apply;
  const char* Expect;
};

// Acceptance is reported as a failure without ending the test, so the remaining table rows still
// run. An exception of another type is not caught here and fails the test through the framework.
template <class F>
void ExpectRejected(F read, const char* label, const char* expect) {
  try {
    read();
    ADD_FAILURE() << label << ": accepted";
  } catch (const EInvalidResource& e) {
    EXPECT_NE(e.Message().find(expect), String::npos) << label << ": " << e.Message();
  }
}

// Every proper prefix of valid input is refused.
template <class F>
void ExpectPrefixesRejected(const TBytes& valid, std::size_t from, F read) {
  // Stops one byte short of the full size, since the whole input is valid. This demands input
  // whose last byte is needed: a format with optional trailing bytes would accept the longest
  // prefixes.
  for (std::size_t n = from; n < valid.size(); ++n) {
    TBytes cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(read(cut), EInvalidResource) << "prefix of " << n << " bytes";
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(ResId, NamesAndNumbers) {
  // A number needs '#' followed by digits alone, and leading zeros do not count: "#00065535" gives
  // 65535. "#" and "#12a" therefore stay names, in upper case. "#0" and "" both yield number 0
  // with no name, which the directory writer later refuses.
  struct {
    const char* Text;
    std::uint16_t Id;
    const char* Name;
  } cases[] = {
      {"Logo", 0, "LOGO"},     {"#123", 123, ""},     {"#00065535", 65535, ""}, {"#0", 0, ""},
      {"#", 0, "#"},           {"#12a", 0, "#12A"},   {"a-b c", 0, "A-B C"},    {"", 0, ""},
  };
  for (const auto& c : cases) {
    TResId id(c.Text);
    EXPECT_EQ(id.Id, c.Id) << c.Text;
    EXPECT_EQ(id.Name, c.Name) << c.Text;
  }
  EXPECT_EQ(TResId("logo"), TResId(String("LOGO")));
  EXPECT_EQ(TResId("#7"), TResId(7));
  // 65535 is the largest number, whether it arrives as text or as an integer; the first value
  // above it must raise instead of wrapping to 0.
  EXPECT_THROW(TResId("#65536"), EInvalidResource);
  EXPECT_THROW(TResId(65536), EInvalidResource);
  EXPECT_THROW(TResId(-1), EInvalidResource);
}

TEST(ResId, Texts) {
  // TypeText gives a word for some numeric types, while Text keeps the digits. Type 5 shows the
  // fallback: without a word, both give the number.
  struct {
    TResId Id;
    const char* TypeText;
    const char* Text;
  } cases[] = {
      {10, "RCDATA", "10"},  {2, "BITMAP", "2"},        {6, "STRING", "6"}, {16, "VERSION", "16"},
      {3, "ICON", "3"},      {14, "GROUP_ICON", "14"},  {5, "5", "5"},      {4096, "4096", "4096"},
      {"wave", "WAVE", "WAVE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Id.TypeText(), c.TypeText);
    EXPECT_EQ(c.Id.Text(), c.Text);
  }
}

// ---------------------------------------------------------------------------

namespace {

// The mix covers number and name in both positions, and data lengths 8, 12, 34, 0 and 1, so
// padding and empty data are exercised. MalformedDirectories relies on the order of the first two
// entries and on the count of five.
std::vector<TResourceInput> SampleResources() {
  return {
      {RT_RCDATA, "PACKAGEINFO", Bytes("manifest")},
      {"wave", "ding", Bytes("RIFF....WAVE")},
      {RT_STRING, 4096, TBytes(34, 0)},
      {RT_RCDATA, 1, {}},
      {"WAVE", 7, Bytes("x")},
  };
}

}  // namespace

TEST(ResourceDirectory, RoundTrip) {
  std::vector<TResourceInput> in = SampleResources();
  TBytes blob = WriteResourceDirectory(in);
  EXPECT_EQ(blob.size() % 4, 0u);
  // The header repeats the blob's total size at offset 8, which lets a reader tell the blob from
  // padding after it.
  EXPECT_EQ(Get32(blob, 8), blob.size());

  TResourceDirectory dir = TResourceDirectory::Parse(blob);
  ASSERT_EQ(dir.Entries().size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const TResourceEntry& e = dir.Entries()[i];
    EXPECT_EQ(e.Type, in[i].Type) << i;
    EXPECT_EQ(e.Name, in[i].Name) << i;
    EXPECT_EQ(TBytes(e.Data.begin(), e.Data.end()), in[i].Data) << i;
    // Data is a view into `blob`, which is why the pointers can be subtracted and why the blob
    // must outlive the directory. Alignment to 4 is expected even for the empty resource.
    EXPECT_EQ((e.Data.data() - blob.data()) % 4, 0) << i;
  }
  // Lookup text passes through TResId, so case does not matter and "#1" finds the resource
  // numbered 1. Entries keep the input order, hence the fixed indexes.
  ASSERT_NE(dir.Find("Wave", "Ding"), nullptr);
  EXPECT_EQ(dir.Find("Wave", "Ding"), &dir.Entries()[1]);
  EXPECT_EQ(dir.Find(RT_RCDATA, "#1"), &dir.Entries()[3]);
  // The name exists, but under another type; both halves of the key must match.
  EXPECT_EQ(dir.Find(RT_BITMAP, "PACKAGEINFO"), nullptr);
  EXPECT_EQ(dir.Find("WAVE", 8), nullptr);

  EXPECT_TRUE(TResourceDirectory::Parse(WriteResourceDirectory({})).Entries().empty());
  // A module's section may be padded past the blob.
  TBytes padded = blob;
  // The extra bytes are nonzero so that reading them as part of the directory would not go
  // unnoticed.
  padded.resize(blob.size() + 16, 0xCC);
  EXPECT_EQ(TResourceDirectory::Parse(padded).Entries().size(), in.size());
}

TEST(ResourceDirectory, WriterRejectsBadInput) {
  // Sets the field after construction, because the TResId constructor would turn "x" into "X" and
  // the writer would never see a lower-case name.
  auto lower = [] {
    TResourceInput r{RT_RCDATA, "X", {}};
    r.Name.Name = "x";
    return r;
  };
  // No constructor call shown here yields a number and a name together, so the second half is
  // added by hand.
  auto both = [] {
    TResourceInput r{RT_RCDATA, 5, {}};
    r.Name.Name = "X";
    return r;
  };
  // Duplicates are judged after normalisation: "A" equals "a" and 3 equals "#3", even when the
  // data differs.
  struct {
    const char* Label;
    std::vector<TResourceInput> Input;
  } cases[] = {
      {"duplicate", {{RT_RCDATA, "A", {}}, {RT_RCDATA, "a", Bytes("x")}}},
      {"duplicate number", {{RT_RCDATA, 3, {}}, {RT_RCDATA, "#3", {}}}},
      {"type 0", {{0, "A", {}}}},
      {"name 0", {{RT_RCDATA, 0, {}}}},
      {"empty name", {{RT_RCDATA, "", {}}}},
      {"lower-case name", {lower()}},
      {"number and name", {both()}},
      {"control character", {{RT_RCDATA, "A\tB", {}}}},
  };
  for (const auto& c : cases) EXPECT_THROW(WriteResourceDirectory(c.Input), EInvalidResource) << c.Label;
}

namespace {

// Ways to spoil WriteResourceDirectory(SampleResources()).
std::vector<TSpoil> MalformedDirectories(const TBytes& valid) {
  // Entry 0 names its resource (PACKAGEINFO); entry 1 names its type (WAVE).
  const std::size_t e0 = 16, e1 = 40;
  // Captured by value below, because the lambdas are called after this function has returned. The
  // constants e0 and e1 need no capture.
  const std::uint32_t nameAt = Get32(valid, e0 + 12);
  // Several values sit just past a limit. Five entries end at 16 + 24 * 5 = 136, so a stated size
  // of 135 cuts the table by one byte. The count 0xFFFFFFFF and the data size 0xFFFFFFF0 would
  // wrap in 32-bit arithmetic and look small. Copying 16 bytes between entries duplicates the
  // identity but leaves the data location alone. "#12" is refused as a stored name because that
  // text denotes a number.
  return {
      {"magic", [](TBytes& b) { b[0] = 'X'; }, "magic"},
      {"version", [](TBytes& b) { Put32(b, 4, 2); }, "version"},
      {"size past the end", [](TBytes& b) { Put32(b, 8, static_cast<std::uint32_t>(b.size() + 4)); }, "size"},
      {"size below the table", [](TBytes& b) { Put32(b, 8, 16 + 24 * 5 - 1); }, "entries"},
      {"huge count", [](TBytes& b) { Put32(b, 12, 0xFFFFFFFF); }, "entries"},
      {"type number and name", [](TBytes& b) { Put32(b, e1, 10); }, "both"},
      {"no type", [](TBytes& b) { Put32(b, e0, 0); }, "neither"},
      {"type number too big", [](TBytes& b) { Put32(b, e0, 65536); }, "range"},
      {"name in the table", [](TBytes& b) { Put32(b, e0 + 12, 20); }, "name area"},
      {"name past the end", [](TBytes& b) { Put32(b, e0 + 12, static_cast<std::uint32_t>(b.size())); }, "name area"},
      {"name not terminated",
       [](TBytes& b) {
         Put32(b, e0 + 12, static_cast<std::uint32_t>(b.size() - 1));
         b.back() = 'A';
       },
       "terminated"},
      {"empty name", [nameAt](TBytes& b) { b[nameAt] = 0; }, "empty"},
      {"lower-case name", [nameAt](TBytes& b) { b[nameAt] = 'p'; }, "upper-case"},
      {"number as name", [nameAt](TBytes& b) { std::memcpy(&b[nameAt], "#12\0", 4); }, "upper-case"},
      {"control character in name", [nameAt](TBytes& b) { b[nameAt + 1] = 0x7F; }, "upper-case"},
      {"data past the end", [](TBytes& b) { Put32(b, e0 + 20, static_cast<std::uint32_t>(b.size())); }, "data"},
      {"data size wraps", [](TBytes& b) { Put32(b, e0 + 20, 0xFFFFFFF0); }, "data"},
      {"data in the table", [](TBytes& b) { Put32(b, e0 + 16, 8); }, "data"},
      {"duplicate", [](TBytes& b) { std::memcpy(&b[e1], &b[e0], 16); }, "twice"},
      {"duplicate of another resource", [](TBytes& b) { std::memcpy(&b[e1 + 24], &b[e1], 16); }, "twice"},
  };
}

// The resource through ReadResourceAt from the blob, as from a file; adds
// the bytes it read to `read`.
std::optional<TBytes> ReadThroughCalls(const TBytes& blob, const TResId& type, const TResId& name,
                                       std::uint64_t* read = nullptr) {
  return ReadResourceAt(
      blob.size(),
      [&](std::uint64_t offset, std::uint64_t count) {
        // Clamping the offset first keeps subspan within its precondition. A request that crosses
        // the end gets fewer bytes than asked for, and one beyond it gets none, like a short read
        // from a file.
        TByteSpan part = TByteSpan(blob).subspan(std::min<std::uint64_t>(offset, blob.size()));
        part = part.first(std::min<std::uint64_t>(count, part.size()));
        // Counts the bytes delivered, not those requested, so a generous request near the end of
        // the blob costs only what exists.
        if (read) *read += part.size();
        return TBytes(part.begin(), part.end());
      },
      type, name);
}

// The message of the EInvalidResource that `f` raises; "" when it raises none.
template <class F>
String ErrorOf(F f) {
  try {
    f();
  } catch (const EInvalidResource& e) {
    return e.Message();
  }
  return "";
}

}  // namespace

TEST(ResourceDirectory, ParseRejectsMalformedBlobs) {
  const TBytes valid = WriteResourceDirectory(SampleResources());
  for (const TSpoil& c : MalformedDirectories(valid)) {
    TBytes b = valid;
    c.Apply(b);
    ExpectRejected([&] { TResourceDirectory::Parse(b); }, c.Label, c.Expect);
  }
  // Starts at length 0, so the empty buffer and a partly present header are covered too.
  ExpectPrefixesRejected(valid, 0, [](const TBytes& b) { TResourceDirectory::Parse(b); });
}

// The lookups of one resource refuse what Parse refuses, with its words,
// whichever resource they look for.
TEST(ResourceDirectory, OneResourceLookupsRejectWhatParseRejects) {
  const TBytes valid = WriteResourceDirectory(SampleResources());
  std::vector<std::pair<String, TBytes>> inputs;
  for (const TSpoil& c : MalformedDirectories(valid)) {
    TBytes b = valid;
    c.Apply(b);
    inputs.emplace_back(c.Label, b);
  }
  // Truncated blobs join the spoiled ones, so both lookup paths are compared with Parse on cut
  // input as well.
  for (std::size_t n = 0; n < valid.size(); ++n)
    inputs.emplace_back("prefix of " + std::to_string(n) + " bytes", TBytes(valid.begin(), valid.begin() + n));
  for (const auto& [label, b] : inputs) {
    const String expected = ErrorOf([&] { TResourceDirectory::Parse(b); });
    // ErrorOf returns "" when nothing is raised. Without this check, an input accepted by Parse
    // and by the lookups would compare equal and pass.
    ASSERT_NE(expected, "") << label;
    // The defect may lie in an entry other than the one wanted. Trying the five sample resources
    // shows that a lookup does not stop at its match before the rest has been checked.
    for (const TResourceInput& r : SampleResources()) {
      EXPECT_EQ(ErrorOf([&] { FindResourceIn(b, r.Type, r.Name); }), expected) << label;
      EXPECT_EQ(ErrorOf([&] { ReadThroughCalls(b, r.Type, r.Name); }), expected) << label;
    }
  }
}

// A directory whose names and data take many times what a lookup reads at
// first: every resource is found, and a file lookup reads the names but not
// the data of the others.
TEST(ResourceDirectory, OneResourceLookupsFindWhatParseFinds) {
  std::vector<TResourceInput> in;
  // The data sizes run from 100 to 699 bytes, 239700 in total, so reading it all would far exceed
  // the limit checked below. The fill byte wraps after 255, but the lengths still differ.
  for (int i = 0; i < 600; ++i)
    in.push_back({"BITMAP_TYPE_" + std::to_string(i % 7), "A_RATHER_LONG_NAME_" + std::to_string(i),
                  TBytes(100 + i, static_cast<std::uint8_t>(i))});
  const TBytes blob = WriteResourceDirectory(in);
  const TResourceDirectory dir = TResourceDirectory::Parse(blob);
  for (const TResourceEntry& e : dir.Entries()) {
    auto found = FindResourceIn(blob, e.Type, e.Name);
    ASSERT_TRUE(found.has_value()) << e.Name.Name;
    // Comparing addresses, not contents, shows that FindResourceIn returns a view into the blob
    // and picked this very entry.
    EXPECT_EQ(found->data(), e.Data.data()) << e.Name.Name;
    EXPECT_EQ(found->size(), e.Data.size()) << e.Name.Name;
    std::uint64_t read = 0;
    auto copied = ReadThroughCalls(blob, e.Type, e.Name, &read);
    ASSERT_TRUE(copied.has_value()) << e.Name.Name;
    EXPECT_EQ(*copied, TBytes(e.Data.begin(), e.Data.end())) << e.Name.Name;
    // Entries keep the input order and the first one's data opens the data area, so this offset is
    // the combined size of header, table and names.
    const std::uint64_t dataStart = dir.Entries().front().Data.data() - blob.data();
    // Allows the part before the data to be read up to twice, for instance a first guess followed
    // by a larger read, plus the wanted data once.
    EXPECT_LE(read, 2 * dataStart + e.Data.size()) << e.Name.Name;
  }
  // Both names occur, but resource 0 has type 0 % 7 = 0, so this pair does not exist. A miss in a
  // valid directory gives an empty result, not an exception.
  EXPECT_FALSE(FindResourceIn(blob, "BITMAP_TYPE_1", "A_RATHER_LONG_NAME_0").has_value());
  EXPECT_FALSE(ReadThroughCalls(blob, "BITMAP_TYPE_1", "A_RATHER_LONG_NAME_0").has_value());
}

// ---------------------------------------------------------------------------

TEST(StringBlock, RoundTripAndPadding) {
  std::array<std::u16string, 16> strings;
  strings[0] = u"First";
  // The last character lies outside the 16-bit range and takes two UTF-16 units, so a length
  // counted in characters would cut it.
  strings[5] = u"Zeile eins\r\nZeile zwei \u00E4\U0001F600";
  // 300 does not fit in one byte, so both bytes of the length are needed. Its place in the last
  // slot also makes the reader step over the fifteen strings before it.
  strings[15] = std::u16string(300, u'x');
  TBytes block = WriteStringBlock(strings);
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(ReadStringBlock(block, i), strings[i]) << i;
  // Zero bytes after the sixteenth string must not disturb reading; index 16 still raises even
  // though those bytes could pass for an empty string.
  block.resize(block.size() + 6, 0);
  EXPECT_EQ(ReadStringBlock(block, 15), strings[15]);
  EXPECT_THROW(ReadStringBlock(block, 16), EInvalidResource);

  std::array<std::u16string, 16> tooLong;
  // The length field has 16 bits, so 65536 is the first length that cannot be stored; cut to 16
  // bits it would read as 0.
  tooLong[3] = std::u16string(65536, u'x');
  EXPECT_THROW(WriteStringBlock(tooLong), EInvalidResource);
}

TEST(StringBlock, ShortBlockRaisesOnlyForStringsItDoesNotHold) {
  std::array<std::u16string, 16> strings;
  strings[1] = u"ab";
  TBytes block = WriteStringBlock(strings);
  // Lengths: 2 bytes for string 0, 2 + 4 for string 1, then 2 for each.
  struct {
    // String 1 ends at 2 + 2 + 4 = 8, so 7 bytes still hold string 0 alone. String 2 needs two
    // more, which makes 10 the next step, and the full block is 16 * 2 + 4 = 36 bytes.
    std::size_t Size;
    unsigned LastReadable;  // 16: none
  } cases[] = {{0, 16}, {1, 16}, {2, 0}, {5, 0}, {7, 0}, {8, 1}, {9, 1}, {10, 2}, {36, 15}};
  for (const auto& c : cases) {
    TBytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(c.Size));
    for (unsigned i = 0; i < 16; ++i) {
      // The value 16 has to be tested separately: a plain `i <= 16` would hold for all sixteen
      // indexes and expect success where nothing is readable.
      if (c.LastReadable != 16 && i <= c.LastReadable)
        EXPECT_EQ(ReadStringBlock(cut, i), strings[i]) << c.Size << " " << i;
      else
        EXPECT_THROW(ReadStringBlock(cut, i), EInvalidResource) << c.Size << " " << i;
    }
  }
}

// ---------------------------------------------------------------------------

namespace {

// A bitmap file whose pixel (x, y) from the top-left has colour index or
// colour `pixel(x, y)`.
TBytes MakeBmp(int width, int height, int bitCount, const std::vector<std::uint32_t>& palette,
               const std::function<std::uint32_t(int, int)>& pixel, std::uint32_t colorsUsed = 0) {
  int rows = height < 0 ? -height : height;
  // Rounds the row up to whole 32-bit units: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8 bytes,
  // and 7 pixels of 24 bits give 24 bytes for 21 in use.
  std::size_t rowSize = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
  // The file header takes 14 bytes and the info header 40, so the palette starts at 54 with 4
  // bytes per colour.
  std::size_t pixelsAt = 14 + 40 + palette.size() * 4;
  // Zero filling supplies the row padding, the unused fourth byte of colours, and the clear bits
  // that the OR operations below depend on.
  TBytes b(pixelsAt + rowSize * rows, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(pixelsAt));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  // A negative height is stored in two's complement and marks rows that run from the top down.
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint16_t>(bitCount));
  Put32(b, 46, colorsUsed);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    b[54 + 4 * i] = static_cast<std::uint8_t>(palette[i]);
    b[55 + 4 * i] = static_cast<std::uint8_t>(palette[i] >> 8);
    b[56 + 4 * i] = static_cast<std::uint8_t>(palette[i] >> 16);
  }
  for (int y = 0; y < rows; ++y) {
    // With a positive height the bottom row comes first: of 3 rows, y = 0 goes to row 2 of the
    // file. With a negative height, y is the file row itself.
    std::size_t row = pixelsAt + rowSize * (height > 0 ? rows - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = pixel(x, y);
      // The leftmost pixel occupies the highest bits: bit 7 at depth 1, the upper half of the byte
      // at depth 4. Values must fit their depth, since excess bits would spill into neighbouring
      // pixels.
      switch (bitCount) {
        case 1: b[row + x / 8] |= static_cast<std::uint8_t>(v << (7 - x % 8)); break;
        case 4: b[row + x / 2] |= static_cast<std::uint8_t>(v << (x % 2 ? 0 : 4)); break;
        case 8: b[row + x] = static_cast<std::uint8_t>(v); break;
        default:
          // Writes blue, green and red from the low byte up, so a colour reads 0xRRGGBB. At 32
          // bits the fourth byte stays 0.
          for (int k = 0; k < 3; ++k) b[row + x * (bitCount / 8) + k] = static_cast<std::uint8_t>(v >> 8 * k);
      }
    }
  }
  return b;
}

std::vector<std::uint32_t> Palette(std::size_t n) {
  std::vector<std::uint32_t> p;
  // The three channels grow at different rates, so swapped channels or a wrong index change the
  // colour. Values stay within the 24 bits that MakeBmp stores up to index 190, and the pixels
  // compared in these tests use low indexes.
  for (std::size_t i = 0; i < n; ++i) p.push_back(static_cast<std::uint32_t>(0x010203 * i + 0x400000));
  return p;
}

}  // namespace

TEST(Dib, DecodesEveryDepth) {
  // Widths are chosen to leave partly filled bytes and rows: 9 pixels at depth 1 spill into a
  // second byte, 33 into a second 32-bit unit. Negative heights cover the top-down order, and the
  // counts 3 and 7 cover short palettes.
  struct {
    int Width, Height, BitCount;
    std::size_t Colors;
  } cases[] = {
      {9, 3, 1, 2},  {9, -3, 1, 2},   {5, 4, 4, 16}, {5, 2, 4, 3},  {3, 2, 8, 256},
      {3, -2, 8, 7}, {7, 5, 24, 0},   {2, -3, 24, 0}, {3, 3, 32, 0}, {33, 1, 1, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> palette = Palette(c.Colors);
    // Indexed depths get a palette index below the colour count, deeper ones a direct 24-bit
    // colour. The expected result is built the same way below, through the palette or directly.
    auto value = [&](int x, int y) -> std::uint32_t {
      if (c.BitCount <= 8) return static_cast<std::uint32_t>(x * 3 + y) % c.Colors;
      return static_cast<std::uint32_t>(0x123456 + x * 0x10101 + y * 0x30000) & 0xFFFFFF;
    };
    // A count of 0 stands for the full palette of the depth, so it is written when the palette has
    // 2, 16 or 256 colours at 1, 4 or 8 bits. A palette of 3 at depth 4 must state 3.
    std::uint32_t used = c.BitCount <= 8 && c.Colors != (1u << c.BitCount) ? static_cast<std::uint32_t>(c.Colors) : 0;
    TBytes dib = DibFromBmpFile(MakeBmp(c.Width, c.Height, c.BitCount, palette, value, used));
    TDibInfo info = ParseDib(dib);
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << "x" << c.BitCount);
    EXPECT_EQ(info.Width, c.Width);
    EXPECT_EQ(info.Height, std::abs(c.Height));
    EXPECT_EQ(info.BottomUp, c.Height > 0);
    EXPECT_EQ(int(info.BitCount), c.BitCount);
    EXPECT_EQ(info.ColorCount, c.Colors);
    EXPECT_EQ(info.PixelOffset, 40 + 4 * c.Colors);
    EXPECT_EQ(info.RowSize % 4, 0u);
    // The DIB ends exactly with its pixels, and its offsets count from the info header, 14 bytes
    // less than in the file.
    EXPECT_EQ(dib.size(), info.PixelOffset + info.PixelSize);
    for (int y = 0; y < info.Height; ++y)
      for (int x = 0; x < info.Width; ++x)
        EXPECT_EQ(DibPixel(dib, info, x, y), c.BitCount <= 8 ? palette[value(x, y)] : value(x, y)) << x << "," << y;
    // Tries the first coordinate outside each of the four edges. In a flat pixel array, x = Width
    // could otherwise silently read padding or the next row.
    for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{-1, 0}, {0, -1}, {c.Width, 0}, {0, std::abs(c.Height)}})
      EXPECT_THROW(DibPixel(dib, info, x, y), EInvalidResource);
  }
}

TEST(Dib, FileTrailerIsDroppedAndDisplayPaletteSkipped) {
  auto white = [](int, int) -> std::uint32_t { return 0xFFFFFF; };
  TBytes file = MakeBmp(2, 2, 24, {}, white);
  // What remains is the file without its 14-byte header; the ten bytes appended next belong to no
  // pixel row.
  std::size_t exact = file.size() - 14;
  file.resize(file.size() + 10, 0xEE);
  EXPECT_EQ(DibFromBmpFile(file).size(), exact);

  // At 24 bits a palette does not define the pixels, yet it still takes up space: 40 + 3 * 4 = 52
  // is where they start. Ignoring it would read palette bytes as pixels.
  TBytes withPalette = MakeBmp(2, 2, 24, Palette(3), white, 3);
  TBytes dib = DibFromBmpFile(withPalette);
  TDibInfo info = ParseDib(dib);
  EXPECT_EQ(info.ColorCount, 3u);
  EXPECT_EQ(info.PixelOffset, 52u);
  EXPECT_EQ(DibPixel(dib, info, 1, 1), 0xFFFFFFu);
}

TEST(Dib, RejectsMalformedBitmaps) {
  // The file is 14 + 40 + 64 + 16 = 134 bytes: 16 colours and four rows of 4 bytes. The edits
  // below depend on these sizes.
  const TBytes valid = MakeBmp(4, 4, 8, Palette(16), [](int x, int y) { return std::uint32_t(x + y); }, 16);
  // Width 32768 passes the width check and fails for lack of pixels, while 32769 fails the width
  // check itself. Height 0x80000000 is the lowest 32-bit integer, which cannot be negated. A
  // colour count of 0 means 256 at this depth, so the table would need 1024 bytes. Height 5 needs
  // 20 pixel bytes where 16 exist.
  const TSpoil cases[] = {
      {"file signature", [](TBytes& b) { b[1] = 'X'; }, "BM"},
      {"pixels not after the palette", [](TBytes& b) { Put32(b, 10, 14 + 40 + 64 + 4); }, "offset"},
      {"header size", [](TBytes& b) { Put32(b, 14, 108); }, "header"},
      {"zero width", [](TBytes& b) { Put32(b, 18, 0); }, "width"},
      {"negative width", [](TBytes& b) { Put32(b, 18, 0xFFFFFFFF); }, "width"},
      {"huge width", [](TBytes& b) { Put32(b, 18, 32769); }, "width"},
      {"zero height", [](TBytes& b) { Put32(b, 22, 0); }, "height"},
      {"huge height", [](TBytes& b) { Put32(b, 22, 0x80000000); }, "height"},
      {"planes", [](TBytes& b) { Put16(b, 26, 2); }, "planes"},
      {"bit count", [](TBytes& b) { Put16(b, 28, 16); }, "bits per pixel"},
      {"compression", [](TBytes& b) { Put32(b, 30, 1); }, "compression"},
      {"too many colours", [](TBytes& b) { Put32(b, 46, 257); }, "colours"},
      {"colour table past the end", [](TBytes& b) { Put32(b, 46, 0); }, "colour table"},
      {"rows past the end", [](TBytes& b) { Put32(b, 22, 5); }, "pixels"},
      {"wide rows past the end", [](TBytes& b) { Put32(b, 18, 32768); }, "pixels"},
  };
  for (const TSpoil& c : cases) {
    TBytes b = valid;
    c.Apply(b);
    ExpectRejected([&] { DibFromBmpFile(b); }, c.Label, c.Expect);
  }
  ExpectPrefixesRejected(valid, 0, [](const TBytes& b) { DibFromBmpFile(b); });
}

TEST(Dib, PixelOutsideTheTableRaises) {
  // The second pixel has index 5 in a table of two colours. Parsing succeeds because it does not
  // look at pixel values; the index is checked when the pixel is read.
  TBytes dib = DibFromBmpFile(MakeBmp(2, 1, 8, Palette(2), [](int x, int) { return std::uint32_t(x * 5); }, 2));
  TDibInfo info = ParseDib(dib);
  EXPECT_EQ(DibPixel(dib, info, 0, 0), Palette(2)[0]);
  EXPECT_THROW(DibPixel(dib, info, 1, 0), EInvalidResource);
  // Layout taken from a larger bitmap must not read past a smaller one.
  TDibInfo bigger = info;
  // Rows are stored bottom-up, so with height 100 the top pixel falls in stored row 99, about 400
  // bytes into a DIB of 52. DibPixel has to check against the buffer as well as against the layout
  // it is given.
  bigger.Height = 100;
  EXPECT_THROW(DibPixel(dib, bigger, 0, 0), EInvalidResource);
}

// ---------------------------------------------------------------------------

namespace {

TVersionInfo SampleVersion() {
  TVersionInfo v;
  v.FileVersion = {1, 2, 3, 4};
  // 65535 fills its 16-bit half completely, which would show a sign extension or a carry into the
  // neighbouring part.
  v.ProductVersion = {5, 6, 65535, 0};
  // Covers an empty value, characters outside ASCII and an odd key length, which shifts the
  // padding needed after the key. Language and code page keep their defaults, which the tests meet
  // as the key "040904E4".
  v.Strings = {{"CompanyName", ""},
               {"FileDescription", "Internet components \u00E4\u20AC"},
               {"FileVersion", "1.2.3.4"},
               {"X", "odd"}};
  return v;
}

void ExpectSameVersion(const TVersionInfo& a, const TVersionInfo& b) {
  EXPECT_EQ(a.FileVersion, b.FileVersion);
  EXPECT_EQ(a.ProductVersion, b.ProductVersion);
  EXPECT_EQ(a.Language, b.Language);
  EXPECT_EQ(a.CodePage, b.CodePage);
  EXPECT_EQ(a.Strings, b.Strings);
}

// Searches for the UTF-16 bytes of the key and returns the first match, so a key must not occur
// earlier as part of other text.
std::size_t Find16(const TBytes& b, std::u16string_view key) {
  TBytes pattern;
  for (char16_t c : key) {
    pattern.push_back(static_cast<std::uint8_t>(c));
    pattern.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  auto it = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
  return it == b.end() ? String::npos : static_cast<std::size_t>(it - b.begin());
}

// The header of the block whose key is at `keyAt`.
std::size_t BlockAt(const TBytes& b, std::u16string_view key) { return Find16(b, key) - 6; }

}  // namespace

TEST(VersionInfo, RoundTripAndLayout) {
  TVersionInfo in = SampleVersion();
  TBytes block = WriteVersionInfo(in);
  ExpectSameVersion(ParseVersionInfo(block), in);

  // The root starts with its total length and the 52 bytes of its fixed value. That value begins
  // at 40: 6 bytes of header and 32 of key with its terminator make 38, rounded up to a multiple
  // of 4.
  EXPECT_EQ(Get16(block, 0), block.size());
  EXPECT_EQ(Get16(block, 2), 52);
  EXPECT_EQ(Get32(block, 40), 0xFEEF04BDu);
  // Two version parts share one 32-bit word, the earlier in the upper half: 1.2 becomes 0x00010002
  // and 3.4 becomes 0x00030004.
  EXPECT_EQ(Get32(block, 48), 0x00010002u);  // file version, most significant
  EXPECT_EQ(Get32(block, 52), 0x00030004u);
  EXPECT_EQ(Get32(block, 64), 0x3Fu);
  EXPECT_EQ(Get32(block, 72), 4u);
  EXPECT_EQ(Get32(block, 76), 2u);
  EXPECT_NE(Find16(block, u"040904E4"), String::npos);
  std::size_t company = BlockAt(block, u"CompanyName");
  EXPECT_EQ(company % 4, 0u);
  EXPECT_EQ(Get16(block, company + 2), 1);  // the terminating zero alone
  EXPECT_EQ(Get16(block, BlockAt(block, u"FileVersion") + 2), 8);
  std::size_t translation = BlockAt(block, u"Translation");
  EXPECT_EQ(Get16(block, translation + 2), 4);
  // The header takes 6 bytes and the key with its terminator 24, so the value follows at 30
  // rounded up to 32. Language is the low half and code page the high half, the reverse of their
  // order in the table key.
  EXPECT_EQ(Get32(block, translation + 32), 0x04E40409u);  // after the key and its padding

  // Language and code page go into both the table key and the translation, and the strings are
  // left empty; the pair must still survive the round trip.
  TVersionInfo german;
  german.Language = 0x0407;
  german.CodePage = 0x04B0;
  TBytes g = WriteVersionInfo(german);
  EXPECT_NE(Find16(g, u"040704B0"), String::npos);
  ExpectSameVersion(ParseVersionInfo(g), german);
}

TEST(VersionInfo, ReadsEmptyValueWithoutTerminator) {
  TBytes block = WriteVersionInfo(SampleVersion());
  // The terminator's bytes stay in the block; only the stated length drops from 1 to 0. Readers
  // must take both forms as an empty string.
  Put16(block, BlockAt(block, u"CompanyName") + 2, 0);
  EXPECT_EQ(ParseVersionInfo(block).Strings[0].second, "");
}

TEST(VersionInfo, WriterRejectsBadStrings) {
  // The explicit lengths keep the embedded zeros, which a plain literal would end at. Stored text
  // is zero-terminated, so such strings could not be read back whole, and 70000 characters exceed
  // what a 16-bit length can express.
  const std::pair<String, String> cases[] = {{"", "x"}, {String("A\0B", 3), "x"}, {"A", String("x\0", 2)},
                                             {"A", String(70000, 'x')}};
  for (const auto& s : cases) {
    TVersionInfo v;
    v.Strings = {s};
    EXPECT_THROW(WriteVersionInfo(v), EInvalidResource) << s.first;
  }
}

TEST(VersionInfo, RejectsMalformedBlocks) {
  const TBytes valid = WriteVersionInfo(SampleVersion());
  const std::size_t sfi = BlockAt(valid, u"StringFileInfo");
  const std::size_t vars = BlockAt(valid, u"VarFileInfo");
  const std::size_t table = BlockAt(valid, u"040904E4");
  const std::size_t company = BlockAt(valid, u"CompanyName");
  const std::size_t file = BlockAt(valid, u"FileVersion");
  const std::size_t translation = BlockAt(valid, u"Translation");
  const TSpoil cases[] = {
      {"root past the end", [](TBytes& b) { Put16(b, 0, static_cast<std::uint16_t>(b.size() + 2)); }, "past the end"},
      {"root shorter than a header", [](TBytes& b) { Put16(b, 0, 4); }, "shorter"},
      {"root key", [](TBytes& b) { b[6] = 'W'; }, "root key"},
      {"root key not terminated",
       [](TBytes& b) {
         b.resize(30);
         Put16(b, 0, 30);
       },
       "not terminated"},
      {"no fixed info", [](TBytes& b) { Put16(b, 2, 0); }, "VS_FIXEDFILEINFO"},
      {"signature", [](TBytes& b) { b[40] ^= 1; }, "signature"},
      {"child exceeds the root", [vars](TBytes& b) { Put16(b, vars, static_cast<std::uint16_t>(Get16(b, vars) + 4)); }, "parent"},
      {"table exceeds its parent", [table](TBytes& b) { Put16(b, table, static_cast<std::uint16_t>(Get16(b, table) + 4)); }, "parent"},
      {"string value past its block", [company](TBytes& b) { Put16(b, company + 2, 40); }, "value"},
      {"value not terminated", [file](TBytes& b) { Put16(b, file + 2, 7); }, "not terminated"},
      {"value with a zero inside", [file](TBytes& b) { b[file + 32] = 0; }, "stated length"},
      {"binary string", [company](TBytes& b) { Put16(b, company + 4, 0); }, "not text"},
      {"table key", [table](TBytes& b) { b[table + 6] = 'G'; }, "hex"},
      {"unknown block", [sfi](TBytes& b) { b[sfi + 6] = 'T'; }, "unknown"},
      {"translation size", [translation](TBytes& b) { Put16(b, translation + 2, 2); }, "Translation"},
      {"translation mismatch", [translation](TBytes& b) { b[translation + 32] = 0x07; }, "match"},
  };
  for (const TSpoil& c : cases) {
    TBytes b = valid;
    c.Apply(b);
    ExpectRejected([&] { ParseVersionInfo(b); }, c.Label, c.Expect);
  }
  ExpectPrefixesRejected(valid, 0, [](const TBytes& b) { ParseVersionInfo(b); });
}

// ---------------------------------------------------------------------------

namespace {

// Builds an icon file from a 6-byte header, one 16-byte directory entry per image, then the images
// back to back. The images may be arbitrary bytes, since the tests expect them to be carried over
// unchanged.
TBytes MakeIco(const std::vector<TBytes>& images) {
  TBytes b(6 + 16 * images.size(), 0);
  Put16(b, 2, 1);
  Put16(b, 4, static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::size_t e = 6 + 16 * i;
    b[e] = static_cast<std::uint8_t>(16 * (i + 1));
    b[e + 1] = static_cast<std::uint8_t>(16 * (i + 1));
    b[e + 2] = i == 0 ? 16 : 0;
    Put16(b, e + 4, 1);
    Put16(b, e + 6, i == 0 ? 4 : 32);
    Put32(b, e + 8, static_cast<std::uint32_t>(images[i].size()));
    // The offset is the buffer's current size, so it must be taken before the image is appended.
    Put32(b, e + 12, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), images[i].begin(), images[i].end());
  }
  return b;
}

}  // namespace

TEST(Icon, SplitsImagesAndWritesGroup) {
  std::vector<TBytes> images = {Bytes("first image"), Bytes("second, longer image")};
  TIconResources r = IconResourcesFromIcoFile(MakeIco(images), 7);
  EXPECT_EQ(r.Images, images);
  // A group entry has 14 bytes instead of 16, because the 4-byte file offset gives way to a 2-byte
  // resource number. Numbers count up from the given first one, here 7 and 8.
  TBytes expected = {0, 0, 1, 0, 2, 0,
                     16, 16, 16, 0, 1, 0, 4, 0, 11, 0, 0, 0, 7, 0,
                     32, 32, 0, 0, 1, 0, 32, 0, 20, 0, 0, 0, 8, 0};
  EXPECT_EQ(r.Group, expected);
}

TEST(Icon, RejectsMalformedFiles) {
  const TBytes valid = MakeIco({Bytes("first image"), Bytes("second image")});
  // The second entry starts at 6 + 16 = 22, with its size at +8 and its offset at +12. Its image
  // has 12 bytes, so 13 is one too many. Offset 0xFFFFFFFC plus 12 would wrap to 8 in 32 bits and
  // seem to lie inside the file.
  const TSpoil cases[] = {
      {"reserved", [](TBytes& b) { Put16(b, 0, 1); }, "header"},
      {"cursor", [](TBytes& b) { Put16(b, 2, 2); }, "header"},
      {"no images", [](TBytes& b) { Put16(b, 4, 0); }, "no images"},
      {"directory past the end", [](TBytes& b) { Put16(b, 4, 9); }, "directory"},
      {"empty image", [](TBytes& b) { Put32(b, 22 + 8, 0); }, "empty"},
      {"image past the end", [](TBytes& b) { Put32(b, 22 + 8, 13); }, "past the end"},
      {"image offset wraps", [](TBytes& b) { Put32(b, 22 + 12, 0xFFFFFFFC); }, "past the end"},
  };
  for (const TSpoil& c : cases) {
    TBytes b = valid;
    c.Apply(b);
    ExpectRejected([&] { IconResourcesFromIcoFile(b, 1); }, c.Label, c.Expect);
  }
  ExpectPrefixesRejected(valid, 0, [](const TBytes& b) { IconResourcesFromIcoFile(b, 1); });
  // Two images from 65535 would need number 65536, which does not exist, and 0 is no valid first
  // number. From 65534 the second image takes 65535, the last one possible.
  EXPECT_THROW(IconResourcesFromIcoFile(valid, 65535), EInvalidResource);
  EXPECT_THROW(IconResourcesFromIcoFile(valid, 0), EInvalidResource);
  EXPECT_EQ(IconResourcesFromIcoFile(valid, 65534).Group.size(), 6u + 2 * 14);
}

// ---------------------------------------------------------------------------

namespace {

TBytes SelfExe() {
  // Opening at the end makes tellg report the file size; the seek back to 0 is then needed before
  // reading.
  std::ifstream f("/proc/self/exe", std::ios::binary | std::ios::ate);
  TBytes b(static_cast<std::size_t>(f.tellg()));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return b;
}

}  // namespace

TEST(ElfSection, FindsSectionsOfThisProgram) {
  const TBytes exe = SelfExe();
  ASSERT_GT(exe.size(), 64u);
  auto text = FindElfSection(exe, ".text");
  ASSERT_TRUE(text.has_value());
  EXPECT_GT(text->size(), 0u);
  EXPECT_GE(text->data(), exe.data());
  EXPECT_LE(text->data() + text->size(), exe.data() + exe.size());
  // .bss takes memory at run time but no bytes in the file, so it is found with an empty span.
  // That differs from the missing result for an unknown name.
  auto bss = FindElfSection(exe, ".bss");
  ASSERT_TRUE(bss.has_value());
  EXPECT_TRUE(bss->empty());
  EXPECT_FALSE(FindElfSection(exe, ".zvres-none").has_value());
  // One name is a character short of ".text" and the other a character longer, which rules out
  // prefix matching in either direction.
  EXPECT_FALSE(FindElfSection(exe, ".tex").has_value());
  EXPECT_FALSE(FindElfSection(exe, ".text.").has_value());

  // The section header table says where ".text" lies.
  std::uint64_t table = Get64(exe, 0x28);
  bool located = false;
  for (std::uint16_t i = 0; i < Get16(exe, 0x3C); ++i) {
    std::size_t h = table + 64 * i;
    if (Get64(exe, h + 24) == static_cast<std::uint64_t>(text->data() - exe.data()) && Get64(exe, h + 32) == text->size())
      located = true;
  }
  EXPECT_TRUE(located);

  TBytes stripped = exe;
  // With offset and count both 0 the file has no section table, which is legal and means not
  // found. A zero offset with a nonzero count is an error in the next test.
  Put64(stripped, 0x28, 0);
  Put16(stripped, 0x3C, 0);
  EXPECT_FALSE(FindElfSection(stripped, ".text").has_value());
}

TEST(ElfSection, RejectsMalformedHeaders) {
  const TBytes exe = SelfExe();
  const std::uint64_t table = Get64(exe, 0x28);
  const std::uint16_t count = Get16(exe, 0x3C);
  // The word at 0x3E is the index of the section that holds the section names; `names` is the
  // position of that section's header.
  const std::size_t names = table + 64 * Get16(exe, 0x3E);
  // The ELF header has 64 bytes, so 63 is too short. A header count of 0 moves the real count into
  // the size field of section 0; the value put there, multiplied by 64, exceeds 64 bits and must
  // be refused before that product is used. Index `count` is the first one outside the table. Type
  // 8 marks a section without bytes in the file, which cannot supply names.
  const TSpoil cases[] = {
      {"too short", [](TBytes& b) { b.resize(63); }, "not an ELF"},
      {"magic", [](TBytes& b) { b[1] = 'X'; }, "not an ELF"},
      {"32-bit", [](TBytes& b) { b[4] = 1; }, "64-bit"},
      {"big-endian", [](TBytes& b) { b[5] = 2; }, "little-endian"},
      {"entry size", [](TBytes& b) { Put16(b, 0x3A, 40); }, "64"},
      {"table past the end", [](TBytes& b) { Put64(b, 0x28, b.size() - 64 * 2); }, "section header table"},
      {"table offset wraps", [](TBytes& b) { Put64(b, 0x28, ~std::uint64_t(0) - 8); }, "section header table"},
      {"sections without a table", [](TBytes& b) { Put64(b, 0x28, 0); }, "no section header table"},
      {"name table index", [count](TBytes& b) { Put16(b, 0x3E, count); }, "index"},
      {"huge extended count",
       [table](TBytes& b) {
         Put16(b, 0x3C, 0);
         Put64(b, table + 32, ~std::uint64_t(0) / 32);
       },
       "cannot fit"},
      {"name table past the end", [names](TBytes& b) { Put64(b, names + 24, b.size()); }, "name table"},
      {"name table size wraps", [names](TBytes& b) { Put64(b, names + 32, ~std::uint64_t(0)); }, "name table"},
      {"name table without bytes", [names](TBytes& b) { Put32(b, names + 4, 8); }, "no bytes"},
      {"section name outside", [table](TBytes& b) { Put32(b, table + 64, 0xFFFFFF); }, "outside"},
  };
  for (const TSpoil& c : cases) {
    TBytes b = exe;
    c.Apply(b);
    ExpectRejected([&] { FindElfSection(b, ".text"); }, c.Label, c.Expect);
  }

  // A section whose bytes lie past the end of the file.
  TBytes b = exe;
  // The lookup must come first, while the headers are intact. The result points into `b`, and
  // Put64 changes bytes in place without reallocating, so the pointer stays valid through the
  // loop.
  auto text = FindElfSection(b, ".text");
  ASSERT_TRUE(text.has_value());
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t h = table + 64 * i;
    // A size equal to the whole file runs past its end from a nonzero offset. Headers are matched
    // by offset, not by name, so another section starting at the same place is changed too.
    if (Get64(b, h + 24) == static_cast<std::uint64_t>(text->data() - b.data())) Put64(b, h + 32, b.size());
  }
  ExpectRejected([&] { FindElfSection(b, ".text"); }, "section past the end", "section");
}
