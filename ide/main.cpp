// zarvo-ide: the designer host.
//   zarvo-ide [--port N] [FILE]   the browser designer (ide/web/WebMain.h)
//   zarvo-ide script FILE    runs a designer script (FILE "-" reads standard input)
//   zarvo-ide convert [--text | --binary] IN OUT   converts a form file (ide/FormConvert.h)
//   zarvo-ide check FILE...  reads form files as the designer would (ide/FormCheck.h)
// Exit status: the script's (0, or 2 after a script error); 2 also when the
// designer cannot start or the script cannot be read, with "error: WHAT" on
// standard error; convert's and check's as their headers say.
#include <fstream>
#include <iostream>
#include <new>

#include "ide/FormCheck.h"
#include "ide/FormConvert.h"
#include "ide/Script.h"
#include "ide/web/WebMain.h"

namespace {

int RunScript(const std::string& file) {
  Ide::TScriptRunner runner(std::cout, std::cerr);
  if (file == "-") return runner.Run(std::cin);
  std::ifstream in(file);
  if (!in) {
    std::cerr << "error: cannot read " << file << "\n";
    return 2;
  }
  return runner.Run(in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "convert") {
    for (int i = 2; i < argc; ++i)
      if (std::string(argv[i]) == "--help") {
        Ide::Web::PrintUsage(std::cout, argv[0]);
        return 0;
      }
    return Ide::RunConvert(argc, argv, std::cerr);
  }
  if (argc >= 2 && std::string(argv[1]) == "check") {
    if (argc == 3 && std::string(argv[2]) == "--help") {
      Ide::Web::PrintUsage(std::cout, argv[0]);
      return 0;
    }
    return Ide::RunCheck(argc, argv, std::cout, std::cerr);
  }
  if (argc < 2 || std::string(argv[1]) != "script") return Ide::Web::RunBrowserDesigner(argc, argv);
  if (argc != 3) {
    Ide::Web::PrintUsage(std::cerr, argv[0]);
    return 2;
  }
  try {
    return RunScript(argv[2]);
  } catch (const SysUtils::Exception& e) {
    std::cerr << "error: " << e.ClassName() << ": " << e.Message() << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "error: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "error: unknown exception\n";
  }
  return 2;
}
