// The browser designer's session and the form: what the components' part
// shows of each component (place, collections) after every kind of change,
// written again only for what changed; undo, the clipboard and moves as
// commands; the inspector's value lists; the recent files; folder listings
// and the uninstall plan.
#include "ide/web/WebSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/web/SessionFixture.h"

#include "vcl/Forms.h"

namespace {

using Ide::Web::TAnswer;
using Ide::Web::TJson;
using Ide::Web::TWebSession;
using System::String;
namespace fs = std::filesystem;

// A server with a binding, two mechanisms that a mail client's SASL list
// refers to, and a component without a collection.
constexpr const char* kForm = R"(object Form1: TForm
  object ZvTCPServer1: TZvTCPServer
    Bindings = <
      item
        IP = '127.0.0.1'
        Port = 80
        IPVersion = Id_IPv4
      end>
    Left = 16
    Top = 16
  end
  object ZvSASLPlain1: TZvSASLPlain
    Left = 112
    Top = 16
  end
  object ZvSASLLogin1: TZvSASLLogin
    Left = 208
    Top = 16
  end
  object ZvSMTP1: TZvSMTP
    SASLMechanisms = <
      item
        SASL = ZvSASLPlain1
      end
      item
        SASL = ZvSASLLogin1
      end>
    Left = 304
    Top = 16
  end
  object ZvTCPClient1: TZvTCPClient
    Left = 16
    Top = 88
  end
end
)";

// Owns one fresh folder under /tmp for the length of a test. A failed mkdtemp leaves FPath empty
// rather than throwing, so whoever uses the folder has to check Path() first, as SetUp does before
// it builds file names from it.
class TempFolder {
 public:
  TempFolder() {
    // This has to be a writable array: mkdtemp replaces the six X's in place and the finished name
    // is read back from the same buffer. A pointer to a string literal would not do.
    char pattern[] = "/tmp/zv-session-form-XXXXXX";
    if (mkdtemp(pattern)) FPath = pattern;
  }
  ~TempFolder() {
    // The overload with an error code reports a failed removal through `ignored` instead of
    // throwing, since an exception that leaves a destructor ends the whole test program.
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

// Opens kForm in a session with three design packages installed, so a test starts from five
// components, an unmodified form and nothing to undo. Tests count on the order in kForm: server 0,
// plain mechanism 1, login mechanism 2, mail client 3, TCP client 4.
class WebSessionForm : public TSessionFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FTemp.Path().empty());
    // The order matters twice: the protocols package goes when the core package is uninstalled, so
    // the core is put in first, and AnUninstallIsUndoneWithItsPackages expects the state to list
    // the packages in just this order, which is also alphabetical.
    for (const char* package : {"ZarvoCoreDesign", "ZarvoProtocolsDesign", "ZvTestDesign"})
      ASSERT_EQ(Command({{"cmd", "install"}, {"package", package}}).Status, 200) << package;
    FFormFile = (FTemp.Path() / "Form1.dfm").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream would still be open, perhaps with unwritten text, when the next command reads the
    // file.
    std::ofstream(FFormFile) << kForm;
    ASSERT_EQ(Command({{"cmd", "open"}, {"file", FFormFile}}).Status, 200);
    // A form that opens with complaints still answers 200, so the messages are checked too;
    // otherwise a class or property that was not understood would surface much later as a puzzling
    // difference in some entry.
    ASSERT_TRUE(State()["messages"].empty()) << State()["messages"].dump();
  }

  // Looks an entry up by component name and returns a pointer into `components`, or null when
  // there is none. The list must outlive the pointer, so callers keep the state in a local
  // variable and do not pass a temporary.
  static const TJson* Entry(const TJson& components, const String& name) {
    for (const TJson& e : components)
      if (e["name"] == name) return &e;
    return nullptr;
  }
  // Returns a copy, so nothing points into the state after the call. A component that is not on
  // the form gives a null JSON value, which tests use to check that one is gone.
  TJson EntryOf(const String& name) {
    const TJson state = State();
    const TJson* e = Entry(state["components"], name);
    return e ? *e : TJson();
  }
  // The components' part as the whole list written afresh shows it: the
  // form saved and opened again.
  TJson Fresh() {
    // Saving under another name keeps Form1.dfm as the test wrote it. The session is left with
    // Fresh.dfm open in place of the form under test, so take whatever is needed from the old form
    // before calling this.
    const String file = (FTemp.Path() / "Fresh.dfm").string();
    Ok({{"cmd", "save"}, {"file", file}});
    Ok({{"cmd", "open"}, {"file", file}});
    return State()["components"];
  }

  TempFolder FTemp;
  String FFormFile;
};

TJson Collections(std::initializer_list<std::pair<const char*, std::vector<String>>> collections) {
  TJson list = TJson::array();
  for (const auto& [property, items] : collections) list.push_back({{"property", property}, {"items", items}});
  return list;
}

TEST_F(WebSessionForm, EntriesShowPlacesAndCollections) {
  const TJson components = State()["components"];
  ASSERT_EQ(components.size(), 5u);
  const TJson& server = components[0];
  EXPECT_EQ(server["name"], "ZvTCPServer1");
  EXPECT_EQ(server["class"], "TZvTCPServer");
  EXPECT_EQ(server["left"], 16);
  EXPECT_EQ(server["top"], 16);
  EXPECT_EQ(server["collections"], Collections({{"Bindings", {"127.0.0.1:80"}}}));
  // These texts are the names of other components. The mail client's entry therefore depends on
  // the mechanisms too, and has to be written again when one of them is renamed, deleted or
  // brought back, though the client itself did not change.
  EXPECT_EQ(components[3]["collections"], Collections({{"SASLMechanisms", {"ZvSASLPlain1", "ZvSASLLogin1"}}}));
  EXPECT_EQ(components[3]["left"], 304);
  // Only components with collection properties have "collections".
  EXPECT_FALSE(components[1].contains("collections"));
  EXPECT_FALSE(components[4].contains("collections"));
}

