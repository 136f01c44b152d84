// The browser designer's session on a form that another IDE wrote: the
// carried part (the objects it does not design, where they stand in the
// form's tree and on the form), written again only when they may have
// changed and published only when its text did; the form selected, its
// inspector rows and its rename as one undo step; what is refused.
#include "ide/web/WebSession.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/web/SessionFixture.h"

namespace {

using Ide::Web::TAnswer;
using Ide::Web::TJson;
using Ide::Web::TWebSession;
using System::String;
namespace fs = std::filesystem;

const fs::path kFiles = fs::path(ZV_SOURCE_DIR) / "tests" / "scripts" / "carried.files";

constexpr std::uint32_t Bit(int part) { return 1u << part; }

class WebSessionCarried : public TSessionFixture {
 protected:
  virtual const char* FileName() const { return "settings.dfm"; }
  void SetUp() override {
    char pattern[] = "/tmp/zv-session-carried-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FTemp = pattern;
    for (const char* package : {"ZarvoCoreDesign", "ZarvoProtocolsDesign"})
      ASSERT_EQ(Command({{"cmd", "install"}, {"package", package}}).Status, 200) << package;
    FFile = (FTemp / FileName()).string();
    fs::copy_file(kFiles / FileName(), FFile);
    Ok({{"cmd", "open"}, {"file", FFile}});
    ASSERT_TRUE(State()["messages"].empty()) << State()["messages"].dump();
  }
  void TearDown() override {
    FSession.reset();
    std::error_code ignored;
    fs::remove_all(FTemp, ignored);
  }

  std::vector<String> Paths() {
    const TJson state = State();
    std::vector<String> paths;
    for (const TJson& o : state["carried"]) paths.push_back(o["path"]);
    return paths;
  }
  static std::vector<String> Rows(const TJson& inspector) {
    std::vector<String> rows;
    for (const TJson& row : inspector)
      rows.push_back(row["name"].get<String>() + "=" + row["value"].get<String>() + (row["readOnly"] ? " ro" : ""));
    return rows;
  }

