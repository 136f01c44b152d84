/*
 * Feeds scripts to Ide::TScriptRunner and compares the status, output and error text that
 * RunScript collects. Many scripts start with kOpenDialog, after whose three lines the open
 * dialog, not the designer, takes the next ones. TDialogHook makes itself the global widgetset and
 * hands that dialog to a test's function as it shows, so it must be created before the run and
 * outlive it. A script error ends the run with status 2 and a message on the error stream, while
 * other exceptions are printed to the output and the run goes on.
 */
#include "ide/Script.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <utility>

#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Widgetset.h"

namespace {

using System::String;

// Status is 0 when the run got to the end of the script and 2 when an error stopped it. Exceptions
// that were merely shown are in Out and leave Status at 0.
struct TRun {
  int Status;
  String Out;
  String Err;
};

// Takes any stream, so that a test can also pass one that fails while being read. Each call has
// its own runner and its own pair of output streams.
TRun RunScript(std::istream& script) {
  std::ostringstream out, err;
  Ide::TScriptRunner runner(out, err);
  int status = runner.Run(script);
  return {status, out.str(), err.str()};
}

// The string is taken with its length, so a zero byte in the script is passed on like any other
// character.
TRun RunScript(const String& text) {
  std::istringstream script(text);
  return RunScript(script);
}

// Lines 1 to 3 open the test package's dialog.
const String kOpenDialog = "install ZvTestDesign\nplace TZvTestGadget\nverb ZvTestGadget1 0\n";

template <class T>
T* ControlOf(Forms::TCustomForm* form, const char* name) {
  T* control = System::As<T>(form->FindComponent(name));
  // ASSERT_NE cannot be used in a function that returns a value, so a null is reported with the
  // control's name and still returned.
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Lets a test reach into the test package's dialog when it shows, as the
// package's own code would: to set its controls or give them handlers.
class TDialogHook : public Controls::TWidgetset {
 public:
  // An empty function is allowed and leaves the dialog as it is; the hook then only stands in as
  // widgetset.
  explicit TDialogHook(std::function<void(Forms::TCustomForm*)> prepare) : FPrepare(std::move(prepare)) {
    Controls::SetWidgetset(this);
  }
  // The global setting holds this object's address, and a copy's destructor would clear it while
  // the original is still in use.
  TDialogHook(const TDialogHook&) = delete;
  TDialogHook& operator=(const TDialogHook&) = delete;
  // Sets the widgetset to null instead of bringing back an earlier one, so hooks must not be
  // nested.
  ~TDialogHook() override { Controls::SetWidgetset(nullptr); }
  // Called for other forms as well, such as a dialog opened by a handler; the class name picks out
  // the package's dialog. The check for an empty function comes first because calling one would
  // throw.
  void FormShown(Forms::TCustomForm* form) override {
    if (FPrepare && String(form->ClassName()) == "TZvTestDialog") FPrepare(form);
  }

 private:
  std::function<void(Forms::TCustomForm*)> FPrepare;
};

// ---------------------------------------------------------------------------
// What a person could not do stops the run.

struct TStopCase {
  const char* Name;
  std::function<void(Forms::TCustomForm*)> Prepare;
  String Line;
  String Error;
};
// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// bytes of the struct. The other case types below have one for the same reason.
void PrintTo(const TStopCase& c, std::ostream* os) { *os << c.Name; }

class ScriptStopTest : public ::testing::TestWithParam<TStopCase> {};

TEST_P(ScriptStopTest, StopsWithALineError) {
  const TStopCase& c = GetParam();
  TDialogHook hook(c.Prepare);
  TRun run = RunScript(kOpenDialog + c.Line + "\nkey Escape\n");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "ZvTestGadget1\n");
  EXPECT_EQ(run.Err, "error: line 4: " + c.Error + "\n");
}

void HideCancel(Forms::TCustomForm* form) { ControlOf<StdCtrls::TButton>(form, "btnCancel")->SetVisible(false); }
// Hides the action and not the button, to show that a button linked to an action counts as hidden
// with it.
void HideAdd(Forms::TCustomForm* form) { ControlOf<ActnList::TAction>(form, "actAdd")->SetVisible(false); }
// In this style the user can only pick from the list, so the combo box must refuse typed and
// pasted text.
void ListNumbers(Forms::TCustomForm* form) {
  ControlOf<StdCtrls::TComboBox>(form, "edtNumber")->SetStyle(StdCtrls::TComboBoxStyle::csDropDownList);
}
void EmptyTitles(Forms::TCustomForm* form) { ControlOf<StdCtrls::TListBox>(form, "lbTitles")->Clear(); }

// Rows count from 0. The dialog opens with 3 titles, rows 0 to 2, and with 2 rows each in
// edtNumber and rdoCase, so rows 3 and 2 are the first ones past the end. The function at the end
// turns the case names into test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptStopTest,
    ::testing::Values(
        TStopCase{"ListRowPastTheEnd", nullptr, "choose lbTitles 3", "lbTitles has no row 3 (3 rows)"},
        TStopCase{"NegativeRow", nullptr, "choose lbTitles -1", "lbTitles has no row -1 (3 rows)"},
        TStopCase{"RowOfAnEmptyList", EmptyTitles, "choose lbTitles 0", "lbTitles has no row 0 (0 rows)"},
        TStopCase{"ComboRowPastTheEnd", nullptr, "choose edtNumber 2", "edtNumber has no row 2 (2 rows)"},
        TStopCase{"RadioItemPastTheEnd", nullptr, "choose rdoCase 2", "rdoCase has no row 2 (2 rows)"},
        TStopCase{"RowOfAButton", nullptr, "choose btnOk 0", "btnOk has no rows"},
        TStopCase{"RowOfALabel", nullptr, "choose lblTitles 0", "lblTitles has no rows"},
        TStopCase{"TypeIntoAButton", nullptr, "type btnOk 1", "btnOk takes no text"},
        TStopCase{"TypeIntoAListBox", nullptr, "type lbTitles a", "lbTitles takes no text"},
        TStopCase{"TypeIntoARadioGroup", nullptr, "type rdoCase a", "rdoCase takes no text"},
        TStopCase{"PasteIntoALabel", nullptr, "paste lblTitles a", "lblTitles takes no text"},
        TStopCase{"PasteNothingIntoAButton", nullptr, "paste btnCancel", "btnCancel takes no text"},
        TStopCase{"TypeIntoADropDownList", ListNumbers, "type edtNumber 4", "edtNumber takes no text"},
        TStopCase{"PasteIntoADropDownList", ListNumbers, "paste edtNumber 42", "edtNumber takes no text"},
        TStopCase{"ClickAHiddenButton", HideCancel, "click btnCancel", "btnCancel is not showing"},
        TStopCase{"ClickAButtonItsActionHides", HideAdd, "click btnAdd", "btnAdd is not showing"},
        TStopCase{"TypeIntoAHiddenComboBox",
                  [](Forms::TCustomForm* form) { ControlOf<StdCtrls::TComboBox>(form, "edtNumber")->SetVisible(false); },
                  "type edtNumber 4", "edtNumber is not showing"},
        // Only the keys of the language: names as written, no other
        // combinations.
        TStopCase{"KeyInLowerCase", nullptr, "key ctrl+a", "unknown key ctrl+a"},
        TStopCase{"CtrlWithAnotherLetter", nullptr, "key Ctrl+B", "unknown key Ctrl+B"},
        TStopCase{"ShiftWithBackspace", nullptr, "key Shift+Backspace", "unknown key Shift+Backspace"},
        TStopCase{"AltWithAnArrow", nullptr, "key Alt+Left", "unknown key Alt+Left"}),
    [](const auto& info) { return String(info.param.Name); });

