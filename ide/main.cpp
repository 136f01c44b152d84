// zarvo-ide: the designer host.
//   zarvo-ide script FILE    runs a designer script (FILE "-" reads standard input)
#include <fstream>
#include <iostream>

#include "ide/Script.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "script") {
    Ide::TScriptRunner runner(std::cout, std::cerr);
    if (std::string(argv[2]) == "-") return runner.Run(std::cin);
    std::ifstream in(argv[2]);
    if (!in) {
      std::cerr << "error: cannot read " << argv[2] << "\n";
      return 2;
    }
    return runner.Run(in);
  }
  std::cerr << "usage: zarvo-ide script FILE\n";
  return 2;
}
