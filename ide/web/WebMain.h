// The browser designer as zarvo-ide runs it.
//   zarvo-ide [--port N] [--web-dir DIR] [--font-dir DIR] [FILE]
// Checks first that every file of the page is there (DesignerPageFiles(),
// from DIR and the font folder when given): a missing one stops it before
// it takes a port, naming the file and the command that installs it.
// Serves the designer on 127.0.0.1 (WebHost.h), prints its address on
// standard output and serves until SIGINT, SIGTERM or SIGHUP; then it
// closes any open dialog, stops the server, joins its threads, writes the
// form's recovery copy when it has unsaved changes (Recovery.h, in
// RecoveryFolder(), one line on standard error saying where), uninstalls
// the packages and returns 0. `--help` prints the usage of every mode. Returns 2 for
// wrong arguments or when it cannot start, with "error: WHAT" on standard
// error.
#pragma once

#include <iosfwd>

namespace Ide::Web {

void PrintUsage(std::ostream& out, const char* program);
int RunBrowserDesigner(int argc, char** argv);

}  // namespace Ide::Web