// The rows are those the dialog has when the line is read: a row that the
// previous line's handler added can be chosen.
TEST(ScriptTest, RowsAreCountedWhenTheLineIsRead) {
  TDialogHook hook([](Forms::TCustomForm* form) {
    auto* titles = ControlOf<StdCtrls::TListBox>(form, "lbTitles");
    titles->OnClick = [titles](System::TObject*) {
      // Choosing row 3 fires the handler again, and the count keeps it from adding a second row.
      // Choosing row 0 finds 3 rows and adds "delta" as row 3; choosing row 3 then finds 4 and
      // adds nothing.
      if (titles->Items()->Count() == 3) titles->Items()->Add("delta");
    };
  });
  // The title read back after btnOk proves that the new row was really selected and not just
  // accepted.
  TRun run = RunScript(kOpenDialog + "choose lbTitles 0\nchoose lbTitles 3\nclick btnOk\nget ZvTestGadget1.Title\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "ZvTestGadget1\ndelta\n");
}

// An editable combo box takes typed and pasted text, whichever of its two
// editable styles it has.
TEST(ScriptTest, SimpleComboBoxTakesText) {
  TDialogHook hook([](Forms::TCustomForm* form) {
    ControlOf<StdCtrls::TComboBox>(form, "edtNumber")->SetStyle(StdCtrls::TComboBoxStyle::csSimple);
  });
  // Typing adds to what was pasted: "4" followed by "2" gives "42", which btnOk stores as the
  // title.
  TRun run = RunScript(kOpenDialog + "paste edtNumber 4\ntype edtNumber 2\nclick btnOk\nget ZvTestGadget1.Title\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, "ZvTestGadget1\n42\n");
}

// ---------------------------------------------------------------------------
// An error quotes a short excerpt of a long input.

struct TLongInputCase {
  const char* Name;
  // Before and After enclose the long piece. With both empty the piece itself is the command.
  String Before;  // the line up to the long piece
  String After;
  // Decides who reads the long line: the open dialog if true, otherwise the designer with a gadget
  // placed.
  bool InDialog;
};
void PrintTo(const TLongInputCase& c, std::ostream* os) { *os << c.Name; }

class ScriptLongInputTest : public ::testing::TestWithParam<TLongInputCase> {};

TEST_P(ScriptLongInputTest, ErrorQuotesAnExcerpt) {
  const TLongInputCase& c = GetParam();
  // 10 MiB, far beyond the limits checked below, so an error that quoted the whole input could not
  // pass.
  const String piece(10 * 1024 * 1024, 'x');
  const String prelude = c.InDialog ? kOpenDialog : "install ZvTestDesign\nplace TZvTestGadget\n";
  TRun run = RunScript(prelude + c.Before + piece + c.After + "\n");
  EXPECT_EQ(run.Status, 2);
  // The limit covers the whole error line, and "x..." shows that the piece was quoted but cut. The
  // messages print only the start of the text, so that a failure does not flood the log with
  // megabytes.
  EXPECT_LT(run.Err.size(), 160u) << run.Err.substr(0, 160);
  EXPECT_NE(run.Err.find("x..."), String::npos) << run.Err.substr(0, 160);
  EXPECT_LT(run.Out.size(), 80u);
}

// One case for each kind of word that an error quotes: commands in both modes, package, class,
// component, property, verb index, control, row and key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLongInputTest,
    ::testing::Values(TLongInputCase{"Command", "", "", false}, TLongInputCase{"DialogCommand", "", "", true},
                      TLongInputCase{"Package", "uninstall ", "", false},
                      TLongInputCase{"Class", "place T", "", false},
                      TLongInputCase{"Component", "select ", "", false},
                      TLongInputCase{"NotNameDotProp", "get ", "", false},
                      TLongInputCase{"ComponentOfAProperty", "get ", ".Title", false},
                      TLongInputCase{"Property", "get ZvTestGadget1.", "", false},
                      TLongInputCase{"VerbIndex", "verb ZvTestGadget1 ", "", false},
                      TLongInputCase{"Control", "click ", "", true},
                      TLongInputCase{"Row", "choose lbTitles ", "", true},
                      TLongInputCase{"Key", "key Alt+", "", true}),
    [](const auto& info) { return String(info.param.Name); });

// A component with a long name of its own: an error line that names it
// quotes its excerpt, shown as @ in the expected error.
struct TLongNameCase {
  const char* Name;
  String Line;  // after the component is placed; @ stands for its name
  String Err;
};
void PrintTo(const TLongNameCase& c, std::ostream* os) { *os << c.Name; }

// The search resumes behind the inserted name, so an @ within a name would not be replaced again
// and the loop comes to an end. With the name "Long", "get @.Colour" has its @ at 4, becomes "get
// Long.Colour", and the search goes on at 8.
String WithName(const String& pattern, const String& name) {
  String out = pattern;
  for (size_t at = out.find('@'); at != String::npos; at = out.find('@', at + name.size())) out.replace(at, 1, name);
  return out;
}

class ScriptLongNameTest : public ::testing::TestWithParam<TLongNameCase> {};

TEST_P(ScriptLongNameTest, ErrorQuotesAnExcerptOfTheName) {
  const TLongNameCase& c = GetParam();
  // The longest name a component can have (255 characters).
  const String name = "Long" + String(251, 'x');
  // The script gets the name in full, while the expected error gets its excerpt.
  TRun run = RunScript("install ZvTestDesign\nplace TZvTestGadget " + name + "\n" + WithName(c.Line, name) + "\n");
  EXPECT_EQ(run.Status, 2);
  // The expected text is built with SysUtils::Excerpt, so the test does not fix the excerpt's
  // length, only that the error uses it.
  EXPECT_EQ(run.Err, WithName(c.Err, SysUtils::Excerpt(name))) << run.Err.substr(0, 160);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLongNameTest,
    ::testing::Values(TLongNameCase{"Get", "get @.Colour", "error: line 3: @ has no property Colour\n"},
                      TLongNameCase{"Set", "set @.Colour red", "error: line 3: @ has no property Colour\n"},
                      TLongNameCase{"Edit", "edit @.Colour", "error: line 3: @ has no property Colour\n"}),
    [](const auto& info) { return String(info.param.Name); });

// An exception that quotes the input (the run goes on) quotes an excerpt too.
TEST(ScriptTest, ExceptionsQuoteAnExcerptOfALongInput) {
  const String piece(10 * 1024 * 1024, 'x');
  // Three sources of an exception: a package that does not exist, a value that is no number, and a
  // component name that starts with a digit.
  for (const String& line : {"install " + piece, "set ZvTestGadget1.Count " + piece, "place TZvTestGadget 1" + piece}) {
    TRun run = RunScript("install ZvTestDesign\nplace TZvTestGadget\n" + line + "\n");
    // Unlike the errors above, these leave the status at 0, and the excerpt is looked for in Out
    // instead of Err.
    EXPECT_EQ(run.Status, 0) << run.Err.substr(0, 160);
    EXPECT_LT(run.Out.size(), 200u) << run.Out.substr(0, 200);
    EXPECT_NE(run.Out.find("x..."), String::npos) << run.Out.substr(0, 200);
  }
}

// ---------------------------------------------------------------------------
// show prints valid UTF-8 in valid JSON strings.

struct TJsonCase {
  const char* Name;
  String Text;
  // Includes the enclosing quotes.
  String Json;
};
void PrintTo(const TJsonCase& c, std::ostream* os) { *os << c.Name; }

// U+FFFD, the replacement character, in UTF-8. It is a macro because only literals can be joined
// with the literals next to them; a string constant could not.
#define FFFD "\xEF\xBF\xBD"

class ScriptJsonTest : public ::testing::TestWithParam<TJsonCase> {};

// Control characters come out as escapes, including 0x7F and U+0080 to U+009F, which JSON itself
// would allow unescaped. U+00A0, the first character after that range, stays as it is.
TEST_P(ScriptJsonTest, JsonStringIsValid) { EXPECT_EQ(Ide::JsonString(GetParam().Text), GetParam().Json); }

// The same text pasted into the dialog's combo box, as show prints it.
TEST_P(ScriptJsonTest, ShowPrintsThePastedText) {
  const TJsonCase& c = GetParam();
  // Everything after the control's name is pasted as it stands, quotes and backslashes included. A
  // case's text must therefore contain no line feed, which would end the line.
  TRun run = RunScript(kOpenDialog + "paste edtNumber " + c.Text + "\nshow\nkey Escape\n");
  EXPECT_EQ(run.Err, "");
  // The match runs on to " items=", so extra characters after the closing quote would be noticed.
  EXPECT_NE(run.Out.find(" edtNumber combobox 136,24,156,21 enabled focused text=" + c.Json + " items="), String::npos)
      << run.Out;
}

// In malformed input, bytes that begin a valid sequence but break off give one replacement
// together: E2 82 at the end gives one. Bytes that can never form such a beginning count singly:
// E0 80 AF gives three, because 80 may not follow E0. The character that breaks a sequence off is
// kept, so the quote after F0 9F 98 is still escaped, and in C3 C3 A9 the second C3 starts a valid
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptJsonTest,
    ::testing::Values(
        TJsonCase{"Plain", "a b", "\"a b\""},
        TJsonCase{"QuoteAndBackslash", "\"\\", "\"\\\"\\\\\""},
        TJsonCase{"ControlCharacters", String("\x01\x1f\t\r\0z", 6), "\"\\u0001\\u001f\\t\\r\\u0000z\""},
        TJsonCase{"Delete", "a\x7f", "\"a\\u007f\""},
        TJsonCase{"C1Controls", "\xC2\x80\xC2\x9F\xC2\xA0", "\"\\u0080\\u009f\xC2\xA0\""},
        TJsonCase{"ValidMultiByte", "n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
                  "\"n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\""},
        TJsonCase{"StrayContinuationBytes", "a\x80\xBF" "b", "\"a" FFFD FFFD "b\""},
        TJsonCase{"OverlongTwoBytes", "\xC0\xAF\xC1\xBF", "\"" FFFD FFFD FFFD FFFD "\""},
        TJsonCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\"" FFFD FFFD FFFD "\""},
        TJsonCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", "\"" FFFD FFFD FFFD FFFD "\""},
        TJsonCase{"EncodedSurrogates", "\xED\xA0\x80\xED\xBF\xBF", "\"" FFFD FFFD FFFD FFFD FFFD FFFD "\""},
        TJsonCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", "\"" FFFD FFFD FFFD FFFD "\""},
        TJsonCase{"TruncatedAtTheEnd", "a\xE2\x82", "\"a" FFFD "\""},
        TJsonCase{"TruncatedBeforeAQuote", "\xF0\x9F\x98\"", "\"" FFFD "\\\"\""},
        TJsonCase{"TruncatedBeforeALead", "\xC3\xC3\xA9", "\"" FFFD "\xC3\xA9\""},
        TJsonCase{"BytesThatStartNothing", "\xF5\xF8\xFE\xFF", "\"" FFFD FFFD FFFD FFFD "\""}),
    [](const auto& info) { return String(info.param.Name); });

