// The recent files' list: where it lives, what an odd list file reads as,
// and how an added path changes the list and the file.
#include "ide/RecentFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Ide::ReadRecentFiles;
using Ide::RecentFilesPath;
using Ide::TRecentFiles;
using System::String;

// A nullptr in either of the two directory fields stands for a variable that is not set.
struct TPathCase {
  const char* Name;
  const char* XdgConfigHome;
  const char* Home;
  const char* Path;
};
void PrintTo(const TPathCase& c, std::ostream* os) { *os << c.Name; }

class RecentFilesPathOf : public ::testing::TestWithParam<TPathCase> {};

TEST_P(RecentFilesPathOf, FollowsTheBaseDirectoryRules) {
  const TPathCase& c = GetParam();
  EXPECT_EQ(RecentFilesPath(c.XdgConfigHome, c.Home), c.Path);
}

// The config home counts only when it is absolute: "cfg" is passed over and "/home/u/" gives
// "/home/u/.config/zarvo-ide/recent-files". A trailing slash on either directory must not lead to
// a double one in the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFilesPathOf,
    ::testing::Values(TPathCase{"ConfigHome", "/cfg", "/home/u", "/cfg/zarvo-ide/recent-files"},
                      TPathCase{"ConfigHomeWithASlash", "/cfg/", "/home/u", "/cfg/zarvo-ide/recent-files"},
                      TPathCase{"Unset", nullptr, "/home/u", "/home/u/.config/zarvo-ide/recent-files"},
                      TPathCase{"Empty", "", "/home/u", "/home/u/.config/zarvo-ide/recent-files"},
                      TPathCase{"Relative", "cfg", "/home/u/", "/home/u/.config/zarvo-ide/recent-files"},
                      TPathCase{"RootHome", nullptr, "/", "/.config/zarvo-ide/recent-files"},
                      TPathCase{"NoHome", nullptr, nullptr, ""},
                      TPathCase{"RelativeHome", "cfg", "home", ""}),
    [](const auto& info) { return String(info.param.Name); });

class RecentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zv-recent-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FDir = pattern;
    FList = (FDir / "config" / "zarvo-ide" / "recent-files").string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
  }
  void WriteList(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(FList).parent_path());
    std::ofstream(FList, std::ios::binary) << text;
  }
  std::string ListText() {
    std::ifstream in(FList, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "/f" + std::to_string(i) + ".dfm\n";
    return text;
  }
  static mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
  }
  static std::vector<String> Paths(int from, int to) {
    std::vector<String> paths;
    for (int i = from; i <= to; ++i) paths.push_back("/f" + std::to_string(i) + ".dfm");
    return paths;
  }

  std::filesystem::path FDir;
  String FList;
};

// A list file's text (or, for nullptr, no file) and what it reads as.
struct TListCase {
  const char* Name;
  const char* Text;
  std::vector<String> Files;
};
void PrintTo(const TListCase& c, std::ostream* os) { *os << c.Name; }

class RecentFilesList : public RecentFiles, public ::testing::WithParamInterface<TListCase> {};