// After each kind of change the entries are those of the same form written
// afresh, though only the changed ones were written again: nothing that
// shows in an entry goes stale.
struct TChangeCase {
  // Also the test's name in the suite, so it has to be unique and made of letters and digits.
  const char* Name;
  // Sent in order, with an Update after each one, so a later request works on entries that were
  // already written incrementally for the earlier ones.
  std::vector<TJson> Requests;
  const char* Component;  // whose entry then shows...
  TJson Expected;         // ...this (a field name: its value), or null
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it a failing parameter would be shown as raw bytes.
void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

class WebSessionFormChange : public WebSessionForm, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(WebSessionFormChange, LeavesNoEntryStale) {
  const TChangeCase& c = GetParam();
  // The first Update writes the entries before anything changes. Without it the first request
  // would be followed by a first full writing, and a stale entry could not show.
  Update();
  for (const TJson& request : c.Requests) {
    Ok(request);
    // Published after each, as the host does.
    Update();
  }
  const TJson components = State()["components"];
  // The explicit expectation and the comparison with Fresh() catch different mistakes: a wrong
  // text that both the incremental and the full writing produce passes the comparison, and an
  // entry nobody named in the case passes the expectation.
  if (!c.Expected.is_null()) {
    const TJson* entry = Entry(components, c.Component);
    ASSERT_NE(entry, nullptr) << components.dump();
    for (const auto& [field, value] : c.Expected.items()) EXPECT_EQ((*entry)[field], value) << field;
  }
  // This goes last because Fresh() replaces the open form. `components` was taken before, so it
  // still holds what the incremental updates produced.
  EXPECT_EQ(components, Fresh());
}

TJson SetOf(const char* component, const char* property, const char* value) {
  return {{"cmd", "set"}, {"component", component}, {"property", property}, {"value", value}};
}
// The request's "moves" is a list of objects; the additional pair of braces makes this a list with
// one object in it.
TJson MoveOf(const char* component, int left, int top) {
  return {{"cmd", "move"}, {"moves", {{{"component", component}, {"left", left}, {"top", top}}}}};
}

// The cases go beyond single changes where indexes can slip. Deleting ZvSASLPlain1 moves ZvSMTP1
// from index 3 to 2, and the moves after it must hit the shifted entry. The cut of two takes
// indexes 1 and 4, which no single run of entries covers. A reference to a deleted mechanism shows
// as "(none)". In the paste of several, the new mail client refers to the mechanism pasted with it
// but still to the old ZvSASLLogin1, which was not copied, hence {"Pasted", "Login"} after both
// renames.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebSessionFormChange,
    ::testing::Values(
        TChangeCase{"SetOfBindings",
                    {SetOf("ZvTCPServer1", "Bindings", "0.0.0.0:80,[::1]:81")},
                    "ZvTCPServer1",
                    {{"collections", Collections({{"Bindings", {"0.0.0.0:80", "[::1]:81"}}})}}},
        TChangeCase{"UndoOfASetOfBindings",
                    {SetOf("ZvTCPServer1", "Bindings", "0.0.0.0:80,[::1]:81"), {{"cmd", "undo"}}},
                    "ZvTCPServer1",
                    {{"collections", Collections({{"Bindings", {"127.0.0.1:80"}}})}}},
        TChangeCase{"RedoOfASetOfBindings",
                    {SetOf("ZvTCPServer1", "Bindings", "0.0.0.0:80,[::1]:81"), {{"cmd", "undo"}}, {{"cmd", "redo"}}},
                    "ZvTCPServer1",
                    {{"collections", Collections({{"Bindings", {"0.0.0.0:80", "[::1]:81"}}})}}},
        TChangeCase{"RenameOfAMechanismShowsInTheList",
                    {SetOf("ZvSASLPlain1", "Name", "Plain")},
                    "ZvSMTP1",
                    {{"collections", Collections({{"SASLMechanisms", {"Plain", "ZvSASLLogin1"}}})}}},
        TChangeCase{"UndoOfARename",
                    {SetOf("ZvSASLPlain1", "Name", "Plain"), {{"cmd", "undo"}}},
                    "ZvSMTP1",
                    {{"collections", Collections({{"SASLMechanisms", {"ZvSASLPlain1", "ZvSASLLogin1"}}})}}},
        TChangeCase{"DeleteOfAMechanism",
                    {{{"cmd", "delete"}, {"component", "ZvSASLLogin1"}}},
                    "ZvSMTP1",
                    {{"collections", Collections({{"SASLMechanisms", {"ZvSASLPlain1", "(none)"}}})}}},
        TChangeCase{"UndoOfADelete",
                    {{{"cmd", "delete"}, {"component", "ZvSASLLogin1"}}, {{"cmd", "undo"}}},
                    "ZvSMTP1",
                    {{"collections", Collections({{"SASLMechanisms", {"ZvSASLPlain1", "ZvSASLLogin1"}}})}}},
        TChangeCase{"MoveOfOne", {MoveOf("ZvTCPClient1", 400, 320)}, "ZvTCPClient1", {{"left", 400}, {"top", 320}}},
        TChangeCase{"MoveOfSeveral",
                    {{{"cmd", "move"},
                      {"moves",
                       {{{"component", "ZvTCPServer1"}, {"left", 0}, {"top", 800}},
                        {{"component", "ZvTCPClient1"}, {"left", 24}, {"top", 8}}}}}},
                    "ZvTCPServer1",
                    {{"left", 0}, {"top", 800}}},
        TChangeCase{"UndoOfAMove",
                    {MoveOf("ZvTCPClient1", 400, 320), {{"cmd", "undo"}}},
                    "ZvTCPClient1",
                    {{"left", 16}, {"top", 88}}},
        TChangeCase{"Duplicate",
                    {{{"cmd", "select"}, {"names", {"ZvSMTP1"}}}, {{"cmd", "duplicate"}}},
                    "ZvSMTP2",
                    {{"collections", Collections({{"SASLMechanisms", {"ZvSASLPlain1", "ZvSASLLogin1"}}})}}},
        TChangeCase{"CutAndPaste",
                    {{{"cmd", "select"}, {"names", {"ZvTCPServer1"}}}, {{"cmd", "cut"}}, {{"cmd", "paste"}}},
                    "ZvTCPServer1",
                    {{"collections", Collections({{"Bindings", {"127.0.0.1:80"}}})}}},
        TChangeCase{"Place",
                    {{{"cmd", "place"}, {"class", "TZvTCPServer"}}},
                    "ZvTCPServer2",
                    {{"collections", Collections({{"Bindings", {}}})}}},
        TChangeCase{"DeleteInTheMiddleThenMoves",
                    {{{"cmd", "delete"}, {"component", "ZvSASLPlain1"}},
                     MoveOf("ZvTCPClient1", 40, 200),
                     MoveOf("ZvSMTP1", 48, 300)},
                    "ZvSMTP1",
                    {{"left", 48}, {"collections", Collections({{"SASLMechanisms", {"(none)", "ZvSASLLogin1"}}})}}},
        TChangeCase{"DeleteOfTheLastThenAMove",
                    {{{"cmd", "delete"}, {"component", "ZvTCPClient1"}}, MoveOf("ZvTCPServer1", 8, 8)},
                    "ZvTCPServer1",
                    {{"left", 8}, {"top", 8}}},
        TChangeCase{"CutOfTwoApartThenUndoThenAMove",
                    {{{"cmd", "select"}, {"names", {"ZvSASLPlain1", "ZvTCPClient1"}}},
                     {{"cmd", "cut"}},
                     {{"cmd", "undo"}},
                     MoveOf("ZvTCPClient1", 96, 400)},
                    "ZvTCPClient1",
                    {{"left", 96}, {"top", 400}}},
        TChangeCase{"PasteOfSeveralThenRenames",
                    {{{"cmd", "select"}, {"names", {"ZvSASLPlain1", "ZvSMTP1"}}},
                     {{"cmd", "copy"}},
                     {{"cmd", "paste"}},
                     SetOf("ZvSASLPlain2", "Name", "Pasted"),
                     SetOf("ZvSASLLogin1", "Name", "Login")},
                    "ZvSMTP2",
                    {{"collections", Collections({{"SASLMechanisms", {"Pasted", "Login"}}})}}},
        TChangeCase{"UndoOfACut",
                    {{{"cmd", "select"}, {"names", {"ZvSASLPlain1"}}}, {{"cmd", "cut"}}, {{"cmd", "undo"}}},
                    "ZvSMTP1",
                    {{"collections", Collections({{"SASLMechanisms", {"ZvSASLPlain1", "ZvSASLLogin1"}}})}}}),
    [](const auto& info) { return String(info.param.Name); });

// An editor's OK may change its component's collections: the Binding
// Editor's new binding shows in the server's entry.
TEST_F(WebSessionForm, AnEditorsChangeReachesTheEntry) {
  Update();
  int step = 0;
  // The edit command below runs the editor's dialog before it answers, so the clicks have to come
  // from inside this callback. It is called once for each input wanted: the first call clicks
  // btnNew, any later one btnOk, which ends the dialog.
  Forms::Application()->OnInputWanted = [&] {
    // The last dialog in the state is the one on top, and its id changes from one showing to the
    // next, so it is read anew at each call.
    const TJson form = State()["dialogs"].back();
    const char* control = step++ == 0 ? "btnNew" : "btnOk";
    EXPECT_EQ(FSession->Input({{"form", form["id"]}, {"kind", "click"}, {"control", control}}).Status, 200);
  };
  Ok({{"cmd", "edit"}, {"component", "ZvTCPServer1"}, {"property", "Bindings"}});
  // The callback refers to this test's local variables and the application object outlives the
  // test, so it has to be taken off before returning.
  Forms::Application()->OnInputWanted = nullptr;
  Update();
  const TJson items = EntryOf("ZvTCPServer1")["collections"][0]["items"];
  // The new binding's own text is the editor's choice and is not fixed here; the count, the
  // untouched first item and the comparison with Fresh() are enough to show that the entry
  // followed.
  ASSERT_EQ(items.size(), 2u) << items.dump();
  EXPECT_EQ(items[0], "127.0.0.1:80");
  EXPECT_EQ(State()["components"], Fresh());
}

// A move of one component writes its entry alone: the splice replaces just
// that one.
TEST_F(WebSessionForm, AMoveSplicesOneEntry) {
  // Clears what opening the form left to be written, so that the bits and the splice seen below
  // belong to the move alone.
  Update();
  Ok(MoveOf("ZvSASLLogin1", 8, 640));
  // Update returns one bit for each part of the state it wrote again; the components' part is the
  // bit numbered spComponents.
  EXPECT_TRUE(Update() & (1u << Ide::Web::spComponents));
  const TJson splice = TJson::parse(FSession->ComponentsSplice());
  // ZvSASLLogin1 stands third in the form, so the splice starts at index 2, takes one entry out
  // and puts one in. A page that applies it needs nothing about the other four.
  EXPECT_EQ(splice["start"], 2);
  EXPECT_EQ(splice["delete"], 1);
  ASSERT_EQ(splice["insert"].size(), 1u);
  EXPECT_EQ(splice["insert"][0]["left"], 8);
  EXPECT_EQ(splice["insert"][0]["top"], 640);
  // A move to where it is changes nothing.
  Ok(MoveOf("ZvSASLLogin1", 8, 640));
  // A clear bit means that no splice is due: the request is accepted, but the components' part is
  // not written again.
  EXPECT_FALSE(Update() & (1u << Ide::Web::spComponents));
  EXPECT_FALSE(State()["form"]["canRedo"]);
}

// A move by so much takes the selection, each clamped at the form's edge,
// as one step.
TEST_F(WebSessionForm, AMoveByTakesTheSelection) {
  // These two moves give each component a place where the shift by (-24, 8) shows something
  // different: the client at left 16 would go to -8 and meets the edge, while the mechanism at 400
  // has room.
  Ok(MoveOf("ZvTCPClient1", 16, 200));
  Ok(MoveOf("ZvSASLLogin1", 400, 96));
  const TJson before = State()["components"];
  Ok({{"cmd", "select"}, {"names", {"ZvTCPClient1", "ZvSASLLogin1"}}});
  // Expected results: the client goes from (16, 200) to 0 instead of -8, and 208; the mechanism
  // goes from (400, 96) to (376, 104). The clamping of one does not shorten the move of the other.
  Ok({{"cmd", "move"}, {"dx", -24}, {"dy", 8}});
  auto place = [&](const char* name) {
    const TJson e = EntryOf(name);
    return std::pair{e["left"].get<int>(), e["top"].get<int>()};
  };
  EXPECT_EQ(place("ZvTCPClient1"), std::pair(0, 208));
  EXPECT_EQ(place("ZvSASLLogin1"), std::pair(376, 104));
  Ok({{"cmd", "undo"}});
  // `before` was taken after the two preparing moves, so this equality also shows that the one
  // undo took back the group's move and not those.
  EXPECT_EQ(State()["components"], before);
}

