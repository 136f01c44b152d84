// Saving and opening whole files: what a failure leaves behind, what is kept
// of the replaced file, and what is refused.
#include "ide/FileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <sstream>

#include <gtest/gtest.h>

#include "ide/Designer.h"

using Ide::ReadTextFile;
using Ide::WriteTextFile;
using SysUtils::EOSError;
using System::String;

namespace {

class FileStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zv-filestore-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FDir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
  }

  String Path(const String& name) const { return FDir + "/" + name; }
  std::set<String> Entries() const {
    std::set<String> names;
    if (DIR* dir = opendir(FDir.c_str())) {
      while (dirent* e = readdir(dir))
        if (String(e->d_name) != "." && String(e->d_name) != "..") names.insert(e->d_name);
      closedir(dir);
    }
    return names;
  }
  static String Contents(const String& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Put(const String& path, const String& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
  }
  static mode_t ModeOf(const String& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode;
  }
  // The message of the EOSError that `action` raises, or "" if none.
  template <class F>
  static String ErrorOf(F action) {
    try {
      action();
    } catch (const EOSError& e) {
      return e.Message();
    }
    return "";
  }

  // The name of the temporary file that a save of `path`, killed part way,
  // left in the folder ("" when it left none or more than one).
  String KilledSave(const String& path) const {
    const std::set<String> before = Entries();
    pid_t pid = fork();
    if (pid == 0) {
      struct rlimit none {};
      setrlimit(RLIMIT_CORE, &none);
      struct rlimit small {4096, 4096};
      setrlimit(RLIMIT_FSIZE, &small);
      signal(SIGXFSZ, SIG_DFL);
      try {
        WriteTextFile(path, String(100'000, 'x'));
      } catch (...) {
      }
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::set<String> left;
    for (const String& name : Entries())
      if (!before.count(name)) left.insert(name);
    if (left.size() != 1) {
      ADD_FAILURE() << left.size() << " files left";
      return "";
    }
    const String name = *left.begin();
    EXPECT_EQ(name.front(), '.') << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    EXPECT_NE(name.find("." + std::to_string(pid) + "."), String::npos) << name;
    EXPECT_LE(name.size(), 255u);
    return name;
  }

  // The ID of a process that has ended.
  static pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
  }

  String FDir;
};

TEST_F(FileStore, WritesAndReadsBack) {
  WriteTextFile(Path("a.form"), "object Form1: TForm\nend\n");
  EXPECT_EQ(ReadTextFile(Path("a.form"), 1000), "object Form1: TForm\nend\n");
  EXPECT_EQ(Entries(), std::set<String>{"a.form"});
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(Path("a.form")) & 07777, 0666 & ~mask);
}

TEST_F(FileStore, KeepsThePermissionsOfTheReplacedFile) {
  for (mode_t mode : {0600, 0640, 0664, 0200}) {
    Put(Path("a.form"), "old", mode);
    WriteTextFile(Path("a.form"), "new");
    EXPECT_EQ(ModeOf(Path("a.form")) & 07777, mode) << std::oct << mode;
    chmod(Path("a.form").c_str(), 0600);
    EXPECT_EQ(Contents(Path("a.form")), "new");
  }
}

TEST_F(FileStore, WritesThroughSymbolicLinksAndKeepsThem) {
  Put(Path("real.form"), "old", 0640);
  ASSERT_EQ(symlink("real.form", Path("link1").c_str()), 0);
  ASSERT_EQ(symlink(Path("link1").c_str(), Path("link2").c_str()), 0);
  WriteTextFile(Path("link2"), "new");
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("link1"))));
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("link2"))));
  EXPECT_EQ(Contents(Path("real.form")), "new");
  EXPECT_EQ(ModeOf(Path("real.form")) & 07777, 0640u);
  // A link to a file that does not exist yet makes that file.
  ASSERT_EQ(symlink("later.form", Path("dangling").c_str()), 0);
  WriteTextFile(Path("dangling"), "made");
  EXPECT_EQ(Contents(Path("later.form")), "made");
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("dangling"))));
}

