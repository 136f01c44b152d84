#include "ide/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <random>

namespace Ide {

using namespace SysUtils;

namespace {

// The name as an error message shows it: short, and without the control
// bytes (a NUL among them) that would garble the line it is printed on.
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

// Closes a descriptor and removes the file it was made for unless released.
class TTempFile {
 public:
  TTempFile(int fd, String name) : FFd(fd), FName(std::move(name)) {}
  ~TTempFile() {
    if (FFd >= 0) close(FFd);
    if (!FName.empty()) unlink(FName.c_str());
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
  String FName;
};

// A new, empty file in `folder`, made exclusively under a name no other file
// has, with the permissions a new file gets (0666 less the umask).
TTempFile CreateTemp(const String& folder, const String& base, const String& file) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Stay within the longest name a folder entry may have.
  String stem = "." + base.substr(0, 200) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    String name = folder + "/" + stem;
    for (int i = 0; i < 8; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
    name += ".tmp";
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return TTempFile(fd, name);
    if (errno != EEXIST) FailErrno(kCreate, file, errno);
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

void WriteTextFile(const String& file, const String& text) {
  CheckName(kCreate, file);
  if (file.empty()) FailErrno(kCreate, file, ENOENT);
  String target = FollowLinks(file);
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) FailErrno(kCreate, file, EISDIR);
    if (!S_ISREG(st.st_mode)) Fail(kCreate, file, "Not a regular file");
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail(kCreate, file, "The file is read-only");
    if (access(target.c_str(), W_OK) != 0) FailErrno(kCreate, file, errno);
  } else if (errno != ENOENT) {
    FailErrno(kCreate, file, errno);
  }

  String folder = FolderOf(target);
  TTempFile temp = CreateTemp(folder, BaseOf(target), file);
  if (exists) {
    if (fchmod(temp.Fd(), st.st_mode & 07777) != 0) FailErrno(kCreate, file, errno);
    // Only a privileged process may give a file away; others keep their own.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) (void)!fchown(temp.Fd(), st.st_uid, st.st_gid);
  }
  WriteAll(temp.Fd(), text, file);
  if (fsync(temp.Fd()) != 0) FailErrno(kCreate, file, errno);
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

String ReadTextFile(const String& file, std::size_t limit) {
  CheckName(kOpen, file);
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) FailErrno(kOpen, file, errno);
  TTempFile guard(fd, String());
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
