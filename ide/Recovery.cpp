/*
 * Keeps copies of unsaved forms on disk, so that a later designer can pick up what a dead one
 * left. TRecoveryStore owns one copy file and holds it locked while the store lives; Claim
 * collects the files that nobody locks, and Discard or Release ends each claim. TRecoveryWriter
 * puts a thread in front of the store: Changed starts a delay, its end raises the flag that Due
 * reads and calls the wake function, and a form given to Submit is then written by Loop. Each
 * class guards its state with its own mutex, and the writer's may be held while the store's is
 * taken, not the reverse.
 */
#include "ide/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "ide/Designer.h"

namespace Ide {

using namespace SysUtils;

namespace {

constexpr std::string_view kMagic = "zarvo-ide recovery 1\n";
// A copy is named like form-42-abcd1234.recovery; its temporary is .form-42-abcd1234.recovery.tmp.
// NewName and PidOfName must agree on this form.
constexpr std::string_view kPrefix = "form-";
constexpr std::string_view kSuffix = ".recovery";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kRandomDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 8;
// A copy holds a form file (at most kMaxFormFileSize) and its name.
constexpr std::size_t kMaxCopySize = kMaxFormFileSize + 8192;

// Takes null, which getenv gives for an unset variable.
bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

[[noreturn]] void Fail(const String& what, int error) {
  throw EOSError(Format("%s. %s", {what, std::strerror(error)}));
}

// The PID lets TakeLock judge the copy where locks don't work; the random part keeps apart stores
// of one process and of a PID used again.
String NewName() {
  std::random_device device;
  std::mt19937_64 random{(static_cast<std::uint64_t>(device()) << 32) ^ device()};
  String name = String(kPrefix) + IntToStr(getpid()) + "-";
  for (std::size_t i = 0; i < kRandomLength; ++i) name += kRandomDigits[random() % kRandomDigits.size()];
  return name + String(kSuffix);
}

// The PID of a copy's name (or of its temporary's, with `temp`), 0 for a
// name of another form.
pid_t PidOfName(std::string_view name, bool temp) {
  if (temp) {
    if (!name.starts_with('.') || !name.ends_with(kTempSuffix)) return 0;
    name = name.substr(1, name.size() - 1 - kTempSuffix.size());
  }
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return 0;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = name.find('-');
  // For form-42-abcd1234.recovery the rest is "42-abcd1234": the dash is at 2, and 11 - 2 - 1
  // leaves the 8 random characters.
  if (dash == std::string_view::npos || name.size() - dash - 1 != kRandomLength) return 0;
  if (name.substr(dash + 1).find_first_not_of(kRandomDigits) != std::string_view::npos) return 0;
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  // The digits must fill the whole part before the dash, without a leading zero, so "042" or "4x"
  // is no PID.
  if (ec != std::errc() || end != name.data() + dash || pid <= 0 || name.front() == '0') return 0;
  return pid;
}

// Signal 0 only asks whether the process exists. EPERM means that it does, under another user, so
// ESRCH alone counts as gone.
bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Whether the descriptor's file is held locked by nobody; takes the lock
// when it is. Where the file system has no locks, the PID judges.
bool TakeLock(int fd, pid_t pid) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  // Somebody holds the lock, be it another store in this same process: flock locks belong to the
  // open file, not to the process.
  if (errno == EWOULDBLOCK) return false;
  return ProcessIsGone(pid);
}

void WriteAll(int fd, std::string_view text, const String& what) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(what, errno);
    }
    // A write may take only part of the text; the loop goes on with the rest.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The whole regular file, or nothing when it is larger than `limit`.
