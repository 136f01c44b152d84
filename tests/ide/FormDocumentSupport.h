// What the form-file document's tests share: the real form files of
// tests/data/forms (SOURCES.md there says where each comes from), read
// whole, and a temporary folder.
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace FormDocumentSupport {

struct TFormFile {
  std::string Name;   // relative to the forms folder: "x.dfm", "binary/x.bin"
  std::string Bytes;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<std::string> FilesIn(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    for (const std::string& ext : extensions)
      if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text form files (.dfm, .lfm) and the binary ones (binary/*.bin).
inline std::vector<TFormFile> TextFiles() {
  std::vector<TFormFile> files;
  for (const std::string& name : FilesIn(ZV_FORMS_DIR, {".dfm", ".lfm"}))
    files.push_back({name, ReadBytes(std::string(ZV_FORMS_DIR) + "/" + name)});
  return files;
}

inline std::vector<TFormFile> BinaryFiles() {
  std::vector<TFormFile> files;
  for (const std::string& name : FilesIn(std::string(ZV_FORMS_DIR) + "/binary", {".bin"}))
    files.push_back({"binary/" + name, ReadBytes(std::string(ZV_FORMS_DIR) + "/binary/" + name)});
  return files;
}

inline std::vector<TFormFile> AllFiles() {
  std::vector<TFormFile> files = TextFiles();
  for (TFormFile& f : BinaryFiles()) files.push_back(std::move(f));
  return files;
}

// A folder of its own for a test, removed with what is in it.
class TTempFolder {
 public:
  TTempFolder() {
    char pattern[] = "/tmp/zv-formdoc-XXXXXX";
    if (mkdtemp(pattern)) FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace FormDocumentSupport