// ---------------------------------------------------------------------------
// Byte order mark and line ends.

struct TLineEndCase {
  const char* Name;
  String Script;
};
void PrintTo(const TLineEndCase& c, std::ostream* os) { *os << c.Name; }

class ScriptLineEndTest : public ::testing::TestWithParam<TLineEndCase> {};

// Built from kOpenDialog and so must stay below it: constants of one source file are initialised
// in the order of their definition.
const String kPlainScript = kOpenDialog + "paste edtNumber 7\nclick btnOk\nget ZvTestGadget1.Title\n";

TEST_P(ScriptLineEndTest, RunsAsThePlainScript) {
  TRun plain = RunScript(kPlainScript);
  // Stops here if the plain script fails, since agreeing with a failed run would prove nothing.
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  TRun run = RunScript(GetParam().Script);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, plain.Out);
}

// The last case also has an empty line, a comment line and a last line without a line end, none of
// which may change the output.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLineEndTest,
    ::testing::Values(
        TLineEndCase{"ByteOrderMark", "\xEF\xBB\xBF" + kPlainScript},
        TLineEndCase{"CrLf", "install ZvTestDesign\r\nplace TZvTestGadget\r\nverb ZvTestGadget1 0\r\npaste edtNumber "
                             "7\r\nclick btnOk\r\nget ZvTestGadget1.Title\r\n"},
        TLineEndCase{"ByteOrderMarkAndMixedEnds",
                     "\xEF\xBB\xBFinstall ZvTestDesign\r\nplace TZvTestGadget\nverb ZvTestGadget1 0\r\n\r\n# "
                     "note\r\npaste edtNumber 7\nclick btnOk\r\nget ZvTestGadget1.Title"}),
    [](const auto& info) { return String(info.param.Name); });

