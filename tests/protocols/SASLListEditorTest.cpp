// The SASL list editor and its property editor, driven as the designer
// drives them: the dialog's actions run through their update handlers, the
// modal dialog answered through its input loop.
#include "protocols/ZvDsnSASLListEditorForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "designide/DesignIntf.h"
#include "protocols/ZvDsnRegister.h"
#include "protocols/ZvDsnSASLListEditor.h"
#include "runtime/ZarvoProtocols/ZvProtocolClasses.h"
#include "runtime/ZarvoProtocols/ZvSASL.h"
#include "support/ModalDialogs.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"

namespace {

using ZvTest::TInputScope;
using ZvTest::TStubDesigner;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using System::String;
using ZvDsnSASLListEditorForm::TfrmSASLListEditor;
using ZvSASL::TZvSASL;
using ZvSASLCollection::TZvSASLEntries;

// Copies the texts in row order, so that a test compares a whole list box, its length included, in
// one expectation.
std::vector<String> Rows(const StdCtrls::TListBox* list) {
  std::vector<String> rows;
  for (int i = 0; i < list->Items()->Count(); ++i) rows.push_back(list->Items()->Get(i));
  return rows;
}

// The mechanisms an entry list refers to, by name ("-" for none).
std::vector<String> Names(const TZvSASLEntries& entries) {
  std::vector<String> names;
  for (int i = 0; i < entries.Count(); ++i) {
    // An entry may exist without a mechanism, so SASL() can be null here. The dash keeps that
    // entry's place, and positions in the result still match positions in the entry list.
    TZvSASL* m = entries.Items(i)->SASL();
    names.push_back(m ? m->Name() : String("-"));
  }
  return names;
}

// Three mechanisms on a form of their own, the client's entries, and a
// dialog made after them (its constructor lists the mechanisms).
class SASLListEditorTest : public ::testing::Test {
 protected:
  SASLListEditorTest() : FForm(std::make_unique<Classes::TComponent>(nullptr)), FEntries(FForm.get()) {
    Plain = Make<ZvSASLPlain::TZvSASLPlain>("Plain");
    Login = Make<ZvSASLLogin::TZvSASLLogin>("Login");
    Anonymous = Make<ZvSASLAnonymous::TZvSASLAnonymous>("Anon");
    // Made after the mechanisms have their names, since the rows take their text from them when
    // they are listed.
    FDialog = std::make_unique<TfrmSASLListEditor>(nullptr);
  }

  // The form owns what is made here, so the pointer stays valid as long as FForm lives and a test
  // has nothing to free.
  template <class T>
  T* Make(const char* name) {
    T* m = new T(FForm.get());
    m->SetName(name);
    return m;
  }

  // Replaces the fixture's entries and hands them to the dialog. A null in the list makes an entry
  // without a mechanism. Clearing first lets one test call this several times.
  void Assign(std::initializer_list<TZvSASL*> mechanisms) {
    FEntries.Clear();
    for (TZvSASL* m : mechanisms) FEntries.Add()->SetSASL(m);
    FDialog->SetList(&FEntries);
  }

  // The enabled states of Add, Remove, Move Up, Move Down after idle work.
  std::vector<bool> Enabled() {
    std::vector<bool> states;
    for (ActnList::TAction* a : {FDialog->actAdd, FDialog->actRemove, FDialog->actMoveUp, FDialog->actMoveDown}) {
      // Runs the action's update handler by hand, as no idle loop turns in the test. Without it
      // Enabled would answer with the state of the last update.
      a->Update();
      states.push_back(a->Enabled());
    }
    return states;
  }

  std::vector<String> Written() {
    TZvSASLEntries out(FForm.get());
    // This entry has no mechanism; if GetList appended instead of replacing, each result would
    // begin with a stray "-".
    out.Add();  // rewritten in full
    FDialog->GetList(&out);
    return Names(out);
  }

