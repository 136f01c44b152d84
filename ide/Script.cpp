/*
 * Drives a form designer from a text script, one command to a line, and prints what the commands
 * report. Run reads lines and looks their first word up in the designer's table. A command that
 * opens a modal dialog does not return until the dialog ends; meanwhile the dialog's loop asks for
 * input through OnInputWanted, and FeedDialog takes the next line of the same script for the
 * dialog's table. Both readers therefore share FScript and FLineNo. A mistake in the script is a
 * TScriptError and ends the run with status 2, while other exceptions a command raises are printed
 * as output and the script goes on.
 */
#include "ide/Script.h"

#include <exception>
#include <istream>
#include <map>
#include <new>
#include <ostream>
#include <string_view>
#include <utility>

#include "ide/DialogControls.h"
#include "ide/FileStore.h"
#include "vcl/Clipbrd.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace Ide {

using namespace SysUtils;
using Classes::TComponent;
using Controls::TControl;

namespace {

// U+FEFF in UTF-8. NextLine drops it from the first line, where it would otherwise become part of
// the first command word.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A CR is not a blank here, so one that NextLine leaves in a line becomes part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

String JsonArray(const Classes::TStrings& rows) {
  String out = "[";
  for (int i = 0; i < rows.Count(); ++i) {
    if (i) out += ',';
    out += JsonString(rows.Get(i));
  }
  return out + "]";
}

// The `key` command's keys other than Alt+X: the key and its shift state.
const std::map<std::string_view, std::pair<int, unsigned>>& NamedKeys() {
  using namespace Controls;
  // The lookup is exact, so `ctrl+a` is unknown. The views point at string literals, which last as
  // long as the table.
  static const std::map<std::string_view, std::pair<int, unsigned>> keys = {
      {"Enter", {VK_RETURN, 0}},       {"Escape", {VK_ESCAPE, 0}},        {"Tab", {VK_TAB, 0}},
      {"Shift+Tab", {VK_TAB, ssShift}}, {"Left", {VK_LEFT, 0}},            {"Right", {VK_RIGHT, 0}},
      {"Home", {VK_HOME, 0}},          {"End", {VK_END, 0}},              {"Backspace", {VK_BACK, 0}},
      {"Delete", {VK_DELETE, 0}},      {"Shift+Left", {VK_LEFT, ssShift}}, {"Shift+Right", {VK_RIGHT, ssShift}},
      {"Shift+Home", {VK_HOME, ssShift}}, {"Shift+End", {VK_END, ssShift}}, {"Ctrl+A", {'A', ssCtrl}},
      {"Ctrl+C", {'C', ssCtrl}},       {"Ctrl+X", {'X', ssCtrl}},         {"Ctrl+V", {'V', ssCtrl}},
  };
  return keys;
}

int ParsePlace(const String& text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) throw TScriptError("'" + Excerpt(text) + "' is not an integer");
  return value;
}

// Checks only that the text is an integer; a negative or too large row passes, and the range is
// left to the caller.
int ParseRow(const String& text) {
  std::int32_t row = 0;
  if (!TryStrToInt(text, row)) throw TScriptError("'" + Excerpt(text) + "' is not a row number");
  return row;
}

}  // namespace

