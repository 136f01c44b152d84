/*
 * Loads each file named on the command line into a designer of its own and prints why a load was
 * refused. The packages go into one palette first, which all the designers share, so a failure
 * there ends the run before a file is opened. A file that fails only sets the status, and the loop
 * goes on to the next.
 */
#include "ide/FormCheck.h"

#include <charconv>
#include <string_view>

#include "ide/Designer.h"
#include "ide/PackageList.h"
#include "ide/Palette.h"

namespace Ide {

namespace {

// "line N: MESSAGE" as FILE:N: MESSAGE; anything else after "FILE: ".
void Report(std::ostream& out, const std::string& file, std::string_view message) {
  constexpr std::string_view kLine = "line ";
  if (message.starts_with(kLine)) {
    std::string_view rest = message.substr(kLine.size());
    int line = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), line);
    std::string_view after(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    if (ec == std::errc() && after.starts_with(": ")) {
      out << file << ":" << line << ": " << after.substr(2) << "\n";
      return;
    }
  }
  out << file << ": " << message << "\n";
}

}  // namespace

int RunCheck(int argc, char** argv, std::ostream& out, std::ostream& err) {
  if (argc < 3) {
    err << "zarvo-ide: usage: " << argv[0] << " check FILE...\n";
    return 2;
  }
  TPalette palette;
  TPackageList packages(palette);
  try {
    for (const char* name : {"ZarvoCoreDesign", "ZarvoProtocolsDesign"}) packages.Install(name);
  } catch (const SysUtils::Exception& e) {
    err << "zarvo-ide: " << e.ClassName() << ": " << e.Message() << "\n";
    return 2;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string file = argv[i];
    TDesigner designer(palette);
    try {
      designer.Load(file);
    } catch (const SysUtils::Exception& e) {
      Report(out, file, e.Message());
      status = 1;
    } catch (const std::bad_alloc&) {
      Report(out, file, "out of memory");
      status = 1;
    }
  }
  return status;
}

}  // namespace Ide
