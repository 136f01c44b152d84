// Whole text files on disk, as the designer saves and opens form files.
//
// WriteTextFile replaces a file so that a failure never loses what was
// there: the text goes into a temporary file beside the target (a unique name
// in the target's folder, created exclusively), is flushed to the disk, and
// only then renamed over the target; on any failure the temporary file is
// removed and the target is untouched. What the user set on the file stays:
// the replaced file's permission bits (and, where allowed, its owner) carry
// over; a symbolic link stays a link and the file it points to (following
// every link in a chain) is the one replaced; a file without any write
// permission, or one that the process may not write, is refused rather than
// replaced. A new file gets the usual permissions (0666 less the umask).
//
// Temporary files: the temporary of the file BASE (the target's name in its
// folder) is named
//   .BASE.PID.RANDOM.tmp
// PID being the saving process's ID in decimal and RANDOM eight characters
// of a-z and 0-9; a BASE longer than 200 bytes stands as its first 180 bytes,
// "~" and 16 hexadecimal digits of a hash of the whole name. The name is
// hidden (a leading dot) and ends in ".tmp", never in a form file's
// extension, so a listing of forms never shows it. The saving process holds
// the file locked (flock, where the file system has locks) from its creation
// until after the rename. A kill during a save leaves it behind: the next
// save of the same target first removes every regular file of exactly that
// pattern for BASE whose process is gone and that nobody holds locked; a
// live process's temporary (this process's too), anything that is not a
// regular file and every other name stay. A name of this pattern (for any
// BASE) is the store's own: a save under such a name is refused.
//
// ReadTextFile reads a regular file whole, refusing one larger than `limit`
// bytes before reading it (and one that grows past the limit while read), so
// a device or a huge file cannot exhaust memory.
//
// A file of the program's own at a fixed place (TFileUse::OwnFile, the
// recent files' list in the user's configuration folder) is another matter:
// a symbolic link at its name is nothing the program made, and following it
// would let whoever planted it have a save overwrite the file it points to.
// There a link is never followed: a read refuses it ("Too many levels of
// symbolic links"), a write replaces the link itself with a regular file
// (the temporary renamed over it), and nothing it points to is opened. A
// new file of the program's own gets 0600 less the umask, the user's alone;
// a regular file that is replaced keeps its permissions as above.
//
// Both refuse a name that holds a NUL byte: the system would see only the part
// before it, a different file. Every failure raises EOSError whose message
// quotes the name and gives the system's error text:
//   Cannot create file "NAME". REASON
//   Cannot open file "NAME". REASON
// NAME is an excerpt (SysUtils::Excerpt) of the name, control bytes as '?'.
#pragma once

#include <cstddef>

#include "rtl/SysUtils.h"

namespace Ide {

using System::String;

enum class TFileUse {
  UserFile,  // a file the user named (a form file): links are followed
  OwnFile,   // a file of the program's own: a link there is replaced
};

void WriteTextFile(const String& file, const String& text, TFileUse use = TFileUse::UserFile);
String ReadTextFile(const String& file, std::size_t limit, TFileUse use = TFileUse::UserFile);

// What flushes a written temporary file to the disk before it replaces the
// target (fsync): a seam for tests of a disk that fails there, where the
// write must fail and keep the previous file. Null puts fsync back.
using TSyncFile = int (*)(int fd);
void SetSyncFileForTesting(TSyncFile sync);

}  // namespace Ide