  // The order of these members matters. FEntries is built from FForm, so the form must come first,
  // and since members are destroyed in reverse, the dialog goes before the entries and the form
  // with its mechanisms goes last.
  std::unique_ptr<Classes::TComponent> FForm;
  TZvSASLEntries FEntries;
  TZvSASL* Plain;
  TZvSASL* Login;
  TZvSASL* Anonymous;
  std::unique_ptr<TfrmSASLListEditor> FDialog;
};

TEST_F(SASLListEditorTest, StartsWithEveryMechanismAvailableAndTheCaptionUnformatted) {
  // A row reads component name, colon, service name, and the rows stand in the order in which the
  // fixture made the mechanisms.
  EXPECT_THAT(Rows(FDialog->lbAvailable), ElementsAre("Plain: PLAIN", "Login: LOGIN", "Anon: ANONYMOUS"));
  EXPECT_TRUE(Rows(FDialog->lbAssigned).empty());
  EXPECT_EQ(FDialog->Caption(), "Editing SASL List for %s");
  EXPECT_THAT(Enabled(), ElementsAre(false, false, false, false));
  EXPECT_TRUE(Written().empty());
  FDialog->SetComponentName("ZvSMTP1");
  EXPECT_EQ(FDialog->Caption(), "Editing SASL List for ZvSMTP1");
  // Glyphs: two cells each, from this package's resources.
  for (ExtCtrls::TSpeedButton* b : {FDialog->sbAdd, FDialog->sbRemove, FDialog->sbUp, FDialog->sbDown}) {
    // Two cells in a width of 32 make each cell 16 pixels wide.
    EXPECT_EQ(b->Glyph()->Width(), 32) << b->Name();
    EXPECT_EQ(b->NumGlyphs(), 2) << b->Name();
    EXPECT_EQ(b->Caption(), "") << b->Name();
    EXPECT_TRUE(b->ShowHint()) << b->Name();
  }
  EXPECT_EQ(FDialog->sbAdd->Hint(), "Add");
  EXPECT_EQ(FDialog->sbDown->Hint(), "Move Down");
}

TEST_F(SASLListEditorTest, AssignedMechanismsAreNotAvailableAndOneReferredToTwiceShowsTwice) {
  Assign({Login, Plain, Login});
  // Rows stand for entries, not for mechanisms: three entries give three rows although two of them
  // share Login.
  EXPECT_THAT(Rows(FDialog->lbAssigned), ElementsAre("Login: LOGIN", "Plain: PLAIN", "Login: LOGIN"));
  EXPECT_THAT(Rows(FDialog->lbAvailable), ElementsAre("Anon: ANONYMOUS"));
  EXPECT_THAT(Written(), ElementsAre("Login", "Plain", "Login"));
}

TEST_F(SASLListEditorTest, AddMovesTheSelectedMechanismToTheEndAndSelectsNothing) {
  Assign({Login});
  // With Login assigned, the available rows are Plain at 0 and Anon at 1.
  FDialog->lbAvailable->SetItemIndex(1);  // Anon
  EXPECT_TRUE(Enabled()[0]);
  FDialog->actAdd->Execute();
  EXPECT_THAT(Rows(FDialog->lbAssigned), ElementsAre("Login: LOGIN", "Anon: ANONYMOUS"));
  EXPECT_THAT(Rows(FDialog->lbAvailable), ElementsAre("Plain: PLAIN"));
  EXPECT_EQ(FDialog->lbAvailable->ItemIndex(), -1);
  EXPECT_EQ(FDialog->lbAssigned->ItemIndex(), -1);
  EXPECT_THAT(Enabled(), ElementsAre(false, false, false, false));
  // Without a selection the handlers change nothing.
  FDialog->actAddExecute(nullptr);
  FDialog->actMoveUpExecute(nullptr);
  FDialog->actMoveDownExecute(nullptr);
  FDialog->actRemoveExecute(nullptr);
  // The handlers were called directly, past their disabled actions, so an unchanged list means
  // that each of them copes with a missing selection itself.
  EXPECT_THAT(Written(), ElementsAre("Login", "Anon"));
}

TEST_F(SASLListEditorTest, RemoveReturnsAMechanismToTheAvailableListOnlyWhenNoEntryRefersToIt) {
  Assign({Login, Plain, Login});
  // Row 0 is the first of two Login entries. The second one still refers to Login afterwards, so
  // Login must not become available yet.
  FDialog->lbAssigned->SetItemIndex(0);
  FDialog->actRemove->Execute();
  EXPECT_THAT(Rows(FDialog->lbAssigned), ElementsAre("Plain: PLAIN", "Login: LOGIN"));
  EXPECT_THAT(Rows(FDialog->lbAvailable), ElementsAre("Anon: ANONYMOUS"));
  // The rows are now Plain and Login, so row 1 is the last entry that refers to Login.
  FDialog->lbAssigned->SetItemIndex(1);
  FDialog->actRemove->Execute();
  // Login comes back ahead of Anon, at its place in the order of creation, and not at the end of
  // the list.
  EXPECT_THAT(Rows(FDialog->lbAvailable), ElementsAre("Login: LOGIN", "Anon: ANONYMOUS"));
  EXPECT_THAT(Written(), ElementsAre("Plain"));
}

// One move among the assigned Plain, Login and Anon: the row to select, the direction, then the
// order that should be written back and the row that should be selected afterwards.
struct TMoveCase {
  const char* name;
  int row;
  bool up;
  std::vector<String> order;
  int selected;
};

class SASLMoveTest : public SASLListEditorTest, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(SASLMoveTest, MovesTheEntryAndSelectsItAtItsNewPlace) {
  Assign({Plain, Login, Anonymous});
  FDialog->lbAssigned->SetItemIndex(GetParam().row);
  (GetParam().up ? FDialog->actMoveUp : FDialog->actMoveDown)->Execute();
  EXPECT_THAT(Written(), ElementsAreArray(GetParam().order));
  // The selection follows the entry, so that repeating the command moves the same entry on: for
  // SecondUp, Login goes from row 1 to row 0 and row 0 is selected.
  EXPECT_EQ(FDialog->lbAssigned->ItemIndex(), GetParam().selected);
}

// The first two cases swap Login with a neighbour; the last two push an end entry outwards and
// expect order and selection to stay. The names become parts of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Moves, SASLMoveTest,
    ::testing::Values(TMoveCase{"SecondUp", 1, true, {"Login", "Plain", "Anon"}, 0},
                      TMoveCase{"SecondDown", 1, false, {"Plain", "Anon", "Login"}, 2},
                      TMoveCase{"FirstUp", 0, true, {"Plain", "Login", "Anon"}, 0},
                      TMoveCase{"LastDown", 2, false, {"Plain", "Login", "Anon"}, 2}),
    [](const auto& info) { return String(info.param.name); });