struct TCarriageReturnCase {
  const char* Name;
  String Script;
  int Status;
  String Out;
  String Err;
};
void PrintTo(const TCarriageReturnCase& c, std::ostream* os) { *os << c.Name; }

class ScriptCarriageReturnTest : public ::testing::TestWithParam<TCarriageReturnCase> {};

// Only one carriage return directly before a line feed belongs to the line end. Any other is
// passed on as part of the text.
TEST_P(ScriptCarriageReturnTest, IsACharacterOfTheLine) {
  const TCarriageReturnCase& c = GetParam();
  TRun run = RunScript(c.Script);
  EXPECT_EQ(run.Status, c.Status);
  EXPECT_EQ(run.Out, c.Out);
  EXPECT_EQ(run.Err, c.Err);
}

// In "4\r\r\n" the second carriage return goes with the line feed and the first stays, so the
// title is "4\r". In the last case no line feed follows, so the property asked for is "Title\r"
// and the error quotes it with its carriage return.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCarriageReturnTest,
    ::testing::Values(
        TCarriageReturnCase{"InsideALine", kOpenDialog + "paste edtNumber 4\r2\nclick btnOk\nget ZvTestGadget1.Title\n", 0,
                            "ZvTestGadget1\n4\r2\n", ""},
        TCarriageReturnCase{"BeforeTheCrLf",
                            kOpenDialog + "paste edtNumber 4\r\r\nclick btnOk\r\nget ZvTestGadget1.Title\r\n", 0,
                            "ZvTestGadget1\n4\r\n", ""},
        TCarriageReturnCase{"AtTheEndWithoutLf", "install ZvTestDesign\nplace TZvTestGadget\nget ZvTestGadget1.Title\r", 2,
                            "ZvTestGadget1\n", "error: line 3: ZvTestGadget1 has no property Title\r\n"}),
    [](const auto& info) { return String(info.param.Name); });