// The fixture's first four components fill the first row's first four slots.
TEST_F(WebSessionForm, APlaceAtAPointIsOneStepSnappedToTheGridAndClearOfOthers) {
  auto place = [&](const TJson& name) {
    const TJson e = EntryOf(name.get<String>());
    return std::pair{e["left"].get<int>(), e["top"].get<int>()};
  };
  const TJson snapped = Ok({{"cmd", "place"}, {"class", "TZvTCPServer"}, {"left", 205}, {"top", 299}});
  // The grid is 8 wide and the point is taken down to it, not to the nearest line: 205 becomes
  // 200, though 208 is closer, and 299 becomes 296.
  EXPECT_EQ(place(snapped["name"]), std::pair(200, 296));
  // On the first component: moved on to the row's first free slot.
  const TJson onTop = Ok({{"cmd", "place"}, {"class", "TZvTCPServer"}, {"name", "OnTop"}, {"left", 20}, {"top", 20}});
  EXPECT_EQ(onTop["name"], "OnTop");
  // The slots of the row are 96 apart: 16, 112, 208 and 304 are taken by the first four
  // components, so the next free one is at 400, with the row's top of 16.
  EXPECT_EQ(place(onTop["name"]), std::pair(400, 16));
  // One undo removes the component together with its adjusted place, and the one placed before it
  // stays.
  Ok({{"cmd", "undo"}});
  EXPECT_TRUE(EntryOf("OnTop").is_null());
  EXPECT_FALSE(EntryOf(snapped["name"].get<String>()).is_null());
}

TEST_F(WebSessionForm, APlaceWithABadPositionIsRefusedAndChangesNothing) {
  const TJson before = State()["components"];
  // Each row holds the position fields added to an otherwise good request. A null or a fraction
  // counts as given but not as an integer. The last number is the largest unsigned 64-bit value,
  // which has no signed counterpart: converted without a check it would become -1 and pass as a
  // place.
  const std::pair<TJson, const char*> cases[] = {
      {{{"left", 8}}, "\"left\" and \"top\" go together"},
      {{{"top", 8}}, "\"left\" and \"top\" go together"},
      {{{"left", "8"}, {"top", 8}}, "\"left\" must be an integer"},
      {{{"left", 8}, {"top", 8.5}}, "\"top\" must be an integer"},
      {{{"left", 8}, {"top", nullptr}}, "\"top\" must be an integer"},
      {{{"left", 18446744073709551615u}, {"top", 8}}, "\"left\" must be an integer"},
  };
  for (const auto& [fields, message] : cases) {
    TJson request = {{"cmd", "place"}, {"class", "TZvTCPServer"}};
    // Merges the case's fields into the request, so the command and class stay the same and only
    // the position differs.
    request.update(fields);
    const TAnswer answer = Command(request);
    EXPECT_EQ(answer.Status, 400) << request.dump();
    EXPECT_EQ(answer.Body["error"], message) << request.dump();
  }
  EXPECT_EQ(State()["components"], before);
  // A refused placement must leave no empty step behind either; one would show here as something
  // to undo.
  EXPECT_FALSE(State()["form"]["canUndo"]);
  // Beyond the int range is beyond the form: clamped, not refused.
  const TJson far = Ok({{"cmd", "place"}, {"class", "TZvTCPServer"}, {"left", -(std::int64_t(1) << 40)},
                        {"top", std::int64_t(1) << 40}});
  // Left is minus 2 to the 40th and clamps to 0, top is 2 to the 40th and clamps to kMaxPlace.
  // Cutting the numbers to 32 bits first would give 0 for both and lose the bottom limit.
  const TJson e = EntryOf(far["name"].get<String>());
  EXPECT_EQ(e["left"], 0);
  EXPECT_EQ(e["top"], Ide::kMaxPlace);
}

// Both forms of a move land the group clear of the others, as one step.
TEST_F(WebSessionForm, AMoveOfEitherFormOntoOthersMovesOn) {
  const TJson before = State()["components"];
  Ok({{"cmd", "select"}, {"names", {"ZvTCPServer1", "ZvSASLPlain1"}}});
  // The shift would put the server at 112, which its companion just left, and the companion at
  // 208, on ZvSASLLogin1. The collision of one moves both, so they end at 400 and 496 and keep the
  // 96 between them.
  Ok({{"cmd", "move"}, {"dx", 96}, {"dy", 0}});
  EXPECT_EQ(EntryOf("ZvTCPServer1")["left"], 400) << "on ZvSASLLogin1: on to the first free slot, side by side";
  EXPECT_EQ(EntryOf("ZvSASLPlain1")["left"], 496);
  Ok({{"cmd", "undo"}});
  EXPECT_EQ(State()["components"], before);
  // The point (200, 40) is on no slot but overlaps the component at (208, 16). The client then
  // takes the row's free slot entirely, so its top becomes 16 as well and does not stay at 40.
  Ok({{"cmd", "move"}, {"moves", {{{"component", "ZvTCPClient1"}, {"left", 200}, {"top", 40}}}}});
  EXPECT_EQ(EntryOf("ZvTCPClient1")["left"], 400) << "dropped on ZvSASLLogin1: on to the row's free slot";
  EXPECT_EQ(EntryOf("ZvTCPClient1")["top"], 16);
}

TEST_F(WebSessionForm, TheFormShowsWhatUndoAndRedoCanDo) {
  // Reads the state again at each call, since every expectation below is about the form after the
  // latest command.
  auto form = [&] { return State()["form"]; };
  EXPECT_FALSE(form()["canUndo"]);
  EXPECT_FALSE(form()["canRedo"]);
  Ok(MoveOf("ZvTCPClient1", 400, 320));
  EXPECT_TRUE(form()["canUndo"]);
  EXPECT_TRUE(form()["modified"]);
  Ok({{"cmd", "undo"}});
  EXPECT_FALSE(form()["canUndo"]);
  EXPECT_TRUE(form()["canRedo"]);
  // Undoing back to the form as it was opened makes it unmodified again; the flag follows the
  // content and not the number of commands.
  EXPECT_FALSE(form()["modified"]);
  // Nothing to undo: nothing happens.
  Ok({{"cmd", "undo"}});
  // The extra undo before this had nothing to take back and must not disturb what can be redone,
  // so the redo still brings the move back.
  Ok({{"cmd", "redo"}});
  EXPECT_EQ(EntryOf("ZvTCPClient1")["left"], 400);
  EXPECT_FALSE(form()["canRedo"]);
}

TEST_F(WebSessionForm, CopyCutPasteAndDuplicateAnswer) {
  Ok({{"cmd", "select"}, {"names", {"ZvTCPClient1"}}});
  const TJson copied = Ok({{"cmd", "copy"}});
  ASSERT_TRUE(copied["text"].is_string());
  // The copied text has the same notation as a form file, which lets it go through the system's
  // clipboard and come back as the text of a paste.
  EXPECT_NE(copied["text"].get<String>().find("object ZvTCPClient1: TZvTCPClient"), String::npos) << copied;
  // Without text: the designer's own clipboard, which copy filled.
  EXPECT_EQ(Ok({{"cmd", "paste"}})["names"], TJson({"ZvTCPClient2"}));
  // A paste selects what it pasted. The steps below build on that: duplicate works on
  // ZvTCPClient2, and the cut after it takes the duplicate ZvTCPClient3.
  EXPECT_EQ(State()["selection"], TJson({"ZvTCPClient2"}));
  EXPECT_EQ(Ok({{"cmd", "duplicate"}})["names"], TJson({"ZvTCPClient3"}));
  const TJson cut = Ok({{"cmd", "cut"}});
  EXPECT_NE(cut["text"].get<String>().find("object ZvTCPClient3: TZvTCPClient"), String::npos) << cut;
  EXPECT_EQ(EntryOf("ZvTCPClient3"), TJson());
  // The name ZvTCPClient3 is free again after the cut, so the component keeps it; a paste beside
  // the original would have been given the next number, as above.
  EXPECT_EQ(Ok({{"cmd", "paste"}, {"text", cut["text"]}})["names"], TJson({"ZvTCPClient3"}));
  // Nothing selected: empty text.
  Ok({{"cmd", "select"}, {"names", TJson::array()}});
  EXPECT_EQ(Ok({{"cmd", "copy"}})["text"], "");
  // Text that holds no components is the designer's error, shown.
  const TAnswer bad = Command({{"cmd", "paste"}, {"text", "hello"}});
  // The request itself was well formed, so the status stays 200 and the designer's exception
  // travels in the body. A status of 400 is for requests that could not be understood.
  EXPECT_EQ(bad.Status, 200);
  EXPECT_EQ(bad.Body["exception"]["class"], "EFormFileError") << bad.Body.dump();
}

// Refusals of the new commands change nothing.
struct TRefusalCase {
  // Has to be unique within the suite and made of letters and digits, as it becomes part of the
  // test's name.
  const char* Name;
  TJson Request;
  int Status;
  // Compared as a whole, so a change of wording in the session has to be made here too.
  const char* Message;
};
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

class WebSessionFormRefusal : public WebSessionForm, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(WebSessionFormRefusal, ChangesNothing) {
  const TRefusalCase& c = GetParam();
  const TJson before = State();
  const TAnswer answer = Command(c.Request);
  EXPECT_EQ(answer.Status, c.Status);
  EXPECT_EQ(answer.Body["error"], c.Message);
  // Compares the entire state and not just the components, so a refused command that touched the
  // selection, the undo steps or the inspector would be seen.
  EXPECT_EQ(State(), before);
}