// A file of the program's own: a link at its name is replaced by the file,
// never written or read through; a new one is the user's alone.
TEST_F(FileStore, AFileOfTheProgramsOwnReplacesALinkAtItsName) {
  using Ide::TFileUse;
  const mode_t mask = umask(0);
  umask(mask);
  Put(Path("real.form"), "old", 0640);
  ASSERT_EQ(symlink("real.form", Path("link").c_str()), 0);
  ASSERT_EQ(symlink(Path("link").c_str(), Path("chain").c_str()), 0);
  ASSERT_EQ(symlink("later.form", Path("dangling").c_str()), 0);
  String message = ErrorOf([&] { ReadTextFile(Path("chain"), 1000, TFileUse::OwnFile); });
  EXPECT_NE(message.find("Too many levels of symbolic links"), String::npos) << message;
  for (const char* name : {"chain", "link", "dangling"}) {
    SCOPED_TRACE(name);
    WriteTextFile(Path(name), name, TFileUse::OwnFile);
    EXPECT_TRUE(S_ISREG(ModeOf(Path(name))));
    EXPECT_EQ(ModeOf(Path(name)) & 07777, 0600 & ~mask);
    EXPECT_EQ(ReadTextFile(Path(name), 1000, TFileUse::OwnFile), name);
  }
  EXPECT_EQ(Contents(Path("real.form")), "old");
  EXPECT_EQ(ModeOf(Path("real.form")) & 07777, 0640u);
  // A regular file of its own keeps its permissions, as any replaced file.
  Put(Path("own"), "old", 0644);
  WriteTextFile(Path("own"), "new", TFileUse::OwnFile);
  EXPECT_EQ(ModeOf(Path("own")) & 07777, 0644u);
  EXPECT_EQ(Entries(), (std::set<String>{"real.form", "link", "chain", "dangling", "own"}));
}