TEST(ScriptTest, ByteOrderMarkCountsOnlyAtTheStart) {
  TRun run = RunScript("install ZvTestDesign\n\xEF\xBB\xBFpackages\n");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "error: line 2: unknown command '\xEF\xBB\xBFpackages'\n");
}

// ---------------------------------------------------------------------------
// A script that cannot be read to its end stops the run.

// Gives its text, then fails as a read error does.
class TFailingBuffer : public std::streambuf {
 public:
  explicit TFailingBuffer(String text) : FText(std::move(text)) {
    // The read area is the member's own memory, not the parameter's, which has been moved from. It
    // is consumed first, without a call to underflow.
    setg(FText.data(), FText.data(), FText.data() + FText.size());
  }

 protected:
  // Called when the text is used up. The stream catches the exception and sets its bad bit, which
  // tells a read error from an ordinary end of input.
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  String FText;
};

struct TReadFailureCase {
  const char* Name;
  // Ends after a complete line or is empty, so the failure falls between two lines.
  String Readable;
  String Out;
  String Err;
};
void PrintTo(const TReadFailureCase& c, std::ostream* os) { *os << c.Name; }

class ScriptReadFailureTest : public ::testing::TestWithParam<TReadFailureCase> {};

TEST_P(ScriptReadFailureTest, StopsWithAnError) {
  TFailingBuffer buffer(GetParam().Readable);
  std::istream script(&buffer);
  TRun run = RunScript(script);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, GetParam().Out);
  EXPECT_EQ(run.Err, GetParam().Err);
}

