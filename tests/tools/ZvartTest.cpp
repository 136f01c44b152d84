// Runs the picture generator into a temporary folder: what it writes must be
// exactly what is committed (so a changed generator needs its outputs
// regenerated), and in the formats that the resource scripts expect.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>

#include "rtl/Resources.h"

namespace fs = std::filesystem;
using namespace System;

namespace {

// A file that cannot be opened reads as no bytes, so a comparison with it fails as a difference
// and nothing is thrown.
TBytes Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

// Both readers take little-endian numbers: the bytes F6 06 give 0xF6 | 0x06 << 8 = 1782. Reading
// past the end throws from at(), which fails the test instead of returning garbage.
std::uint32_t U16(const TBytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t U32(const TBytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
// Has no bounds check, unlike U16 and U32, so the caller must first have asserted that the file is
// long enough.
std::string Tag(const TBytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
String ShellQuoted(const String& s) {
  String out = "'";
  for (char c : s) out += c == '\'' ? String("'\\''") : String(1, c);
  return out + "'";
}

const fs::path Source = fs::path(ZV_SOURCE_DIR).lexically_normal();

class ZvartTest : public testing::Test {
 protected:
  // The generator runs once for the whole suite, and the tests only look at what it left in Files.
  // A failed assertion here leaves Files empty or partly filled.
  static void SetUpTestSuite() {
    String pattern = (fs::path(testing::TempDir()) / "zvart-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and it holds
    // the real folder name only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Out = pattern;
    String cmd = ShellQuoted(ZVART_EXE) + " --out " + ShellQuoted(Out.string()) + " >/dev/null";
    int status = std::system(cmd.c_str());
    // system() returns a wait status, not an exit code; WEXITSTATUS means something only once
    // WIFEXITED has held.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    // The keys are relative to the output folder, such as core/res/MAINICON.ico. The source tree
    // has the same layout, so one key names both the fresh and the committed file.
    for (const auto& e : fs::recursive_directory_iterator(Out))
      if (e.is_regular_file()) Files[fs::relative(e.path(), Out).string()] = Slurp(e.path());
  }
  static void TearDownTestSuite() { fs::remove_all(Out); }

  // Picks the files below the package's bitmap folder and cuts that folder off their keys:
  // core/res/bitmaps/TZVTCPCLIENT.bmp becomes TZVTCPCLIENT.bmp. Pictures directly in core/res do
  // not match the prefix.
  static std::map<String, TBytes> PaletteBitmaps(const String& package) {
    std::map<String, TBytes> found;
    String prefix = package + "/res/bitmaps/";
    for (const auto& [path, data] : Files)
      if (path.starts_with(prefix)) found[path.substr(prefix.size())] = data;
    return found;
  }
  // Looks up with find because operator[] would add an empty entry to the map that all tests
  // share, and so change the file count. The exception fails only the test that asked.
  static const TBytes& File(const String& path) {
    auto it = Files.find(path);
    if (it == Files.end()) throw std::runtime_error("zvart did not write " + path);
    return it->second;
  }

  static fs::path Out;
  static std::map<String, TBytes> Files;
};

fs::path ZvartTest::Out;
std::map<String, TBytes> ZvartTest::Files;

TEST_F(ZvartTest, WritesWhatIsCommitted) {
  // 150 is the sum of what the tests below look at: 23 + 119 palette bitmaps, 2 about pictures, 4
  // arrows, 1 icon and 1 wave. A new picture changes this number as well as the one in its own
  // test.
  EXPECT_EQ(Files.size(), 150u);
  for (const auto& [path, data] : Files) {
    fs::path committed = Source / path;
    ASSERT_TRUE(fs::exists(committed)) << path << " is not committed; run zvart --out " << Source.string();
    // Compared with == inside EXPECT_TRUE, so that a failure prints the advice and not the bytes.
    // Being an EXPECT, it lets one run name every file that differs, whereas a missing file ends
    // the test.
    EXPECT_TRUE(Slurp(committed) == data) << path << " differs from a fresh run; run zvart --out " << Source.string();
  }
}

// The opposite direction of WritesWhatIsCommitted, which cannot notice a committed bitmap that the
// generator has stopped writing.
TEST_F(ZvartTest, NoCommittedBitmapIsLeftOver) {
  for (const char* folder : {"core/res/bitmaps", "protocols/res/bitmaps"}) {
    // directory_iterator throws on a folder that does not exist, hence the check.
    if (!fs::exists(Source / folder)) continue;
    for (const auto& e : fs::directory_iterator(Source / folder))
      EXPECT_TRUE(Files.contains(fs::relative(e.path(), Source).string()))
          << e.path().string() << " is no longer generated";
  }
}

TEST_F(ZvartTest, PaletteBitmapsAre24By24) {
  std::map<String, TBytes> core = PaletteBitmaps("core"), protocols = PaletteBitmaps("protocols");
  EXPECT_EQ(core.size(), 23u);
  EXPECT_EQ(protocols.size(), 119u);
  EXPECT_TRUE(core.contains("TZVTCPCLIENT.bmp"));
  EXPECT_TRUE(core.contains("TZVSCHEDULEROFTHREADPOOL.bmp"));
  EXPECT_TRUE(protocols.contains("TZVHTTP.bmp"));
  EXPECT_TRUE(protocols.contains("TZVSERVERIOHANDLERSSL.bmp"));
  EXPECT_FALSE(protocols.contains("TZVDICT.bmp"));
  EXPECT_FALSE(protocols.contains("TZVCOMPRESSORZLIBEX.bmp"));

  for (auto* set : {&core, &protocols})
    for (const auto& [name, file] : *set) {
      SCOPED_TRACE(name);
      // 14 bytes of file header, 40 of info header and 24 rows of 72 bytes: 54 + 1728 = 1782. A
      // row of 24 pixels at 3 bytes is already a multiple of 4 and needs no padding. The reads
      // below rely on this size.
      ASSERT_EQ(file.size(), 1782u);
      EXPECT_EQ(Tag(file, 0).substr(0, 2), "BM");
      EXPECT_EQ(U32(file, 2), 1782u);
      EXPECT_EQ(U32(file, 10), 54u);
      EXPECT_EQ(U32(file, 14), 40u);
      EXPECT_EQ(U32(file, 18), 24u);
      EXPECT_EQ(U32(file, 22), 24u);
      EXPECT_EQ(U16(file, 26), 1u);
      EXPECT_EQ(U16(file, 28), 24u);
      EXPECT_EQ(U32(file, 30), 0u);
      EXPECT_EQ(U32(file, 34), 1728u);
      // Pixels per metre, across and down; 3780 is 96 dots per inch.
      EXPECT_EQ(U32(file, 38), 3780u);
      EXPECT_EQ(U32(file, 42), 3780u);
      EXPECT_EQ(U32(file, 46), 0u);
      EXPECT_EQ(U32(file, 50), 0u);
      TBytes dib = DibFromBmpFile(file);
      // A bitmap resource is the file without its 14-byte file header: 1782 - 14 = 1768.
      EXPECT_EQ(dib.size(), 1768u);
      TDibInfo info = ParseDib(dib);
      EXPECT_TRUE(info.BottomUp);
      EXPECT_EQ(info.RowSize, 72u);
    }
}

TEST_F(ZvartTest, NoTwoPaletteBitmapsAreAlike) {
  // Keyed by the file's bytes, so emplace fails on a second identical picture and hands back the
  // entry of the first, whose name goes into the message. One map serves both packages, so a twin
  // in the other package is found too.
  std::map<TBytes, String> seen;
  for (const char* package : {"core", "protocols"})
    for (const auto& [name, file] : PaletteBitmaps(package)) {
      auto [at, fresh] = seen.emplace(file, name);
      EXPECT_TRUE(fresh) << name << " looks exactly like " << at->second;
    }
}

TEST_F(ZvartTest, AboutPictures) {
  struct TExpect {
    const char* Path;
    int Width, Height;
    // Size without the file header, with rows padded to 4 bytes: 215 pixels take 645 bytes, padded
    // to 648, and 648 * 133 + 40 = 86224.
    std::size_t Resource;
  };
  for (TExpect e : {TExpect{"core/res/TZVABOUTPICTURE.bmp", 215, 133, 86224},
                    TExpect{"core/res/TZVKITCHENSINK.bmp", 419, 221, 278500}}) {
    SCOPED_TRACE(e.Path);
    TBytes dib = DibFromBmpFile(File(e.Path));
    EXPECT_EQ(dib.size(), e.Resource);
    EXPECT_EQ(File(e.Path).size(), e.Resource + 14);
    TDibInfo info = ParseDib(dib);
    EXPECT_EQ(info.Width, e.Width);
    EXPECT_EQ(info.Height, e.Height);
    EXPECT_EQ(info.BitCount, 24);
    EXPECT_TRUE(info.BottomUp);
  }
  // The logo sits on a grey dialog: its corners are that grey.
  TBytes logo = DibFromBmpFile(File("core/res/TZVABOUTPICTURE.bmp"));
  EXPECT_EQ(DibPixel(logo, ParseDib(logo), 0, 0), 0x808080u);
}

TEST_F(ZvartTest, ArrowsPointTheirWayOnOlive) {
  // The expected colour table in index order, as 0xRRGGBB. The two greys must be exactly 7F7F7F
  // and BFBFBF.
  const std::uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0x7F7F7F, 0xBFBFBF, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  enum { Right, Left, Up, Down };
  const std::pair<const char*, int> arrows[] = {
      {"RIGHT", Right}, {"LEFT", Left}, {"UP", Up}, {"DOWN", Down}};
  for (auto [name, direction] : arrows) {
    String path = String("protocols/res/ARROW") + name + ".bmp";
    SCOPED_TRACE(path);
    const TBytes& file = File(path);
    // 14 + 40 bytes of headers and 16 colours of 4 bytes put the pixels at 118; 32 x 16 pixels at
    // half a byte each add 256, which makes 374.
    ASSERT_EQ(file.size(), 374u);
    EXPECT_EQ(U32(file, 10), 118u);
    EXPECT_EQ(U32(file, 34), 256u);
    TBytes dib = DibFromBmpFile(file);
    TDibInfo info = ParseDib(dib);
    EXPECT_EQ(info.Width, 32);
    EXPECT_EQ(info.Height, 16);
    EXPECT_EQ(info.BitCount, 4);
    EXPECT_TRUE(info.BottomUp);
    ASSERT_EQ(info.ColorCount, 16u);
    for (std::size_t i = 0; i < 16; ++i) {
      std::size_t at = info.PaletteOffset + 4 * i;
      // A colour table entry is stored blue, green, red and a spare byte, so the bytes are put
      // together in reverse.
      EXPECT_EQ(std::uint32_t(dib[at + 2]) << 16 | dib[at + 1] << 8 | dib[at], standard[i]) << "colour " << i;
    }
    EXPECT_EQ(DibPixel(dib, info, 0, 15), 0x808000u);

    // The arrow is widest at its head, which lies the way it points.
    int columns[16] = {}, rows[16] = {};
    bool red = false;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        std::uint32_t p = DibPixel(dib, info, x, y);
        // The left 16 x 16 cell is the enabled arrow, and its pixels that are not olive are
        // counted per column and per row. The right cell is the disabled arrow, which may hold
        // only olive, grey and white.
        if (x < 16) {
          red |= p == 0xFF0000;
          if (p != 0x808000) ++columns[x], ++rows[y];
        } else {
          EXPECT_TRUE(p == 0x808000 || p == 0x7F7F7F || p == 0xFFFFFF) << "disabled cell at " << x << "," << y;
        }
      }
    // Also guards the direction check: in an empty cell all counts are 0, the widest index is 0,
    // and Left and Up would pass.
    EXPECT_TRUE(red);
    bool across = direction == Right || direction == Left;
    const int* counts = across ? columns : rows;
    // The index of the largest count, the first one if several are equal. 8 is the middle of the
    // cell, so right and down arrows need 8 or more, left and up ones less.
    int widest = static_cast<int>(std::max_element(counts, counts + 16) - counts);
    if (direction == Right || direction == Down)
      EXPECT_GE(widest, 8);
    else
      EXPECT_LT(widest, 8);
  }
}

TEST_F(ZvartTest, MainIconIsOne16ColourImage) {
  const TBytes& file = File("core/res/MAINICON.ico");
  // 6 bytes of header and one 16-byte entry put the image at 22. The image takes 744: 40 of
  // header, 64 of colours, 512 of pixels and 128 of mask.
  ASSERT_EQ(file.size(), 766u);
  EXPECT_EQ(U16(file, 0), 0u);
  EXPECT_EQ(U16(file, 2), 1u);
  EXPECT_EQ(U16(file, 4), 1u);
  EXPECT_EQ(file[6], 32);
  EXPECT_EQ(file[7], 32);
  EXPECT_EQ(file[8], 16);
  EXPECT_EQ(file[9], 0);
  EXPECT_EQ(U16(file, 10), 1u);
  EXPECT_EQ(U16(file, 12), 4u);
  EXPECT_EQ(U32(file, 14), 744u);
  EXPECT_EQ(U32(file, 18), 22u);
  TIconResources icon = IconResourcesFromIcoFile(file, 1);
  ASSERT_EQ(icon.Images.size(), 1u);
  const TBytes& image = icon.Images[0];
  EXPECT_EQ(U32(image, 0), 40u);
  EXPECT_EQ(U32(image, 4), 32u);
  // The height in an icon's header counts the colour rows and the mask rows together, hence 64 for
  // a picture 32 high.
  EXPECT_EQ(U32(image, 8), 64u);
  EXPECT_EQ(U16(image, 12), 1u);
  EXPECT_EQ(U16(image, 14), 4u);
  // A corner is transparent: AND bit set, XOR pixel black.
  EXPECT_EQ(image[40 + 64 + 512] & 0x80, 0x80);
  // The colour pixels begin after header and colour table, at 104, and the mask 512 bytes later.
  // The high half of the first byte is the first pixel, here colour index 0.
  EXPECT_EQ(image[40 + 64] & 0xF0, 0);
}

TEST_F(ZvartTest, DrainIsA22kHz8BitMonoWave) {
  const TBytes& file = File("core/res/TZVDRAIN.wav");
  // 44 bytes of headers and 45681 samples of one byte. The RIFF size leaves out its own first 8
  // bytes: 45725 - 8 = 45717.
  ASSERT_EQ(file.size(), 45725u);
  EXPECT_EQ(Tag(file, 0), "RIFF");
  EXPECT_EQ(U32(file, 4), 45717u);
  EXPECT_EQ(Tag(file, 8), "WAVE");
  EXPECT_EQ(Tag(file, 12), "fmt ");
  EXPECT_EQ(U32(file, 16), 16u);
  EXPECT_EQ(U16(file, 20), 1u);
  EXPECT_EQ(U16(file, 22), 1u);
  EXPECT_EQ(U32(file, 24), 22050u);
  EXPECT_EQ(U32(file, 28), 22050u);
  EXPECT_EQ(U16(file, 32), 1u);
  EXPECT_EQ(U16(file, 34), 8u);
  EXPECT_EQ(Tag(file, 36), "data");
  EXPECT_EQ(U32(file, 40), 45681u);
  auto samples = std::span(file).subspan(44);
  // 8-bit wave samples are unsigned with silence at 128, so the sound must start and end at rest.
  EXPECT_EQ(samples.front(), 128);
  EXPECT_EQ(samples.back(), 128);
  auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  // 0 and 255 are the ends of the sample range; a sample that reaches either counts as clipped.
  EXPECT_GT(*low, 0) << "clipped";
  EXPECT_LT(*high, 255) << "clipped";
  EXPECT_GT(*high - *low, 100) << "too quiet";
}

}  // namespace