// Malformed requests are refused with 400, and well-formed ones that name something absent with
// 404. The cases with several targets put a good one first: ZvTCPClient1 could be moved, set or
// deleted, but the second name fails, so the targets have to be checked before the first change is
// made. In SetOfAPropertyThatOneLacks both components exist and the missing property of the second
// is what refuses the set.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebSessionFormRefusal,
    ::testing::Values(
        TRefusalCase{"MoveWithoutMoves", {{"cmd", "move"}}, 400,
                     "\"moves\" must be a list of {\"component\",\"left\",\"top\"}"},
        TRefusalCase{"MoveOfNoObject", {{"cmd", "move"}, {"moves", {1}}}, 400,
                     "\"moves\" must be a list of {\"component\",\"left\",\"top\"}"},
        TRefusalCase{"MoveWithoutTop",
                     {{"cmd", "move"}, {"moves", {{{"component", "ZvTCPClient1"}, {"left", 1}}}}},
                     400,
                     "\"top\" must be an integer"},
        TRefusalCase{"MoveOfAFractionalPlace",
                     {{"cmd", "move"}, {"moves", {{{"component", "ZvTCPClient1"}, {"left", 1.5}, {"top", 1}}}}},
                     400,
                     "\"left\" must be an integer"},
        // One unknown name refuses the whole move.
        TRefusalCase{"MoveOfAnUnknownComponent",
                     {{"cmd", "move"},
                      {"moves",
                       {{{"component", "ZvTCPClient1"}, {"left", 1}, {"top", 1}},
                        {{"component", "Nobody"}, {"left", 1}, {"top", 1}}}}},
                     404,
                     "no component Nobody"},
        TRefusalCase{"MoveByBesideMoves", {{"cmd", "move"}, {"dx", 8}, {"dy", 0}, {"moves", TJson::array()}}, 400,
                     "\"dx\" and \"dy\" move the selection, without \"moves\""},
        TRefusalCase{"MoveByWithoutDy", {{"cmd", "move"}, {"dx", 8}}, 400, "\"dy\" must be an integer"},
        TRefusalCase{"SetOfNoComponents",
                     {{"cmd", "set"}, {"components", TJson::array()}, {"property", "Port"}, {"value", "1"}},
                     400,
                     "\"components\" must name a component"},
        TRefusalCase{"SetOfComponentsNotAList",
                     {{"cmd", "set"}, {"components", "ZvTCPClient1"}, {"property", "Port"}, {"value", "1"}},
                     400,
                     "\"components\" must be a list of names"},
        TRefusalCase{"SetOfAnUnknownComponentAmongOthers",
                     {{"cmd", "set"}, {"components", {"ZvTCPClient1", "Nobody"}}, {"property", "Port"}, {"value", "1"}},
                     404,
                     "no component Nobody"},
        TRefusalCase{"SetOfAPropertyThatOneLacks",
                     {{"cmd", "set"},
                      {"components", {"ZvTCPClient1", "ZvSASLPlain1"}},
                      {"property", "Port"},
                      {"value", "1"}},
                     404,
                     "ZvSASLPlain1 has no property Port"},
        TRefusalCase{"DeleteOfNoComponents", {{"cmd", "delete"}, {"components", TJson::array()}}, 400,
                     "\"components\" must name a component"},
        TRefusalCase{"DeleteOfAnUnknownComponentAmongOthers",
                     {{"cmd", "delete"}, {"components", {"ZvTCPClient1", "Nobody"}}}, 404, "no component Nobody"},
        TRefusalCase{"SelectAllThatIsFalse", {{"cmd", "select"}, {"all", false}}, 400,
                     "\"all\" must be true, without \"names\""},
        TRefusalCase{"SelectAllWithNames", {{"cmd", "select"}, {"all", true}, {"names", {"ZvTCPClient1"}}}, 400,
                     "\"all\" must be true, without \"names\""},
        TRefusalCase{"PasteOfNoText", {{"cmd", "paste"}, {"text", 5}}, 400, "\"text\" must be a string"},
        TRefusalCase{"UninstallPlanOfAnUnknownPackage", {{"cmd", "uninstall-plan"}, {"package", "Nope"}}, 404,
                     "no installed package Nope"}),
    [](const auto& info) { return String(info.param.Name); });

// A multi set sets every one as one step: one undo takes all back.
TEST_F(WebSessionForm, AMultiSetIsOneStep) {
  Ok({{"cmd", "set"}, {"components", {"ZvTCPClient1", "ZvTCPServer1"}}, {"property", "Tag"}, {"value", "4321"}});
  // Reads the value as a user would see it, by selecting the component and finding its Tag row in
  // the inspector; "?" stands for a missing row, so that the comparison fails with a readable
  // value. It changes the selection.
  auto tag = [&](const char* name) {
    Ok({{"cmd", "select"}, {"names", {name}}});
    const TJson inspector = State()["inspector"];
    for (const TJson& row : inspector)
      if (row["name"] == "Tag") return row["value"].get<String>();
    return String("?");
  };
  EXPECT_EQ(tag("ZvTCPClient1"), "4321");
  EXPECT_EQ(tag("ZvTCPServer1"), "4321");
  // The selections made by `tag` lie between the set and this undo, so they must not count as
  // steps themselves: this undo has to reach the set.
  Ok({{"cmd", "undo"}});
  EXPECT_EQ(tag("ZvTCPClient1"), "0");
  EXPECT_EQ(tag("ZvTCPServer1"), "0");
  // With nothing left to undo, the set was one step and not one for each component.
  EXPECT_FALSE(State()["form"]["canUndo"]);
}

// The selection's Delete is one step however many go, and Select All
// takes every component in the form's order.
TEST_F(WebSessionForm, DeleteOfSeveralIsOneStepAndSelectAllTakesEvery) {
  const TJson before = State()["components"];
  // The third component is used below, so a shorter list has to stop the test here.
  ASSERT_GE(before.size(), 3u);
  Ok({{"cmd", "select"}, {"all", true}});
  TJson names = TJson::array();
  for (const TJson& e : before) names.push_back(e["name"]);
  EXPECT_EQ(State()["selection"], names);
  // The first name is given twice on purpose: three names stand for two components, so the form
  // loses two and the repetition is no error.
  Ok({{"cmd", "delete"}, {"components", {before[0]["name"], before[2]["name"], before[0]["name"]}}});
  EXPECT_EQ(State()["components"].size(), before.size() - 2);
  Ok({{"cmd", "undo"}});
  // The deleted components were at indexes 0 and 2, and equality of the whole lists shows that
  // undo puts them back in their old places, not at the end.
  EXPECT_EQ(State()["components"], before);
  EXPECT_FALSE(State()["form"]["canUndo"]);
}

TEST_F(WebSessionForm, ValueListRowsCarryTheirValues) {
  Ok({{"cmd", "place"}, {"class", "TZvTestGadget"}});
  Ok({{"cmd", "select"}, {"names", {"ZvTestGadget1"}}});
  bool sawActive = false;
  const TJson inspector = State()["inspector"];
  for (const TJson& row : inspector) {
    // The row's own attributes say whether it offers a list, and "values" must be there exactly
    // when they do, in both directions.
    const bool list =
        std::find(row["attributes"].begin(), row["attributes"].end(), "valuelist") != row["attributes"].end();
    EXPECT_EQ(row.contains("values"), list) << row.dump();
    if (row["name"] == "Active") {
      sawActive = true;
      EXPECT_EQ(row["values"], TJson({"False", "True"}));
    }
  }
  // Guards the loop: without an Active row, or with an empty inspector, the checks above would
  // pass without having looked at anything.
  EXPECT_TRUE(sawActive);
}

// The packages that go with one, in order, and the components they take.
TEST_F(WebSessionForm, TheUninstallPlanNamesWhatGoes) {
  // The package is asked for in lower case and answered in its own spelling, so names are matched
  // regardless of case. What depends on a package comes before it in the answer, the order in
  // which they can be taken out.
  const TJson core = Ok({{"cmd", "uninstall-plan"}, {"package", "zarvocoredesign"}});
  EXPECT_EQ(core["packages"], TJson({"ZarvoProtocolsDesign", "ZarvoCoreDesign"}));
  // The five are the whole form: the three of the protocols package, which has to go as well, and
  // the two from the core.
  EXPECT_EQ(core["components"], 5);
  const TJson protocols = Ok({{"cmd", "uninstall-plan"}, {"package", "ZarvoProtocolsDesign"}});
  EXPECT_EQ(protocols["packages"], TJson({"ZarvoProtocolsDesign"}));
  EXPECT_EQ(protocols["components"], 3);  // the mechanisms and the mail client
  // Asking changes nothing; the uninstall then does what was said.
  EXPECT_EQ(State()["components"].size(), 5u);
  // The form now has the server and the TCP client left, and the plan asked for next counts 2
  // instead of 5: it is worked out from the form as it stands.
  Ok({{"cmd", "uninstall"}, {"package", "ZarvoProtocolsDesign"}});
  EXPECT_EQ(State()["components"].size(), 2u);
  EXPECT_EQ(Ok({{"cmd", "uninstall-plan"}, {"package", "ZarvoCoreDesign"}})["components"], 2);
}