// The number in the error is that of the last line read, 0 if there was none. A comment line
// counts as well: three lines of kOpenDialog and "# waiting" make 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptReadFailureTest,
    ::testing::Values(
        TReadFailureCase{"AtOnce", "", "", "error: cannot read the script after line 0\n"},
        TReadFailureCase{"AfterACommand", "install ZvTestDesign\nplace TZvTestGadget\n", "ZvTestGadget1\n",
                         "error: cannot read the script after line 2\n"},
        TReadFailureCase{"WithADialogOpen", kOpenDialog + "# waiting\n", "ZvTestGadget1\n",
                         "error: cannot read the script after line 4\n"}),
    [](const auto& info) { return String(info.param.Name); });

// ---------------------------------------------------------------------------
// No exception ends the run.

struct TExceptionCase {
  const char* Name;
  std::function<void(Forms::TCustomForm*)> Prepare;  // arms the dialog to throw
  String Line;                                     // the dialog line that makes it throw
  // The line printed for the exception, without its line feed.
  String Shown;
};
void PrintTo(const TExceptionCase& c, std::ostream* os) { *os << c.Name; }

class ScriptExceptionTest : public ::testing::TestWithParam<TExceptionCase> {};

// The error is shown and the dialog goes on: Escape closes it, and the
// designer takes the next line.
TEST_P(ScriptExceptionTest, IsShownAndTheRunGoesOn) {
  const TExceptionCase& c = GetParam();
  TDialogHook hook(c.Prepare);
  // `verbs` is a command of the designer, so its listing shows that Escape closed the dialog and
  // that the run went on behind it.
  TRun run = RunScript(kOpenDialog + c.Line + "\nkey Escape\nverbs ZvTestGadget1\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "ZvTestGadget1\n" + c.Shown + "\n0: Edit &Title...\n1: &Clear Title\n2: &Look\n");
  // The screen's list is global, and a form left in it would be seen by the tests that follow.
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
}

// Returns a function for TExceptionCase::Prepare that puts a raising handler on the title list.
// `raise` is copied into both lambdas, because the handler runs long after this call has returned.
std::function<void(Forms::TCustomForm*)> OnTitleClick(std::function<void()> raise) {
  return [raise](Forms::TCustomForm* form) {
    ControlOf<StdCtrls::TListBox>(form, "lbTitles")->OnClick = [raise](System::TObject*) { raise(); };
  };
}

// The cases cover how foreign exceptions are named: bad_alloc becomes EOutOfMemory, another
// standard exception becomes Exception with its what() text, and a thrown value that is no
// exception object gets "Unknown exception". One of the library's own classes keeps its name and
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptExceptionTest,
    ::testing::Values(
        TExceptionCase{"OutOfMemoryInAHandler", OnTitleClick([] { throw std::bad_alloc(); }), "choose lbTitles 0",
                       "exception EOutOfMemory: Out of memory"},
        TExceptionCase{"LengthErrorInAHandler", OnTitleClick([] { throw std::length_error("basic_string::append"); }),
                       "choose lbTitles 0", "exception Exception: basic_string::append"},
        TExceptionCase{"NotAnExceptionInAHandler", OnTitleClick([] { throw 42; }), "choose lbTitles 0",
                       "exception Exception: Unknown exception"},
        TExceptionCase{"ExceptionInAHandler", OnTitleClick([] { throw SysUtils::EConvertError("bad"); }),
                       "choose lbTitles 0", "exception EConvertError: bad"},
        TExceptionCase{"ErrorInAnOnChange",
                       [](Forms::TCustomForm* form) {
                         ControlOf<StdCtrls::TComboBox>(form, "edtNumber")->OnChange = [](System::TObject*) {
                           throw std::runtime_error("no change");
                         };
                       },
                       "paste edtNumber 1", "exception Exception: no change"},
        TExceptionCase{"ErrorInIdleWork",
                       [](Forms::TCustomForm* form) {
                         auto* add = ControlOf<ActnList::TAction>(form, "actAdd");
                         // Updates recur whenever the dialog is idle, so the handler may raise
                         // only once: exchange returns false the first time and true from then on.
                         // Raising each time would print more exception lines than the one
                         // expected.
                         add->OnUpdate = [add, raised = false](System::TObject*) mutable {
                           if (std::exchange(raised, true)) return;
                           throw std::bad_alloc();
                         };
                       },
                       "choose rdoCase 0", "exception EOutOfMemory: Out of memory"}),
    [](const auto& info) { return String(info.param.Name); });