// Each refusal names the reason and leaves the folder as it was.
TEST_F(FileStore, RefusesWhatItMustNotWrite) {
  Put(Path("a.form"), "keep");
  Put(Path("ro.form"), "keep", 0444);
  mkdir(Path("sub").c_str(), 0700);
  ASSERT_EQ(symlink("loop2", Path("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", Path("loop2").c_str()), 0);
  struct Case {
    String name;
    const char* reason;
  };
  const Case cases[] = {
      {Path("a.form") + String("\0x", 2), "NUL byte"},
      {Path("ro.form"), "read-only"},
      {Path("sub"), "Is a directory"},
      {Path("loop1"), "Too many levels of symbolic links"},
      {Path("missing/a.form"), "No such file or directory"},
      {"", "No such file or directory"},
      {Path(".a.form.123.abcdefgh.tmp"), "temporary file"},
  };
  std::set<String> before = Entries();
  for (const Case& c : cases) {
    String message = ErrorOf([&] { WriteTextFile(c.name, "new"); });
    EXPECT_NE(message.find("Cannot create file"), String::npos) << message;
    EXPECT_NE(message.find(c.reason), String::npos) << message;
    EXPECT_EQ(message.find('\0'), String::npos);
    EXPECT_EQ(Entries(), before) << message;
  }
  EXPECT_EQ(Contents(Path("a.form")), "keep");
  EXPECT_EQ(Contents(Path("ro.form")), "keep");
}

// A write that fails part way (the disk is full, the file size limit is
// reached) leaves the previous file whole and no temporary file behind.
TEST_F(FileStore, AFailedWriteKeepsThePreviousFile) {
  Put(Path("a.form"), "previous");
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  String message = ErrorOf([&] { WriteTextFile(Path("a.form"), String(100'000, 'x')); });
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_NE(message.find("File too large"), String::npos) << message;
  EXPECT_EQ(Contents(Path("a.form")), "previous");
  EXPECT_EQ(Entries(), std::set<String>{"a.form"});
}

TEST_F(FileStore, AFailingFlushToTheDiskFailsTheWriteAndKeepsThePreviousFile) {
  Put(Path("a.form"), "previous");
  Ide::SetSyncFileForTesting([](int) {
    errno = EIO;
    return -1;
  });
  String message = ErrorOf([&] { WriteTextFile(Path("a.form"), "next"); });
  Ide::SetSyncFileForTesting(nullptr);
  EXPECT_NE(message.find("Input/output error"), String::npos) << message;
  EXPECT_EQ(Contents(Path("a.form")), "previous");
  EXPECT_EQ(Entries(), std::set<String>{"a.form"});
  WriteTextFile(Path("a.form"), "next");
  EXPECT_EQ(Contents(Path("a.form")), "next");
}

// A save killed part way (here by the signal of the file size limit) leaves
// its temporary file, `.BASE.PID.RANDOM.tmp` with the PID of the process that
// died; the next save of that file removes it, and no other file's. A long
// name's temporaries stand for it by a hash; a sibling shares its first 239
// bytes. "a.form.1" has temporaries that start as a.form's do.
TEST_F(FileStore, TheNextSaveRemovesTheTemporaryThatAKilledSaveLeft) {
  const std::pair<String, String> cases[] = {{"a.form", "a.form.1"}, {String(240, 'n'), String(239, 'n') + "m"}};
  for (const auto& [base, sibling] : cases) {
    Put(Path(base), "previous");
    const String left = KilledSave(Path(base));
    const String siblingLeft = KilledSave(Path(sibling));
    EXPECT_EQ(Contents(Path(base)), "previous");
    EXPECT_EQ(Entries(), (std::set<String>{base, left, siblingLeft}));
    WriteTextFile(Path(base), "whole");
    EXPECT_EQ(Contents(Path(base)), "whole");
    EXPECT_EQ(Entries(), (std::set<String>{base, siblingLeft}));
    std::filesystem::remove(Path(base));
    std::filesystem::remove(Path(siblingLeft));
  }
}

// Only a regular file of exactly the pattern, whose process is gone and that
// nobody holds locked, is stale.
TEST_F(FileStore, ASaveKeepsTheTemporariesOfLiveProcessesAndEveryOtherFile) {
  const String dead = std::to_string(DeadPid());
  const String self = std::to_string(getpid());
  const std::set<String> stale = {".a.form." + dead + ".abcdefgh.tmp", ".a.form." + dead + ".0123zzzz.tmp"};
  std::set<String> kept = {
      ".a.form." + self + ".abcdefgh.tmp",   ".a.form.1.abcdefgh.tmp",          ".b.form." + dead + ".abcdefgh.tmp",
      ".x.a.form." + dead + ".abcdefgh.tmp", ".a.form." + dead + ".abcdefg.tmp", ".a.form." + dead + ".abcdefghi.tmp",
      ".a.form." + dead + ".ABCDEFGH.tmp",   ".a.form." + dead + ".abcdefgh.tmp~", "a.form." + dead + ".abcdefgh.tmp",
      ".a.form.0" + dead + ".abcdefgh.tmp",  ".a.form." + dead + "x.abcdefgh.tmp", ".a.form." + dead + ".abcdefgh.TMP",
      ".a.form." + dead + ".abcdefgh",       "a.form"};
  for (const String& name : stale) Put(Path(name), "partial");
  for (const String& name : kept) Put(Path(name), "keep");
  const String directory = ".a.form." + dead + ".dirdirdi.tmp";
  const String link = ".a.form." + dead + ".linklink.tmp";
  const String locked = ".a.form." + dead + ".lockedaa.tmp";
  mkdir(Path(directory).c_str(), 0700);
  ASSERT_EQ(symlink(Path("a.form").c_str(), Path(link).c_str()), 0);
  Put(Path(locked), "in use");
  int lock = open(Path(locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  WriteTextFile(Path("a.form"), "whole");
  close(lock);
  std::set<String> expected = kept;
  expected.insert({directory, link, locked});
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(Contents(Path("a.form")), "whole");
  kept.erase("a.form");
  for (const String& name : kept) EXPECT_EQ(Contents(Path(name)), "keep") << name;
}

TEST_F(FileStore, RefusesWhatItMustNotRead) {
  Put(Path("big.form"), String(2000, 'x'));
  mkdir(Path("sub").c_str(), 0700);
  struct Case {
    String name;
    const char* reason;
  };
  const Case cases[] = {
      {Path("big.form") + String("\0x", 2), "NUL byte"},
      {Path("big.form"), "larger than 1000 bytes"},
      {"/dev/zero", "Not a regular file"},
      {Path("sub"), "Is a directory"},
      {Path("missing.form"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    String message = ErrorOf([&] { ReadTextFile(c.name, 1000); });
    EXPECT_NE(message.find("Cannot open file"), String::npos) << message;
    EXPECT_NE(message.find(c.reason), String::npos) << message;
  }
  EXPECT_EQ(ReadTextFile(Path("big.form"), 2000).size(), 2000u);
}

TEST_F(FileStore, QuotesOnlyAnExcerptOfALongName) {
  String name = Path(String(5000, 'n'));
  String message = ErrorOf([&] { ReadTextFile(name, 10); });
  EXPECT_LT(message.size(), 300u);
  EXPECT_NE(message.find("..."), String::npos);
}

// The designer: a refused save or load changes neither the files nor the form.
TEST_F(FileStore, TheDesignerKeepsFileAndFormOnARefusal) {
  Ide::TPalette palette;
  Ide::TDesigner designer(palette);
  Put(Path("a.form"), "previous");
  designer.Modified();
  EXPECT_THROW(designer.Save(Path("a.form") + String("\0x", 2)), EOSError);
  EXPECT_EQ(Contents(Path("a.form")), "previous");
  EXPECT_EQ(Entries(), std::set<String>{"a.form"});
  EXPECT_TRUE(designer.IsModified());
  EXPECT_THROW(designer.Load("/dev/zero"), EOSError);
  EXPECT_TRUE(designer.IsModified());
  designer.Save(Path("a.form"));
  designer.Load(Path("a.form"));
  EXPECT_FALSE(designer.IsModified());
}

}  // namespace
