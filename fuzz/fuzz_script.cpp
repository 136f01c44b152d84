// The batch designer on arbitrary lines: it either carries them out or stops
// with a script error; it never crashes. Lines that would write or read
// files (save, load) are left out, so that the fuzzer touches no files.
#include <dirent.h>
#include <dlfcn.h>

#include <cstdint>
#include <sstream>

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
