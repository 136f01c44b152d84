// zarvo-ide check: form files read as the designer reads them, for build
// scripts and CI.
//
//   zarvo-ide check FILE...
//
// Installs the designer's packages (ZarvoCoreDesign, ZarvoProtocolsDesign),
// then opens each FILE as the browser designer would, text or binary. What
// the designer would refuse goes to `out`, a line a file:
//   FILE:LINE: MESSAGE        (a text form)
//   FILE: offset N: MESSAGE   (a binary form)
//   FILE: MESSAGE             (a file that cannot be read)
// A form that holds objects of classes that no package installs is no
// error: the designer carries them. Exit status 0 when every file opens, 1
// when one does not, 2 for a usage error or packages that cannot be
// installed.
#pragma once

#include <ostream>

namespace Ide {

int RunCheck(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace Ide
