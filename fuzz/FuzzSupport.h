// What the fuzzers share: the shared objects pinned for coverage, and a
// folder for one run's files.
//
// A folder made for one fuzzer run and removed, with what the run left in
// it, at the end: the fuzzers map every file name of their input into it,
// so no input reaches another file. It holds a folder "dir" to save over
// and open; "missing" is never made. It lies in $TMPDIR when set (a memory
// file system spares the disk the flush of every save).
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "rtl/Modules.h"

namespace Fuzz {

// libFuzzer keeps the coverage counters of every shared object it has seen;
// one that a package uninstall unloaded would be read unmapped. So every
// shared object beside the run-time library is pinned once: packages still
// install and uninstall, but their code stays mapped.
inline void PinSharedObjects() {
  const std::string file =
      System::ModuleFileName(System::InstanceOfAddress(reinterpret_cast<const void*>(&System::LoadModule)));
  const std::string folder = file.substr(0, file.rfind('/'));
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_LOCAL);
    }
    closedir(dir);
  }
}

class TRunFolder {
 public:
  // `program` names the folder and the error of a folder that cannot be made.
  explicit TRunFolder(const char* program) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zv-" + program + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      fprintf(stderr, "%s: ", program);
      perror("mkdtemp");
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

  // The same name always gives the same file, so an open finds what a save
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

}  // namespace Fuzz