std::optional<String> ReadAll(int fd, std::size_t limit) {
  String text;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A read error gives nothing as well, so half a file is not taken for a whole one.
      return std::nullopt;
    }
    if (n == 0) return text;
    if (text.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Reads "KEY NUMBER\n" at `at`.
std::optional<std::int64_t> ReadField(std::string_view bytes, std::size_t& at, std::string_view key) {
  // `at` moves only on success. With "pid 42\n" the value is 42 and `at` ends 7 bytes further, at
  // the next line.
  if (bytes.substr(at, key.size()) != key || bytes.substr(at + key.size(), 1) != " ") return std::nullopt;
  const std::size_t start = at + key.size() + 1, end = bytes.find('\n', start);
  if (end == std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  auto [stop, ec] = std::from_chars(bytes.data() + start, bytes.data() + end, value);
  // Refuses a number that overflows, is negative or has anything between it and the line's end.
  if (ec != std::errc() || stop != bytes.data() + end || value < 0) return std::nullopt;
  at = end + 1;
  return value;
}

}  // namespace

String RecoveryFolder(const char* xdgStateHome, const char* home) {
  String base;
  // A relative or empty XDG_STATE_HOME counts as unset. With HOME=/home/u the result is
  // /home/u/.local/state/zarvo-ide.
  if (IsAbsolute(xdgStateHome)) {
    base = xdgStateHome;
  } else if (IsAbsolute(home)) {
    base = home;
    if (base.back() != '/') base += '/';
    base += ".local/state";
  } else {
    return String();
  }
  if (base.back() != '/') base += '/';
  return base + "zarvo-ide";
}

String RecoveryFolder() { return RecoveryFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

String FormatRecoveryCopy(pid_t pid, std::int64_t written, const String& file, const String& form) {
  String bytes(kMagic);
  bytes.reserve(form.size() + file.size() + 96);
  bytes += "pid " + std::to_string(pid) + "\nwritten " + std::to_string(written) + "\n";
  // Each text follows its size in bytes, so line feeds in it need no escaping: "/a.dfm" is written
  // as "file 6", then the name on the next line.
  bytes += "file " + std::to_string(file.size()) + "\n" + file + "\n";
  bytes += "form " + std::to_string(form.size()) + "\n";
  return bytes += form;
}

std::optional<TRecoveryCopy> ParseRecoveryCopy(const String& text) {
  const std::string_view bytes = text;
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  std::size_t at = kMagic.size();
  TRecoveryCopy copy;
  const auto pid = ReadField(bytes, at, "pid");
  // Each field is read only if the one before was found, so testing fileSize covers all three.
  const auto written = pid ? ReadField(bytes, at, "written") : std::nullopt;
  const auto fileSize = written ? ReadField(bytes, at, "file") : std::nullopt;
  // The size is checked before the byte after the name is looked at; the + 1 is for that line
  // feed. The PID must also fit a pid_t.
  if (!fileSize || *pid == 0 || *pid > INT32_MAX || bytes.size() - at < static_cast<std::uint64_t>(*fileSize) + 1 ||
      bytes[at + static_cast<std::size_t>(*fileSize)] != '\n')
    return std::nullopt;
  copy.Pid = static_cast<pid_t>(*pid);
  copy.Written = *written;
  copy.File = String(bytes.substr(at, static_cast<std::size_t>(*fileSize)));
  at += static_cast<std::size_t>(*fileSize) + 1;
  const auto formSize = ReadField(bytes, at, "form");
  // The form must fill the rest exactly, so a copy cut short or with bytes added is refused.
  if (!formSize || bytes.size() - at != static_cast<std::uint64_t>(*formSize)) return std::nullopt;
  copy.Form = String(bytes.substr(at));
  return copy;
}

// Only picks a name; nothing reaches the disk before the first Write.
TRecoveryStore::TRecoveryStore(String folder) : FFolder(std::move(folder)), FName(NewName()) {}

// Closing the descriptors drops the locks but leaves the files, so a copy that Remove did not take
// can be claimed later.
TRecoveryStore::~TRecoveryStore() {
  if (FCopyFd >= 0) close(FCopyFd);
  for (const auto& [id, fd] : FClaimed) close(fd);
}

String TRecoveryStore::CopyPath() const { return FFolder.empty() ? String() : FFolder + "/" + FName; }

bool TRecoveryStore::HasCopy() const {
  std::lock_guard lock(FLock);
  // The descriptor stands for the copy: it is open and locked from a successful Write until
  // Remove.
  return FCopyFd >= 0;
}

// Returns a descriptor that the caller must close. File operations go through it, so they stay in
// the folder checked here even if its path changes meaning.
int TRecoveryStore::OpenFolder(bool create) const {
  const String what = Format("Cannot keep unsaved work in \"%s\"", {Excerpt(FFolder, 120)});
  if (create) {
    // The folders above are made as the base directory rules ask; what
    // exists already stays as it is.
    for (std::size_t slash = FFolder.find('/', 1);; slash = FFolder.find('/', slash + 1)) {
      // For "/a/b/c" the prefixes are "/a", "/a/b" and "/a/b/c"; the last comes from npos.
      const String prefix = FFolder.substr(0, slash);
      if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) Fail(what, errno);
      if (slash == String::npos) break;
    }
  }
  int dir = open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Linux reports ENOTDIR for a symbolic link opened with O_DIRECTORY and O_NOFOLLOW; ELOOP tells
  // the user more.
  if (dir < 0) Fail(what, errno == ENOTDIR ? ELOOP : errno);
  struct stat st;
  if (fstat(dir, &st) != 0) {
    // Kept because close may change errno.
    const int error = errno;
    close(dir);
    Fail(what, error);
  }
  if (st.st_uid != geteuid()) {
    close(dir);
    throw EOSError(what + ". The folder belongs to another user");
  }
  // Unsaved work is the user's alone.
  if ((st.st_mode & 077) != 0 && fchmod(dir, 0700) != 0) {
    const int error = errno;
    close(dir);
    Fail(what, error);
  }
  return dir;
}

// The new copy is completed under the temporary name and then renamed over the old one, so a
// failure before the rename leaves the previous copy and its lock as they were. Failures throw
// EOSError.
void TRecoveryStore::Write(const String& form, const String& file) {
  if (!Enabled()) return;
  std::lock_guard lock(FLock);
  const int dir = OpenFolder(true);
  struct TCloser {
    int Fd;
    ~TCloser() {
      if (Fd >= 0) close(Fd);
    }
  } closeDir{dir};
  const String what = Format("Cannot keep unsaved work in \"%s\"", {Excerpt(CopyPath(), 120)});
  const String temp = "." + FName + String(kTempSuffix);
  // O_EXCL makes sure that the file is a new one, created with mode 0600.
  int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Only this store writes that name: what is there is its own, left by
    // a write that failed.
    unlinkat(dir, temp.c_str(), 0);
    fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) Fail(what, errno);
  TCloser closeTemp{fd};
  // Locked before it takes the copy's name, so that the copy is never
  // unlocked while this process lives.
  (void)flock(fd, LOCK_EX | LOCK_NB);
  try {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    WriteAll(fd, FormatRecoveryCopy(getpid(), now, file, form), what);
    // The bytes reach the disk before the name does; otherwise a power cut could leave the copy's
    // name on an incomplete file.
    if (fsync(fd) != 0) Fail(what, errno);
    if (renameat(dir, temp.c_str(), dir, FName.c_str()) != 0) Fail(what, errno);
  } catch (...) {
    unlinkat(dir, temp.c_str(), 0);
    throw;
  }
  // Makes the rename itself durable; a failure here is not reported, as the copy is already in
  // place.
  fsync(dir);
  // This descriptor belongs to the file just replaced. The new one takes its place, and closeTemp
  // gives it up so that the lock stays held.
  if (FCopyFd >= 0) close(FCopyFd);
  FCopyFd = fd;
  closeTemp.Fd = -1;
}