// An uninstall that takes the protocols package with the core deletes the
// components of both as one step; its undo installs both packages again and
// brings the components back as they were (the mail client's references to
// the mechanisms among them), its redo uninstalls them again, twice over.
TEST_F(WebSessionForm, AnUninstallIsUndoneWithItsPackages) {
  const TJson before = State();
  auto names = [](const TJson& packages) {
    std::vector<String> list;
    for (const TJson& p : packages) list.push_back(p["name"]);
    return list;
  };
  const std::vector<String> installed = names(before["packages"]);
  // The comparison after an undo sorts the names and expects this list, which works because the
  // order of installation is alphabetical to begin with.
  ASSERT_EQ(installed, (std::vector<String>{"ZarvoCoreDesign", "ZarvoProtocolsDesign", "ZvTestDesign"}));
  Ok({{"cmd", "uninstall"}, {"package", "ZarvoCoreDesign"}});
  // The redo at the end of a round brings back the state in which the round began, so the second
  // pass checks that packages and components survive being restored and removed more than once.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TJson gone = State();
    EXPECT_TRUE(gone["components"].empty());
    // The test package does not depend on the core and stays throughout.
    EXPECT_EQ(names(gone["packages"]), std::vector<String>{"ZvTestDesign"});
    EXPECT_EQ(gone["palette"].dump().find("TZvSMTP"), std::string::npos);
    EXPECT_TRUE(gone["form"]["canUndo"]);
    Ok({{"cmd", "undo"}});
    const TJson back = State();
    // Equality covers places, collections and order, so components created anew by the undo have
    // to be indistinguishable from the old ones in their entries.
    EXPECT_EQ(back["components"], before["components"]);
    // Its pages are in the packages' new load order: the same pages.
    EXPECT_EQ(back["palette"].size(), before["palette"].size());
    EXPECT_NE(back["palette"].dump().find("TZvSMTP"), std::string::npos);
    EXPECT_EQ(back["available"], before["available"]);
    // The uninstall deleted components and so changed the form; undone, it counts as unmodified
    // again, with no step left over from installing the packages.
    EXPECT_FALSE(back["form"]["modified"]);
    EXPECT_FALSE(back["form"]["canUndo"]);
    // In load order, the test package now first.
    std::vector<String> now = names(back["packages"]);
    // The two packages were installed again after ZvTestDesign, which had stayed loaded, so the
    // order differs from the start and only the set of names can be compared.
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, installed);
    // The components' entries hold the references: the client's list
    // shows its mechanisms by name.
    EXPECT_EQ((*Entry(back["components"], "ZvSMTP1"))["collections"][0]["items"], TJson({"ZvSASLPlain1", "ZvSASLLogin1"}));
    Ok({{"cmd", "redo"}});
  }
  EXPECT_TRUE(State()["components"].empty());
}

// Opening and saving put the file's absolute path in front of the recent
// files, in the state and in the list file.
TEST_F(WebSessionForm, OpenAndSaveGoToTheRecentFiles) {
  // The folders config and zarvo-ide do not exist yet, so the session has to create them before
  // the list can be written and read back below.
  const String list = (FTemp.Path() / "config" / "zarvo-ide" / "recent-files").string();
  // The old session is ended first. Assigning alone would construct the new one while the old
  // still lives, as the right-hand side is evaluated before the old object is let go.
  FSession.reset();
  FSession = std::make_unique<TWebSession>(FBitmaps, list);
  // The new session is set up without SetUp's help, so the packages that the form's components
  // come from are installed again. The test package is not needed for this form.
  Ok({{"cmd", "install"}, {"package", "ZarvoCoreDesign"}});
  Ok({{"cmd", "install"}, {"package", "ZarvoProtocolsDesign"}});
  EXPECT_EQ(State()["recent"], TJson::array());
  Ok({{"cmd", "open"}, {"file", FFormFile}});
  const auto cwd = fs::current_path();
  // The working folder belongs to the whole process. It is changed just for the one save, so that
  // "./Other.dfm" has something to be relative to, and put back before any expectation can fail.
  fs::current_path(FTemp.Path());
  Ok({{"cmd", "save"}, {"file", "./Other.dfm"}});
  fs::current_path(cwd);
  const String other = (FTemp.Path() / "Other.dfm").string();
  // The latest comes first, and the "./" of the request is gone from the stored path.
  EXPECT_EQ(State()["recent"], TJson({other, FFormFile}));
  // A failed open and a refused one leave the list.
  const TAnswer failed = Command({{"cmd", "open"}, {"file", FTemp.Path().string()}});
  // The path exists but is a folder, so the request is accepted and the reading fails, which comes
  // back as an exception in the body; the path that does not exist is refused with 404 instead.
  EXPECT_TRUE(failed.Body.contains("exception")) << failed.Body.dump();
  EXPECT_EQ(Command({{"cmd", "open"}, {"file", FTemp.Path().string() + "/none.dfm"}}).Status, 404);
  Ok({{"cmd", "open"}, {"file", FFormFile}});
  // Opening a file that is already listed moves it to the front and does not list it twice.
  EXPECT_EQ(State()["recent"], TJson({FFormFile, other}));
  EXPECT_EQ(Ide::ReadRecentFiles(list), (std::vector<String>{FFormFile, other}));
  // A session started later shows the list.
  FSession.reset();
  FSession = std::make_unique<TWebSession>(FBitmaps, list);
  // Nothing was opened in this session, so the list can only have come from the file.
  EXPECT_EQ(State()["recent"], TJson({FFormFile, other}));
}

// A published state keeps the list it was given while the session changes
// its own.
TEST(ComponentEntries, ACopyKeepsItsEntriesWhileTheListChanges) {
  std::vector<std::string> entries;
  // Each entry has its own number, so an entry that ends up in the wrong place differs from the
  // one expected.
  for (int i = 0; i < 600; ++i) entries.push_back("{\"n\":" + std::to_string(i) + "}");
  Ide::Web::TComponentEntries list;
  list.Assign(entries);
  const Ide::Web::TComponentEntries published = list;
  list.Set(300, "{}");
  list.Set(301, "{\"moved\":1}");
  list.Set(599, "{}");
  // This second copy is taken between two changes of entry 301, so three values have to exist side
  // by side: the original in `published`, the moved one here and "{}" in the list.
  const Ide::Web::TComponentEntries later = list;
  list.Set(301, "{}");
  EXPECT_EQ(published[300], entries[300]);
  EXPECT_EQ(published[301], entries[301]);
  EXPECT_EQ(published[599], entries[599]);
  EXPECT_EQ(later[301], "{\"moved\":1}");
  EXPECT_EQ(list[300], "{}");
  EXPECT_EQ(list[301], "{}");
  EXPECT_EQ(list[0], entries[0]);
  // The list itself is not const, so its address would have another pointer type than those of the
  // two copies, and the type of the braced list in the loop could not be deduced.
  const Ide::Web::TComponentEntries& now = list;
  for (const Ide::Web::TComponentEntries* l : {&published, &later, &now}) {
    const TJson parsed = TJson::parse(l->Text());
    EXPECT_EQ(parsed.size(), 600u);
    // TextSize has to agree with the text to the byte, brackets and commas included, for the
    // copies as for the changed list.
    EXPECT_EQ(l->Text().size(), l->TextSize());
  }
  Ide::Web::TComponentEntries none;
  none.Assign({});
  EXPECT_EQ(none.Text(), "[]");
  // An empty list is still the two brackets, not an empty text.
  EXPECT_EQ(none.TextSize(), 2u);
}

// Splices and sets at random places, of random sizes, against a plain list;
// copies taken on the way keep what they had.
TEST(ComponentEntries, SplicesAsAPlainListDoes) {
  // A fixed seed makes a failure repeatable. The generator's numbers are laid down by the C++
  // standard, while those of the library's distributions are not, so plain remainders give the
  // same steps with any library.
  std::mt19937 random(7);
  // Gives a number from 0 up to n - 1, so n must not be 0. The calls below add one to a size or
  // check that the list is not empty first.
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  int next = 0;
  // Numbers are not used twice, so an entry that was lost, doubled or put in the wrong place
  // cannot look like the right one.
  auto fresh = [&] { return "{\"n\":" + std::to_string(next++) + "}"; };
  std::vector<std::string> model;
  Ide::Web::TComponentEntries list;
  // Each copy is kept with the plain list as it was at that moment; both are checked at the end,
  // after the list has gone through many more changes.
  std::vector<std::pair<Ide::Web::TComponentEntries, std::vector<std::string>>> copies;
  for (int step = 0; step < 1500; ++step) {
    // One more than the size, so that a start just behind the last entry, which is an append,
    // comes up too.
    const std::size_t start = below(model.size() + 1);
    if (step % 7 == 3 && !model.empty()) {
      const std::size_t at = below(model.size());
      model[at] = fresh();
      list.Set(at, model[at]);
    } else {
      // Mostly single entries, as a placement or a deletion; now and then
      // hundreds, as a paste or a cut.
      const std::size_t most = below(10) == 0 ? 600 : 3;
      // Cut off at the end of the list, as erasing past it is undefined for the plain vector. The
      // count is below `most` while the insertion can reach `most`, so the list tends to grow:
      // with 3, up to 2 entries go and up to 3 come.
      const std::size_t count = std::min(model.size() - start, below(most));
      std::vector<std::string> insert;
      for (std::size_t i = 0, n = below(most + 1); i < n; ++i) insert.push_back(fresh());
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(start),
                  model.begin() + static_cast<std::ptrdiff_t>(start + count));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(start), insert.begin(), insert.end());
      // The model has to be changed first: it copies from `insert`, which this call is then free
      // to empty.
      list.Splice(start, count, std::move(insert));
    }
    // Checked at each step and fatal, since the next start is drawn from the model's size and
    // would be out of range for a list that had fallen behind.
    ASSERT_EQ(list.Count(), model.size()) << step;
    if (step % 150 == 0) copies.emplace_back(list, model);
  }
  // The fatal assertion inside needs a function that returns nothing, and it leaves just this
  // lambda, so the other copies are still checked after one fails.
  auto check = [](const Ide::Web::TComponentEntries& l, const std::vector<std::string>& m) {
    std::string text = "[";
    for (std::size_t i = 0; i < m.size(); ++i) {
      ASSERT_EQ(l[i], m[i]) << i;
      text += (i ? "," : "") + m[i];
    }
    text += "]";
    EXPECT_EQ(l.Text(), text);
    EXPECT_EQ(l.TextSize(), text.size());
  };
  check(list, model);
  for (const auto& [copy, was] : copies) check(copy, was);
  list.Splice(0, list.Count(), {});
  EXPECT_EQ(list.Text(), "[]");
  // A splice into an empty list, after one that emptied it: no comma may be left over from what
  // was there.
  list.Splice(0, 0, {"{}"});
  EXPECT_EQ(list.Text(), "[{}]");
}

