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

#include "RunFolder.h"
#include "ide/Script.h"
#include "rtl/Modules.h"

// The fuzzer reads the coverage counters of every instrumented library it
// has seen; one that a package uninstall unloaded would be read unmapped. So
// every shared object beside the run-time library is pinned once: packages
// still install and uninstall, but their code stays mapped.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string file = System::ModuleFileName(System::InstanceOfAddress(reinterpret_cast<const void*>(&System::LoadModule)));
  std::string folder = file.substr(0, file.rfind('/'));
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_LOCAL);
    }
    closedir(dir);
  }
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
