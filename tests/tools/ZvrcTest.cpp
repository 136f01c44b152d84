// Runs the resource compiler on scripts written into a temporary folder and
// links its assembly into a real shared object with the system compiler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "rtl/Resources.h"

namespace fs = std::filesystem;
using namespace System;

namespace {

// Exit stays -1 when the program did not end by itself, for example when a signal killed it, which
// no expected exit code matches.
struct TRun {
  int Exit = -1;
  String Out, Err;
};

// A missing file reads as an empty string, so the comparisons of generated files fail on it
// without an exception.
String Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return String(std::istreambuf_iterator<char>(f), {});
}

// Creates the parent folders, so a test can write to inc/ or strings/ directly. The stream is a
// temporary that closes at the end of the statement, which makes the file complete before any tool
// is run on it.
void Spit(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Lets an argument with a blank, such as the path of "my res.zrc", reach the program as one word.
String ShellQuoted(const String& s) {
  String out = "'";
  for (char c : s) out += c == '\'' ? String("'\\''") : String(1, c);
  return out + "'";
}

// Each test gets a fresh folder, so no output of an earlier test can satisfy a later one. Zvrc and
// Compile both go through Run, which is also used to call the system compiler.
class ZvrcTest : public testing::Test {
 protected:
  void SetUp() override {
    String pattern = (fs::path(testing::TempDir()) / "zvrc-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override { fs::remove_all(FDir); }

  // Waits for the program to end and then reads both streams back from files in the test's folder.
  // The next run overwrites those files; the returned TRun keeps its own copies.
  TRun Run(const String& program, const std::vector<String>& args) {
    String cmd = ShellQuoted(program);
    for (const String& a : args) cmd += " " + ShellQuoted(a);
    fs::path out = FDir / "stdout.txt", err = FDir / "stderr.txt";
    cmd += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
    int status = std::system(cmd.c_str());
    TRun r;
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }
  TRun Zvrc(const std::vector<String>& args) { return Run(ZVRC_PATH, args); }

  // Compiles SCRIPT (in the temporary folder) to out/res.zvres and out/res.S.
  TRun Compile(const String& script, std::vector<String> extra = {}) {
    // Nothing in the fixture creates the out folder, so a successful compile also shows that zvrc
    // makes the folders of its outputs. Extra arguments follow the script and the output names.
    std::vector<String> args = {(FDir / script).string(), "-o", Out("res.zvres"), "--asm", Out("res.S")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Zvrc(args);
  }
  String Out(const String& name) const { return (FDir / "out" / name).string(); }

  fs::path FDir;
};

// Makes a 24-bit bitmap file with the smallest valid headers.
TBytes Bmp24(int width, int height) {
  // Rounds a row up to whole 4-byte units: a width of 3 gives (72 + 31) / 32 * 4 = 12 bytes. With
  // 2 rows the file has 54 + 24 = 78 bytes.
  std::size_t row = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
  TBytes b(54 + row * height, 0);
  auto put32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> 8 * i);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = 24;
  // Fills the pixels with the low byte of their offset, so that they are not all alike.
  for (std::size_t i = 54; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

// An icon file with two images of 7 and 9 bytes.
TBytes Ico() {
  // The header says type 1, icon, with 2 images. Two 16-byte entries follow, so the image data
  // starts at 38 and the second image at 45.
  TBytes b = {0, 0, 1, 0, 2, 0};
  const std::size_t sizes[] = {7, 9};
  std::size_t at = 6 + 2 * 16;
  for (std::size_t size : sizes) {
    // Size and offset are written as single bytes, which holds only while the whole file stays
    // below 256 bytes; it ends at 54.
    TBytes e = {16, 16, 0, 0, 1, 0, 32, 0, static_cast<std::uint8_t>(size), 0, 0, 0, static_cast<std::uint8_t>(at), 0, 0, 0};
    b.insert(b.end(), e.begin(), e.end());
    at += size;
  }
  // The image data is mere filler, since the test looks only at sizes and numbering.
  b.resize(at, 0x5A);
  return b;
}

// Returns a copy that keeps zero bytes, which a C string would end at; Spit takes it as the
// content of a file.
String View(const TBytes& b) { return String(b.begin(), b.end()); }

// Makes a string list with lines such as F0 "F 0". The comment and the blank line are there for
// the parser to skip.
String Rsd(const String& unit, const String& prefix, int count) {
  String s = "unit " + unit + "\n# declared in order\n\n";
  for (int i = 0; i < count; ++i) s += prefix + std::to_string(i) + " \"" + prefix + " " + std::to_string(i) + "\"\n";
  return s;
}

}  // namespace

TEST_F(ZvrcTest, CompilesAScriptIntoAModule) {
  Spit(FDir / "logo.bmp", View(Bmp24(3, 2)));
  Spit(FDir / "app.ico", View(Ico()));
  Spit(FDir / "inc" / "data.bin", "hello");
  Spit(FDir / "first.rsd", Rsd("ZvFirst", "F", 20));
  Spit(FDir / "strings" / "second.rsd", Rsd("ZvSecond", "S", 22));
  // One script with each kind of statement. It varies the letter case of types and names, uses the
  // same icon and data file twice, and has a blank in its own name, which the dependency file must
  // escape. Its data.bin lies only in inc, so it is found through -I.
  Spit(FDir / "my res.zrc",
       "# Resources of the test\n"
       "LOGO BITMAP \"logo.bmp\"\n"
       "APP ICON \"app.ico\"\n"
       "Small icon \"app.ico\"\n"
       "#5 RCDATA \"data.bin\"\n"
       "TEXT RCDATA UTF16Z \"A\\x42\\u00e4\\n\"\n"
       "DING wave \"data.bin\"\n"
       "STRINGTABLE \"first.rsd\"\n"
       "VERSIONINFO\n"
       "  FILEVERSION 1,2,3,4\n"
       "  PRODUCTVERSION 5, 6, 7, 8\n"
       "  # the German translation\n"
       "  LANGUAGE 0x0407 1200\n"
       "  VALUE \"CompanyName\" \"\"\n"
       "  VALUE \"FileDescription\", \"Tr\\u00e4ger \\\"x\\\"\"\n"
       "END\n"
       "STRINGTABLE \"strings/second.rsd\"");
  TRun r = Compile("my res.zrc", {"-I", (FDir / "inc").string(), "--strings-out", Out("gen"), "--depfile", Out("res.d")});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(r.Err, "");

  // The 42 strings of both lists, numbered together from the top.
  std::vector<String> texts;
  for (int i = 0; i < 20; ++i) texts.push_back("F " + std::to_string(i));
  for (int i = 0; i < 22; ++i) texts.push_back("S " + std::to_string(i));
  std::array<std::array<std::u16string, 16>, 3> blocks;
  // Strings are stored in blocks of 16, counted across both lists: "S 0" is number 20 and goes to
  // block 1, slot 4. The 42 texts fill two blocks and 10 slots of the third, whose other slots
  // stay empty.
  for (std::size_t i = 0; i < texts.size(); ++i) blocks[i / 16][i % 16] = SysUtils::Utf8ToUtf16(texts[i]);
  TVersionInfo version;
  version.FileVersion = {1, 2, 3, 4};
  version.ProductVersion = {5, 6, 7, 8};
  version.Language = 0x0407;
  version.CodePage = 1200;
  version.Strings = {{"CompanyName", ""}, {"FileDescription", "Tr\u00e4ger \"x\""}};

  // The assembly must be acceptable to the real compiler and linker; --list then reads the
  // resources back from the linked object.
  ASSERT_EQ(Run("cc", {"-shared", "-o", Out("res.so"), Out("res.S")}).Exit, 0);
  TRun list = Zvrc({"--list", Out("res.so")});
  EXPECT_EQ(list.Exit, 0) << list.Err;
  // LOGO is the 78-byte file less its 14-byte file header. A group has 6 bytes and 14 for each of
  // its two images, 34 in all. Image numbers run on from one icon to the next. TEXT is four UTF-16
  // characters and a terminator, 10 bytes. Names come out in upper case, as with Small.
  EXPECT_EQ(list.Out, "BITMAP LOGO 64\n"
                      "ICON 1 7\n"
                      "ICON 2 9\n"
                      "GROUP_ICON APP 34\n"
                      "ICON 3 7\n"
                      "ICON 4 9\n"
                      "GROUP_ICON SMALL 34\n"
                      "RCDATA 5 5\n"
                      "RCDATA TEXT 10\n"
                      "WAVE DING 5\n"
                      "VERSION 1 " + std::to_string(WriteVersionInfo(version).size()) + "\n"
                      "STRING 4096 " + std::to_string(WriteStringBlock(blocks[0]).size()) + "\n"
                      "STRING 4095 " + std::to_string(WriteStringBlock(blocks[1]).size()) + "\n"
                      "STRING 4094 " + std::to_string(WriteStringBlock(blocks[2]).size()) + "\n");

  String blob = Slurp(Out("res.zvres"));
  // The separate resource file is parsed as well, since the listing shows only types, names and
  // sizes and not the contents.
  TResourceDirectory dir = TResourceDirectory::Parse(TByteSpan(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()));
  for (int b = 0; b < 3; ++b) {
    const TResourceEntry* e = dir.Find(RT_STRING, 4096 - b);
    ASSERT_NE(e, nullptr);
    // Goes over all 16 slots, so the unused ones of the last block must read as empty.
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(ReadStringBlock(e->Data, i), blocks[b][i]) << b << " " << i;
  }
  // Asked for in lower case although the script says TEXT: names are found regardless of case.
  const TResourceEntry* text = dir.Find(RT_RCDATA, "text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(TBytes(text->Data.begin(), text->Data.end()), (TBytes{'A', 0, 'B', 0, 0xE4, 0, '\n', 0, 0, 0}));
  const TResourceEntry* ver = dir.Find(RT_VERSION, 1);
  ASSERT_NE(ver, nullptr);
  EXPECT_EQ(ParseVersionInfo(ver->Data).Strings, version.Strings);
  const TResourceEntry* group = dir.Find(RT_GROUP_ICON, "SMALL");
  ASSERT_NE(group, nullptr);
  // A group entry keeps its image number at offset 12, behind the 6-byte group header. The first
  // icon took numbers 1 and 2.
  EXPECT_EQ(group->Data[6 + 12], 3);  // the first image of the second icon

  EXPECT_EQ(Slurp(Out("gen/ZvSecond.rs.cpp")),
            "// Generated by zvrc: the resource strings of ZvSecond.\n"
            "#include \"ZvSecond.rs.h\"\n"
            "namespace SysInit { extern System::HINSTANCE HInstance; }\n"
            "namespace ZvSecond {\n" +
                [] {
                  String s;
                  for (int i = 0; i < 22; ++i) {
                    // Blocks go downwards from the top of the 16-bit range, while identifiers rise
                    // inside a block. S0 is string 20, so it gets 65504 + 4 = 65508. S12 is string
                    // 32 and opens the third block at 65488.
                    int ident = i < 12 ? 65508 + i : 65488 + (i - 12);
                    s += "const System::TResStringRec S" + std::to_string(i) + " = {&SysInit::HInstance, " +
                         std::to_string(ident) + "};\n";
                  }
                  return s;
                }() +
                "}\n");
  String firstSource = Slurp(Out("gen/ZvFirst.rs.cpp"));
  // The first block spans 65520 to 65535, and block number 4096 is 65520 / 16 + 1. F16 therefore
  // drops to 65504, the start of the next block.
  EXPECT_NE(firstSource.find("F0 = {&SysInit::HInstance, 65520};"), String::npos);
  EXPECT_NE(firstSource.find("F15 = {&SysInit::HInstance, 65535};"), String::npos);
  EXPECT_NE(firstSource.find("F16 = {&SysInit::HInstance, 65504};"), String::npos);
  String firstHeader = Slurp(Out("gen/ZvFirst.rs.h"));
  EXPECT_NE(firstHeader.find("#include \"rtl/Modules.h\"\nnamespace ZvFirst {\n"
                             "extern ZV_EXPORT const System::TResStringRec F0;\n"),
            String::npos);

  // The script comes first and then its inputs in order of first use. Files that the script names
  // twice, app.ico and data.bin, are listed once.
  EXPECT_EQ(Slurp(Out("res.d")), Out("res.zvres") + ": " + (FDir / "my\\ res.zrc").string() + " " +
                                     (FDir / "logo.bmp").string() + " " + (FDir / "app.ico").string() + " " +
                                     (FDir / "inc" / "data.bin").string() + " " + (FDir / "first.rsd").string() +
                                     " " + (FDir / "strings" / "second.rsd").string() + "\n");
}

// Both folders hold a data.bin with different content, so the blob itself tells which one was
// taken; other.bin exists only in the -I folder.
TEST_F(ZvrcTest, LooksBesideTheScriptFirstAndRewritesOnlyChangedOutputs) {
  Spit(FDir / "data.bin", "near");
  Spit(FDir / "inc" / "data.bin", "far");
  Spit(FDir / "inc" / "other.bin", "other");
  Spit(FDir / "res.zrc", "A RCDATA \"data.bin\"\nB RCDATA \"other.bin\"\n");
  ASSERT_EQ(Compile("res.zrc", {"-I", (FDir / "inc").string()}).Exit, 0);
  String blob = Slurp(Out("res.zvres"));
  EXPECT_NE(blob.find("near"), String::npos);
  EXPECT_EQ(blob.find("far"), String::npos);
  EXPECT_NE(blob.find("other"), String::npos);

  // Outputs are replaced by renaming, so an untouched output keeps its inode.
  auto inode = [this](const char* name) {
    struct stat st{};
    return stat(Out(name).c_str(), &st) == 0 ? st.st_ino : 0;
  };
  // A file replaced by renaming must have another inode, because the old and the new file exist
  // side by side until the rename. Inodes show this where time stamps could be too coarse.
  ino_t blobInode = inode("res.zvres"), asmInode = inode("res.S");
  ASSERT_EQ(Compile("res.zrc", {"-I", (FDir / "inc").string()}).Exit, 0);
  EXPECT_EQ(inode("res.zvres"), blobInode);
  EXPECT_EQ(inode("res.S"), asmInode);
  Spit(FDir / "data.bin", "changed");
  ASSERT_EQ(Compile("res.zrc", {"-I", (FDir / "inc").string()}).Exit, 0);
  EXPECT_NE(Slurp(Out("res.zvres")).find("changed"), String::npos);
  // The data grew from 4 to 7 bytes and the assembly still stays untouched, so it may hold neither
  // the content nor the sizes of the resources.
  EXPECT_EQ(inode("res.S"), asmInode);
}

TEST_F(ZvrcTest, ReportsScriptErrorsWithTheirLine) {
  struct {
    const char* Script;
    const char* Where;  // FILE:LINE below the temporary folder
    const char* Says;
  } cases[] = {
      {"X RCDATA \"a\\q\"", "s.zrc:1", "escape"},
      {"# header\n\nVERSIONINFO\n  FILEVERSION 1,0,0,0\n", "s.zrc:3", "END"},
      {"VERSIONINFO\n  FILEVERSION 1,2,3\nEND", "s.zrc:2", "four numbers"},
      {"VERSIONINFO\n  PRODUCTVERSION 1,2,3,65536\nEND", "s.zrc:2", "65535"},
      {"VERSIONINFO\n  VALUE \"A\" \"x\"\n  VALUE \"a\" \"y\"\nEND", "s.zrc:3", "second VALUE"},
      {"A RCDATA \"d.bin\"\n#7 RCDATA \"d.bin\"\na rcdata \"d.bin\"", "s.zrc:3", "already defined"},
      {"A BITMAP \"d.bin\"", "s.zrc:1", "BM"},
      {"A RCDATA \"missing.bin\"", "s.zrc:1", "cannot find"},
      {"A STRING \"d.bin\"", "s.zrc:1", "STRINGTABLE"},
      {"A RCDATA \"d.bin", "s.zrc:1", "closing quote"},
      {"A RCDATA d.bin", "s.zrc:1", "unexpected character"},
      {"#0 RCDATA \"d.bin\"", "s.zrc:1", "1 to 65535"},
      {"\nSTRINGTABLE \"bad.rsd\"", "bad.rsd:4", "already declared"},
      {"STRINGTABLE \"d.bin\"", "d.bin:1", "unit NAME"},
      {"STRINGTABLE \"u.rsd\"\nSTRINGTABLE \"u.rsd\"", "u.rsd:1", "already has strings"},
  };
  // Good enough for RCDATA, so cases that use it that way fail only for their own reason, but
  // neither a bitmap nor a string list.
  Spit(FDir / "d.bin", "this is not a bitmap file");
  Spit(FDir / "bad.rsd", "unit ZvBad\nRSOne \"1\"\n# the same name again\nrsone \"2\"\n");
  Spit(FDir / "u.rsd", "unit ZvU\nRSU \"u\"\n");
  for (const auto& c : cases) {
    Spit(FDir / "s.zrc", c.Script);
    TRun r = Compile("s.zrc");
    EXPECT_EQ(r.Exit, 1) << c.Script;
    String prefix = "zvrc: " + (FDir / c.Where).string() + ": ";
    // The message must begin with the program, file and line, while Says may stand anywhere in it.
    // substr shortens itself to a brief message, so that too ends as a mismatch and not an
    // exception.
    EXPECT_EQ(r.Err.substr(0, prefix.size()), prefix) << r.Err;
    EXPECT_NE(r.Err.find(c.Says), String::npos) << r.Err;
    // A failed compile must leave no resource file behind. The folder is shared by all cases, so a
    // file written by one would also fail those after it.
    EXPECT_FALSE(fs::exists(Out("res.zvres"))) << c.Script;
  }
}

TEST_F(ZvrcTest, ListRejectsFilesWithoutResources) {
  // With 73 bytes the text is longer than the 64-byte header of a 64-bit ELF file, so it has to be
  // refused for its content and not for being short.
  Spit(FDir / "text.so", "not an ELF file at all, but long enough to hold an ELF header............");
  TRun r = Zvrc({"--list", (FDir / "text.so").string()});
  EXPECT_EQ(r.Exit, 1);
  EXPECT_EQ(r.Out, "");
  // rfind from position 0 can match only at the start, so this tests the beginning of the message.
  EXPECT_EQ(r.Err.rfind("zvrc: " + (FDir / "text.so").string() + ": ", 0), 0u) << r.Err;

  // A valid shared object without resources is a case of its own: it has an exact message,
  // different from that for a damaged file, but the same exit code 1.
  Spit(FDir / "plain.c", "int f(void) { return 1; }\n");
  ASSERT_EQ(Run("cc", {"-shared", "-o", (FDir / "plain.so").string(), (FDir / "plain.c").string()}).Exit, 0);
  r = Zvrc({"--list", (FDir / "plain.so").string()});
  EXPECT_EQ(r.Exit, 1);
  EXPECT_EQ(r.Err, "zvrc: " + (FDir / "plain.so").string() + " has no resources\n");

  r = Zvrc({"--list", (FDir / "missing.so").string()});
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Err.find("cannot read"), String::npos) << r.Err;
}
