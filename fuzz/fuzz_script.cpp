// The batch designer on arbitrary lines: it either carries them out or stops
// with a script error; it never crashes. The form files of save and load go
// into a fresh folder of the run's own, removed with everything in it after
// the run: each file name becomes a name inside that folder, so that the
// fuzzer exercises form file round trips and touches no other file.
#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "ide/Script.h"
#include "rtl/Modules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::PinSharedObjects();
  return 0;
}

namespace {

bool IsFileCommand(const Ide::TCommandLine& words) {
  return (words.Word(0) == "save" || words.Word(0) == "load") && words.Count() >= 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  bool usesFiles = false;
  {
    std::istringstream in(input);
    for (std::string line; std::getline(in, line);) {
      usesFiles = usesFiles || IsFileCommand(Ide::TCommandLine(line));
      lines.push_back(std::move(line));
    }
  }
  std::optional<Fuzz::TRunFolder> folder;
  if (usesFiles) folder.emplace("fuzz-script");
  std::ostringstream script;
  for (const std::string& line : lines) {
    Ide::TCommandLine words(line);
    if (IsFileCommand(words))
      script << words.Word(0) << " " << folder->FileFor(words.Rest(1)) << "\n";
    else
      script << line << "\n";
  }
  std::istringstream in(script.str());
  std::ostringstream out, err;
  {
    Ide::TScriptRunner runner(out, err);
    int status = runner.Run(in);
    if (status != 0 && status != 2) __builtin_trap();
  }
  return 0;
}