void TRecoveryStore::Remove() {
  std::lock_guard lock(FLock);
  if (FCopyFd < 0) return;
  // Unlinked before its lock goes: no other designer finds it unlocked.
  try {
    // Without `create`, so that removing a copy does not make the folder again.
    const int dir = OpenFolder(false);
    unlinkat(dir, FName.c_str(), 0);
    close(dir);
  } catch (const EOSError&) {
    // The folder went: so did the copy.
  }
  close(FCopyFd);
  FCopyFd = -1;
}

// FClaimed is used here, in Discard and in Release without FLock, so these calls must not overlap.
std::vector<TRecoveryCopy> TRecoveryStore::Claim() {
  std::vector<TRecoveryCopy> copies;
  if (!Enabled()) return copies;
  int dir = -1;
  try {
    dir = OpenFolder(false);
  } catch (const EOSError&) {
    return copies;
  }
  // closedir closes the descriptor it was given, so the listing gets a duplicate and `dir` stays
  // usable for the calls below.
  DIR* listing = fdopendir(dup(dir));
  if (!listing) {
    close(dir);
    return copies;
  }
  while (const dirent* e = readdir(listing)) {
    const std::string name = e->d_name;
    // Skips this store's own copy and those it has claimed before, so a second Claim returns only
    // new ones.
    if (name == FName || FClaimed.count(name)) continue;
    const bool temp = name.starts_with('.');
    const pid_t pid = PidOfName(name, temp);
    if (pid == 0) continue;
    // Looked at before it is opened: opening a device or a FIFO may do
    // something.
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    // The entry may have changed since it was looked at: O_NONBLOCK keeps a FIFO from blocking the
    // open, and the type is checked again on the descriptor.
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TakeLock(fd, pid)) {
      close(fd);
      continue;
    }
    if (temp) {
      // A write that its process did not finish.
      unlinkat(dir, name.c_str(), 0);
      close(fd);
      continue;
    }
    std::optional<String> bytes = ReadAll(fd, kMaxCopySize);
    std::optional<TRecoveryCopy> copy = bytes ? ParseRecoveryCopy(*bytes) : std::nullopt;
    // A copy that can't be read or parsed stays on disk, unclaimed.
    if (!copy) {
      close(fd);
      continue;
    }
    copy->Id = name;
    // The open descriptor keeps the lock, so no other designer can claim the copy until Discard or
    // Release.
    FClaimed[name] = fd;
    copies.push_back(std::move(*copy));
  }
  closedir(listing);
  close(dir);
  // Oldest first; the name settles equal times so that the order is fixed.
  std::sort(copies.begin(), copies.end(), [](const TRecoveryCopy& a, const TRecoveryCopy& b) {
    return a.Written != b.Written ? a.Written < b.Written : a.Id < b.Id;
  });
  return copies;
}

