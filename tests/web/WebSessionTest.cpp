// The browser designer's session without its HTTP host, on this thread as
// its GUI thread: what its refusals and message boxes quote of long names,
// and how many message boxes it keeps.
#include "ide/web/WebSession.h"

#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vcl/Forms.h"

namespace {

using Ide::Web::TAnswer;
using Ide::Web::TJson;
using Ide::Web::TWebSession;
using System::String;

// Fixture shared by the test suites here. Requests go straight into FSession and come back as a
// TAnswer, while the effects are read back through State(), the same document a page would be
// sent. Each test gets its own session, so message counts and component names start afresh.
class WebSession : public ::testing::Test {
 protected:
  TAnswer Command(const TJson& request) { return FSession.Command(request); }
  TJson State() {
    // The session returns its state as JSON text. It is parsed here so that tests can index it.
    Ide::Web::TImageCollector images(FImages);
    return TJson::parse(FSession.State(images, {}));
  }
  std::vector<String> MessageTexts() {
    std::vector<String> texts;
    // The parsed state is held in a named local because looping over State()["messages"] directly
    // would iterate inside a temporary that is already destroyed.
    const TJson state = State();
    for (const TJson& m : state["messages"]) texts.push_back(m["text"]);
    return texts;
  }
  // Needs at least one message box to be showing, as it reads the id of element 0.
  int FirstMessageId() { return State()["messages"][0]["id"]; }

  // Declared before FSession, which is built from FBitmaps: members are constructed in this order
  // and destroyed in reverse.
  Ide::Web::TBlobStore FBitmaps, FImages;
  TWebSession FSession{FBitmaps};
};

// Replaces every marker in pattern. The search resumes after the inserted piece, so a marker
// inside the piece is not expanded again and the loop ends. With piece "ab", "@!" becomes "ab!"
// and the next search starts at index 2.
String Substitute(const String& pattern, const String& piece, char marker = '@') {
  String out = pattern;
  for (size_t at = out.find(marker); at != String::npos; at = out.find(marker, at + piece.size()))
    out.replace(at, 1, piece);
  return out;
}

// Applies Substitute to each string value at any depth and leaves object keys, numbers and
// booleans as they are. In {"names": ["@x"]} the recursion goes through the object and the array
// to reach "@x".
TJson SubstituteInJson(const TJson& pattern, const String& piece, char marker) {
  if (pattern.is_string()) return Substitute(pattern.get<String>(), piece, marker);
  if (!pattern.is_structured()) return pattern;
  TJson out = pattern;
  // items() yields references into out, so assigning to the value rewrites the copy in place;
  // pattern stays untouched.
  for (auto& item : out.items()) item.value() = SubstituteInJson(item.value(), piece, marker);
  return out;
}

// A request that names something by a long name, @ in the request and in
// the answer's message: a refusal (its status) or, with status 200, an
// exception shown as a message box. % in the request is the name of a
// component named as long as a name can be, whose excerpt is the same.
struct TLongNameCase {
  // Also becomes the suffix of the generated test name, so it must be unique in the table and made
  // of characters gtest accepts.
  const char* Name;
  TJson Request;
  int Status;
  const char* Message;
};

// gtest finds this by argument-dependent lookup and prints the case name in place of a byte dump
// of the struct.
void PrintTo(const TLongNameCase& c, std::ostream* os) { *os << c.Name; }

class WebSessionLongNames : public WebSession, public ::testing::WithParamInterface<TLongNameCase> {};

TEST_P(WebSessionLongNames, TheAnswerQuotesAnExcerpt) {
  const TLongNameCase& c = GetParam();
  // 4 + 1,048,576 characters, far more than a component name may have, with no '@' or '%' in it.
  const String name = "Long" + String(1 << 20, 'x');
  // The longest name still accepted. It begins like name, so both must give the same excerpt, and
  // one expected text serves for either marker.
  const String longest = name.substr(0, Ide::kMaxNameLength);
  ASSERT_EQ(Command({{"cmd", "install"}, {"package", "ZvTestDesign"}}).Status, 200);
  // Placed without a name, this gadget is the ZvTestGadget1 that several cases refer to. The next
  // command adds the one that '%' stands for.
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTestGadget"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTestGadget"}, {"name", longest}}).Status, 200);
  TJson request = SubstituteInJson(SubstituteInJson(c.Request, longest, '%'), name, '@');
  // HUGE: a form file of one identifier, of 32 MB.
  char huge[] = "/tmp/zv-session-XXXXXX";
  // contains() comes first because indexing a mutable JSON object with an absent key would insert
  // a null "file" into the request.
  const bool makeHuge = request.contains("file") && request["file"] == "HUGE";
  if (makeHuge) {
    // mkstemp writes the chosen name over the X's, so huge must be a writable array. Only the name
    // is needed afterwards, hence the close before the stream reopens the file.
    int fd = mkstemp(huge);
    ASSERT_GE(fd, 0);
    close(fd);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the session opens it. The identifier starts with name, which keeps its excerpt the
    // same.
    std::ofstream(huge) << name << String(32 << 20, 'y');
    request["file"] = huge;
  }
  // Requests with a "kind" are dialog input and take the other entry point; all the rest are
  // commands.
  const TAnswer answer = request.contains("kind") ? FSession.Input(request) : Command(request);
  if (makeHuge) unlink(huge);

  const String expected = Substitute(c.Message, SysUtils::Excerpt(name));
  EXPECT_EQ(answer.Status, c.Status);
  if (c.Status == 200) {
    // An exception is reported twice, in the answer's body and as exactly one message box, and
    // both must carry the shortened text.
    EXPECT_EQ(answer.Body["exception"]["message"], expected);
    EXPECT_EQ(MessageTexts(), std::vector<String>{expected});
  } else {
    EXPECT_EQ(answer.Body["error"], expected);
    // A refusal is told only to the caller and leaves no message box behind.
    EXPECT_TRUE(State()["messages"].empty());
  }
  // Bounds the whole body, so the megabyte name cannot slip through in some other field either.
  EXPECT_LT(answer.Body.dump().size(), 200u);
}

