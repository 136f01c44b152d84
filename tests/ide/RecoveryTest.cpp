// Recovery copies on disk: where they go, what they hold, what a planted
// link or an unwritable folder does, and how copies of live and dead
// designers (other processes) are told apart.
#include "ide/Recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

using Ide::ParseRecoveryCopy;
using Ide::TRecoveryCopy;
using Ide::TRecoveryStore;
using Ide::TRecoveryWriter;
using SysUtils::EOSError;
using System::String;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which ParseRecoveryCopy refuses, so a
// missing copy shows up as a failed parse.
String ReadFile(const String& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Gives each test a root of its own under /tmp. FFolder lies two levels below it and neither level
// exists at the start, so a test that wants the folder there before the store writes has to create
// it.
class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zv-recovery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FRoot = pattern;
    FFolder = FRoot + "/state/zarvo-ide";
  }
  // The error code keeps a failed removal from throwing. Links are removed as links, so what they
  // point to is not followed.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
  }

  // Names beginning with a dot are listed too, so comparing with a set of one name also shows that
  // no temporary was left. A folder that does not exist gives an empty set.
  std::set<String> Entries() const {
    std::set<String> names;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(FFolder, error)) names.insert(e.path().filename().string());
    return names;
  }

  // A copy written by another process, which then waits for a byte on
  // `release` (holding its copy) or, without one, ends at once.
  pid_t WriteInChild(const String& form, const String& file, int* release = nullptr) {
    // `ready` carries one byte from child to parent once the write was tried; `hold` keeps the
    // child waiting until the parent writes or closes its end.
    int ready[2], hold[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    if (child == 0) {
      // The child must close its own writing end of `hold`: while that is open, its read below
      // would never see the end of the pipe.
      close(ready[0]);
      close(hold[1]);
      int status = 0;
      {
        // Made after the fork, so the store belongs to the child's process id. The inner block
        // ends the store's life before _exit, which runs no destructors.
        TRecoveryStore store(FFolder);
        try {
          // An exception must not climb out of the child into the copy of the test runner it
          // inherited; it becomes exit status 1, which the parent checks.
          store.Write(form, file);
        } catch (...) {
          status = 1;
        }
        (void)!write(ready[1], "x", 1);
        char c;
        // Returns on a byte or when the last writing end is closed, so closing `release` is enough
        // to let the child end.
        if (release) (void)!read(hold[0], &c, 1);
      }
      // _exit skips the exit handlers and does not flush output buffers copied from the parent,
      // which would print the parent's text twice.
      _exit(status);
    }
    // With the parent's writing end closed, a child that dies early makes the read below return 0
    // instead of blocking for ever.
    close(ready[1]);
    close(hold[0]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // With `release`, the caller takes over the writing end and must close it and then wait for
    // the child. Without it the child is reaped here, so its process is gone when the function
    // returns.
    if (release) {
      *release = hold[1];
    } else {
      close(hold[1]);
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return child;
  }

  String FRoot, FFolder;
};

// An absolute state directory wins, with or without a trailing slash. One that is unset, empty or
// relative gives way to .local/state in the home directory; if that is not absolute either, the
// result is empty, the folder name with which a store is disabled.
TEST(RecoveryFolder, FollowsTheBaseDirectoryRules) {
  struct TCase {
    const char* State;
    const char* Home;
    const char* Folder;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {"/x/state", "/home/u", "/x/state/zarvo-ide"},
           {"/x/state/", "/home/u", "/x/state/zarvo-ide"},
           {nullptr, "/home/u", "/home/u/.local/state/zarvo-ide"},
           {"", "/home/u/", "/home/u/.local/state/zarvo-ide"},
           {"relative/state", "/home/u", "/home/u/.local/state/zarvo-ide"},
           {nullptr, "relative", ""},
           {nullptr, nullptr, ""},
       })
    EXPECT_EQ(Ide::RecoveryFolder(c.State, c.Home), c.Folder)
        << (c.State ? c.State : "(unset)") << " " << (c.Home ? c.Home : "(unset)");
}

TEST(RecoveryFormat, ReadsBackWhatItWritesAndNothingElse) {
  // The length is given because the zero byte would end the literal early. The line "form 3"
  // inside the form looks like a header, so a reader that searched for headers instead of counting
  // bytes would go wrong.
  const String binary("TPF0\0\x01\xff\n\nform 3\n", 16);
  for (const auto& [file, form] : std::initializer_list<std::pair<String, String>>{
           {"", "object Form1: TForm\nend\n"}, {"/a b/\nodd name.dfm", binary}, {"/f.form", ""}}) {
    const String bytes = Ide::FormatRecoveryCopy(1234, 1700000000123, file, form);
    std::optional<TRecoveryCopy> copy = ParseRecoveryCopy(bytes);
    ASSERT_TRUE(copy) << file;
    EXPECT_EQ(copy->Pid, 1234);
    EXPECT_EQ(copy->Written, 1700000000123);
    EXPECT_EQ(copy->File, file);
    EXPECT_EQ(copy->Form, form);
    // Cut short anywhere, or with a byte more, it is no copy.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() / 2, bytes.size() - 1})
      EXPECT_FALSE(ParseRecoveryCopy(bytes.substr(0, cut))) << file << " cut at " << cut;
    EXPECT_FALSE(ParseRecoveryCopy(bytes + "x")) << file;
  }
  // Each of these four has one value that is refused: format 2, process 0, a negative time, and a
  // file name of 9 bytes where only 8 bytes follow.
  EXPECT_FALSE(ParseRecoveryCopy("zarvo-ide recovery 2\npid 1\nwritten 1\nfile 0\n\nform 0\n"));
  EXPECT_FALSE(ParseRecoveryCopy("zarvo-ide recovery 1\npid 0\nwritten 1\nfile 0\n\nform 0\n"));
  EXPECT_FALSE(ParseRecoveryCopy("zarvo-ide recovery 1\npid 1\nwritten -1\nfile 0\n\nform 0\n"));
  EXPECT_FALSE(ParseRecoveryCopy("zarvo-ide recovery 1\npid 1\nwritten 1\nfile 9\n\nform 0\n"));
}

TEST_F(Recovery, WritesReplacesAndRemovesItsCopyInAPrivateFolder) {
  TRecoveryStore store(FFolder);
  EXPECT_FALSE(store.HasCopy());
  EXPECT_EQ(fs::path(store.CopyPath()).parent_path(), fs::path(FFolder));
  const String name = fs::path(store.CopyPath()).filename().string();
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(name.rfind("form-" + std::to_string(getpid()) + "-", 0), 0u) << name;
  store.Write("first", "/forms/a.dfm");
  struct stat st;
  ASSERT_EQ(stat(FFolder.c_str(), &st), 0);
  // Both levels were created by the write, so both must be closed to group and others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((FRoot + "/state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(store.CopyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  std::optional<TRecoveryCopy> copy = ParseRecoveryCopy(ReadFile(store.CopyPath()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Form, "first");
  EXPECT_EQ(copy->File, "/forms/a.dfm");
  EXPECT_EQ(copy->Pid, getpid());
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The time is in milliseconds since the epoch, and a minute is allowed between the write and
  // this check.
  EXPECT_LE(copy->Written, now);
  EXPECT_GT(copy->Written, now - 60000);

  store.Write(String("TPF0\0second", 11), "");
  // The second write reuses the first one's name.
  EXPECT_EQ(Entries(), std::set<String>{name});
  copy = ParseRecoveryCopy(ReadFile(store.CopyPath()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Form, String("TPF0\0second", 11));
  EXPECT_EQ(copy->File, "");
  EXPECT_TRUE(store.HasCopy());

  store.Remove();
  EXPECT_FALSE(store.HasCopy());
  EXPECT_TRUE(Entries().empty());
  // A folder of ours left open to others is closed again.
  ASSERT_EQ(chmod(FFolder.c_str(), 0755), 0);
  store.Write("third", "");
  ASSERT_EQ(stat(FFolder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Recovery, ALinkAtTheFolderIsRefusedAndOneAtTheCopyIsReplaced) {
  // At the folder: nothing goes where it points.
  const String elsewhere = FRoot + "/elsewhere";
  fs::create_directories(elsewhere);
  // Only the parent is made, which leaves the folder's own name free for the link.
  fs::create_directories(FRoot + "/state");
  fs::create_directory_symlink(elsewhere, FFolder);
  {
    TRecoveryStore store(FFolder);
    EXPECT_THROW(store.Write("work", ""), EOSError);
    EXPECT_FALSE(store.HasCopy());
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
  // Removes the link itself; the directory it points to stays.
  fs::remove(FFolder);
  // At the copy's name: the link is replaced, its target untouched.
  fs::create_directories(FFolder);
  TRecoveryStore store(FFolder);
  const String victim = FRoot + "/victim";
  std::ofstream(victim) << "keep me";
  // The copy's path is fixed before anything is written, so a link can be put there first.
  fs::create_symlink(victim, store.CopyPath());
  store.Write("work", "");
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(store.CopyPath()));
  EXPECT_EQ(ParseRecoveryCopy(ReadFile(store.CopyPath()))->Form, "work");
  // A link at the temporary's name is no way in either.
  const String temp = FFolder + "/." + fs::path(store.CopyPath()).filename().string() + ".tmp";
  // The name is spelled out here and must follow the store's naming, or this step checks nothing.
  fs::create_symlink(victim, temp);
  store.Write("again", "");
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_EQ(ParseRecoveryCopy(ReadFile(store.CopyPath()))->Form, "again");
}

TEST_F(Recovery, AnUnwritableFolderIsSaidOnceAndTheWriterGoesOn) {
  // A file where a folder must be: no privilege makes that writable.
  std::ofstream(FRoot + "/state") << "";
  TRecoveryStore store(FFolder);
  EXPECT_THROW(store.Write("work", ""), EOSError);
  std::mutex lock;
  std::condition_variable woken;
  int wakes = 0;
  // The callback may run on another thread, so the counter is guarded. The writer is declared
  // after everything the callback uses and is therefore destroyed first.
  TRecoveryWriter writer(store, [&] {
    std::lock_guard guard(lock);
    ++wakes;
    woken.notify_all();
  });
  // One full round: report a change, wait for the n-th wake, take the due mark, which reads true
  // just once, and submit. The lock is released before the writer is called again, since the
  // callback takes it too.
  auto round = [&](int n) {
    writer.Changed();
    std::unique_lock guard(lock);
    woken.wait(guard, [&] { return wakes == n; });
    guard.unlock();
    EXPECT_TRUE(writer.Due());
    EXPECT_FALSE(writer.Due());
    writer.Submit("work", "");
  };
  round(1);
  // The outcome of a submitted write is known only after this wait, so TakeError has to come
  // later.
  writer.WaitWritten();
  std::optional<String> error = writer.TakeError();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("Cannot keep unsaved work in"), String::npos) << *error;
  EXPECT_NE(error->find("Not a directory"), String::npos) << *error;
  // Failing again, it says nothing more.
  round(2);
  writer.WaitWritten();
  EXPECT_FALSE(writer.TakeError());
  EXPECT_FALSE(store.HasCopy());
  // Once writable, the copy is written.
  fs::remove(FRoot + "/state");
  // Flush returns the path with the copy already on disk, so no wait is needed before reading it.
  EXPECT_EQ(writer.Flush("work", "/f.dfm"), store.CopyPath());
  EXPECT_EQ(ParseRecoveryCopy(ReadFile(store.CopyPath()))->File, "/f.dfm");
}

TEST_F(Recovery, TheWriterJoinsChangesWithinTheDelayIntoOneWrite) {
  TRecoveryStore store(FFolder);
  std::mutex lock;
  std::condition_variable woken;
  int wakes = 0;
  TRecoveryWriter writer(store, [&] {
    std::lock_guard guard(lock);
    ++wakes;
    woken.notify_all();
  });
  // Taken before the first change, so the measured time cannot come out shorter than the delay
  // itself.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) writer.Changed();
  {
    std::unique_lock guard(lock);
    woken.wait(guard, [&] { return wakes > 0; });
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, TRecoveryWriter::kDelay);
  EXPECT_TRUE(writer.Due());
  writer.Submit("snapshot", "/a.dfm");
  // The removal follows the write under way.
  writer.Remove();
  writer.WaitWritten();
  EXPECT_FALSE(store.HasCopy());
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(wakes, 1);
}

TEST_F(Recovery, CopiesOfLiveDesignersAreNotOfferedThoseOfDeadOnesAre) {
  TRecoveryStore mine(FFolder), other(FFolder);
  EXPECT_NE(mine.CopyPath(), other.CopyPath());
  // All copies name the same form file, so only the form's text tells them apart below.
  mine.Write("mine", "/same.dfm");
  other.Write("other", "/same.dfm");
  // Another process, alive and holding its copy; one that has ended.
  int release = -1;
  const pid_t live = WriteInChild("live", "/same.dfm", &release);
  WriteInChild("dead", "/same.dfm");
  EXPECT_EQ(Entries().size(), 4u);

  // Of the four copies three are held, two of them by stores in this very process, so being of the
  // same process does not make a copy free to claim.
  TRecoveryStore next(FFolder);
  std::vector<TRecoveryCopy> found = next.Claim();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Form, "dead");
  EXPECT_EQ(found[0].File, "/same.dfm");
  EXPECT_NE(found[0].Pid, getpid());
  // Claimed, it is held: a third designer does not offer it too.
  TRecoveryStore third(FFolder);
  EXPECT_TRUE(third.Claim().empty());

  // The live one, once its process ends, is left behind and found.
  close(release);
  int status = 0;
  waitpid(live, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Claim looks at the folder anew on each call; the copy that `next` holds is still not among the
  // results.
  std::vector<TRecoveryCopy> later = third.Claim();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].Form, "live");
  EXPECT_EQ(later[0].Pid, live);

  // Discarded, the copy goes; released, it is left for the next one.
  next.Discard(found[0].Id);
  EXPECT_FALSE(fs::exists(FFolder + "/" + found[0].Id));
  third.Release(later[0].Id);
  TRecoveryStore fourth(FFolder);
  std::vector<TRecoveryCopy> again = fourth.Claim();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Id, later[0].Id);
  // A store discards only what it claimed.
  mine.Discard(other.CopyPath());
  mine.Discard(fs::path(other.CopyPath()).filename().string());
  EXPECT_TRUE(fs::exists(other.CopyPath()));
}