void TRecoveryStore::Discard(const std::string& id) {
  // Only a name that Claim has returned gets as far as the unlink.
  auto it = FClaimed.find(id);
  if (it == FClaimed.end()) return;
  try {
    const int dir = OpenFolder(false);
    unlinkat(dir, id.c_str(), 0);
    close(dir);
  } catch (const EOSError&) {
    // The folder went, and the copy with it.
  }
  close(it->second);
  FClaimed.erase(it);
}

// Gives up the claim but leaves the file, so a later Claim can return it.
void TRecoveryStore::Release(const std::string& id) {
  auto it = FClaimed.find(id);
  if (it == FClaimed.end()) return;
  close(it->second);
  FClaimed.erase(it);
}

// The thread enters Loop at once, so the members that Loop uses must be declared before FThread.
TRecoveryWriter::TRecoveryWriter(TRecoveryStore& store, std::function<void()> wake)
    : FStore(store), FWake(std::move(wake)), FThread([this] { Loop(); }) {}

TRecoveryWriter::~TRecoveryWriter() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FSignal.notify_all();
  FThread.join();
}

void TRecoveryWriter::Changed() {
  {
    std::lock_guard lock(FLock);
    // Later changes don't move the deadline, so steady editing can't put the write off: changes at
    // t and at t + kDelay / 2 both fall due at t + kDelay.
    if (FDeadline || FDue) return;
    FDeadline = std::chrono::steady_clock::now() + kDelay;
  }
  FSignal.notify_all();
}