// Quotes the result of a round trip through UTF-16, not the bytes passed in. Controls, DEL and C1
// controls are escaped so that a value stays on one output line; other bytes from 0x80 up are
// copied, which keeps non-ASCII text as UTF-8.
String JsonString(std::string_view text) {
  const String valid = Utf16ToUtf8(Utf8ToUtf16(text));
  String out = "\"";
  out.reserve(valid.size() + 2);
  for (size_t i = 0; i < valid.size(); ++i) {
    // Unsigned, because a plain char may be negative from 0x80 up and would then pass the test for
    // controls below 0x20.
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    // C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
    const bool c1 = c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F || c1) {
          const unsigned code = c1 ? static_cast<unsigned char>(valid[++i]) : c;
          // The code is at most 0x9F, so the text is six characters and the terminator makes
          // seven.
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", code);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Records where each word starts besides the word itself, so that Rest can hand back the original
// text with its blanks. For `set A.B  x y` the starts are 0, 4, 9 and 11.
TCommandLine::TCommandLine(const String& line) : FLine(line) {
  size_t i = 0;
  while (i < FLine.size()) {
    while (i < FLine.size() && IsBlank(FLine[i])) ++i;
    // Trailing blanks, or a line of nothing else, end here without adding an empty word.
    if (i == FLine.size()) break;
    size_t start = i;
    while (i < FLine.size() && !IsBlank(FLine[i])) ++i;
    FStarts.push_back(start);
    FWords.push_back(FLine.substr(start, i - start));
  }
}

// A word that is not there reads as empty. The empty string is static because a reference is
// returned; the other references last only as long as this object keeps its words.
const String& TCommandLine::Word(size_t i) const {
  static const String kNone;
  return i < FWords.size() ? FWords[i] : kNone;
}

// The line from word `from` on, as typed. In `set A.B  x y` the second word ends at 7, so Rest(2)
// starts at 8 and gives ` x y` with one leading blank kept. The view points into FLine, so a
// caller that keeps the text longer must copy it.
std::string_view TCommandLine::Rest(size_t from) const {
  const std::string_view line = FLine;
  if (from == 0) return line;
  if (from > FWords.size()) return {};
  // The text starts after the one blank that follows the word before it.
  size_t afterWord = FStarts[from - 1] + FWords[from - 1].size();
  // With nothing after the word, afterWord equals the line's size, and substr from one past it
  // would throw out_of_range; the result is empty text instead.
  return afterWord < line.size() ? line.substr(afterWord + 1) : std::string_view();
}

TScriptRunner::TScriptRunner(std::ostream& out, std::ostream& err)
    : FOut(out), FErr(err), FWidgetset(out), FPackages(FPalette), FDesigner(FPalette) {
  // When a package goes, the designer deletes the components that belong to its module. This path
  // passes no undo callbacks, unlike the uninstall command.
  FPackages.OnRemoving = [this](const TInstalledPackage& pkg) { FDesigner.DeletePackageComponents({pkg.Module}); };
  AddDesignerCommands();
  AddDialogCommands();
}

// The packages go while the designer is still there to delete the
// components of their classes.
TScriptRunner::~TScriptRunner() { FPackages.UninstallAll(); }

// Stands in front of the current widgetset while the object lives and passes calls on to it.
// FPrevious is read before SetWidgetset runs; read afterwards it would be this object, and each
// forward would call itself.
TScriptRunner::TScriptWidgetset::TScriptWidgetset(std::ostream& out) : FOut(out), FPrevious(Controls::Widgetset()) {
  Controls::SetWidgetset(this);
}

TScriptRunner::TScriptWidgetset::~TScriptWidgetset() { Controls::SetWidgetset(FPrevious); }

Controls::TFrameMetrics TScriptRunner::TScriptWidgetset::FrameMetrics(Forms::TFormBorderStyle style) const {
  return FPrevious->FrameMetrics(style);
}

void TScriptRunner::TScriptWidgetset::ControlChanged(TControl* control) { FPrevious->ControlChanged(control); }

void TScriptRunner::TScriptWidgetset::ControlDestroyed(TControl* control) { FPrevious->ControlDestroyed(control); }

void TScriptRunner::TScriptWidgetset::FormShown(Forms::TCustomForm* form) { FPrevious->FormShown(form); }

void TScriptRunner::TScriptWidgetset::FormHidden(Forms::TCustomForm* form) { FPrevious->FormHidden(form); }

// Only a sound that the previous widgetset accepts is printed, and the result is passed on
// unchanged.
bool TScriptRunner::TScriptWidgetset::PlaySound(const Windows::TSoundRequest& request) {
  if (!FPrevious->PlaySound(request)) return false;
  // std::hex stays set on the stream, so without std::dec later sizes and positions would print in
  // hexadecimal.
  FOut << "sound " << request.Name << " flags=0x" << std::hex << request.Flags << std::dec << "\n";
  return true;
}

// The limits count the command word too: 2, 2 means exactly one argument. SIZE_MAX leaves the end
// open, mostly for commands that take the rest of the line as text.
void TScriptRunner::ExpectWords(const TCommandLine& line, size_t min, size_t max) {
  if (line.Count() < min || line.Count() > max) throw TScriptError("wrong number of arguments to " + line.Word(0));
}

// The result is not null: an unknown name throws, so callers use it unchecked.
TComponent* TScriptRunner::Component(const String& name) const {
  TComponent* c = FDesigner.Find(name);
  if (!c) throw TScriptError("no component " + Excerpt(name));
  return c;
}

// Splits at the first dot, so a property may hold dots itself: `Label1.Font.Size` gives the
// component Label1 and the property Font.Size. An empty side, as in `.Size` or `Label1.`, is
// refused before any lookup.
std::pair<TComponent*, String> TScriptRunner::ComponentProperty(const String& text) const {
  size_t dot = text.find('.');
  if (dot == String::npos || dot == 0 || dot + 1 == text.size()) throw TScriptError("'" + Excerpt(text) + "' is not NAME.PROP");
  TComponent* c = Component(text.substr(0, dot));
  String prop = text.substr(dot + 1);
  if (!FDesigner.HasProperty(c, prop)) throw TScriptError(Excerpt(c->Name()) + " has no property " + Excerpt(prop));
  return {c, prop};
}

// The handlers check their word count before they act. They report mistakes of the script as
// TScriptError and let exceptions from the designer or the packages pass to RunCommand, which
// prints them.
void TScriptRunner::AddDesignerCommands() {
  auto& cmd = FDesignerCommands;
  cmd["install"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    FPackages.Install(l.Word(1));
  };
  cmd["uninstall"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    // Every package that goes takes its components in one undo step.
    std::vector<System::HMODULE> going;
    for (const TInstalledPackage* p : FPackages.UninstallPlan(l.Word(1))) going.push_back(p->Module);
    if (going.empty()) throw TScriptError("no installed package " + Excerpt(l.Word(1)));
    // Undo installs them again and redo uninstalls them, in the same step.
    TPackageList::TUndoable undoable = FPackages.UndoableUninstall(l.Word(1));
    // The components must go before the packages do: left to OnRemoving during Uninstall, the
    // deletion would carry neither of the two undo callbacks.
    FDesigner.DeletePackageComponents(going, {std::move(undoable.Reinstall), std::move(undoable.Uninstall)});
    FPackages.Uninstall(l.Word(1));
  };
  cmd["packages"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    for (const TInstalledPackage& p : FPackages.Installed()) FOut << p.Name << ": " << p.Description << "\n";
  };
  cmd["palette"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    for (const TPalettePage& page : FPalette.Pages()) {
      FOut << page.Name << ":";
      for (size_t i = 0; i < page.Classes.size(); ++i) FOut << (i ? ", " : " ") << page.Classes[i].Class->Name;
      FOut << "\n";
    }
  };
  cmd["place"] = [this](const TCommandLine& l) {
    // Six words are the longest form: the command, a class, a name and `at X Y`.
    ExpectWords(l, 2, 6);
    // `at X Y` ends the line when it is there: a name of its own "at" is a
    // three-word line.
    std::optional<TDesignPlace> at;
    std::size_t words = l.Count();
    // `place TButton at 8 16` has five words and finds `at` as word 2, which leaves two words and
    // no name; `place TButton B at 8 16` finds it as word 3 and leaves three. The minimum of five
    // keeps the index from reaching the class.
    if (words >= 5 && SameText(l.Word(words - 3), "at")) {
      at = TDesignPlace{ParsePlace(l.Word(words - 2)), ParsePlace(l.Word(words - 1))};
      words -= 3;
    }
    // Reached with four words, or with five or six whose third from last is not `at`.
    if (words > 3) throw TScriptError("wrong number of arguments to place");
    if (!FPalette.Find(l.Word(1))) throw TScriptError("no class " + Excerpt(l.Word(1)) + " on the palette");
    // Prints the name the component has after placing, which the script needs for later lines when
    // it gave none.
    FOut << FDesigner.Place(l.Word(1), words == 3 ? l.Word(2) : String(), at)->Name() << "\n";
  };
  cmd["select"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    std::vector<TComponent*> selection;
    // All names are resolved before Select is called, so an unknown one leaves the selection as it
    // was.
    for (size_t i = 1; i < l.Count(); ++i) selection.push_back(Component(l.Word(i)));
    FDesigner.Select(selection);
  };
  cmd["props"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    for (const TInspectorRow& row : FDesigner.Inspector()) {
      FOut << row.Name << " = " << row.Value;
      if (row.Attributes) FOut << " [" << DesignIntf::AttributeNames(row.Attributes) << "]";
      FOut << "\n";
    }
  };
  cmd["get"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    auto [c, prop] = ComponentProperty(l.Word(1));
    FOut << FDesigner.GetValue(c, prop) << "\n";
  };
  cmd["set"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    auto [c, prop] = ComponentProperty(l.Word(1));
    // The value is the raw rest of the line: blanks inside and at the end count, and a line
    // without a value sets empty text.
    FDesigner.SetValue(c, prop, String(l.Rest(2)));
  };
  cmd["set-selected"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    if (FDesigner.Selection().empty()) throw TScriptError("no component is selected");
    FDesigner.SetValue(FDesigner.Selection(), l.Word(1), String(l.Rest(2)));
  };
  cmd["edit"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    auto [c, prop] = ComponentProperty(l.Word(1));
    // If the editor runs a modal dialog, this call stays open and the next script lines go to that
    // dialog through FeedDialog.
    FDesigner.Edit(c, prop);
  };
  cmd["verbs"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    std::vector<String> verbs = FDesigner.Verbs(Component(l.Word(1)));
    // Rows count from 0, and the `verb` command passes its number on in the same counting.
    for (size_t i = 0; i < verbs.size(); ++i) FOut << i << ": " << verbs[i] << "\n";
  };
  cmd["verb"] = [this](const TCommandLine& l) {
    ExpectWords(l, 3, 3);
    TComponent* c = Component(l.Word(1));
    FDesigner.ExecuteVerb(c, ParseRow(l.Word(2)));
  };
  cmd["dblclick"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    FDesigner.DoubleClick(Component(l.Word(1)));
  };
  cmd["delete"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    FDesigner.Delete(Component(l.Word(1)));
  };
  cmd["modified"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    FOut << "modified: " << (FDesigner.IsModified() ? "yes" : "no") << "\n";
  };
  cmd["save"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    // The rest of the line is the file name, so it may hold blanks, and trailing ones are part of
    // it.
    FDesigner.Save(String(l.Rest(1)));
  };
  cmd["load"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    FDesigner.Load(String(l.Rest(1)));
  };
  cmd["components"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    const TComponent* root = FDesigner.GetRoot();
    for (int i = 0, n = root->ComponentCount(); i < n; ++i) {
      const TComponent* c = root->Components(i);
      TDesignPlace place = FDesigner.PlaceOf(c);
      FOut << c->Name() << ": " << c->ClassName() << " " << place.Left << "," << place.Top << "\n";
    }
  };
  cmd["form"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    FOut << FDesigner.FormName() << ": " << FDesigner.FormClassName() << "\n";
  };
  cmd["rename-form"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    FDesigner.RenameForm(l.Word(1));
  };
  cmd["carried"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    for (const TDesigner::TCarriedObject& object : FDesigner.Carried())
      FOut << object.Path << ": " << object.ClassName << "\n";
  };
  cmd["move"] = [this](const TCommandLine& l) {
    ExpectWords(l, 4, 4);
    TComponent* c = Component(l.Word(1));
    FDesigner.Move({{c, {ParsePlace(l.Word(2)), ParsePlace(l.Word(3))}}});
  };
  cmd["values"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    auto [c, prop] = ComponentProperty(l.Word(1));
    for (const String& value : FDesigner.Values(c, prop)) FOut << value << "\n";
  };
  cmd["undo"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    FDesigner.Undo();
  };
  cmd["redo"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    FDesigner.Redo();
  };
  cmd["copy"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    FDesigner.Copy();
  };
  cmd["cut"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    FDesigner.Cut();
  };
  // The handlers below capture this lambda by value, because the local one ends with this function
  // while they stay in the table.
  auto printNames = [this](const std::vector<TComponent*>& components) {
    for (const TComponent* c : components) FOut << c->Name() << "\n";
  };
  // The dialog's table has a `paste` of its own that sends text to a control; whether a dialog is
  // open decides which one a line means.
  cmd["paste"] = [this, printNames](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    printNames(FDesigner.PasteClipboard());
  };
  cmd["duplicate"] = [this, printNames](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    printNames(FDesigner.Duplicate());
  };
  cmd["clipboard"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    String text = Clipbrd::Clipboard()->AsText();
    FOut << text;
    // Ends an unfinished last line so that the next output starts on its own; empty text prints
    // nothing at all.
    if (!text.empty() && text.back() != '\n') FOut << "\n";
  };
  cmd["form-text"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    String text = FDesigner.FormText();
    FOut << text;
    if (!text.empty() && text.back() != '\n') FOut << "\n";
  };
  cmd["apply-form-text"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    // The file is read in full first, so a read that throws leaves the form untouched.
    FDesigner.ApplyFormText(ReadTextFile(String(l.Rest(1)), kMaxFormFileSize));
  };
  cmd["clipboard-load"] = [](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    Clipbrd::Clipboard()->SetAsText(ReadTextFile(String(l.Rest(1)), kMaxFormFileSize));
  };
}

// Null unless the active form is modal. FeedDialog tests this before it runs a dialog command,
// which is why the handlers use the result unchecked.
Forms::TCustomForm* TScriptRunner::Dialog() const {
  Forms::TCustomForm* form = Forms::Screen()->ActiveForm();
  return form && form->IsModal() ? form : nullptr;
}

// Apart from `show`, which prints at once, these commands only post messages. The dialog's loop
// handles them after FeedDialog has returned, so their effect can be seen from a later line, not
// within the same command.
void TScriptRunner::AddDialogCommands() {
  auto& cmd = FDialogCommands;
  // A control that a person can reach: it shows.
  auto control = [this](const String& name) -> TControl* {
    TControl* ctl = FindControl(*Dialog(), name);
    if (!ctl) throw TScriptError("no control " + Excerpt(name) + " in the dialog");
    if (!ctl->IsShowing()) throw TScriptError(Excerpt(ctl->Name()) + " is not showing");
    return ctl;
  };
  auto textControl = [control](const String& name) -> TControl* {
    TControl* c = control(name);
    if (!TakesText(c)) throw TScriptError(Excerpt(c->Name()) + " takes no text");
    return c;
  };
  // A mouse click on a control moves the focus to it first (where it takes focus).
  auto focus = [](TControl* c) {
    if (c->TakesFocusOnClick()) Controls::PostInput(c->Handle(), Controls::ZM_FOCUS);
  };
  cmd["show"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    Show(Dialog());
  };
  cmd["click"] = [control](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    Controls::PostInput(control(l.Word(1))->Handle(), Controls::ZM_CLICK);
  };
  cmd["choose"] = [control, focus](const TCommandLine& l) {
    ExpectWords(l, 3, 3);
    TControl* c = control(l.Word(1));
    const Classes::TStrings* rows = RowsOf(c);
    if (!rows) throw TScriptError(Excerpt(c->Name()) + " has no rows");
    int row = ParseRow(l.Word(2));
    // Checked before posting, while the error can still be thrown for this line. With three rows,
    // 0 to 2 pass.
    if (row < 0 || row >= rows->Count())
      throw TScriptError(Excerpt(c->Name()) + " has no row " + IntToStr(row) + " (" + IntToStr(rows->Count()) + " rows)");
    // Posted ahead of the choice, so the focus change is queued first.
    focus(c);
    Controls::PostInput(c->Handle(), Controls::ZM_CHOOSE, row);
  };
  cmd["type"] = [textControl, focus](const TCommandLine& l) {
    // Needs at least one word of text, whereas `paste` below accepts two words and then sends
    // empty text.
    ExpectWords(l, 3, SIZE_MAX);
    TControl* c = textControl(l.Word(1));
    focus(c);
    Controls::PostTyped(c->Handle(), l.Rest(2));
  };
  cmd["paste"] = [textControl, focus](const TCommandLine& l) {
    ExpectWords(l, 2, SIZE_MAX);
    TControl* c = textControl(l.Word(1));
    focus(c);
    Controls::PostInputText(c->Handle(), String(l.Rest(2)));
  };
  cmd["key"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    const String& k = l.Word(1);
    int key = 0;
    unsigned shift = 0;
    // The table goes first; otherwise exactly `Alt+` and one letter or digit is accepted, so
    // `Alt+f` becomes the key F with ssAlt. The casts to unsigned char matter because isalnum and
    // toupper are undefined for negative values.
    if (auto named = NamedKeys().find(k); named != NamedKeys().end())
      key = named->second.first, shift = named->second.second;
    else if (k.size() == 5 && k.compare(0, 4, "Alt+") == 0 && std::isalnum(static_cast<unsigned char>(k[4])))
      key = std::toupper(static_cast<unsigned char>(k[4])), shift = Controls::ssAlt;
    else throw TScriptError("unknown key " + Excerpt(k));
    Forms::TCustomForm* form = Dialog();
    // Without a focused control the key goes to the form itself.
    TControl* target = form->FocusedControl() ? static_cast<TControl*>(form->FocusedControl()) : form;
    Controls::PostInput(target->Handle(), Controls::ZM_KEY, key, shift);
  };
  cmd["close"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    Windows::PostMessage(Dialog()->Handle(), Windows::WM_CLOSE, 0, 0);
  };
}

// Prints a line for the window, then its controls depth first, each child under its parent and two
// spaces further in. Controls that are not visible are listed too, marked `hidden`.
void TScriptRunner::Show(Forms::TCustomForm* form) {
  FOut << "window " << form->ClassName() << " " << JsonString(form->Caption()) << " client=" << form->ClientWidth() << "x"
       << form->ClientHeight() << " outer=" << form->Width() << "x" << form->Height()
       << " color=" << Graphics::ColorToString(form->Color()) << (form->IsModal() ? " modal" : "") << "\n";
  // A std::function because the lambda calls itself by name. It captures by reference, which is
  // sound only because it does not outlive this call.
  std::function<void(const Controls::TWinControl*, int)> list = [&](const Controls::TWinControl* parent, int depth) {
    for (const TControl* c : parent->Controls()) {
      FOut << String(static_cast<size_t>(depth) * 2, ' ') << c->Name() << " " << c->KindName() << " " << c->Left() << ","
           << c->Top() << "," << c->Width() << "," << c->Height() << " " << (c->Enabled() ? "enabled" : "disabled");
      if (!c->Visible()) FOut << " hidden";
      if (form->FocusedControl() == c) FOut << " focused";
      // The first class that matches decides what is printed, so a control of a derived class
      // takes the branch of its base when that comes first. The const_casts serve the casts'
      // signature; the branches only read.
      if (auto* label = System::As<StdCtrls::TLabel>(const_cast<TControl*>(c))) {
        FOut << " caption=" << JsonString(label->Caption());
      } else if (auto* list = System::As<StdCtrls::TListBox>(const_cast<TControl*>(c))) {
        FOut << " items=" << JsonArray(*list->Items()) << " index=" << list->ItemIndex();
      } else if (auto* combo = System::As<StdCtrls::TComboBox>(const_cast<TControl*>(c))) {
        FOut << " text=" << JsonString(combo->Text()) << " items=" << JsonArray(*combo->Items()) << " index=" << combo->ItemIndex();
      } else if (auto* group = System::As<ExtCtrls::TRadioGroup>(const_cast<TControl*>(c))) {
        FOut << " caption=" << JsonString(group->Caption()) << " items=" << JsonArray(*group->Items())
             << " index=" << group->ItemIndex();
      } else if (auto* button = System::As<StdCtrls::TButton>(const_cast<TControl*>(c))) {
        FOut << " caption=" << JsonString(button->Caption());
      } else if (auto* speed = System::As<ExtCtrls::TSpeedButton>(const_cast<TControl*>(c))) {
        // Unlike a button's, an empty caption is left out.
        if (!speed->Caption().empty()) FOut << " caption=" << JsonString(speed->Caption());
      } else if (auto* image = System::As<ExtCtrls::TImage>(const_cast<TControl*>(c))) {
        FOut << " picture=" << image->Picture()->Width() << "x" << image->Picture()->Height();
      } else if (auto* rich = System::As<ComCtrls::TRichEdit>(const_cast<TControl*>(c))) {
        FOut << " lines=" << rich->LineCount();
      }
      if (c->Is<StdCtrls::TLabel>() || c->Is<StdCtrls::TListBox>() || c->Is<StdCtrls::TComboBox>() ||
          c->Is<ExtCtrls::TPanel>() || c->Is<ComCtrls::TRichEdit>())
        FOut << " color=" << Graphics::ColorToString(c->Color());
      if (auto* combo = System::As<StdCtrls::TComboBox>(const_cast<TControl*>(c)); combo && combo->HasEdit())
        FOut << " sel=" << combo->SelStart() << "," << combo->SelLength();
      if (!c->Hint().empty()) FOut << " hint=" << JsonString(c->Hint());
      if (auto* button = System::As<StdCtrls::TButton>(const_cast<TControl*>(c))) {
        if (button->Default()) FOut << " default";
        if (button->Cancel()) FOut << " cancel";
      }
      auto* win = System::As<Controls::TWinControl>(const_cast<TControl*>(c));
      // Shown only for a control that is a tab stop and also takes the focus on a click.
      if (win && win->TabStop() && win->TakesFocusOnClick()) FOut << " taborder=" << win->TabOrder();
      FOut << "\n";
      if (win) list(win, depth + 1);
    }
  };
  list(form, 1);
}

// Gives the next line that holds a command; at the end of the script it returns false and leaves
// `line` as it was. Blank lines and those whose first word starts with # are skipped but still
// counted, so FLineNo matches the line in the script.
bool TScriptRunner::NextLine(TCommandLine& line) {
  String text;
  while (std::getline(*FScript, text)) {
    ++FLineNo;
    if (FLineNo == 1 && text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    // Only a CR that the LF ends is part of the line end.
    if (!FScript->eof() && !text.empty() && text.back() == '\r') text.pop_back();
    TCommandLine l(text);
    if (l.Count() == 0 || l.Word(0)[0] == '#') continue;
    line = std::move(l);
    return true;
  }
  // getline fails alike at the end and on a read error. Without this test a script cut short by an
  // error would pass for a finished one.
  if (FScript->bad()) throw TScriptEnded("cannot read the script after line " + IntToStr(FLineNo));
  return false;
}

// Call it only from a catch handler, since it reports the exception being handled.
void TScriptRunner::ShowException() {
  ShowCurrentException([this](const Exception& e) { FOut << "exception " << e.ClassName() << ": " << e.Message() << "\n"; });
}

// The TScriptError handler must stand before the catch-all. A designer command may be holding a
// dialog open when a dialog line fails, and the error has to pass through here to reach Run.
void TScriptRunner::RunCommand(const TCommand& command, const TCommandLine& line) {
  try {
    command(line);
  } catch (const TScriptError&) {
    throw;
  } catch (...) {
    ShowException();
  }
}

// Runs at most one line per call, from inside the dialog's loop. Without a modal dialog it returns
// before reading, so that the line is left for Run.
void TScriptRunner::FeedDialog() {
  if (!Dialog()) return;
  TCommandLine line{String()};
  // The dialog could get no further input, so the exception leaves its loop instead of letting it
  // wait.
  if (!NextLine(line)) throw TScriptEnded("script ended with a dialog open");
  auto it = FDialogCommands.find(line.Word(0));
  if (it == FDialogCommands.end()) {
    // A known command in the wrong place gets its own message, apart from a word that neither
    // table has.
    if (FDesignerCommands.count(line.Word(0))) throw TScriptError(line.Word(0) + " while a dialog is open");
    throw TScriptError("unknown command '" + Excerpt(line.Word(0)) + "'");
  }
  RunCommand(it->second, line);
  // Wakes the dialog's loop, also when the command posted nothing.
  Windows::PostMessage(0, Windows::WM_NULL, 0, 0);
}

void TScriptRunner::ExecuteDesignerCommand(const TCommandLine& line) {
  auto it = FDesignerCommands.find(line.Word(0));
  if (it == FDesignerCommands.end()) {
    if (FDialogCommands.count(line.Word(0))) throw TScriptError(line.Word(0) + " while no dialog is open");
    throw TScriptError("unknown command '" + Excerpt(line.Word(0)) + "'");
  }
  RunCommand(it->second, line);
}

// Returns 0 when the script ends normally and 2 after the first script error. The stream is
// borrowed for the length of the call.
int TScriptRunner::Run(std::istream& script) {
  FScript = &script;
  FLineNo = 0;
  Forms::TApplication* app = Forms::Application();
  app->OnException = [this](const Exception& e) {
    // A script error met inside a nested dialog's loop, on its way out,
    // passes the outer loops, which show every other error.
    if (std::exception_ptr current = std::current_exception()) {
      // Rethrowing is how the type of the current exception is found out: a TScriptError leaves
      // this handler again, and anything else is caught here and printed below.
      try {
        std::rethrow_exception(current);
      } catch (const TScriptError&) {
        throw;
      } catch (...) {
      }
    }
    FOut << "exception " << e.ClassName() << ": " << e.Message() << "\n";
  };
  // The application calls this when it wants input, which is how a dialog opened by a designer
  // command gets its lines while that command is still running.
  app->OnInputWanted = [this] { FeedDialog(); };
  int status = 0;
  TCommandLine line{String()};
  while (status == 0) {
    try {
      if (!NextLine(line)) break;
      ExecuteDesignerCommand(line);
    } catch (const TScriptEnded& e) {
      // Flushed first, so that the commands' output comes before the error when both streams end
      // in the same place.
      FOut.flush();
      // Printed without the line prefix, because the fault is the script's end or a failed read
      // and not the command on some line.
      FErr << "error: " << e.what() << "\n";
      status = 2;
    } catch (const TScriptError& e) {
      FOut.flush();
      // FLineNo is the last line read. If a dialog command failed, that is the dialog's line, not
      // the earlier one that opened the dialog.
      FErr << "error: line " << FLineNo << ": " << e.what() << "\n";
      status = 2;
    }
  }
  // Both callbacks capture this runner, so they are taken back before it can go away while the
  // application still holds them.
  app->OnInputWanted = nullptr;
  app->OnException = nullptr;
  FOut.flush();
  FScript = nullptr;
  return status;
}

}  // namespace Ide