  fs::path FTemp;
  String FFile;
};

// The text and the binary file of one form show alike.
class WebSessionCarriedFile : public WebSessionCarried, public ::testing::WithParamInterface<const char*> {
  const char* FileName() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Files, WebSessionCarriedFile, ::testing::Values("settings.dfm", "settings.bin"),
                         [](const auto& info) { return String(info.param).substr(9); });

TEST_P(WebSessionCarriedFile, ShowsEachObjectWhereItStandsAndTheFormsClass) {
  const TJson state = State();
  // A nested object's bounds are on the form: its parent's Left and Top added.
  EXPECT_EQ(state["carried"], TJson::parse(R"([
    {"path":"pnlButtons","name":"pnlButtons","class":"TPanel","depth":1,"installed":false,"parent":null,
     "component":null,"before":0,"bounds":{"left":0,"top":199,"width":320,"height":41}},
    {"path":"pnlButtons.btnOK","name":"btnOK","class":"TButton","depth":2,"installed":false,"parent":0,
     "component":null,"before":0,"bounds":{"left":152,"top":207,"width":75,"height":25}},
    {"path":"ImageList1","name":"ImageList1","class":"TImageList","depth":1,"installed":false,"parent":null,
     "component":null,"before":2}])"));
  EXPECT_EQ(state["form"]["name"], "SettingsForm");
  EXPECT_EQ(state["form"]["class"], "TSettingsForm");
  EXPECT_EQ(state["form"]["selected"], false);
  Ok({{"cmd", "select"}, {"form", true}});
  EXPECT_EQ(Rows(State()["inspector"]),
            (std::vector<String>{"Name=SettingsForm", "Left=192 ro", "Top=107 ro", "Caption='Mail settings' ro",
                                 "ClientHeight=240 ro", "Font.Style=[fsBold] ro", "OnCreate=FormCreate ro",
                                 "PixelsPerInch=96 ro", "TextHeight=13 ro"}));
  // Every open and new form counts: a page tells what an open brought by it.
  const std::int64_t opened = state["form"]["opened"];
  Ok({{"cmd", "open"}, {"file", FFile}});
  EXPECT_EQ(State()["form"]["opened"], opened + 1);
  EXPECT_EQ(State()["form"]["selected"], false);
  Ok({{"cmd", "new"}});
  EXPECT_EQ(State()["form"]["opened"], opened + 2);
  EXPECT_EQ(State()["carried"], TJson::array());
  EXPECT_EQ(State()["form"]["class"], "TForm");
}

// After each change the carried part is what the designer carries, and it
// is published exactly when its text changed.
struct TChangeCase {
  const char* Name;
  std::vector<TJson> Requests;
  bool Changes;  // whether the last of them changes the part
  std::vector<String> Paths;
};
void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

class WebSessionCarriedChange : public WebSessionCarried, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(WebSessionCarriedChange, IsPublishedExactlyWhenItChanges) {
  const TChangeCase& c = GetParam();
  Update();
  std::uint32_t changed = 0;
  for (const TJson& request : c.Requests) {
    Ok(request);
    changed = Update();
  }
  EXPECT_EQ((changed & Bit(Ide::Web::spCarried)) != 0, c.Changes) << State()["carried"].dump();
  EXPECT_EQ(Paths(), c.Paths);
  // Nothing stale: the part is what a new session shows of the form saved.
  const TJson carried = State()["carried"];
  const String saved = (FTemp / "saved.dfm").string();
  Ok({{"cmd", "save"}, {"file", saved}});
  FSession.reset();
  FSession = std::make_unique<TWebSession>(FBitmaps);
  for (const char* package : {"ZarvoCoreDesign", "ZarvoProtocolsDesign"}) Ok({{"cmd", "install"}, {"package", package}});
  Ok({{"cmd", "open"}, {"file", saved}});
  EXPECT_EQ(State()["carried"], carried);
}

TJson PasteOf(const char* text) { return {{"cmd", "paste"}, {"text", text}}; }
TJson Named(const char* cmd, const char* field, const TJson& value) { return {{"cmd", cmd}, {field, value}}; }
// A peer's button, whose name the form has: it comes as btnOK1.
const char* const kPeerButton = "object btnOK: TButton\n  Left = 8\n  Top = 16\n  Width = 75\n  Height = 25\nend\n";
// A designed component with an object inside it.
const char* const kHolder =
    "object Holder: TZvTCPServer\n  Left = 400\n  Top = 304\n  object Inner: TLabel\n    Left = 2\n    Top = 3\n"
    "    Width = 40\n    Height = 13\n  end\nend\n";
const std::vector<String> kAsRead = {"pnlButtons", "pnlButtons.btnOK", "ImageList1"};
const TJson kUndo = {{"cmd", "undo"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, WebSessionCarriedChange,
    ::testing::Values(
        // What leaves every carried object where it stands sends nothing.
        TChangeCase{"PlaceAtTheEnd", {{{"cmd", "place"}, {"class", "TZvTCPClient"}}}, false, kAsRead},
        TChangeCase{"MoveAndSet",
                    {{{"cmd", "move"}, {"moves", {{{"component", "SMTP"}, {"left", 200}, {"top", 96}}}}},
                     {{"cmd", "set"}, {"component", "SMTP"}, {"property", "Port"}, {"value", "465"}}},
                    false,
                    kAsRead},
        TChangeCase{"RenameOfTheForm", {Named("rename-form", "name", "MailSettings")}, false, kAsRead},
        TChangeCase{"SelectOfTheForm", {Named("select", "form", true)}, false, kAsRead},
        // A delete before an object changes its place among the components.
        TChangeCase{"DeleteBeforeOne", {Named("delete", "component", "Login")}, true, kAsRead},
        TChangeCase{"DeleteAndUndo", {Named("delete", "component", "Login"), kUndo}, true, kAsRead},
        TChangeCase{"PasteOfAPeersControl",
                    {PasteOf(kPeerButton)},
                    true,
                    {"pnlButtons", "pnlButtons.btnOK", "ImageList1", "btnOK1"}},
        TChangeCase{"PasteOfAPeersControlUndone", {PasteOf(kPeerButton), kUndo}, true, kAsRead},
        TChangeCase{"PasteOfAComponentWithAnObjectInside",
                    {PasteOf(kHolder)},
                    true,
                    {"pnlButtons", "pnlButtons.btnOK", "ImageList1", "Holder.Inner"}},
        // The object inside follows its component's name.
        TChangeCase{"RenameOfItsComponent",
                    {PasteOf(kHolder),
                     {{"cmd", "set"}, {"component", "Holder"}, {"property", "Name"}, {"value", "Keeper"}}},
                    true,
                    {"pnlButtons", "pnlButtons.btnOK", "ImageList1", "Keeper.Inner"}},
        TChangeCase{"DeleteOfItsComponent", {PasteOf(kHolder), Named("delete", "component", "Holder")}, true, kAsRead},
        TChangeCase{"DeleteOfItsComponentUndone",
                    {PasteOf(kHolder), Named("delete", "component", "Holder"), kUndo},
                    true,
                    {"pnlButtons", "pnlButtons.btnOK", "ImageList1", "Holder.Inner"}}),
    [](const auto& info) { return String(info.param.Name); });

// The object inside a designed component is placed from the component's
// place, which follows a move.
TEST_F(WebSessionCarried, AnObjectInsideAComponentFollowsItsPlace) {
  Ok(PasteOf(kHolder));
  auto inner = [&] { return State()["carried"].back(); };
  EXPECT_EQ(inner()["component"], "Holder");
  EXPECT_EQ(inner()["parent"], nullptr);
  EXPECT_EQ(inner()["bounds"], TJson::parse(R"({"left":402,"top":307,"width":40,"height":13})"));
  Update();
  Ok({{"cmd", "move"}, {"moves", {{{"component", "Holder"}, {"left", 96}, {"top", 304}}}}});
  EXPECT_TRUE(Update() & Bit(Ide::Web::spCarried));
  EXPECT_EQ(inner()["bounds"]["left"], 98);
}

// An object of an installed class inside another is carried too, and says
// that its class is installed until its package goes.
TEST_F(WebSessionCarried, SaysWhetherEachClassIsInstalledAsPackagesComeAndGo) {
  Ok(PasteOf("object Box: TGroupBox\n  Left = 8\n  object Client: TZvTCPClient\n  end\nend\n"));
  auto installed = [&] {
    const TJson state = State();
    std::vector<String> flags;
    for (const TJson& o : state["carried"]) flags.push_back(o["path"].get<String>() + (o["installed"] ? " yes" : " no"));
    return flags;
  };
  EXPECT_EQ(installed(), (std::vector<String>{"pnlButtons no", "pnlButtons.btnOK no", "ImageList1 no", "Box no",
                                              "Box.Client yes"}));
  Update();
  Ok(Named("uninstall", "package", "ZarvoCoreDesign"));
  EXPECT_TRUE(Update() & Bit(Ide::Web::spCarried));
  EXPECT_EQ(installed().back(), "Box.Client no");
  Ok(Named("install", "package", "ZarvoCoreDesign"));
  EXPECT_EQ(installed().back(), "Box.Client yes");
}

// The form selected shows its rows; its Name renames it with its class as
// one step, which undo and redo take back and forth; components selected
// in any way are the selection instead.
TEST_F(WebSessionCarried, TheFormIsSelectedAndRenamedAsOneStep) {
  Update();
  Ok({{"cmd", "select"}, {"names", {"SMTP"}}});
  Update();
  Ok(Named("select", "form", true));
  const std::uint32_t selected = Update();
  EXPECT_EQ(selected, Bit(Ide::Web::spForm) | Bit(Ide::Web::spSelection) | Bit(Ide::Web::spInspector) |
                          Bit(Ide::Web::spVerbs));
  TJson state = State();
  EXPECT_EQ(state["form"]["selected"], true);
  EXPECT_EQ(state["selection"], TJson::array());
  EXPECT_EQ(state["verbs"], TJson::array());
  EXPECT_EQ(state["inspector"][0], TJson::parse(R"({"name":"Name","value":"SettingsForm","attributes":[],
                                                    "readOnly":false})"));
  // Selected again: nothing to publish.
  Ok(Named("select", "form", true));
  EXPECT_EQ(Update(), 0u);

  Ok(Named("rename-form", "name", "MailSettings"));
  EXPECT_EQ(Update() & ~(Bit(Ide::Web::spForm) | Bit(Ide::Web::spInspector)), 0u);
  state = State();
  EXPECT_EQ(state["form"]["name"], "MailSettings");
  EXPECT_EQ(state["form"]["class"], "TMailSettings");
  EXPECT_EQ(state["form"]["modified"], true);
  EXPECT_EQ(state["form"]["selected"], true);
  EXPECT_EQ(state["inspector"][0]["value"], "MailSettings");
  // One step: one undo gives the file's name and class back, unmodified.
  Ok(kUndo);
  state = State();
  EXPECT_EQ(state["form"]["name"], "SettingsForm");
  EXPECT_EQ(state["form"]["class"], "TSettingsForm");
  EXPECT_EQ(state["form"]["modified"], false);
  EXPECT_EQ(state["form"]["canUndo"], false);
  EXPECT_EQ(state["form"]["selected"], true);
  EXPECT_EQ(state["inspector"][0]["value"], "SettingsForm");
  Ok({{"cmd", "redo"}});
  EXPECT_EQ(State()["form"]["class"], "TMailSettings");

  // A component selected, by a command or a paste, ends the form's selection.
  Ok({{"cmd", "select"}, {"names", TJson::array()}});
  EXPECT_EQ(State()["form"]["selected"], false);
  EXPECT_EQ(State()["inspector"], TJson::array());
  Ok(Named("select", "form", true));
  Ok(PasteOf("object ZvTCPClient1: TZvTCPClient\nend\n"));
  state = State();
  EXPECT_EQ(state["form"]["selected"], false);
  EXPECT_EQ(state["selection"], TJson({"ZvTCPClient1"}));
  EXPECT_EQ(Rows(state["inspector"])[1], "Name=ZvTCPClient1");
}

// A name the form cannot take is the designer's error, shown as a message
// box, and changes nothing else; a malformed request is refused and changes
// nothing at all.
struct TRefusalCase {
  const char* Name;
  TJson Request;
  int Status;     // 200: the designer's exception
  const char* Message;
};
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

class WebSessionCarriedRefusal : public WebSessionCarried, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(WebSessionCarriedRefusal, ChangesNothing) {
  const TRefusalCase& c = GetParam();
  Ok(Named("select", "form", true));
  TJson before = State();
  Update();
  const TAnswer answer = Command(c.Request);
  EXPECT_EQ(answer.Status, c.Status) << answer.Body.dump();
  TJson after = State();
  if (c.Status == 200) {
    EXPECT_EQ(answer.Body["exception"]["message"], c.Message);
    ASSERT_EQ(after["messages"].size(), 1u);
    EXPECT_EQ(after["messages"][0]["text"], c.Message);
    EXPECT_EQ(after["messages"][0]["class"], "EComponentError");
    after.erase("messages");
    before.erase("messages");
  } else {
    EXPECT_EQ(answer.Body["error"], c.Message);
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebSessionCarriedRefusal,
    ::testing::Values(
        TRefusalCase{"RenameToAComponentsName", Named("rename-form", "name", "smtp"), 200,
                     "A component named SMTP already exists"},
        TRefusalCase{"RenameToAKeyword", Named("rename-form", "name", "object"), 200,
                     "'object' is not a valid component name"},
        TRefusalCase{"RenameToNoIdentifier", Named("rename-form", "name", "1st form"), 200,
                     "'1st form' is not a valid component name"},
        TRefusalCase{"RenameToNothing", Named("rename-form", "name", ""), 200, "'' is not a valid component name"},
        TRefusalCase{"RenameWithoutAName", {{"cmd", "rename-form"}}, 400, "\"name\" must be a string"},
        TRefusalCase{"RenameToANumber", Named("rename-form", "name", 5), 400, "\"name\" must be a string"},
        TRefusalCase{"SelectOfTheFormThatIsFalse", Named("select", "form", false), 400,
                     "\"form\" must be true, without \"names\" or \"all\""},
        TRefusalCase{"SelectOfTheFormWithNames", {{"cmd", "select"}, {"form", true}, {"names", {"SMTP"}}}, 400,
                     "\"form\" must be true, without \"names\" or \"all\""},
        TRefusalCase{"SelectOfAnUnknownComponent", {{"cmd", "select"}, {"names", {"pnlButtons"}}}, 404,
                     "no component pnlButtons"},
        TRefusalCase{"SetOfACarriedObject",
                     {{"cmd", "set"}, {"component", "btnOK"}, {"property", "Caption"}, {"value", "Go"}},
                     404,
                     "no component btnOK"},
        TRefusalCase{"DeleteOfACarriedObject", Named("delete", "component", "ImageList1"), 404,
                     "no component ImageList1"}),
    [](const auto& info) { return String(info.param.Name); });

}  // namespace