// ---- files ------------------------------------------------------------------

class WebSessionFiles : public WebSessionForm {
 protected:
  // A null path leaves the field out of the request altogether, which asks for the default folder;
  // that is different from sending a null.
  TJson Files(const TJson& path) {
    TJson request = {{"cmd", "files"}};
    if (!path.is_null()) request["path"] = path;
    return Ok(request);
  }
  // Turns the entries into texts such as "form b.dfm", so that kind, name and order are compared
  // in one go.
  static std::vector<String> Listed(const TJson& answer) {
    std::vector<String> listed;
    for (const TJson& e : answer["entries"]) listed.push_back(e["kind"].get<String>() + " " + e["name"].get<String>());
    return listed;
  }
  void Touch(const fs::path& file) { std::ofstream(file) << "x"; }
};

TEST_F(WebSessionFiles, ListsFoldersThenFormsThenFilesByName) {
  const fs::path dir = FTemp.Path() / "list";
  fs::create_directories(dir / "beta");
  fs::create_directories(dir / "Alpha");
  fs::create_directories(dir / ".hidden");
  // The names mix capitals and small letters, so a plain byte order would be noticed: it would put
  // Zeta before notes.txt. A.DFM and c.Form are forms whatever the case of their endings, while
  // x.dfm.bak has another ending and is a plain file. The quote, backslash and line break have to
  // survive the way through JSON.
  for (const char* name :
       {"b.dfm", "A.DFM", "c.Form", "notes.txt", "Zeta", ".secret.dfm", "x.dfm.bak", "quote\"and\\back\nline"})
    Touch(dir / name);
  // Links are listed by what they lead to where that can be found: this one is a folder. The
  // broken one and the one that leads to itself cannot be resolved and are judged by their names,
  // so broken.dfm is a form and loop a file.
  fs::create_directory_symlink(dir / "beta", dir / "link-to-dir");
  fs::create_symlink(dir / "gone", dir / "broken.dfm");
  fs::create_symlink(dir / "loop", dir / "loop");
  fs::create_symlink(dir / "b.dfm", dir / "link.dfm");
  const TJson answer = Files(dir.string());
  EXPECT_EQ(answer["path"], dir.string());
  EXPECT_EQ(answer["parent"], FTemp.Path().string());
  // The two hidden names are left out without being counted; "more" is about the limit on entries.
  EXPECT_EQ(answer["more"], 0);
  EXPECT_EQ(Listed(answer), (std::vector<String>{"dir Alpha", "dir beta", "dir link-to-dir", "form A.DFM", "form b.dfm",
                                                 "form broken.dfm", "form c.Form", "form link.dfm", "file loop",
                                                 "file notes.txt", "file quote\"and\\back\nline", "file x.dfm.bak",
                                                 "file Zeta"}));
}

// Whether a name is taken, asked of the folder: hidden names and names the
// listing's limit leaves out count, a broken link too; a path is refused.
TEST_F(WebSessionFiles, SaysWhetherANameIsTaken) {
  const fs::path dir = FTemp.Path() / "names";
  fs::create_directories(dir / "sub");
  Touch(dir / ".hidden.dfm");
  Touch(dir / "plain.dfm");
  fs::create_symlink(dir / "gone", dir / "broken.dfm");
  // The broken link counts as taken because the question is about the name in the folder, not
  // about what it leads to.
  const struct {
    const char* Name;
    bool Exists;
  } cases[] = {{".hidden.dfm", true}, {"plain.dfm", true}, {"broken.dfm", true}, {"sub", true}, {"new.dfm", false}};
  for (const auto& c : cases) {
    const TAnswer answer = Command({{"cmd", "files"}, {"path", dir.string()}, {"name", c.Name}});
    ASSERT_EQ(answer.Status, 200) << c.Name;
    EXPECT_EQ(answer.Body["exists"], c.Exists) << c.Name;
  }
  // The field is there only in answer to a name, so a page can tell "free" from "not asked".
  EXPECT_FALSE(Command({{"cmd", "files"}, {"path", dir.string()}}).Body.contains("exists"));
  for (const char* bad : {"", "sub/plain.dfm", "..", "."})
    EXPECT_EQ(Command({{"cmd", "files"}, {"path", dir.string()}, {"name", bad}}).Status, 400) << bad;
}

TEST_F(WebSessionFiles, ResolvesTheAskedPathAlone) {
  const fs::path dir = FTemp.Path() / "a" / "b";
  fs::create_directories(dir);
  Touch(dir / "f.dfm");
  // The dots, the step up and the slash at the end are taken out, leaving the plain path of the
  // folder.
  EXPECT_EQ(Files(FTemp.Path().string() + "/a/./b/../b/")["path"], dir.string());
  // The root has no folder above it, which is shown by a null instead of the root itself.
  EXPECT_EQ(Files("/")["parent"], TJson());
  EXPECT_EQ(Files("/")["path"], "/");
  // Relative: from the working folder.
  const auto cwd = fs::current_path();
  fs::current_path(FTemp.Path());
  // The answer is fetched while the working folder is the test's own, and looked at after it is
  // put back, so a failing expectation cannot leave the process elsewhere.
  const TJson relative = Files("a/b");
  fs::current_path(cwd);
  EXPECT_EQ(relative["path"], dir.string());
  EXPECT_EQ(Listed(relative), std::vector<String>{"form f.dfm"});
}

// Without a path: the folder of the form's file, else the working folder.
TEST_F(WebSessionFiles, StartsAtTheFormsFolder) {
  EXPECT_EQ(Files(TJson())["path"], FTemp.Path().string());
  // A new form has no file yet, so there is no folder to take from it and the working folder is
  // used.
  Ok({{"cmd", "new"}});
  EXPECT_EQ(Files(TJson())["path"], fs::current_path().string());
}

// At most kMaxFileEntries, the first ones in order; "more" counts the rest,
// names that are not UTF-8 among them.
TEST_F(WebSessionFiles, ListsAtMostSoManyEntries) {
  const fs::path dir = FTemp.Path() / "many";
  fs::create_directories(dir / "sub");
  const int files = static_cast<int>(TWebSession::kMaxFileEntries) + 500;
  for (int i = 0; i < files; ++i) {
    char name[32];
    // The zeros in front make the order by name the order by number, so the last entry that fits
    // can be named below.
    snprintf(name, sizeof name, "f%05d.txt", i);
    Touch(dir / name);
  }
  // The byte 0xE9 alone is not UTF-8 and could not be written as JSON text, so this file can be
  // counted but not listed.
  Touch(dir / "caf\xe9.dfm");
  const TJson answer = Files(dir.string());
  // Stops here if the count is wrong, as the expectations after it index the first two entries and
  // the last.
  ASSERT_EQ(answer["entries"].size(), TWebSession::kMaxFileEntries);
  // The folder holds `files` numbered files, the folder sub and the name that is not UTF-8, so two
  // are added to `files` before the limit is taken off.
  EXPECT_EQ(answer["more"], files + 2 - static_cast<int>(TWebSession::kMaxFileEntries));
  EXPECT_EQ(answer["entries"][0]["name"], "sub");
  EXPECT_EQ(answer["entries"][1]["name"], "f00000.txt");
  // The folder sub takes the first of the places, so the files that fit are numbered from 0 to the
  // limit less two.
  EXPECT_EQ(answer["entries"].back()["name"], "f01998.txt");
}

struct TFolderCase {
  const char* Name;
  const char* Path;  // @ for the test's folder
  int Status;
  const char* Message;
};
void PrintTo(const TFolderCase& c, std::ostream* os) { *os << c.Name; }

class WebSessionFolder : public WebSessionFiles, public ::testing::WithParamInterface<TFolderCase> {};

TEST_P(WebSessionFolder, IsRefusedSayingWhy) {
  const TFolderCase& c = GetParam();
  Touch(FTemp.Path() / "file.dfm");
  // A link to itself: resolving it fails with the system's own error rather than with "not found",
  // and that text is expected in the message.
  fs::create_symlink(FTemp.Path() / "loop", FTemp.Path() / "loop");
  String path = c.Path, message = c.Message;
  // Puts the test's folder in for the first @ of the path and of the message. The cases are made
  // before the folder exists, so its name cannot be written into them.
  for (String* s : {&path, &message})
    if (auto at = s->find('@'); at != String::npos) s->replace(at, 1, FTemp.Path().string());
  const TAnswer answer = Command({{"cmd", "files"}, {"path", path}});
  EXPECT_EQ(answer.Status, c.Status);
  EXPECT_EQ(answer.Body["error"], message);
}