bool TRecoveryWriter::Due() {
  std::lock_guard lock(FLock);
  // Reading clears the flag, so one deadline gives one true answer; after it Changed can start the
  // next delay.
  return std::exchange(FDue, false);
}

void TRecoveryWriter::Submit(String form, String file) {
  {
    std::lock_guard lock(FLock);
    // Replaces a snapshot still waiting, so only the newest is written.
    FSnapshot.emplace(std::move(form), std::move(file));
  }
  FSignal.notify_all();
}

// Drops what is pending and returns before the file is gone. A write under way finishes first, and
// Loop then removes its copy.
void TRecoveryWriter::Remove() {
  {
    std::lock_guard lock(FLock);
    FDeadline.reset();
    FDue = false;
    FSnapshot.reset();
    FRemoving = true;
  }
  FSignal.notify_all();
}

String TRecoveryWriter::Flush(const String& form, const String& file) {
  // Writes in the caller's thread and holds the lock throughout, so Loop can't start a write or
  // removal meanwhile. Errors go to the caller, not to TakeError.
  std::unique_lock lock(FLock);
  FDeadline.reset();
  FDue = false;
  FSnapshot.reset();
  // The write replaces the copy that a removal would take.
  FRemoving = false;
  // An older write still under way must end first, or it could replace this newer copy.
  FSignal.wait(lock, [this] { return !FWriting; });
  FStore.Write(form, file);
  FFailing = false;
  return FStore.CopyPath();
}

void TRecoveryWriter::WaitWritten() {
  std::unique_lock lock(FLock);
  FSignal.wait(lock, [this] { return !FWriting && !FSnapshot && !FRemoving; });
}

std::optional<String> TRecoveryWriter::TakeError() {
  std::lock_guard lock(FLock);
  return std::exchange(FError, std::nullopt);
}

// Each round does one thing, in this order: removal, stop, snapshot, deadline, wait. File work
// runs without the lock, so Changed and Submit don't wait for the disk; FWriting marks that time
// for Flush and WaitWritten.
void TRecoveryWriter::Loop() {
  std::unique_lock lock(FLock);
  for (;;) {
    // A removal asked for is done even at the end: a saved form leaves no copy.
    if (FRemoving) {
      FRemoving = false;
      FWriting = true;
      lock.unlock();
      FStore.Remove();
      lock.lock();
      FWriting = false;
      FSignal.notify_all();
      continue;
    }
    // Checked before the snapshot, so one still waiting at the end is dropped.
    if (FStop) return;
    if (FSnapshot) {
      auto [form, file] = std::move(*FSnapshot);
      FSnapshot.reset();
      FWriting = true;
      lock.unlock();
      std::optional<String> error;
      try {
        FStore.Write(form, file);
      } catch (const Exception& e) {
        error = e.Message();
      }
      lock.lock();
      FWriting = false;
      // Only the first failure in a row is reported: after fail, fail, success, fail, the first
      // and the fourth set FError.
      if (error && !FFailing) FError = error;
      FFailing = error.has_value();
      FSignal.notify_all();
      continue;
    }
    if (FDeadline) {
      if (std::chrono::steady_clock::now() >= *FDeadline) {
        FDeadline.reset();
        FDue = true;
        // The wake function may call Due or Submit, which take this lock.
        lock.unlock();
        FWake();
        lock.lock();
        continue;
      }
      // A signal can end the wait early; the next round looks at everything again.
      FSignal.wait_until(lock, *FDeadline);
      continue;
    }
    FSignal.wait(lock);
  }
}

}  // namespace Ide