// An exception that a designer command itself raises, not a dialog's
// handler: the dialog fails to open.
TEST(ScriptTest, ForeignErrorOfADesignerCommandIsShown) {
  // Thrown while the dialog is being shown, so it never gets to read a line. That is why the
  // script has no Escape and `verbs` follows directly.
  TDialogHook hook([](Forms::TCustomForm*) { throw std::bad_alloc(); });
  TRun run = RunScript(kOpenDialog + "verbs ZvTestGadget1\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "ZvTestGadget1\nexception EOutOfMemory: Out of memory\n0: Edit &Title...\n1: &Clear Title\n2: &Look\n");
}

// A sound is printed when it plays, before the output of the lines after
// it, and reaches the widgetset installed before the runner.
TEST(ScriptTest, SoundIsPrintedWhenItPlays) {
  // Prepares nothing; the hook is here to record the sounds that reach it.
  TDialogHook hook(nullptr);
  TRun run = RunScript(kOpenDialog + "click lblTitles\nclose\nverbs ZvTestGadget1\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 0);
  const String verbs = "0: Edit &Title...\n1: &Clear Title\n2: &Look\n";
  EXPECT_EQ(run.Out, "ZvTestGadget1\nsound ZVBEEP flags=0x42005\n" + verbs);
  // Has to stop the test on a wrong count, because the next line reads the first element.
  ASSERT_EQ(hook.Sounds().size(), 1u);
  EXPECT_EQ(hook.Sounds()[0].Name, "ZVBEEP");
}

// A script error inside a dialog that a dialog's handler opened leaves both
// dialogs and ends the run, though the outer dialog's loop shows every
// other error and goes on.
TEST(ScriptTest, ScriptErrorInANestedDialogEndsTheRun) {
  TDialogHook hook([](Forms::TCustomForm* form) {
    ControlOf<StdCtrls::TListBox>(form, "lbTitles")->OnClick = [](System::TObject*) {
      // Without an owner the form belongs to the unique_ptr, which also frees it when ShowModal is
      // left by an exception. The hook passes it by, as its class is not TZvTestDialog.
      std::unique_ptr<Forms::TCustomForm> inner(Forms::TCustomForm::CreateNew(nullptr));
      inner->ShowModal();
    };
  });
  TRun run = RunScript(kOpenDialog + "choose lbTitles 0\nfrobnicate\nkey Escape\nkey Escape\nverbs ZvTestGadget1\n");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "ZvTestGadget1\n");
  EXPECT_EQ(run.Err, "error: line 5: unknown command 'frobnicate'\n");
  // Both dialogs must be gone, though neither was closed by a line of the script.
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
}

}  // namespace