TEST_P(RecentFilesList, ReadsWhatItCanUse) {
  const TListCase& c = GetParam();
  if (c.Text) WriteList(c.Text);
  EXPECT_EQ(ReadRecentFiles(FList), c.Files);
  // A newly built list must start with the same files that the plain read returns.
  EXPECT_EQ(TRecentFiles(FList).Files(), c.Files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFilesList,
    ::testing::Values(
        TListCase{"Missing", nullptr, {}}, TListCase{"Empty", "", {}},
        TListCase{"Plain", "/a/Form1.dfm\n/b/c d.form\n", {"/a/Form1.dfm", "/b/c d.form"}},
        TListCase{"WithoutTheLastNewline", "/a.dfm\n/b.dfm", {"/a.dfm", "/b.dfm"}},
        TListCase{"Crlf", "/a.dfm\r\n/b.dfm\r\n", {"/a.dfm", "/b.dfm"}},
        TListCase{"CrInsideDropped", "/a\rb.dfm\n/c.dfm\r\r\n/d.dfm\n", {"/d.dfm"}},
        TListCase{"RelativeAndBlankLinesDropped", "a.dfm\n\n  /x.dfm\n./b.dfm\n~/c.dfm\n/d.dfm\n\r\n", {"/d.dfm"}},
        TListCase{"DuplicatesCountOnce", "/a.dfm\n/b.dfm\n/a.dfm\n/b.dfm\r\n/c.dfm\n", {"/a.dfm", "/b.dfm", "/c.dfm"}},
        TListCase{
            "NotUtf8Dropped", "/caf\xe9.dfm\n/ok.dfm\n/\xc3\xa9t\xc3\xa9.dfm\n", {"/ok.dfm", "/\xc3\xa9t\xc3\xa9.dfm"}},
        TListCase{"BinaryJunk", "\177ELF\2\1\1\n\1\2\3", {}}),
    [](const auto& info) { return String(info.param.Name); });

// Only the first ten paths count, duplicates and dropped lines not among them.
TEST_F(RecentFiles, ReadsTheFirstTenPaths) {
  // "rel" is dropped and the second /f1.dfm is skipped, so f1 to f3 and f4 to f10 make up the ten,
  // and f11 to f14 are left out.
  WriteList("rel\n" + Lines(1, 3) + "/f1.dfm\n" + Lines(4, 14));
  EXPECT_EQ(ReadRecentFiles(FList), Paths(1, 10));
}

TEST_F(RecentFiles, ReadsAnOddFileAsEmpty) {
  // A folder where the file should be, and a file too big for a list.
  std::filesystem::create_directories(FList);
  EXPECT_TRUE(ReadRecentFiles(FList).empty());
  // The folder has to go first, as WriteList could not open a file under its name.
  std::filesystem::remove(FList);
  // The text is a little over 2 MiB and starts with a usable path. An empty result shows that the
  // whole file is refused, not read up to some limit.
  WriteList("/a.dfm\n" + std::string(2 << 20, 'x'));
  EXPECT_TRUE(ReadRecentFiles(FList).empty());
  const String nul = FList + String(1, '\0') + "x";
  EXPECT_TRUE(ReadRecentFiles(nul).empty());
}

TEST_F(RecentFiles, AddPutsThePathInFrontOnceAndKeepsTen) {
  TRecentFiles recent(FList);
  // Twelve additions push out the two oldest, which leaves f12 down to f3, newest first.
  for (int i = 1; i <= 12; ++i) recent.Add("/f" + std::to_string(i) + ".dfm");
  std::vector<String> expected = Paths(3, 12);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(recent.Files(), expected);
  // f5 is already in the list, so it moves to the front and nothing drops out: f5, f12 to f6, f4,
  // f3.
  recent.Add("/f5.dfm");
  expected.erase(std::find(expected.begin(), expected.end(), "/f5.dfm"));
  expected.insert(expected.begin(), "/f5.dfm");
  EXPECT_EQ(recent.Files(), expected);
  EXPECT_EQ(ReadRecentFiles(FList), expected);
  EXPECT_EQ(TRecentFiles(FList).Files(), expected);
}

// The folders made for the list are the user's own; those that were there
// keep their modes.
TEST_F(RecentFiles, AddReplacesTheListSoThatAReaderOfTheOldOneReadsItWhole) {
  TRecentFiles recent(FList);
  recent.Add("/old.dfm");
  // Another designer reading the list while this one adds to it.
  std::ifstream reader(FList);
  ASSERT_TRUE(reader);
  for (int i = 0; i < 10; ++i) recent.Add("/new" + std::to_string(i) + ".dfm");
  std::string line, read;
  while (std::getline(reader, line)) read += line + "\n";
  EXPECT_EQ(read, "/old.dfm\n");
  EXPECT_EQ(TRecentFiles(FList).Files().front(), "/new9.dfm");
}

// The folders made for the list are the user's own; those that were there
// keep their modes.
TEST_F(RecentFiles, AddMakesTheFoldersPrivate) {
  const auto config = FDir / "config";
  TRecentFiles recent(FList);
  recent.Add("/a.dfm");
  EXPECT_EQ(ListText(), "/a.dfm\n");
  for (const auto& folder : {config, config / "zarvo-ide"}) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask leaves just the permission bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  struct stat dir {};
  ASSERT_EQ(stat(FDir.c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);  // mkdtemp's, untouched
}

TEST_F(RecentFiles, AddTakesTheAbsoluteFormOfAPath) {
  const auto cwd = std::filesystem::current_path();
  // The relative path below is resolved against the current folder. That setting belongs to the
  // whole process, so it is put back before the check.
  std::filesystem::current_path(FDir);
  TRecentFiles recent(FList);
  // No folder "sub" exists here, so the ".." has to be resolved in the text of the path, not on
  // disk.
  recent.Add("sub/../Form1.dfm");
  recent.Add("/x/./y//z.dfm");
  // The same file as the first addition, now in absolute form. It moves back to the front, ahead
  // of /x/y/z.dfm, and is not listed twice.
  recent.Add(FDir.string() + "/Form1.dfm");
  // Neither this name, which is not valid UTF-8, nor the next, which holds a NUL byte, may enter
  // the list.
  recent.Add("/caf\xe9.dfm");
  recent.Add(String("/a\0b", 4));
  recent.Add("");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(recent.Files(), (std::vector<String>{FDir.string() + "/Form1.dfm", "/x/y/z.dfm"}));
}

// A path that a line cannot hold is not recorded: the list and its file
// stay as they were, with no line that a part of the path would make.
TEST_F(RecentFiles, APathWithALineBreakIsNotListed) {
  TRecentFiles recent(FList);
  recent.Add("/a.dfm");
  recent.Add("/b.dfm");
  for (const char* path : {"/c.dfm\n/etc/passwd", "/c.dfm\r/d.dfm", "/e.dfm\r", "/f\n.dfm"}) {
    SCOPED_TRACE(path);
    recent.Add(path);
    EXPECT_EQ(recent.Files(), (std::vector<String>{"/b.dfm", "/a.dfm"}));
    EXPECT_EQ(ListText(), "/b.dfm\n/a.dfm\n");
    EXPECT_EQ(TRecentFiles(FList).Files(), (std::vector<String>{"/b.dfm", "/a.dfm"}));
  }
  recent.Add("/g.dfm");
  EXPECT_EQ(ReadRecentFiles(FList), (std::vector<String>{"/g.dfm", "/b.dfm", "/a.dfm"}));
}

// A symbolic link planted where the list lives is not followed: it reads
// as no list, and an add replaces the link itself with the list, the user's
// alone, leaving the file it pointed to (or the name it pointed at) as it
// was.
TEST_F(RecentFiles, AddReplacesALinkAtTheListAndLeavesWhatItPointsTo) {
  const std::filesystem::path target = FDir / "precious.dfm";
  const std::filesystem::path nothing = FDir / "nothing-here";
  for (const auto& to : {target, nothing}) {
    SCOPED_TRACE(to.string());
    std::filesystem::create_directories(std::filesystem::path(FList).parent_path());
    std::ofstream(target, std::ios::binary) << "/from/the/target.dfm\n";
    std::error_code ignored;
    std::filesystem::remove(FList, ignored);
    ASSERT_EQ(symlink(to.c_str(), FList.c_str()), 0);
    EXPECT_TRUE(ReadRecentFiles(FList).empty());
    TRecentFiles recent(FList);
    EXPECT_TRUE(recent.Files().empty());
    recent.Add("/a.dfm");
    EXPECT_EQ(recent.Files(), std::vector<String>{"/a.dfm"});
    struct stat st {};
    ASSERT_EQ(lstat(FList.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u & ~CurrentUmask());
    EXPECT_EQ(ListText(), "/a.dfm\n");
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "/from/the/target.dfm\n");
    EXPECT_FALSE(std::filesystem::exists(nothing));
  }
}

// Another designer's additions since this one read the list stay.
TEST_F(RecentFiles, AddKeepsWhatAnotherDesignerAdded) {
  // Both lists are read before anything is added, so neither object starts out knowing the other's
  // paths.
  TRecentFiles mine(FList), theirs(FList);
  mine.Add("/mine1.dfm");
  theirs.Add("/theirs.dfm");
  // To keep /theirs.dfm, this Add must take in the file's present content before it writes.
  // Writing from memory alone would lose that path.
  mine.Add("/mine2.dfm");
  EXPECT_EQ(mine.Files(), (std::vector<String>{"/mine2.dfm", "/theirs.dfm", "/mine1.dfm"}));
  EXPECT_EQ(ListText(), "/mine2.dfm\n/theirs.dfm\n/mine1.dfm\n");
}

// A list that cannot be written (a file where its folder should be) stays
// in memory, and the file there is left as it was.
TEST_F(RecentFiles, AListThatCannotBeWrittenStaysInMemory) {
  std::ofstream(FDir / "config") << "not a folder";
  TRecentFiles recent(FList);
  recent.Add("/a.dfm");
  // Nothing reached the disk, so this Add must keep /a.dfm from memory and not replace the list
  // with what the file offers.
  recent.Add("/b.dfm");
  EXPECT_EQ(recent.Files(), (std::vector<String>{"/b.dfm", "/a.dfm"}));
  std::ifstream in(FDir / "config");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a folder");

  // A list built without a path still takes additions, with no file behind it.
  TRecentFiles memoryOnly{String()};
  memoryOnly.Add("/c.dfm");
  EXPECT_EQ(memoryOnly.Files(), std::vector<String>{"/c.dfm"});
}

}  // namespace
