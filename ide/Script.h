// The designer's batch language: one command a line, acting as a person
// would on the palette, the form and its dialogs, printing what a person
// would see.
//
// Run returns the exit status: 0, or 2 after a script error, which is
// printed as "error: line N: WHAT" on the error stream. An Exception raised
// by a command is printed as "exception CLASS: MESSAGE" on the output
// stream, and the run goes on.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <vector>

#include "ide/PackageList.h"
#include "ide/Palette.h"

namespace Ide {

// A line that the language cannot carry out.
class TScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One command line split into its words; Rest(i) is the verbatim text after
// the blank that follows word i - 1.
class TCommandLine {
 public:
  explicit TCommandLine(const String& line);
  size_t Count() const { return FWords.size(); }
  const String& Word(size_t i) const;
  String Rest(size_t from) const;

 private:
  String FLine;
  std::vector<String> FWords;
  std::vector<size_t> FStarts;
};

class TScriptRunner {
 public:
  TScriptRunner(std::ostream& out, std::ostream& err);
  ~TScriptRunner();

  int Run(std::istream& script);

  TPalette& Palette() { return FPalette; }
  TPackageList& Packages() { return FPackages; }

 private:
  using TCommand = std::function<void(const TCommandLine&)>;
  void Execute(const TCommandLine& line);
  static void ExpectWords(const TCommandLine& line, size_t min, size_t max);

  std::ostream& FOut;
  std::ostream& FErr;
  TPalette FPalette;
  TPackageList FPackages;
  std::map<String, TCommand> FCommands;
};

}  // namespace Ide
