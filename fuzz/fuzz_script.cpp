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

// A folder made for one run and removed, with what the run left in it, at
// the end. It holds a folder "dir" to save over and load from; "missing" is
// never made. Form files go into $TMPDIR when set (a memory file system
// spares the disk the flush of every save).
class TRunFolder {
 public:
  TRunFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zv-fuzz-script-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      perror("fuzz_script: mkdtemp");
      abort();
    }
    FPath = pattern;
    mkdir((FPath + "/dir").c_str(), 0700);
  }
  ~TRunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  // The same name always gives the same file, so a load finds what a save
  // wrote. A name that ends in '/' gives the folder "dir", one with '/'
  // elsewhere a file in the folder "missing", any other a file named by the
  // name's hash. No name leads out of the run's folder.
  std::string FileFor(std::string_view name) const {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    if (!name.empty() && name.back() == '/') return FPath + "/dir";
    if (name.find('/') != std::string_view::npos) return FPath + "/missing/" + hex;
    return FPath + "/f" + hex;
  }

 private:
  std::string FPath;
};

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
  std::optional<TRunFolder> folder;
  if (usesFiles) folder.emplace();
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
