// The designer's batch language: one command a line, acting as a person
// would on the palette, the form and its dialogs, printing what a person
// would see.
//
// Run returns the exit status: 0, or 2 after a script error, which is
// printed as "error: line N: WHAT" on the error stream. An Exception raised
// by a command (or by a dialog's handler) is printed as
// "exception CLASS: MESSAGE" on the output stream, and the run goes on.
//
// Dialogs: a designer command that opens a modal dialog (edit, verb,
// dblclick) does not return until the dialog closes. Meanwhile the dialog's
// message loop asks for input whenever it is idle, after the idle work (the
// action updates) is done; the runner then reads the next line, which must
// be a dialog command, and posts its input to the dialog's controls as
// messages. So every line acts on the state that the previous one left,
// with every event it raised handled.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <vector>

#include "ide/Designer.h"
#include "ide/PackageList.h"
#include "ide/Palette.h"

namespace Forms {
class TCustomForm;
}

namespace Ide {

// A line that the language cannot carry out; it ends the run. Not an
// Exception, so that it leaves the dialogs' message loops, which show and
// survive Exceptions.
class TScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The script ended while a dialog was still open.
class TScriptEnded : public TScriptError {
 public:
  using TScriptError::TScriptError;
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
  TDesigner& Designer() { return FDesigner; }

 private:
  using TCommand = std::function<void(const TCommandLine&)>;
  void AddDesignerCommands();
  void AddDialogCommands();
  // The next command line, skipping blanks and comments; false at the end.
  bool NextLine(TCommandLine& line);
  void ExecuteDesignerCommand(const TCommandLine& line);
  // Called by the dialog's message loop when it is idle.
  void FeedDialog();
  Forms::TCustomForm* Dialog() const;
  Classes::TComponent* Component(const String& name) const;
  // "NAME.PROP" into the component and the property's name.
  std::pair<Classes::TComponent*, String> ComponentProperty(const String& text) const;
  void Show(Forms::TCustomForm* form);
  static void ExpectWords(const TCommandLine& line, size_t min, size_t max);

  std::ostream& FOut;
  std::ostream& FErr;
  TPalette FPalette;
  TPackageList FPackages;
  TDesigner FDesigner;
  std::map<String, TCommand> FDesignerCommands;
  std::map<String, TCommand> FDialogCommands;
  std::istream* FScript = nullptr;
  int FLineNo = 0;
};

}  // namespace Ide
