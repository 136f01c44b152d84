// The batch designer on arbitrary lines: it either carries them out or stops
// with a script error; it never crashes. Lines that would write or read
// files (save, load) are left out, so that the fuzzer touches no files.
#include <cstdint>
#include <sstream>

#include "ide/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream script;
  for (std::string line; std::getline(in, line);) {
    Ide::TCommandLine words(line);
    if (words.Word(0) == "save" || words.Word(0) == "load") continue;
    script << line << "\n";
  }
  std::istringstream lines(script.str());
  std::ostringstream out, err;
  Ide::TScriptRunner runner(out, err);
  int status = runner.Run(lines);
  if (status != 0 && status != 2) __builtin_trap();
  return 0;
}
