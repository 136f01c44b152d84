// A folder made for one fuzzer run and removed, with what the run left in
// it, at the end: the fuzzers map every file name of their input into it,
// so no input reaches another file. It holds a folder "dir" to save over
// and open; "missing" is never made. It lies in $TMPDIR when set (a memory
// file system spares the disk the flush of every save).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace Fuzz {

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
