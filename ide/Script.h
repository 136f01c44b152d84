// The designer's batch language: one command a line, acting as a person
// would on the palette, the form and its dialogs, printing what a person
// would see.
//
// Run returns the exit status: 0, or 2 after a script error, which is
// printed as "error: line N: WHAT" on the error stream. An exception of any
// kind raised by a command (or by a dialog's handler) is printed as
// "exception CLASS: MESSAGE" on the output stream, and the run goes on: an
// Exception with its class and message, std::bad_alloc as
// "EOutOfMemory: Out of memory", another std::exception as
// "Exception: WHAT", anything else as "Exception: Unknown exception".
// Wherever a script error quotes the script or a component's name, it
// quotes an Excerpt.
//
// Lines: the script may start with a UTF-8 byte order mark, which is
// skipped; a line ends at LF or CR LF, and a CR anywhere else is a character
// of the line.
//
// A dialog command stops the run when a person could not do what it says,
// judged by the state of the dialog when the line is read (it is idle then):
// click, choose, type or paste on a control that is not showing; choose of
// a control without rows (list boxes, combo boxes and radio groups have
// them) or of a row it does not have; type or paste into a control that
// takes no text (of the stand-in's controls, only a combo box that is not a
// drop-down list takes typed or pasted text).
//
// Dialogs: a designer command that opens a modal dialog (edit, verb,
// dblclick) does not return until the dialog closes. Meanwhile the dialog's
// message loop asks for input whenever it is idle, after the idle work (the
// action updates) is done; the runner then reads the next line, which must
// be a dialog command, and posts its input to the dialog's controls as
// messages. So every line acts on the state that the previous one left,
// with every event it raised handled.
//
// Sounds: while a runner lives, its widgetset is the installed one. It hands
// everything to the widgetset that was installed before it (the headless
// one, which records each sound, unless a test installed another) and
// prints "sound NAME flags=0xHEX" (lower-case hexadecimal) on the output
// stream at the moment a sound is played, among the output of the line that
// played it.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "ide/Designer.h"
#include "ide/PackageList.h"
#include "ide/Palette.h"
#include "vcl/Widgetset.h"

namespace Forms {
class TCustomForm;
}

namespace Ide {

// A line that the language cannot carry out; it ends the run. The dialogs'
// message loops show every exception raised inside them and go on; the
// runner's OnException passes this one on, so that it leaves every loop.
class TScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The script as a whole stops, not one of its lines: it ended while a dialog
// was still open, or could not be read. Printed without a line number.
class TScriptEnded : public TScriptError {
 public:
  using TScriptError::TScriptError;
};

// One command line split into its words; Rest(i) is the verbatim text after
// the blank that follows word i - 1, valid while the line lives.
class TCommandLine {
 public:
  explicit TCommandLine(const String& line);
  size_t Count() const { return FWords.size(); }
  const String& Word(size_t i) const;
  std::string_view Rest(size_t from) const;

 private:
  String FLine;
  std::vector<String> FWords;
  std::vector<size_t> FStarts;
};

// A text as show prints it: a JSON string literal holding valid UTF-8. Each
// ill-formed UTF-8 sequence (as the run-time library's conversions find
// them) becomes U+FFFD; '"', '\\', control characters (C0, DEL and C1) are
// escaped.
String JsonString(std::string_view text);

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
  // Runs one command: a script error ends the run, anything else is shown.
  void RunCommand(const TCommand& command, const TCommandLine& line);
  // Called by the dialog's message loop when it is idle.
  void FeedDialog();
  Forms::TCustomForm* Dialog() const;
  Classes::TComponent* Component(const String& name) const;
  // "NAME.PROP" into the component and the property's name.
  std::pair<Classes::TComponent*, String> ComponentProperty(const String& text) const;
  void Show(Forms::TCustomForm* form);
  // In a catch block: prints the exception being handled, whatever its kind.
  void ShowException();
  static void ExpectWords(const TCommandLine& line, size_t min, size_t max);

  class TScriptWidgetset : public Controls::TWidgetset {
   public:
    explicit TScriptWidgetset(std::ostream& out);
    ~TScriptWidgetset() override;
    TScriptWidgetset(const TScriptWidgetset&) = delete;
    TScriptWidgetset& operator=(const TScriptWidgetset&) = delete;
    Controls::TFrameMetrics FrameMetrics(Forms::TFormBorderStyle style) const override;
    void ControlChanged(Controls::TControl* control) override;
    void ControlDestroyed(Controls::TControl* control) override;
    void FormShown(Forms::TCustomForm* form) override;
    void FormHidden(Forms::TCustomForm* form) override;
    bool PlaySound(const Windows::TSoundRequest& request) override;

   private:
    std::ostream& FOut;
    Controls::TWidgetset* FPrevious;
  };

  std::ostream& FOut;
  std::ostream& FErr;
  TScriptWidgetset FWidgetset;
  TPalette FPalette;
  TPackageList FPackages;
  TDesigner FDesigner;
  std::map<String, TCommand> FDesignerCommands;
  std::map<String, TCommand> FDialogCommands;
  std::istream* FScript = nullptr;
  int FLineNo = 0;
};

}  // namespace Ide
