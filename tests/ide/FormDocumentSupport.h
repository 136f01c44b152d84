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

// A text's lines, each with its line end.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Where two texts differ, as whole lines: the lines of `a` and of `b`
// between the longest common first and last lines.
struct TLineDiff {
  std::size_t First = 0;  // first line that differs (from 0)
  std::vector<std::string> Removed, Added;
};

inline TLineDiff DiffLines(const std::string& a, const std::string& b) {
  std::vector<std::string> la = Lines(a), lb = Lines(b);
  std::size_t prefix = 0;
  while (prefix < la.size() && prefix < lb.size() && la[prefix] == lb[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < la.size() - prefix && suffix < lb.size() - prefix &&
         la[la.size() - 1 - suffix] == lb[lb.size() - 1 - suffix])
    ++suffix;
  TLineDiff d;
  d.First = prefix;
  d.Removed.assign(la.begin() + static_cast<std::ptrdiff_t>(prefix), la.end() - static_cast<std::ptrdiff_t>(suffix));
  d.Added.assign(lb.begin() + static_cast<std::ptrdiff_t>(prefix), lb.end() - static_cast<std::ptrdiff_t>(suffix));
  return d;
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