TEST_F(Recovery, LeftoversThatAreNoCopiesAreLeftOrCleared) {
  fs::create_directories(FFolder);
  WriteInChild("dead", "");
  // Has to be read while the dead process's copy is the only entry in the folder.
  const String dead = *Entries().begin();
  // A damaged copy, another name, a FIFO and a link of the pattern, and a
  // killed write's temporary.
  std::ofstream(FFolder + "/form-999999-abcdefgh.recovery") << "zarvo-ide recovery 1\npid 9";
  std::ofstream(FFolder + "/notes.txt") << "mine";
  // Opening a FIFO for reading normally blocks until a writer comes, so a claim that did so would
  // hang here.
  ASSERT_EQ(mkfifo((FFolder + "/form-999998-abcdefgh.recovery").c_str(), 0600), 0);
  // Points at the good copy: if links were followed, that copy would be offered twice.
  fs::create_symlink(FFolder + "/" + dead, FFolder + "/form-999997-abcdefgh.recovery");
  std::ofstream(FFolder + "/.form-999996-abcdefgh.recovery.tmp") << "half";
  TRecoveryStore store(FFolder);
  std::vector<TRecoveryCopy> found = store.Claim();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Id, dead);
  // Only the temporary is cleared; the damaged copy stays, although it is not offered.
  EXPECT_EQ(Entries(), (std::set<String>{dead, "form-999999-abcdefgh.recovery", "notes.txt",
                                         "form-999998-abcdefgh.recovery", "form-999997-abcdefgh.recovery"}));
}

TEST_F(Recovery, WithoutAFolderNothingIsKept) {
  // Braces are needed: with parentheses this would declare a function. Writing to such a store
  // does nothing and does not throw.
  TRecoveryStore store{String()};
  EXPECT_FALSE(store.Enabled());
  store.Write("work", "");
  EXPECT_FALSE(store.HasCopy());
  EXPECT_TRUE(store.Claim().empty());
}

}  // namespace