// A path that leads through a file is answered like one that is missing, as there is no such
// folder in either case. The loop has the same status but the system's reason, since something is
// there that could not be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebSessionFolder,
    ::testing::Values(TFolderCase{"Missing", "@/none", 404, "no folder @/none"},
                      TFolderCase{"AFile", "@/file.dfm", 404, "no folder @/file.dfm"},
                      TFolderCase{"UnderAFile", "@/file.dfm/x", 404, "no folder @/file.dfm/x"},
                      TFolderCase{"Empty", "", 404, "no folder "},
                      TFolderCase{"ALinkLoop", "@/loop", 404,
                                  "cannot read the folder @/loop: Too many levels of symbolic links"}),
    [](const auto& info) { return String(info.param.Name); });

// A new folder is made where it was asked, by its name alone; a name in
// use, of anything (a file, a hidden folder, a broken link: never followed),
// is refused and what had it is left as it was.
TEST_F(WebSessionFiles, MakesAFolderOfANewNameOnly) {
  const fs::path dir = FTemp.Path() / "made";
  fs::create_directories(dir / ".hidden");
  Touch(dir / "taken.dfm");
  fs::create_symlink(FTemp.Path() / "elsewhere", dir / "broken");
  const TJson made = Ok({{"cmd", "make-folder"}, {"path", dir.string() + "/./"}, {"name", "New Folder"}});
  // The answer gives the tidied path, without the "/./" that was sent, and the name separately.
  EXPECT_EQ(made, (TJson{{"path", dir.string()}, {"name", "New Folder"}}));
  EXPECT_TRUE(fs::is_directory(dir / "New Folder"));
  // The hidden folder is in use as a name, though the listing does not show it, which is why the
  // loop below still finds it refused.
  EXPECT_EQ(Listed(Files(dir.string())), (std::vector<String>{"dir New Folder", "form taken.dfm", "file broken"}));
  for (const char* taken : {"New Folder", "taken.dfm", ".hidden", "broken"}) {
    const TAnswer answer = Command({{"cmd", "make-folder"}, {"path", dir.string()}, {"name", taken}});
    EXPECT_EQ(answer.Status, 409) << taken;
    EXPECT_EQ(answer.Body["error"], (dir / taken).string() + " already exists");
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "taken.dfm"));
  // Following the broken link would have made this folder outside the one that was asked for.
  EXPECT_FALSE(fs::exists(FTemp.Path() / "elsewhere"));
  for (const char* bad : {"", "sub/x", "..", "."})
    EXPECT_EQ(Command({{"cmd", "make-folder"}, {"path", dir.string()}, {"name", bad}}).Status, 400) << bad;
  // A missing folder above the new one is not created on the way.
  EXPECT_EQ(Command({{"cmd", "make-folder"}, {"path", (dir / "none").string()}, {"name", "x"}}).Status, 404);
  EXPECT_EQ(Command({{"cmd", "make-folder"}, {"path", (dir / "taken.dfm").string()}, {"name", "x"}}).Status, 404);
  // Listing falls back to a default folder when no path is given, but making one does not; the
  // check after this looks into the working folder, where a fallback would have put it.
  EXPECT_EQ(Command({{"cmd", "make-folder"}, {"name", "x"}}).Status, 400);
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

// (Even root's mkdir refuses a name longer than the system's limit.)
TEST_F(WebSessionFiles, MakingAFolderTheSystemRefusesSaysWhy) {
  // Linux file systems commonly allow 255 bytes for one name, so 300 is refused by the system and
  // not by a rule of the session. Missing permissions would not do, as they do not stop root.
  const String name(300, 'n');
  const TAnswer answer = Command({{"cmd", "make-folder"}, {"path", FTemp.Path().string()}, {"name", name}});
  EXPECT_EQ(answer.Status, 409);
  const String error = answer.Body["error"];
  // rfind with position 0 can only match at the very start, so this asks whether the message
  // begins with that text without repeating all 300 letters.
  EXPECT_EQ(error.rfind("cannot make the folder " + FTemp.Path().string() + "/nnn", 0), 0) << error;
  EXPECT_TRUE(error.ends_with(": File name too long")) << error;
}

TEST_F(WebSessionFiles, RefusesAPathWithANulByteOrNotAString) {
  // The length is given because the text would otherwise end at the NUL and become "/tmp", a
  // folder that exists. The nine bytes are four, the NUL and four more, and the whole has to be
  // refused, not listed as its first part.
  const TAnswer nul = Command({{"cmd", "files"}, {"path", String("/tmp\0/etc", 9)}});
  EXPECT_EQ(nul.Status, 404);
  EXPECT_EQ(Command({{"cmd", "files"}, {"path", 7}}).Status, 400);
}

}  // namespace

// Commands on the selection named by the version the page drew it from:
// each works on the host's selection, whatever its size, and is refused
// when the selection changed after that version.
class WebSessionSelection : public WebSessionForm {
 protected:
  // As the host does after every command: the parts written, then published.
  std::uint64_t Publish() {
    // Joins a new version number to the parts that Update just wrote, which is how the session
    // knows at which version the selection last changed.
    FSession->Published(++FVersion, Update());
    return FVersion;
  }
  // Returns the version a page would hold after drawing this selection, ready to be sent as
  // "selection" in a command.
  std::uint64_t SelectAndPublish(std::vector<String> names) {
    Ok({{"cmd", "select"}, {"names", names}});
    return Publish();
  }
  std::vector<String> Names() {
    std::vector<String> names;
    const TJson state = State();
    for (const TJson& c : state["components"]) names.push_back(c["name"]);
    return names;
  }
  // The last version handed to the session. It goes up by one with each Publish, so a larger
  // number means a later state.
  std::uint64_t FVersion = 0;
};

TEST_F(WebSessionSelection, CommandsWorkOnTheSelectionTheyName) {
  std::uint64_t v = SelectAndPublish({"ZvTCPServer1", "ZvTCPClient1"});
  Ok({{"cmd", "set"}, {"selection", v}, {"property", "Tag"}, {"value", "7"}});
  // The set reached both and only them.
  auto tagOf = [this](const char* name) {
    Ok({{"cmd", "select"}, {"names", {name}}});
    const TJson state = State();
    for (const TJson& row : state["inspector"])
      if (row["name"] == "Tag") return row["value"].get<String>();
    return String("(no Tag)");
  };
  EXPECT_EQ(tagOf("ZvTCPServer1"), "7");
  EXPECT_EQ(tagOf("ZvTCPClient1"), "7");
  EXPECT_EQ(tagOf("ZvSMTP1"), "0");

  // tagOf selected other components to read their rows, so the earlier version no longer names the
  // pair; it has to be selected and published again.
  v = SelectAndPublish({"ZvTCPServer1", "ZvTCPClient1"});
  const String copied = Ok({{"cmd", "copy"}, {"selection", v}})["text"];
  EXPECT_NE(copied.find("object ZvTCPServer1: TZvTCPServer"), String::npos);
  EXPECT_NE(copied.find("object ZvTCPClient1: TZvTCPClient"), String::npos);
  EXPECT_EQ(copied.find("ZvSMTP1"), String::npos);
  v = Publish();
  Ok({{"cmd", "move"}, {"selection", v}, {"dx", 8}, {"dy", 0}});
  // Both stood at left 16 and end at 24, while the mail client, not selected, stays at 304.
  EXPECT_EQ(EntryOf("ZvTCPServer1")["left"], 24);
  EXPECT_EQ(EntryOf("ZvTCPClient1")["left"], 24);
  EXPECT_EQ(EntryOf("ZvSMTP1")["left"], 304);
  v = Publish();
  EXPECT_EQ(Ok({{"cmd", "duplicate"}, {"selection", v}})["names"], TJson({"ZvTCPServer2", "ZvTCPClient2"}));
  // The duplicates became the selection, so the originals are selected again.
  v = SelectAndPublish({"ZvTCPServer1", "ZvTCPClient1"});
  // A few taken out and added, the rest kept as the host holds it.
  Ok({{"cmd", "select"}, {"selection", v}, {"remove", {"ZvTCPServer1"}}, {"add", {"ZvSMTP1", "ZvTCPClient1"}}});
  // What was kept comes first and what was added follows, so the order is not the form's, where
  // the mail client stands before the TCP client. Adding ZvTCPClient1, which was still selected,
  // does not double it.
  EXPECT_EQ(State()["selection"], TJson({"ZvTCPClient1", "ZvSMTP1"}));
  v = Publish();
  Ok({{"cmd", "delete"}, {"selection", v}});
  EXPECT_EQ(Names(), (std::vector<String>{"ZvTCPServer1", "ZvSASLPlain1", "ZvSASLLogin1", "ZvTCPServer2", "ZvTCPClient2"}));
  Ok({{"cmd", "undo"}});
  v = SelectAndPublish({"ZvTCPServer2", "ZvTCPClient2"});
  EXPECT_NE(String(Ok({{"cmd", "cut"}, {"selection", v}})["text"]).find("ZvTCPServer2"), String::npos);
  // The undo had brought the form back to seven components, and the cut takes two.
  EXPECT_EQ(Names().size(), 5u);
}