// Status 400 is for an unknown command or input kind, 404 for a thing that cannot be found, 200
// for an exception raised while the command ran. An "x" or "!" after '@' in a request lies past
// the excerpt, so the expected message leaves it out: "@!" makes the name invalid, yet the message
// quotes only '@'.
const TLongNameCase kLongNameCases[] = {
    {"UnknownCommand", {{"cmd", "@"}}, 400, "unknown command @"},
    {"PlaceOfAnUnknownClass", {{"cmd", "place"}, {"class", "@"}}, 404, "no class @ on the palette"},
    {"SelectOfAnUnknownComponent", {{"cmd", "select"}, {"names", {"@x"}}}, 404, "no component @"},
    {"SetOfAnUnknownComponent", {{"cmd", "set"}, {"component", "@x"}, {"property", "Count"}, {"value", "1"}}, 404,
     "no component @"},
    {"SetOfAnUnknownProperty",
     {{"cmd", "set"}, {"component", "ZvTestGadget1"}, {"property", "@"}, {"value", "1"}},
     404,
     "ZvTestGadget1 has no property @"},
    {"EditOfAnUnknownProperty", {{"cmd", "edit"}, {"component", "ZvTestGadget1"}, {"property", "@"}}, 404,
     "ZvTestGadget1 has no property @"},
    {"UnknownPropertyOfALongNamedComponent",
     {{"cmd", "set"}, {"component", "%"}, {"property", "Colour"}, {"value", "1"}},
     404,
     "@ has no property Colour"},
    {"UnknownVerbOfALongNamedComponent", {{"cmd", "verb"}, {"component", "%"}, {"index", 99}}, 404,
     "@ has no verb 99"},
    {"OpenOfAnUnknownFile", {{"cmd", "open"}, {"file", "@"}}, 404, "no file @"},
    {"InstallOfAnUnknownPackage", {{"cmd", "install"}, {"package", "@"}}, 404, "no design package @"},
    {"UninstallOfAnUnknownPackage", {{"cmd", "uninstall"}, {"package", "@"}}, 404, "no installed package @"},
    {"UnknownInputKind", {{"form", 1}, {"kind", "@"}}, 400, "unknown input kind @"},
    {"PlaceUnderAnInvalidName", {{"cmd", "place"}, {"class", "TZvTestGadget"}, {"name", "@!"}}, 200,
     "'@' is not a valid component name"},
    {"PlaceUnderATakenName", {{"cmd", "place"}, {"class", "TZvTestGadget"}, {"name", "%"}}, 200,
     "A component named @ already exists"},
    {"PlaceUnderANameTooLong", {{"cmd", "place"}, {"class", "TZvTestGadget"}, {"name", "@"}}, 200,
     "'@' is not a valid component name"},
    {"RenameToAnInvalidName",
     {{"cmd", "set"}, {"component", "ZvTestGadget1"}, {"property", "Name"}, {"value", "@!"}},
     200,
     "'@' is not a valid component name"},
    {"OpenOfAHugeFileOfOneIdentifier", {{"cmd", "open"}, {"file", "HUGE"}}, 200, "line 1: expected object, inherited or inline, found @"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WebSessionLongNames, ::testing::ValuesIn(kLongNameCases),
                         [](const auto& info) { return String(info.param.Name); });

// The newest messages are kept; one box before them counts the dropped ones.
TEST_F(WebSession, KeepsTheNewestMessagesAndCountsTheDroppedOnes) {
  const int limit = static_cast<int>(TWebSession::kMaxMessages);
  FSession.ShowMessage("EConvertError", "message 1");
  const int oldest = FirstMessageId();
  // Fills the list exactly to the limit. Nothing is dropped yet, so there is no notice and
  // "message 1" is still in front.
  for (int i = 2; i <= limit; ++i) FSession.ShowMessage("EConvertError", "message " + std::to_string(i));
  EXPECT_EQ(MessageTexts().size(), TWebSession::kMaxMessages);
  EXPECT_EQ(MessageTexts().front(), "message 1");

  // One message over the limit drops "message 1". The notice comes on top of the limit, so the
  // array holds limit + 1 entries: the notice at 0, "message 2" at 1 and the newest at index
  // limit.
  FSession.ShowMessage("EConvertError", "message " + std::to_string(limit + 1));
  TJson messages = State()["messages"];
  ASSERT_EQ(messages.size(), TWebSession::kMaxMessages + 1);
  EXPECT_EQ(messages[0]["class"], TWebSession::kDroppedClass);
  EXPECT_EQ(messages[0]["text"], "1 earlier message was dropped");
  EXPECT_EQ(messages[1]["text"], "message 2");
  EXPECT_EQ(messages[limit]["text"], "message " + std::to_string(limit + 1));
  const int firstNotice = messages[0]["id"];

  // Four more messages bring the dropped total to five, leaving "message 6" as the oldest kept.
  for (int i = limit + 2; i <= limit + 5; ++i) FSession.ShowMessage("EConvertError", "message " + std::to_string(i));
  messages = State()["messages"];
  ASSERT_EQ(messages.size(), TWebSession::kMaxMessages + 1);
  EXPECT_EQ(messages[0]["text"], "5 earlier messages were dropped");
  EXPECT_EQ(messages[1]["text"], "message 6");
  EXPECT_EQ(messages[limit]["text"], "message " + std::to_string(limit + 5));
  // The updated notice has a new id, so a dismissal aimed at the old count cannot remove the new
  // one.
  EXPECT_NE(messages[0]["id"], firstNotice);

  // Dropped boxes and replaced notices are unknown; kept ones are dismissed.
  for (int id : {oldest, firstNotice}) {
    TAnswer gone = Command({{"cmd", "dismiss"}, {"id", id}});
    EXPECT_EQ(gone.Status, 404);
    EXPECT_EQ(gone.Body["error"], "no message " + std::to_string(id));
  }
  // Removes "message 6", then the notice. That leaves limit - 1 messages, starting with "message
  // 7".
  EXPECT_EQ(Command({{"cmd", "dismiss"}, {"id", messages[1]["id"]}}).Status, 200);
  EXPECT_EQ(Command({{"cmd", "dismiss"}, {"id", messages[0]["id"]}}).Status, 200);
  EXPECT_EQ(MessageTexts().size(), TWebSession::kMaxMessages - 1);
  EXPECT_EQ(MessageTexts().front(), "message 7");

  // Dismissing the notice starts its count again.
  FSession.ShowMessage("EConvertError", "next");
  // "next" took the free place, so the list is full again without a notice.
  EXPECT_EQ(MessageTexts().size(), TWebSession::kMaxMessages);
  // This one overflows and drops "message 7". The count reads 1 and not 6, because the dismissed
  // notice took its total with it.
  FSession.ShowMessage("EConvertError", "last");
  std::vector<String> texts = MessageTexts();
  ASSERT_EQ(texts.size(), TWebSession::kMaxMessages + 1);
  EXPECT_EQ(texts[0], "1 earlier message was dropped");
  EXPECT_EQ(texts[1], "message 8");
  EXPECT_EQ(texts.back(), "last");
}

// Failed commands show message boxes; however many fail, the state stays
// the size of the boxes kept.
TEST_F(WebSession, FailedCommandsKeepTheStateBounded) {
  ASSERT_EQ(Command({{"cmd", "install"}, {"package", "ZvTestDesign"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTestGadget"}}).Status, 200);
  // Each call fails with a different text, so the numbers in the kept boxes show which failures
  // survived.
  auto fail = [&](int i) {
    TAnswer answer = Command({{"cmd", "set"}, {"component", "ZvTestGadget1"}, {"property", "Count"},
                              {"value", "bad" + std::to_string(i)}});
    EXPECT_EQ(answer.Body["exception"]["class"], "EConvertError");
  };
  // 30 failures with 20 kept leave 10 dropped, so the oldest box left is the one for 'bad11'.
  for (int i = 1; i <= 30; ++i) fail(i);
  const TJson messages = State()["messages"];
  ASSERT_EQ(messages.size(), TWebSession::kMaxMessages + 1);
  EXPECT_EQ(messages[0]["text"], "10 earlier messages were dropped");
  EXPECT_EQ(messages[1]["text"], "'bad11' is not a valid integer value");
  EXPECT_EQ(messages.back()["text"], "'bad30' is not a valid integer value");
  // Measured with the list already full, as the baseline for the 270 failures that follow.
  const size_t size = State().dump().size();
  for (int i = 31; i <= 300; ++i) fail(i);
  EXPECT_EQ(State()["messages"].size(), TWebSession::kMaxMessages + 1);
  // The allowance covers longer numbers only: 'bad11' gives way to 'bad281', and the dropped count
  // goes from 10 to 280.
  EXPECT_LT(State().dump().size(), size + 100);
}

// Dialog input to a text box: the keys and pastes of the page reach the
// caret and the selection, and the state shows them right after "text".
struct TTextBoxCase {
  const char* Name;
  std::vector<TJson> Inputs;  // to edtNumber, after a paste of "1234"
  const char* Text;
  // The caret or start of the selection, and the selected length, after the last input. Two
  // Shift+Left from the end of "1234" give 2 and 2.
  int SelStart, SelLength;
};
void PrintTo(const TTextBoxCase& c, std::ostream* os) { *os << c.Name; }

class WebSessionTextBox : public WebSession, public ::testing::WithParamInterface<TTextBoxCase> {};

// Builds a key input. The modifier is sent as an array of one, such as ["ctrl"], and "shift" is
// left out when there is none.
TJson Key(const char* key, const char* shift = nullptr) {
  TJson input = {{"kind", "key"}, {"key", key}};
  if (shift) input["shift"] = {shift};
  return input;
}

// The verb opens a dialog that runs inside Command, so the inputs cannot follow it as ordinary
// statements. OnInputWanted feeds them in, one per call, and closes the dialog after the last.
TEST_P(WebSessionTextBox, EditsAtTheCaret) {
  const TTextBoxCase& c = GetParam();
  ASSERT_EQ(Command({{"cmd", "install"}, {"package", "ZvTestDesign"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTestGadget"}}).Status, 200);
  std::vector<TJson> inputs = {{{"kind", "paste"}, {"text", "1234"}}};
  inputs.insert(inputs.end(), c.Inputs.begin(), c.Inputs.end());
  size_t next = 0;
  String shown;
  Forms::Application()->OnInputWanted = [&] {
    // The last entry of "dialogs" is taken as the dialog to drive. It is copied because the state
    // it comes from is a temporary.
    const TJson form = State()["dialogs"].back();
    TJson input = next < inputs.size() ? inputs[next] : TJson{{"kind", "close"}};
    // All edits have been applied by now and the dialog is still open, so this is the moment to
    // capture the text box. The raw text is kept, as the check below depends on the order of the
    // fields.
    if (next == inputs.size()) {
      Ide::Web::TImageCollector images(FImages);
      shown = FSession.State(images, {});
    }
    ++next;
    input["form"] = form["id"];
    // Closing is addressed to the form alone; every other input names the text box.
    if (input["kind"] != "close") input["control"] = "edtNumber";
    const TAnswer answer = FSession.Input(input);
    EXPECT_EQ(answer.Status, 200) << input.dump() << " " << answer.Body.dump();
  };
  Command({{"cmd", "verb"}, {"component", "ZvTestGadget1"}, {"index", 0}});
  // The handler refers to locals of this test and must not outlive them.
  Forms::Application()->OnInputWanted = nullptr;

  // For the first case this is "text":"1234","selStart":4,"selLength":0,"style":. Ending with the
  // next key makes the length match as a whole number and pins the field order.
  const String expected = "\"text\":\"" + String(c.Text) + "\",\"selStart\":" + std::to_string(c.SelStart) +
                          ",\"selLength\":" + std::to_string(c.SelLength) + ",\"style\":";
  EXPECT_NE(shown.find(expected), String::npos) << expected;
}

// Each case starts with "1234" and the caret at 4. BackspaceAndDelete: Left moves to 3, Backspace
// removes the 3, Delete removes the 4, leaving "12" with the caret at 2. CutAndPasteBack:
// Shift+Home selects everything, the cut empties the box, and two pastes give "12341234" with the
// caret at 8. A paste with "selection" true replaces just the selected "4"; with false it replaces
// the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebSessionTextBox,
    ::testing::Values(
        TTextBoxCase{"PasteOfTheWholeText", {}, "1234", 4, 0},
        TTextBoxCase{"ShiftLeftSelects", {Key("Left", "shift"), Key("Left", "shift")}, "1234", 2, 2},
        TTextBoxCase{"HomeThenAChar", {Key("Home"), {{"kind", "char"}, {"text", "9"}}}, "91234", 1, 0},
        TTextBoxCase{"BackspaceAndDelete", {Key("Left"), Key("Backspace"), Key("Delete")}, "12", 2, 0},
        TTextBoxCase{"EndAfterHome", {Key("Home"), Key("End"), Key("Right")}, "1234", 4, 0},
        TTextBoxCase{"SelectAll", {Key("Left"), Key("A", "ctrl")}, "1234", 0, 4},
        TTextBoxCase{"CutAndPasteBack",
                     {Key("Home", "shift"), Key("X", "ctrl"), Key("End"), Key("V", "ctrl"), Key("V", "ctrl")},
                     "12341234", 8, 0},
        TTextBoxCase{"CopyKeepsTheText", {Key("Left", "shift"), Key("C", "ctrl"), Key("Right"), Key("V", "ctrl")},
                     "12344", 5, 0},
        TTextBoxCase{"PasteOfTheSelection",
                     {Key("Left", "shift"), {{"kind", "paste"}, {"text", "56"}, {"selection", true}}}, "12356", 5, 0},
        TTextBoxCase{"PasteOfTheWholeTextOverASelection",
                     {Key("Left", "shift"), {{"kind", "paste"}, {"text", "7"}, {"selection", false}}}, "7", 1, 0}),
    [](const auto& info) { return String(info.param.Name); });

// "selection" must be a boolean; the refused paste changes nothing.
TEST_F(WebSession, PasteRefusesASelectionThatIsNoBoolean) {
  ASSERT_EQ(Command({{"cmd", "install"}, {"package", "ZvTestDesign"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTestGadget"}}).Status, 200);
  // Counts handler calls: the first sends the bad paste, the second records the focus and closes
  // the dialog.
  int step = 0;
  TAnswer refused;
  String focused = "?";
  Forms::Application()->OnInputWanted = [&] {
    const TJson form = State()["dialogs"].back();
    TJson input = {{"form", form["id"]}, {"kind", "close"}};
    if (step++ == 0) {
      input = {{"form", form["id"]}, {"kind", "paste"}, {"control", "edtNumber"}, {"text", "1"}, {"selection", "yes"}};
      refused = FSession.Input(input);
      // Wakes the loop: the refusal posted nothing.
      Windows::PostMessage(0, Windows::WM_NULL, 0, 0);
      return;
    }
    // step was already incremented above, so 2 means the second call, the first look at the dialog
    // after the refusal. No focused control is reported as null and stored as an empty string.
    if (step == 2) focused = form["focused"].is_null() ? "" : form["focused"].get<String>();
    EXPECT_EQ(FSession.Input(input).Status, 200);
  };
  Command({{"cmd", "verb"}, {"component", "ZvTestGadget1"}, {"index", 0}});
  Forms::Application()->OnInputWanted = nullptr;
  EXPECT_EQ(refused.Status, 400);
  EXPECT_EQ(refused.Body["error"], "\"selection\" must be a boolean");
  // The paste named edtNumber as its control, so focus there would mean the request had taken
  // effect before it was refused.
  EXPECT_NE(focused, "edtNumber");
}

}  // namespace