TEST_F(SASLListEditorTest, EachActionIsEnabledExactlyWhenItCanAct) {
  struct Case {
    // An initializer_list does not own its elements. Bracing the cases directly into the array
    // keeps the element lists alive as long as the array; a Case returned from a helper function
    // would point at elements already gone.
    std::initializer_list<TZvSASL*> assigned;
    // A row of -1 stands for no selection.
    int availableRow, assignedRow;
    std::vector<bool> enabled;  // Add, Remove, Move Up, Move Down
  } cases[] = {
      {{}, 0, -1, {true, false, false, false}},
      {{Plain}, -1, 0, {false, true, false, false}},
      {{Plain, Login}, -1, 0, {false, true, false, true}},
      {{Plain, Login}, -1, 1, {false, true, true, false}},
      {{Plain, Login, Anonymous}, -1, 1, {false, true, true, true}},
      {{Plain, Login, Anonymous}, -1, -1, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    Assign(c.assigned);
    // The rows are chosen after Assign, which refills the lists that these numbers refer to.
    FDialog->lbAvailable->SetItemIndex(c.availableRow);
    FDialog->lbAssigned->SetItemIndex(c.assignedRow);
    EXPECT_EQ(Enabled(), c.enabled) << c.assigned.size() << " assigned, row " << c.assignedRow;
  }
}

// Entries without a mechanism give no row, are written back, and the
// actions work on the entry that the selected row shows.
TEST_F(SASLListEditorTest, EntriesWithoutAMechanismStayAndTheRowsActOnTheirOwnEntries) {
  // Five entries give three rows: rows 0, 1 and 2 stand for entries 1, 3 and 4. Using a row number
  // as an entry number would hit the wrong entry in every step below.
  Assign({nullptr, Plain, nullptr, Login, Anonymous});
  EXPECT_THAT(Rows(FDialog->lbAssigned), ElementsAre("Plain: PLAIN", "Login: LOGIN", "Anon: ANONYMOUS"));
  EXPECT_THAT(Written(), ElementsAre("-", "Plain", "-", "Login", "Anon"));

  FDialog->lbAssigned->SetItemIndex(2);  // Anon
  // Anon is entry 4 and the row above it shows entry 3, so Anon takes place 3 and Login moves to
  // 4.
  FDialog->actMoveUp->Execute();
  EXPECT_THAT(Written(), ElementsAre("-", "Plain", "-", "Anon", "Login"));
  EXPECT_EQ(FDialog->lbAssigned->ItemIndex(), 1);

  FDialog->lbAssigned->SetItemIndex(0);  // Plain passes the empty entry and Anon
  // Plain goes from entry 1 to entry 3, the place of the next row's entry, and those it passes
  // close up: the empty one from 2 to 1, Anon from 3 to 2. A plain swap would have given "-",
  // Anon, "-", Plain, Login instead.
  FDialog->actMoveDown->Execute();
  EXPECT_THAT(Written(), ElementsAre("-", "-", "Anon", "Plain", "Login"));
  EXPECT_EQ(FDialog->lbAssigned->ItemIndex(), 1);

  FDialog->lbAssigned->SetItemIndex(0);  // Anon
  // Row 0 now shows entry 2. Only that entry goes; the two empty ones before it stay.
  FDialog->actRemove->Execute();
  EXPECT_THAT(Written(), ElementsAre("-", "-", "Plain", "Login"));
  EXPECT_THAT(Rows(FDialog->lbAvailable), ElementsAre("Anon: ANONYMOUS"));
}

TEST_F(SASLListEditorTest, AMechanismWithoutANameIsListedByItsServiceName) {
  Plain->SetName("");
  // Rebuilds the rows after the name was cleared. The separator is kept, so the row starts with
  // the colon.
  FDialog->UpdateList();
  EXPECT_EQ(FDialog->lbAvailable->Items()->Get(0), ": PLAIN");
}

// A mechanism whose service name cannot be read.
class TBrokenSASL : public TZvSASL {
 public:
  using TZvSASL::TZvSASL;
  // Throwing here makes UpdateList fail in the middle of its work, while it holds the global list.
  String ServiceName() const override { throw SysUtils::Exception("no service name"); }
};

TEST_F(SASLListEditorTest, TheGlobalListIsUnlockedWhenBuildingTheRowsFails) {
  // Existing is enough to be listed: the mechanism has no owner, and UpdateList still comes across
  // it through the global list.
  auto broken = std::make_unique<TBrokenSASL>(nullptr);
  EXPECT_THROW(FDialog->UpdateList(), SysUtils::Exception);
  bool lockable = false;
  // The attempt is made from another thread, because a lock that its own thread may take again
  // would hide that it is still held. The join completes it before the result is read.
  std::thread([&] { lockable = ZvSASL::GlobalSASLList().TryLockList().has_value(); }).join();
  EXPECT_TRUE(lockable);
  // Must be gone before the next UpdateList, which would fail on it again. The count of 3 then
  // shows that it has left the global list.
  broken.reset();
  FDialog->UpdateList();
  EXPECT_EQ(FDialog->lbAvailable->Items()->Count(), 3);
}

// Each button shows its own arrow: Add points to the used list, Remove back.
TEST_F(SASLListEditorTest, EachSpeedButtonShowsItsOwnArrow) {
  // The expected pictures are loaded from the module that holds the dialog's class, not from the
  // test program.
  const System::HINSTANCE package = System::InstanceOfAddress(FDialog->ClassType());
  ASSERT_NE(package, 0u);
  struct {
    ExtCtrls::TSpeedButton* button;
    const char* glyph;
  } cases[] = {{FDialog->sbAdd, "ARROWRIGHT"},
               {FDialog->sbRemove, "ARROWLEFT"},
               {FDialog->sbUp, "ARROWUP"},
               {FDialog->sbDown, "ARROWDOWN"}};
  std::vector<std::vector<std::uint32_t>> seen;
  for (const auto& c : cases) {
    Graphics::TBitmap expected;
    expected.LoadFromResourceName(package, c.glyph);
    // Compared by pixels, so a button that loaded the wrong resource is caught whatever it claims
    // to show. The message names the button and the resource instead of printing pixel values.
    EXPECT_TRUE(c.button->Glyph()->Pixels() == expected.Pixels()) << c.button->Name() << " shows " << c.glyph;
    seen.push_back(expected.Pixels());
  }
  // The four arrows differ, so that a swapped pair shows.
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_FALSE(seen[i] == seen[j]) << cases[i].glyph << " " << cases[j].glyph;
}

// A mechanism that looks, while its row is built, whether another thread
// could take the global list.
class TWatchingSASL : public TZvSASL {
 public:
  using TZvSASL::TZvSASL;
  String ServiceName() const override {
    bool taken = false;
    std::thread([&] { taken = ZvSASL::GlobalSASLList().TryLockList().has_value(); }).join();
    ++Asked;
    if (taken) ++TakenByAnother;
    return "WATCH";
  }
  // Asked guards the other counter: a zero in TakenByAnother proves nothing unless ServiceName was
  // really called. Both are mutable because ServiceName is const.
  mutable int Asked = 0;
  mutable int TakenByAnother = 0;
};

TEST_F(SASLListEditorTest, TheGlobalListStaysLockedWhileTheRowsAreBuilt) {
  auto watching = std::make_unique<TWatchingSASL>(nullptr);
  watching->SetName("Watch");
  FDialog->UpdateList();
  EXPECT_THAT(Rows(FDialog->lbAvailable), ElementsAre("Plain: PLAIN", "Login: LOGIN", "Anon: ANONYMOUS", "Watch: WATCH"));
  EXPECT_GT(watching->Asked, 0);
  EXPECT_EQ(watching->TakenByAnother, 0);
}

// ---------------------------------------------------------------------------
// The property editor

struct TEditCase {
  const char* name;
  // Holds the function and not its result, so the class record is asked for when the test runs and
  // not while the cases are set up.
  System::TClass (*clientClass)();
  int key;  // what ends the dialog: Enter (OK) or Escape
  bool written;
};

class SASLPropertyEditorTest : public ::testing::TestWithParam<TEditCase> {};

TEST_P(SASLPropertyEditorTest, OkRewritesTheClientsMechanismsAndCancelLeavesThem) {
  Classes::TComponent form(nullptr);
  // Creating the client through its class record lets one test body serve different client
  // classes.
  Classes::TComponent* client = GetParam().clientClass()->Create(&form);
  client->SetName("Client1");
  auto* plain = new ZvSASLPlain::TZvSASLPlain(&form);
  plain->SetName("Plain");
  auto* login = new ZvSASLLogin::TZvSASLLogin(&form);
  login->SetName("Login");
  const System::TPropInfo* prop = client->ClassType()->FindProp("SASLMechanisms");
  ASSERT_NE(prop, nullptr);
  // This is the client's own list, so what Edit writes can be read here afterwards.
  auto* entries = static_cast<TZvSASLEntries*>(prop->GetObj(client));
  entries->Add()->SetSASL(plain);
  // An entry without a mechanism, which has to survive the edit: it is the "-" in both expected
  // lists.
  entries->Add();

  // Has to come before the lookup below, which finds the editor class by the property and the
  // client's class.
  ZvDsnRegister::Register();
  TStubDesigner designer;
  auto editor = DesignIntf::CreatePropertyEditor(DesignIntf::GetPropertyEditorClass(prop, client->ClassType()),
                                                 &designer, {client}, prop);
  ASSERT_TRUE(editor->InheritsFrom(ZvDsnSASLListEditor::TZvPropEdSASL::StaticClass()));
  EXPECT_EQ(editor->GetValue(), "");
  EXPECT_EQ(editor->GetAttributes(), DesignIntf::paDialog);
  String caption;
  {
    // Edit returns only once the dialog has ended, so the steps are handed over beforehand and run
    // while it is open.
    TInputScope scope([&](Forms::TCustomForm* dialog) {
      auto* d = static_cast<TfrmSASLListEditor*>(dialog);
      caption = d->Caption();
      // Plain is already in the client's list, which leaves Login in row 0.
      d->lbAvailable->SetItemIndex(0);  // Login
      d->actAdd->Execute();
      // The key comes last, so that Add has taken effect before the dialog ends. ASSERT_TRUE
      // leaves only this lambda when it fails, not the test.
      ASSERT_TRUE(Controls::PostInput(dialog->Handle(), Controls::ZM_KEY, GetParam().key));
    });
    editor->Edit();
  }
  EXPECT_EQ(caption, "Editing SASL List for Client1");
  // Login was added in the dialog in both cases. With Escape it must not appear here, since the
  // dialog's work reaches the client only on OK.
  const std::vector<String> after =
      GetParam().written ? std::vector<String>{"Plain", "-", "Login"} : std::vector<String>{"Plain", "-"};
  EXPECT_EQ(Names(*entries), after);
  EXPECT_EQ(designer.ModifiedCount, GetParam().written ? 1 : 0);
  EXPECT_TRUE(Forms::Screen()->Forms().empty()) << "the dialog is gone";
}

// Each client class runs with one key only, two of them with Enter and two with Escape.
INSTANTIATE_TEST_SUITE_P(
    Clients, SASLPropertyEditorTest,
    ::testing::Values(TEditCase{"SmtpOk", &ZvSMTP::TZvSMTP::StaticClass, Controls::VK_RETURN, true},
                      TEditCase{"Imap4Cancel", &ZvIMAP4::TZvIMAP4::StaticClass, Controls::VK_ESCAPE, false},
                      TEditCase{"Pop3Ok", &ZvPOP3::TZvPOP3::StaticClass, Controls::VK_RETURN, true},
                      TEditCase{"DictCancel", &ZvDICT::TZvDICT::StaticClass, Controls::VK_ESCAPE, false}),
    [](const auto& info) { return String(info.param.name); });

}  // namespace
