#include "ide/FileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace Ide {

using namespace SysUtils;

namespace {

// The name as an error message shows it: an excerpt long enough for the
// user to tell which of their files it is (a path is bounded by the system
// anyway), and without the control bytes (a NUL among them) that would
// garble the line it is printed on.
String ShownName(const String& file) {
  String shown = Excerpt(file, 120);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return shown;
}

[[noreturn]] void Fail(const char* what, const String& file, const String& reason) {
  throw EOSError(Format("%s \"%s\". %s", {what, ShownName(file), reason}));
}

[[noreturn]] void FailErrno(const char* what, const String& file, int error) {
  Fail(what, file, std::strerror(error));
}

constexpr const char* kCreate = "Cannot create file";
constexpr const char* kOpen = "Cannot open file";

void CheckName(const char* what, const String& file) {
  if (file.find('\0') != String::npos) Fail(what, file, "The file name holds a NUL byte");
}

String FolderOf(const String& path) {
  size_t slash = path.rfind('/');
  if (slash == String::npos) return ".";
  return slash == 0 ? String("/") : path.substr(0, slash);
}

String BaseOf(const String& path) {
  size_t slash = path.rfind('/');
  return slash == String::npos ? path : path.substr(slash + 1);
}

// The file that writing `path` must replace: the end of its chain of
// symbolic links (a link that points nowhere yet names the file to create).
String FollowLinks(const String& path) {
  String current = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (hops == 40) FailErrno(kCreate, path, ELOOP);
    String target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256), '\0');
    for (;;) {
      ssize_t n = readlink(current.c_str(), target.data(), target.size());
      if (n < 0) FailErrno(kCreate, path, errno);
      if (static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
}

// ---- Temporary files (the rule is in FileStore.h) ---------------------------

constexpr std::size_t kMaxStemBase = 200;
constexpr std::size_t kHashedBasePrefix = 180;
constexpr std::size_t kRandomLength = 8;
constexpr std::string_view kRandomDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kTempSuffix = ".tmp";

// FNV-1a, 64 bits: tells apart long names that share their first bytes.
std::uint64_t NameHash(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// ".BASE." for the temporaries of the file named `base` in its folder.
String TempStem(std::string_view base) {
  if (base.size() <= kMaxStemBase) return "." + String(base) + ".";
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(base)));
  return "." + String(base.substr(0, kHashedBasePrefix)) + "~" + hash + ".";
}

// A folder entry's name read as a temporary's: its stem (".BASE.") and the
// process ID, or no stem when the name has another form. RANDOM holds no
// dot and PID only digits, so a name splits one way only.
struct TTempName {
  std::string_view Stem;
  pid_t Pid = 0;
};

TTempName ParseTempName(std::string_view name) {
  if (!name.ends_with(kTempSuffix) || name.size() < kTempSuffix.size() + kRandomLength + 1) return {};
  std::string_view head = name.substr(0, name.size() - kTempSuffix.size() - kRandomLength);
  std::string_view random = name.substr(head.size(), kRandomLength);
  if (random.find_first_not_of(kRandomDigits) != std::string_view::npos || !head.ends_with('.')) return {};
  head.remove_suffix(1);
  std::size_t dot = head.rfind('.');
  if (dot == std::string_view::npos || dot < 2 || name.front() != '.') return {};
  std::string_view digits = head.substr(dot + 1);
  if (digits.empty() || digits.front() == '0') return {};
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (ec != std::errc() || end != digits.data() + digits.size()) return {};
  return {name.substr(0, dot + 1), pid};
}

bool IsTempName(std::string_view name) { return !ParseTempName(name).Stem.empty(); }

bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the temporaries of `base` in `folder` that a save which did not
// finish left: regular files whose process is gone and that nobody holds
// locked. Whatever cannot be looked at stays; nothing here stops a save.
void RemoveStaleTemps(const String& folder, const String& base) {
  const String stem = TempStem(base);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    TTempName temp = ParseTempName(e->d_name);
    if (temp.Stem != stem || !ProcessIsGone(temp.Pid)) continue;
    // Looked at before it is opened: opening a device or a FIFO may do
    // something.
    const String path = folder + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Held locked, it is being written; a file system without locks leaves
    // the PID to judge.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK))
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}

// A temporary file being written: closes its descriptor and removes it
// unless released. It stays locked (flock, through a second descriptor of
// the same open file, when there is one) from its creation until the object
// goes, after the rename, so that no other save takes it for a stale one.
class TTempFile {
 public:
  TTempFile(int fd, int lockFd, String name) : FFd(fd), FLockFd(lockFd), FName(std::move(name)) {}
  ~TTempFile() {
    if (FFd >= 0) close(FFd);
    if (!FName.empty()) unlink(FName.c_str());
    if (FLockFd >= 0) close(FLockFd);
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return FFd; }
  const String& Name() const { return FName; }
  // Closes the file, reporting what close reports (a delayed write error).
  int Close() {
    int result = close(FFd);
    FFd = -1;
    return result;
  }
  void Release() { FName.clear(); }