// A request naming the selection at a version after which it changed, or
// malformed, changes nothing.
TEST_F(WebSessionSelection, ARefusedSelectionChangesNothing) {
  const std::uint64_t drawn = SelectAndPublish({"ZvTCPServer1", "ZvTCPClient1"});
  // Another page changed the selection: published after `drawn`.
  const std::uint64_t now = SelectAndPublish({"ZvSMTP1"});
  const TJson before = State();
  struct TCase {
    const char* Name;
    TJson Request;
    int Status;
    const char* Message;
  };
  // These two texts are named variables because the cases keep pointers into them; temporaries
  // would be gone before the loop reads them.
  const std::string stale = "the selection has changed since version " + std::to_string(drawn) + "; nothing was done";
  const std::string beyond = "\"selection\" must be the version of a state, up to " + std::to_string(now);
  // A version that was overtaken answers 409, so a page can draw again and retry, while one that
  // was not published yet, or is no version, or comes together with names, is a malformed request
  // and answers 400. A null message means that just the status is compared.
  const TCase cases[] = {
      {"DeleteStale", {{"cmd", "delete"}, {"selection", drawn}}, 409, stale.c_str()},
      {"SetStale", {{"cmd", "set"}, {"selection", drawn}, {"property", "Tag"}, {"value", "3"}}, 409, stale.c_str()},
      {"CutStale", {{"cmd", "cut"}, {"selection", drawn}}, 409, stale.c_str()},
      {"CopyStale", {{"cmd", "copy"}, {"selection", drawn}}, 409, stale.c_str()},
      {"DuplicateStale", {{"cmd", "duplicate"}, {"selection", drawn}}, 409, stale.c_str()},
      {"MoveStale", {{"cmd", "move"}, {"selection", drawn}, {"dx", 8}, {"dy", 8}}, 409, stale.c_str()},
      {"SelectStale", {{"cmd", "select"}, {"selection", drawn}, {"add", {"ZvTCPServer1"}}}, 409, stale.c_str()},
      {"NotYetPublished", {{"cmd", "delete"}, {"selection", now + 1}}, 400,
       beyond.c_str()},
      {"NotAVersion", {{"cmd", "delete"}, {"selection", true}}, 400, nullptr},
      {"Negative", {{"cmd", "delete"}, {"selection", -1}}, 400, nullptr},
      {"WithNames", {{"cmd", "delete"}, {"selection", now}, {"components", {"ZvSMTP1"}}}, 400, nullptr},
      {"SelectWithNames", {{"cmd", "select"}, {"selection", now}, {"names", {"ZvSMTP1"}}}, 400, nullptr},
      {"AddsAnUnknown", {{"cmd", "select"}, {"selection", now}, {"add", {"Nope"}}}, 404, "no component Nope"},
  };
  for (const TCase& c : cases) {
    const TAnswer answer = Command(c.Request);
    EXPECT_EQ(answer.Status, c.Status) << c.Name << " " << answer.Body.dump();
    if (c.Message) {
      EXPECT_EQ(answer.Body["error"], c.Message) << c.Name;
    }
    // Compared after each case, so a command that did change something is reported under its own
    // name and not under a later one.
    EXPECT_EQ(State(), before) << c.Name;
  }
  // A selection changed and not yet published (an editor selecting) is
  // as changed as one published.
  Ok({{"cmd", "select"}, {"names", {"ZvTCPClient1"}}});
  // Writes the parts but does not publish them, so no version names the new selection yet; `now`
  // is nevertheless out of date.
  Update();
  EXPECT_EQ(Command({{"cmd", "delete"}, {"selection", now}}).Status, 409);
  EXPECT_EQ(Names().size(), 5u);
  // An empty selection has nothing to delete or set.
  const std::uint64_t none = SelectAndPublish({});
  EXPECT_EQ(Command({{"cmd", "delete"}, {"selection", none}}).Status, 400);
  EXPECT_EQ(Command({{"cmd", "set"}, {"selection", none}, {"property", "Tag"}, {"value", "1"}}).Status, 400);
  // A selection changed and changed back has changed.
  const std::uint64_t first = SelectAndPublish({"ZvTCPClient1"});
  SelectAndPublish({"ZvSMTP1"});
  SelectAndPublish({"ZvTCPClient1"});
  // The components selected are the same as at `first`, but what counts is whether the selection
  // changed since, not whether it is equal again.
  EXPECT_EQ(Command({{"cmd", "delete"}, {"selection", first}}).Status, 409);
  // A version before other changes, the selection the same since, names it.
  const std::uint64_t drawnAt = Publish();
  // The set and the move change other parts of the state and name their component themselves, so
  // they leave the selection as it was, and the older version still stands for it.
  Ok(SetOf("ZvSMTP1", "Tag", "4"));
  Ok({{"cmd", "move"}, {"moves", {{{"component", "ZvSMTP1"}, {"left", 400}, {"top", 16}}}}});
  Publish();
  Ok({{"cmd", "delete"}, {"selection", drawnAt}});
  EXPECT_TRUE(EntryOf("ZvTCPClient1").is_null());
}

namespace {

// The form as text: the text handed out, an edit applied as one step that
// the components' part follows, and a text refused by its line.
TEST_F(WebSessionForm, TheFormAsTextIsAppliedAsOneStepAndRefusedByItsLine) {
  Ok({{"cmd", "select"}, {"names", {"ZvTCPClient1", "ZvSMTP1"}}});
  const String text = Ok({{"cmd", "form-text"}})["text"];
  // The text handed out is the file byte for byte, so opening and writing back neither reorders
  // nor reformats. The replacements below and the later comparison with `edited` depend on it.
  EXPECT_EQ(text, kForm);
  String edited = text;
  const String client = "  object ZvTCPClient1: TZvTCPClient\n    Left = 16\n";
  ASSERT_NE(edited.find(client), String::npos);
  // Host is put before Left, where the form's own writing has it; in another place the text read
  // back would differ from `edited`.
  edited.replace(edited.find(client), client.size(),
                 "  object ZvTCPClient1: TZvTCPClient\n    Host = 'example.org'\n    Left = 40\n");
  const String smtp = "  object ZvSMTP1: TZvSMTP";
  // In a text there is nothing to tie a new name to an old component, so this removes ZvSMTP1 and
  // brings in Mail. That is why the selection below keeps ZvTCPClient1 and loses the other.
  edited.replace(edited.find(smtp), smtp.size(), "  object Mail: TZvSMTP");
  Ok({{"cmd", "apply-form-text"}, {"text", edited}});
  EXPECT_EQ(EntryOf("ZvTCPClient1")["left"], 40);
  EXPECT_EQ(EntryOf("ZvSMTP1"), TJson());
  EXPECT_NE(EntryOf("Mail"), TJson());
  EXPECT_EQ(State()["selection"], TJson({"ZvTCPClient1"}));
  EXPECT_TRUE(State()["form"]["modified"]);
  EXPECT_EQ(Ok({{"cmd", "form-text"}})["text"], edited);
  Ok({{"cmd", "undo"}});
  EXPECT_EQ(EntryOf("ZvTCPClient1")["left"], 16);
  EXPECT_NE(EntryOf("ZvSMTP1"), TJson());
  EXPECT_EQ(EntryOf("Mail"), TJson());
  // One undo takes back the changed place, the added host and the exchanged component together,
  // and the form is as it was opened.
  EXPECT_FALSE(State()["form"]["modified"]);
  EXPECT_EQ(Ok({{"cmd", "form-text"}})["text"], kForm);
  // Redo and undo again with no state taken between them: the components
  // made anew may stand where the ones the entries last saw stood.
  Ok({{"cmd", "redo"}});
  Ok({{"cmd", "undo"}});
  Ok({{"cmd", "redo"}});
  EXPECT_EQ(EntryOf("ZvTCPClient1")["left"], 40);
  EXPECT_EQ(State()["components"], Fresh());
  Ok({{"cmd", "undo"}});

  // An error: 422 with its line, and nothing changed.
  const TJson before = State();
  String bad = text;
  bad.replace(bad.find("    Left = 112\n"), 15, "    Left = 'x'\n");
  const TAnswer refused = Command({{"cmd", "apply-form-text"}, {"text", bad}});
  EXPECT_EQ(refused.Status, 422) << refused.Body.dump();
  EXPECT_EQ(refused.Body["line"], 13) << refused.Body.dump();
  EXPECT_NE(refused.Body["error"].get<String>().find("line 13: "), String::npos) << refused.Body.dump();
  // The lines before the error were good, so an attempt that applied the text as it read would
  // have changed the form already.
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Command({{"cmd", "apply-form-text"}}).Status, 400);
}

// A form whose text would not fit in a request is not offered as text.
TEST_F(WebSessionForm, AFormTooBigForARequestIsNotOfferedAsText) {
  String big = "object Form1: TForm\n";
  // Adds components until the text is just larger than a request may be. It is opened from a file,
  // which does not have to pass through a request, so the form itself loads.
  for (int i = 1; big.size() <= Ide::Web::kMaxRequestBody; ++i)
    big += "  object ZvTCPClient" + std::to_string(i) + ": TZvTCPClient\n    Host = 'a.example.org'\n  end\n";
  big += "end\n";
  const String file = (FTemp.Path() / "Big.dfm").string();
  std::ofstream(file) << big;
  Ok({{"cmd", "open"}, {"file", file}});
  const TAnswer answer = Command({{"cmd", "form-text"}});
  // The answer is shortened in the failure message, as it might hold the whole text if the form
  // were handed out after all.
  EXPECT_EQ(answer.Status, 413) << answer.Body.dump().substr(0, 200);
  // The size is that of the form's text, which is as long as the file it came from, so the
  // components written without Left and Top get no lines added for them.
  EXPECT_EQ(answer.Body["bytes"], big.size());
}

}  // namespace
