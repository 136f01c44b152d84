// The form files that the designer opened or saved last: absolute paths,
// newest first, no path twice, at most kMaxRecentFiles.
//
// The list lives in a file of one path a line (RecentFilesPath), replaced
// atomically (FileStore.h) whenever a path is added, so that a designer that
// dies while writing leaves the old list. The file is the designer's own: a
// symbolic link at its name is never followed (it reads as an empty list,
// and the next Add replaces the link with the list, leaving what it points
// to as it was), and the folders made for it are the user's alone (0700;
// folders that were there keep their modes). Several designers may share the
// file: Add reads it again before putting the path in front, so that what
// another one added meanwhile stays. Reading forgives whatever the file
// holds: a missing, unreadable or oversized file reads as an empty list; a
// line that is not an absolute path (relative, empty, holding a NUL byte, a
// CR or bytes that are not UTF-8, which the page could not send back) is
// dropped; a CR before the line's end is no part of the path; a repeated
// path counts once, where it first shows; the lines after the first
// kMaxRecentFiles paths are left out. A path that cannot be kept one a line
// (it holds a line feed or a CR) is never recorded: it would read back as
// other paths. A list that cannot be written stays in memory: the open or
// save that added it has succeeded all the same.
#pragma once

#include <cstddef>
#include <vector>

#include "rtl/SysUtils.h"

namespace Ide {

using System::String;

inline constexpr std::size_t kMaxRecentFiles = 10;

// XDG_CONFIG_HOME/zarvo-ide/recent-files, with HOME/.config in place of an
// XDG_CONFIG_HOME that is unset, empty or not absolute (the base directory
// rules); empty when HOME is no absolute path either. Either may be null.
String RecentFilesPath(const char* xdgConfigHome, const char* home);
// The same from this process's environment.
String RecentFilesPath();

// The paths that a list file holds, by the rules above.
std::vector<String> ReadRecentFiles(const String& file);

class TRecentFiles {
 public:
  // Reads `file`; with an empty name the list is kept in memory only.
  explicit TRecentFiles(String file);

  const std::vector<String>& Files() const { return FFiles; }
  // The absolute form of `path` (from the working folder, "." and ".."
  // taken out, links kept as named) goes in front and the list is written;
  // a path that holds a NUL byte, a line feed or a CR, or is not UTF-8, is
  // not taken (the list stays as it was, and is not written).
  void Add(const String& path);

 private:
  String FFile;
  std::vector<String> FFiles;
  // The last write failed: the list in memory is newer than the file's.
  bool FUnwritten = false;
};

}  // namespace Ide
