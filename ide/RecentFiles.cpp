#include "ide/RecentFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "ide/FileStore.h"

namespace Ide {

namespace {

// Ten paths of the longest a system allows are 40 KiB; a file far bigger
// is no list of ours.
constexpr std::size_t kMaxListSize = 1u << 20;

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool IsUtf8(const String& text) { return SysUtils::Utf16ToUtf8(SysUtils::Utf8ToUtf16(text)) == text; }

// A path that the list can hold: a line of its own that reads back as
// itself, and that the page can send back.
bool IsTakenPath(const String& path) {
  return IsAbsolute(path) && path.find_first_of(String("\0\n\r", 3)) == String::npos && IsUtf8(path);
}

// The folders of the path that are missing, made as the base directory
// rules ask (0700); what exists already stays as it is.
void MakeFolders(const String& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const String prefix = folder.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == String::npos) return;
  }
}

}  // namespace

String RecentFilesPath(const char* xdgConfigHome, const char* home) {
  String base;
  if (xdgConfigHome && IsAbsolute(xdgConfigHome)) {
    base = xdgConfigHome;
  } else if (home && IsAbsolute(home)) {
    base = String(home);
    if (base.back() != '/') base += '/';
    base += ".config";
  } else {
    return String();
  }
  if (base.back() != '/') base += '/';
  return base + "zarvo-ide/recent-files";
}

String RecentFilesPath() { return RecentFilesPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")); }

std::vector<String> ReadRecentFiles(const String& file) {
  std::vector<String> files;
  String text;
  try {
    text = ReadTextFile(file, kMaxListSize, TFileUse::OwnFile);
  } catch (const SysUtils::Exception&) {
    return files;
  }
  for (std::size_t start = 0; start < text.size() && files.size() < kMaxRecentFiles;) {
    std::size_t end = text.find('\n', start);
    if (end == String::npos) end = text.size();
    String line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsTakenPath(line) && std::find(files.begin(), files.end(), line) == files.end())
      files.push_back(std::move(line));
  }
  return files;
}

TRecentFiles::TRecentFiles(String file) : FFile(std::move(file)) {
  if (!FFile.empty()) FFiles = ReadRecentFiles(FFile);
}

void TRecentFiles::Add(const String& path) {
  if (path.empty() || path.find('\0') != String::npos) return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return;
  String taken = absolute.lexically_normal().string();
  // "/a/b/" and "/a/b" are one file.
  while (taken.size() > 1 && taken.back() == '/') taken.pop_back();
  if (!IsTakenPath(taken)) return;
  if (!FFile.empty() && !FUnwritten) FFiles = ReadRecentFiles(FFile);
  FFiles.erase(std::remove(FFiles.begin(), FFiles.end(), taken), FFiles.end());
  FFiles.insert(FFiles.begin(), std::move(taken));
  if (FFiles.size() > kMaxRecentFiles) FFiles.resize(kMaxRecentFiles);
  if (FFile.empty()) return;
  String text;
  for (const String& f : FFiles) text.append(f).append("\n");
  try {
    MakeFolders(FFile.substr(0, FFile.rfind('/')));
    WriteTextFile(FFile, text, TFileUse::OwnFile);
    FUnwritten = false;
  } catch (const SysUtils::Exception&) {
    // Kept in memory, and not read over by the file's older list; the open
    // or save itself has succeeded.
    FUnwritten = true;
  }
}

}  // namespace Ide