 private:
  int FFd;
  int FLockFd;
  String FName;
};

// A new, empty temporary of the file `base` in `folder`, made exclusively
// under a name no other file has, with the permissions a new file gets
// (`mode` less the umask), and locked where the file system has locks.
TTempFile CreateTemp(const String& folder, const String& base, const String& file, mode_t mode) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  const String stem = folder + "/" + TempStem(base) + IntToStr(getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    String name = stem;
    for (std::size_t i = 0; i < kRandomLength; ++i) name += kRandomDigits[random() % kRandomDigits.size()];
    name += kTempSuffix;
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
      if (errno != EEXIST) FailErrno(kCreate, file, errno);
      continue;
    }
    // The lock guards beside the PID; where the file system has no locks,
    // the PID guards alone.
    int lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
      close(lockFd);
      lockFd = -1;
    }
    return TTempFile(fd, lockFd, name);
  }
  FailErrno(kCreate, file, EEXIST);
}

void WriteAll(int fd, const String& text, const String& file) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(kCreate, file, errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

namespace {
std::atomic<TSyncFile> gSyncFile{nullptr};
}  // namespace

void SetSyncFileForTesting(TSyncFile sync) { gSyncFile.store(sync); }

void WriteTextFile(const String& file, const String& text, TFileUse use) {
  CheckName(kCreate, file);
  if (file.empty()) FailErrno(kCreate, file, ENOENT);
  const bool own = use == TFileUse::OwnFile;
  String target = own ? file : FollowLinks(file);
  if (IsTempName(BaseOf(target))) Fail(kCreate, file, "The name is that of a save's temporary file");
  struct stat st;
  if ((own ? lstat(target.c_str(), &st) : stat(target.c_str(), &st)) != 0) {
    if (errno != ENOENT) FailErrno(kCreate, file, errno);
    st.st_mode = 0;
  }
  // A link at a name of the program's own is replaced, not looked into.
  const bool exists = st.st_mode != 0 && !S_ISLNK(st.st_mode);
  if (exists) {
    if (S_ISDIR(st.st_mode)) FailErrno(kCreate, file, EISDIR);
    if (!S_ISREG(st.st_mode)) Fail(kCreate, file, "Not a regular file");
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail(kCreate, file, "The file is read-only");
    if (access(target.c_str(), W_OK) != 0) FailErrno(kCreate, file, errno);
  }

  String folder = FolderOf(target);
  String base = BaseOf(target);
  RemoveStaleTemps(folder, base);
  TTempFile temp = CreateTemp(folder, base, file, own ? 0600 : 0666);
  if (exists) {
    if (fchmod(temp.Fd(), st.st_mode & 07777) != 0) FailErrno(kCreate, file, errno);
    // Only a privileged process may give a file away; others keep their own.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) (void)!fchown(temp.Fd(), st.st_uid, st.st_gid);
  }
  WriteAll(temp.Fd(), text, file);
  TSyncFile sync = gSyncFile.load();
  if ((sync ? sync : ::fsync)(temp.Fd()) != 0) FailErrno(kCreate, file, errno);
  if (temp.Close() != 0) FailErrno(kCreate, file, errno);
  if (rename(temp.Name().c_str(), target.c_str()) != 0) FailErrno(kCreate, file, errno);
  temp.Release();
  // The rename itself reaches the disk with the folder.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

String ReadTextFile(const String& file, std::size_t limit, TFileUse use) {
  CheckName(kOpen, file);
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (use == TFileUse::OwnFile ? O_NOFOLLOW : 0));
  if (fd < 0) FailErrno(kOpen, file, errno);
  TTempFile guard(fd, -1, String());
  struct stat st;
  if (fstat(fd, &st) != 0) FailErrno(kOpen, file, errno);
  if (S_ISDIR(st.st_mode)) FailErrno(kOpen, file, EISDIR);
  if (!S_ISREG(st.st_mode)) Fail(kOpen, file, "Not a regular file");
  auto tooLarge = [&] { Fail(kOpen, file, Format("The file is larger than %d bytes", {static_cast<long long>(limit)})); };
  if (static_cast<std::uintmax_t>(st.st_size) > limit) tooLarge();
  String text;
  text.resize(static_cast<size_t>(st.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (used > limit) tooLarge();
      text.resize(std::min(text.size() * 2, limit + 1));
    }
    ssize_t n = read(fd, text.data() + used, text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(kOpen, file, errno);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > limit) tooLarge();
  text.resize(used);
  return text;
}

}  // namespace Ide
