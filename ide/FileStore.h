// Whole text files on disk, as the designer saves and opens form files.
//
// WriteTextFile replaces a file so that a failure never loses what was
// there: the text goes into a new file beside the target (a unique name in
// the target's folder, created exclusively), is flushed to the disk, and only
// then renamed over the target; on any failure the new file is removed and
// the target is untouched. What the user set on the file stays: the replaced
// file's permission bits (and, where allowed, its owner) carry over; a
// symbolic link stays a link and the file it points to (following every link
// in a chain) is the one replaced; a file without any write permission, or
// one that the process may not write, is refused rather than replaced. A new
// file gets the usual permissions (0666 less the umask).
//
// ReadTextFile reads a regular file whole, refusing one larger than `limit`
// bytes before reading it (and one that grows past the limit while read), so
// a device or a huge file cannot exhaust memory.
//
// Both refuse a name that holds a NUL byte: the system would see only the part
// before it, a different file. Every failure raises EOSError whose message
// quotes (an excerpt of) the name and gives the system's error text:
//   Cannot create file "NAME". REASON
//   Cannot open file "NAME". REASON
#pragma once

#include <cstddef>

#include "rtl/SysUtils.h"

namespace Ide {

using System::String;

void WriteTextFile(const String& file, const String& text);
String ReadTextFile(const String& file, std::size_t limit);

}  // namespace Ide
