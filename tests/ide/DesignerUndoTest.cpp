// The designer's undo stack, clipboard and places, through both design
// packages: every kind of change undone and done again to the exact form
// text, references that hold, the modified mark along the stack, paste's
// names, references and places, and the slots of components without a place.
#include "ide/Designer.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ide/FormFile.h"
#include "ide/PackageList.h"
#include "support/DesignerSupport.h"
#include "rtl/Collection.h"
#include "support/ModalDialogs.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"

using Classes::TComponent;
using Ide::TDesigner;
using Ide::TDesignPlace;
using System::String;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The palette of both design packages, since the form below needs mail, SASL and server classes
// together.
const Ide::TPalette& Palette() { return ZvTest::DesignPalette(); }

// Two mechanisms that a mail client's SASL list refers to, two servers, and
// a client without a place.
constexpr const char* kForm = R"(object Form1: TForm
  object ZvSASLPlain1: TZvSASLPlain
    Left = 16
    Top = 16
  end
  object ZvSASLLogin1: TZvSASLLogin
    Left = 112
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
    Left = 208
    Top = 16
  end
  object ZvTCPServer1: TZvTCPServer
    Left = 16
    Top = 88
  end
  object ZvTCPServer2: TZvTCPServer
    Left = 112
    Top = 88
  end
  object ZvTCPClient1: TZvTCPClient
  end
end
)";

using ZvTest::TTempFile;

// Goes through a real file and Load, so each test starts as an opened form does: unmodified, with
// nothing to undo. Components obtained before the call belong to the form that it replaces.
void LoadText(TDesigner& designer, const String& text) {
  TTempFile file;
  file.Put(text);
  designer.Load(file.Path());
}

// The text holds names, order, properties, references and places, so comparing two of these
// compares the whole form at once.
String Text(TDesigner& designer) { return Ide::WriteFormFile(*designer.GetRoot()); }

// ADD_FAILURE does not end the test: after a missing name the caller goes on with null, and the
// message tells which name it was.
TComponent* Get(TDesigner& designer, const String& name) {
  TComponent* c = designer.Find(name);
  if (!c) ADD_FAILURE() << "no component " << name;
  return c;
}

// What entry `index` of a mail client's SASL list refers to.
System::TObject* Mechanism(TComponent* client, int index) {
  // Reads the reference through the published properties, as the designer does, and gives null
  // when the entry refers to nothing. The client has to be of a class with SASLMechanisms, and the
  // index has to exist; neither is checked.
  auto* list = System::As<Classes::TCollection>(client->ClassType()->FindProp("SASLMechanisms")->GetObj(client));
  Classes::TCollectionItem* entry = list->Items(index);
  return entry->ClassType()->FindProp("SASL")->GetObj(entry);
}

std::vector<String> Names(const std::vector<TComponent*>& components) {
  std::vector<String> names;
  for (TComponent* c : components) names.push_back(c->Name());
  return names;
}

struct TChangeCase {
  const char* Name;
  std::function<void(TDesigner&)> Change;
};

// Lets GoogleTest print a failing case by its name instead of by its bytes.
std::ostream& operator<<(std::ostream& os, const TChangeCase& c) { return os << c.Name; }

class DesignerUndoTest : public ::testing::TestWithParam<TChangeCase> {};

// Each change is made on a freshly loaded form and has to be exactly one step: after one Undo the
// text is the old one and nothing is left to undo.
TEST_P(DesignerUndoTest, UndoGivesBackTheFormTextAndRedoTheChangedOne) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  const String before = Text(designer);
  GetParam().Change(designer);
  const String after = Text(designer);
  // Guards the rest of the test: a change that left the text alone would make the comparisons
  // after Undo and Redo prove nothing.
  ASSERT_NE(before, after);
  EXPECT_TRUE(designer.IsModified());
  ASSERT_TRUE(designer.CanUndo());
  designer.Undo();
  EXPECT_EQ(Text(designer), before);
  EXPECT_FALSE(designer.IsModified());
  EXPECT_FALSE(designer.CanUndo());
  ASSERT_TRUE(designer.CanRedo());
  designer.Redo();
  EXPECT_EQ(Text(designer), after);
  EXPECT_TRUE(designer.IsModified());
  EXPECT_FALSE(designer.CanRedo());
  // Undone a second time because a redo may have made components again, and the step has to work
  // on those as well as on the first ones.
  designer.Undo();
  EXPECT_EQ(Text(designer), before);
}

// The cases cover what a step may have to restore: a component's position in the list, references
// to a deleted component, several components at once, collections and places. Each case name
// becomes the test's suffix, so the names have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, DesignerUndoTest,
    ::testing::Values(
        TChangeCase{"Place", [](TDesigner& d) { d.Place("TZvTCPServer"); }},
        TChangeCase{"Delete", [](TDesigner& d) { d.Delete(Get(d, "ZvTCPServer1")); }},
        TChangeCase{"DeleteReferenced", [](TDesigner& d) { d.Delete(Get(d, "ZvSASLPlain1")); }},
        TChangeCase{"DeleteSeveral",
                    [](TDesigner& d) { d.Delete({Get(d, "ZvSASLLogin1"), Get(d, "ZvTCPServer1"), Get(d, "ZvSMTP1")}); }},
        TChangeCase{"Rename", [](TDesigner& d) { d.SetValue(Get(d, "ZvSASLPlain1"), "Name", "Plain"); }},
        TChangeCase{"Set", [](TDesigner& d) { d.SetValue(Get(d, "ZvTCPServer1"), "DefaultPort", "8080"); }},
        TChangeCase{"SetCollection",
                    [](TDesigner& d) { d.SetValue(Get(d, "ZvTCPServer1"), "Bindings", "127.0.0.1:8080,[::1]:80"); }},
        TChangeCase{"SetSeveral",
                    [](TDesigner& d) {
                      // Two components set in one call have to come back with one Undo.
                      d.SetValue({Get(d, "ZvTCPServer1"), Get(d, "ZvTCPServer2")}, "DefaultPort", "21");
                    }},
        TChangeCase{"Move",
                    [](TDesigner& d) {
                      // The second target overlaps ZvSASLPlain1: a cell is 80 wide, so one at 8
                      // reaches to 88 and the other begins at 16. The pair therefore does not land
                      // exactly where it is asked to, and undo has to restore the places all the
                      // same.
                      d.Move({{Get(d, "ZvTCPServer1"), {400, 320}}, {Get(d, "ZvSMTP1"), {8, 8}}});
                    }},
        TChangeCase{"Paste",
                    [](TDesigner& d) {
                      // The pasted mechanism's name is taken, so this step includes a renaming and
                      // a reference that has to follow it. Extra has no such clash and keeps its
                      // name.
                      d.Paste("object ZvSASLPlain1: TZvSASLPlain\nend\nobject Extra: TZvSMTP\n"
                              "SASLMechanisms = <item SASL = ZvSASLPlain1 end>\nend\n");
                    }},
        TChangeCase{"Duplicate",
                    [](TDesigner& d) {
                      // The client is selected ahead of the mechanism that it refers to, so the
                      // copy meets the reference before its target.
                      d.Select({Get(d, "ZvSMTP1"), Get(d, "ZvSASLLogin1")});
                      d.Duplicate();
                    }},
        TChangeCase{"Cut",
                    [](TDesigner& d) {
                      // The two are not neighbours in the form's list, and ZvSMTP1 refers to the
                      // first, so undo has to restore two positions and a reference.
                      d.Select({Get(d, "ZvSASLLogin1"), Get(d, "ZvTCPServer2")});
                      d.Cut();
                    }},
        TChangeCase{"DeletePackageComponents",
                    [](TDesigner& d) { d.DeletePackageComponents({Palette().Find("TZvSMTP")->Package}); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DesignerUndo, UndoOfADeleteGivesTheReferencesBackAndUndoOfASetKeepsTheComponents) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  TComponent* client = Get(designer, "ZvSMTP1");
  TComponent* login = Get(designer, "ZvSASLLogin1");
  designer.Delete(Get(designer, "ZvSASLPlain1"));
  // Deleting a mechanism clears the reference to it, so the entry stays in the list but points at
  // nothing.
  EXPECT_EQ(Mechanism(client, 0), nullptr);
  designer.Undo();
  // Undoing a delete makes the component again, so it is looked up by name; a pointer taken before
  // the delete must not be used. The client was not deleted and keeps its pointer.
  EXPECT_EQ(Mechanism(client, 0), designer.Find("ZvSASLPlain1"));
  EXPECT_EQ(designer.GetRoot()->Components(0), designer.Find("ZvSASLPlain1")) << "back at its index";

  designer.SetValue(login, "Name", "Login");
  designer.Undo();
  // Undoing a set changes the component in place. The same object comes back under its old name,
  // so pointers and references to it hold.
  EXPECT_EQ(designer.Find("ZvSASLLogin1"), login);
  EXPECT_EQ(Mechanism(client, 1), login);
  designer.Redo();
  EXPECT_EQ(login->Name(), "Login");
  EXPECT_EQ(Mechanism(client, 1), login);
}

// The stack is walked around the saved point: the move to 200 is before it and the move to 300
// after it. Being away from that point on either side counts as modified.
TEST(DesignerUndo, TheFormIsUnmodifiedExactlyWhereItWasSaved) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  TComponent* server = Get(designer, "ZvTCPServer1");
  designer.Move({{server, {200, 200}}});
  TTempFile file;
  designer.Save(file.Path());
  designer.Move({{server, {300, 300}}});
  EXPECT_TRUE(designer.IsModified());
  designer.Undo();
  EXPECT_FALSE(designer.IsModified());
  // One step before the saved point. The file on disk holds the server at 200, so the form differs
  // from it although it is back to what was loaded.
  designer.Undo();
  EXPECT_TRUE(designer.IsModified());
  designer.Redo();
  EXPECT_FALSE(designer.IsModified());
  // A new change after undoing past the saved point: that point is gone.
  designer.Undo();
  // A new change drops the steps that could be redone, the saved state among them, so no Undo or
  // Redo can reach an unmodified form any more.
  designer.Move({{server, {8, 8}}});
  EXPECT_TRUE(designer.IsModified());
  EXPECT_FALSE(designer.CanRedo());
  designer.Undo();
  EXPECT_TRUE(designer.IsModified());
  // At the bottom of the stack and still modified: having nothing to undo does not mean being
  // saved.
  EXPECT_FALSE(designer.CanUndo());
}

TEST(DesignerUndo, AnEditorsDialogIsAStepWhenItReportsAChangeAndNoneWhenCancelled) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  TComponent* server = Get(designer, "ZvTCPServer2");
  // A step before the dialogs, so that the last Undo shows they were counted apart from it.
  designer.SetValue(server, "Bindings", "0.0.0.0:21");
  TTempFile file;
  designer.Save(file.Path());
  const String saved = Text(designer);
  // Escape comes first, so a step wrongly made by the cancelled dialog would lie under the
  // accepted one and leave the form modified after the first Undo.
  for (int key : {Controls::VK_ESCAPE, Controls::VK_RETURN}) {
    // Edit does not return until its dialog closes, so the key has to be set up beforehand and
    // posted from inside the dialog. The scope lives for one round of the loop, and key is copied
    // into the callback.
    ZvTest::TInputScope input([key](Forms::TCustomForm* dialog) {
      ASSERT_TRUE(Controls::PostInput(dialog->Handle(), Controls::ZM_KEY, key));
    });
    designer.Edit(server, "Bindings");
  }
  // Return was pressed with nothing edited. The accepted dialog still reports a change, and the
  // report is what makes the step, not a comparison of values.
  EXPECT_TRUE(designer.IsModified());
  designer.Undo();
  EXPECT_FALSE(designer.IsModified()) << "one step: the dialog that was cancelled made none";
  EXPECT_EQ(Text(designer), saved);
  designer.Undo();
  EXPECT_THAT(Text(designer), ::testing::Not(HasSubstr("Port = 21")));
}

TEST(DesignerUndo, WhatChangesNothingIsNoStep) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  TComponent* server = Get(designer, "ZvTCPServer1");
  designer.Select({server});
  // The server is already at 16,88 in the loaded form. This move, the empty one and the copy leave
  // the form as it is, so none may put a step on the stack or mark the form.
  designer.Move({{server, {16, 88}}});
  designer.Move({});
  designer.Copy();
  EXPECT_FALSE(designer.CanUndo());
  EXPECT_FALSE(designer.IsModified());
}

TEST(DesignerUndo, TheOldestStepsGoPastAThousandAndPast64MiB) {
  TDesigner designer(Palette());
  TComponent* server = designer.Place("TZvTCPServer");
  // Each move goes 8 further, so none is dropped as a move to the same place. With the placement
  // that makes 1002 steps, two over the limit of 1000.
  for (int i = 1; i <= 1001; ++i) designer.Move({{server, {i * 8, 0}}});
  int undone = 0;
  while (designer.CanUndo()) designer.Undo(), ++undone;
  EXPECT_EQ(undone, 1000);
  // After undoing the 1000 steps that are kept, the form is as the first move left it, at 1 * 8.
  EXPECT_EQ(designer.PlaceOf(server).Left, 8) << "the place and the first move went";
  EXPECT_TRUE(designer.IsModified()) << "the saved point went with them";

  // The first new change after all that undoing also drops the thousand steps that could be
  // redone, so from here on the size limit decides, not the count.
  TComponent* client = designer.Place("TZvTCPClient");
  const String megabyte(1 << 20, 'x');
  // The number at the end makes each value differ from the one before; setting an equal value
  // might not make a step.
  for (int i = 0; i < 40; ++i) designer.SetValue(client, "Host", megabyte + std::to_string(i));
  undone = 0;
  while (designer.CanUndo()) designer.Undo(), ++undone;
  // Each step holds about 4 MiB: the text and the node, before and after.
  EXPECT_GE(undone, 13);
  // 64 MiB at about 4 MiB a step holds at most 16 steps. The lower bound leaves room for what a
  // step stores besides the text.
  EXPECT_LE(undone, 16);
}

TEST(DesignerUndo, AStepThatTheReaderRefusesRaisesAndChangesNothing) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  // A text that the reader refuses, given as a paste: nothing changes.
  const String before = Text(designer);
  // The texts fail at different stages: no object at all, nothing, a value of the wrong kind, a
  // name used twice within the text, and a form without components. The valid beginnings matter,
  // since a paste that worked as it read would leave a component behind.
  for (const char* text : {"hello", "", "object X: TZvTCPServer\nDefaultPort = 'x'\nend\n",
                           "object A: TZvTCPServer\nDefaultPort = x\nend\n",
                           "object A: TZvTCPServer\nend\nobject A: TZvTCPServer\nend\n",
                           // A form's own block, with no components in it.
                           "object Form1: TForm\nend\n"}) {
    try {
      designer.Paste(text);
      ADD_FAILURE() << "pasted " << text;
    } catch (const Ide::EFormFileError& e) {
      // The same opening words are wanted for each text, so only that part of the message is
      // compared.
      EXPECT_THAT(e.Message(), HasSubstr("The clipboard does not hold components")) << text;
    }
    EXPECT_EQ(Text(designer), before);
    // A refused paste may not leave an empty step either, which Undo would then use up without any
    // visible effect.
    EXPECT_FALSE(designer.CanUndo());
  }
}

TEST(DesignerPaste, TakenNamesAreNumberedAndReferencesFollowThePastedOnes) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  // The client is selected before the mechanism, the opposite of their order on the form; the
  // pasted names below come in the order of the selection.
  designer.Select({Get(designer, "ZvSMTP1"), Get(designer, "ZvSASLPlain1")});
  designer.Copy();
  EXPECT_EQ(Clipbrd::Clipboard()->AsText(), designer.CopyText());
  std::vector<TComponent*> pasted = designer.PasteClipboard();
  EXPECT_THAT(Names(pasted), ElementsAre("ZvSMTP2", "ZvSASLPlain2"));
  EXPECT_EQ(designer.Selection(), pasted);
  // The reference follows its target from ZvSASLPlain1 to the new name, ZvSASLPlain2, although the
  // client stands before the mechanism in the text.
  EXPECT_EQ(Mechanism(pasted[0], 0), pasted[1]);
  EXPECT_EQ(Mechanism(pasted[0], 1), designer.Find("ZvSASLLogin1")) << "a name outside the text: the form's";
  // Without the mechanism's name on the form, or with one of another class: nil.
  designer.Delete(designer.Find("ZvSASLLogin1"));
  // Puts the name the text refers to on a component of the wrong class. A lookup by name alone
  // would make a server the client's mechanism.
  designer.SetValue(Get(designer, "ZvTCPServer2"), "Name", "ZvSASLLogin1");
  // The first entry names a component of the wrong class and the second a name that nobody has.
  // Both come in as empty references, and the paste itself succeeds.
  pasted = designer.Paste(
      "object ZvSMTP1: TZvSMTP\nSASLMechanisms = <item SASL = ZvSASLLogin1 end item SASL = Nobody end>\nend\n");
  EXPECT_THAT(Names(pasted), ElementsAre("ZvSMTP3"));
  EXPECT_EQ(Mechanism(pasted[0], 0), nullptr);
  EXPECT_EQ(Mechanism(pasted[0], 1), nullptr);
}

TEST(DesignerPaste, NamesThatClashWithEachOtherAsWellAsWithTheFormAllCome) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  designer.Select({designer.Find("ZvTCPServer1"), designer.Find("ZvTCPServer2")});
  designer.Copy();
  // Deleted after the copy, so the text still holds both servers while the form has just the
  // first.
  designer.Delete(designer.Find("ZvTCPServer2"));
  // ZvTCPServer1 is taken, ZvTCPServer2 free again: the first takes the
  // first number free of the form and of the text (3), the second keeps 2.
  std::vector<String> names;
  for (TComponent* c : designer.PasteClipboard()) names.push_back(c->Name());
  EXPECT_THAT(names, ElementsAre("ZvTCPServer3", "ZvTCPServer2"));
}

// Selecting is not a step of its own, but each step remembers the selection on both of its sides.
TEST(DesignerUndo, UndoPutsBackTheSelectionOfBeforeTheChangeAndRedoThatOfAfter) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  TComponent* plain = designer.Find("ZvSASLPlain1");
  designer.Select({plain, designer.Find("ZvTCPServer1")});
  TComponent* placed = designer.Place("TZvTCPServer");
  EXPECT_THAT(designer.Selection(), ElementsAre(placed));
  designer.Undo();
  EXPECT_THAT(designer.Selection(), ElementsAre(plain, designer.Find("ZvTCPServer1")));
  designer.Redo();
  // Looked up by name because redo makes the placed component again; the pointer from the first
  // placement is no longer its address.
  EXPECT_THAT(designer.Selection(), ElementsAre(designer.Find("ZvTCPServer3")));
}

TEST(DesignerPaste, AWholeFormFilePastesItsComponents) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  // The text begins with the form's own object. Its block is opened and just the components inside
  // are pasted, so no second form appears: six on the form and six more make 12.
  std::vector<TComponent*> pasted = designer.Paste(kForm);
  EXPECT_THAT(Names(pasted),
              ElementsAre("ZvSASLPlain2", "ZvSASLLogin2", "ZvSMTP2", "ZvTCPServer3", "ZvTCPServer4", "ZvTCPClient2"));
  // References inside the pasted text join the copies to each other, not to the originals, whose
  // names the text used.
  EXPECT_EQ(Mechanism(pasted[2], 0), pasted[0]);
  EXPECT_EQ(Mechanism(pasted[2], 1), pasted[1]);
  EXPECT_EQ(designer.GetRoot()->ComponentCount(), 12);
}

// Places are compared as text so that a failed check reads as numbers, for example 16,88.
std::string PlaceText(TDesignPlace p) { return std::to_string(p.Left) + "," + std::to_string(p.Top); }

std::vector<std::string> PlacesOf(TDesigner& designer, const std::vector<TComponent*>& components) {
  std::vector<std::string> places;
  for (TComponent* c : components) places.push_back(PlaceText(designer.PlaceOf(c)));
  return places;
}

// A form with components at those places, named N0, N1, ...
String FormAt(const std::vector<TDesignPlace>& places, const char* prefix = "N") {
  // Writes the objects without a form around them. As it stands the text can be pasted; inside a
  // form's block it can be loaded. The prefix keeps a pasted group's names apart from those of its
  // neighbours.
  String text;
  for (std::size_t i = 0; i < places.size(); ++i)
    text += "object " + String(prefix) + std::to_string(i) + ": TZvTCPServer\nLeft = " +
            std::to_string(places[i].Left) + "\nTop = " + std::to_string(places[i].Top) + "\nend\n";
  return text;
}

// Where a group put at `group` lands among neighbours at `neighbours`.
struct TLandingCase {
  const char* Name;
  // The group's places are the ones asked for, before anything is moved out of the way.
  std::vector<TDesignPlace> Neighbours, Group;
  // One "left,top" per member of the group, in the group's order.
  std::vector<std::string> Lands;
};

std::ostream& operator<<(std::ostream& out, const TLandingCase& c) { return out << c.Name; }

// 1048576, far outside the rows of slots but still below the limit at which places are clamped.
const int kFar = 1 << 20;

// A cell is 80 by 64: one at 16 ends at 96, so 96 only touches it and 95 overlaps. Slots start at
// 16,16 and are 96 apart across and 72 down, ten to a row, the last at 880. A group that overlaps
// goes to the next slot where all of it is clear. In the passed slot case the cell at 112,16 would
// end at 80, where the neighbour begins, but the slot reaches to 88 and so counts as covered.
const TLandingCase kLandingCases[] = {
    {"ClearWhereItIsStays", {{16, 16}}, {{200, 200}}, {"200,200"}},
    {"TouchingIsNoOverlap", {{16, 16}}, {{96, 16}}, {"96,16"}},
    {"OnePixelOverlapMovesToTheNextSlot", {{16, 16}}, {{95, 16}}, {"112,16"}},
    {"BelowByLessThanACellOverlaps", {{16, 16}}, {{16, 79}}, {"112,16"}},
    {"OnTopMovesRight", {{16, 16}, {112, 16}}, {{16, 16}}, {"208,16"}},
    {"TheRowsEndWrapsToTheNextRowsFirstSlot",
     {{16, 16}, {112, 16}, {208, 16}, {304, 16}, {400, 16}, {496, 16}, {592, 16}, {688, 16}, {784, 16}, {880, 16}},
     {{880, 16}},
     {"16,88"}},
    {"BeyondTheLastColumnGoesToTheNextRow", {{1000, 16}}, {{1000, 16}}, {"16,88"}},
    {"AGroupKeepsItsArrangement", {{16, 16}, {112, 16}}, {{16, 16}, {112, 16}, {64, 100}}, {"208,16", "304,16", "256,100"}},
    {"AGroupPassesSlotsWhereOneMemberWouldOverlap", {{16, 16}, {280, 16}}, {{16, 16}, {112, 16}}, {"400,16", "496,16"}},
    {"AGroupThatOverlapsOnlyWithOneMemberMovesWhole", {{16, 200}}, {{16, 16}, {16, 180}}, {"112,16", "112,180"}},
    {"ASlotThatACellCoversIsPassedThoughItsCellWouldBeClear", {{16, 16}, {96, 80}}, {{16, 16}}, {"208,16"}},
    {"FarOutStaysWhereClear", {{16, 16}}, {{kFar, kFar}}, {std::to_string(kFar) + "," + std::to_string(kFar)}},
};

// Paste, move and placement are held to the same table, so the three ways of putting a component
// down have to agree on where it lands.
class DesignerLandingTest : public ::testing::TestWithParam<TLandingCase> {
 protected:
  // The neighbours on the form, and the form's text before the change.
  void SetUp() override {
    LoadText(designer, "object Form1: TForm\n" + FormAt(GetParam().Neighbours) + "end\n");
    before = Text(designer);
  }
  // One step, undone to the form as it was.
  void ExpectLandsAndUndoes(const std::vector<TComponent*>& group) {
    // The places are read before the Undo, since undoing a paste or a placement takes the group's
    // components away and their pointers with them.
    EXPECT_EQ(PlacesOf(designer, group), GetParam().Lands);
    designer.Undo();
    EXPECT_EQ(Text(designer), before);
  }
  TDesigner designer{Palette()};
  // What one Undo has to return to. A test that makes a step of its own first takes it again after
  // that step.
  String before;
};

TEST_P(DesignerLandingTest, APasteLandsClear) {
  ExpectLandsAndUndoes(designer.Paste(FormAt(GetParam().Group, "G")));
}

TEST_P(DesignerLandingTest, AMoveLandsClear) {
  // The group first out of the way (a step before, kept), then moved.
  std::vector<TDesignPlace> away = GetParam().Group;
  // 4000 further down the group is clear of its neighbours, so the paste that brings it in does
  // not meet the overlap under test.
  for (TDesignPlace& p : away) p.Top += 4000;
  std::vector<TComponent*> group = designer.Paste(FormAt(away, "G"));
  // Taken again with the group on the form, because the Undo to be checked is that of the move and
  // not that of the paste.
  before = Text(designer);
  std::vector<std::pair<TComponent*, TDesignPlace>> moves;
  // Paste returns the components in the order of the text, so index i is the same member in both
  // lists.
  for (std::size_t i = 0; i < group.size(); ++i) moves.push_back({group[i], GetParam().Group[i]});
  // One call for the whole group: moved one by one, the members would be fitted separately and
  // would make several steps.
  designer.Move(moves);
  ExpectLandsAndUndoes(group);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignerLandingTest, ::testing::ValuesIn(kLandingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A placement is of one: the cases of one.
class DesignerPlacementLandingTest : public DesignerLandingTest {};

TEST_P(DesignerPlacementLandingTest, APlacementAtAPointLandsClear) {
  // The empty name lets the designer number the component. A placement at a point is first snapped
  // down to the grid, so 95 becomes 88 and still ends up in the slot at 112.
  ExpectLandsAndUndoes({designer.Place("TZvTCPServer", "", GetParam().Group.front())});
}

// Place takes a single point, so the cases with larger groups have no meaning here.
std::vector<TLandingCase> CasesOfOne() {
  std::vector<TLandingCase> cases;
  for (const TLandingCase& c : kLandingCases)
    if (c.Group.size() == 1) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignerPlacementLandingTest, ::testing::ValuesIn(CasesOfOne()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DesignerLanding, AMovedGroupsOwnCellsDoNotBlockItAndAMoveThatLandsWhereItIsIsNoStep) {
  TDesigner designer(Palette());
  LoadText(designer, "object Form1: TForm\n" + FormAt({{16, 16}, {112, 16}, {208, 16}}) + "end\n");
  TComponent *a = Get(designer, "N0"), *b = Get(designer, "N1"), *c = Get(designer, "N2");
  // Both targets overlap the cells that the two are leaving. Those do not count, and 120 + 80 =
  // 200 stays clear of N2 at 208.
  designer.Move({{a, {24, 24}}, {b, {120, 24}}});
  EXPECT_THAT(PlacesOf(designer, {a, b}), ElementsAre("24,24", "120,24")) << "only N2 is in their way";
  // Now the second would reach 160 + 80 = 240, past N2's left edge at 208. The slots at 112 and
  // 208 fail as well, because one of the two would lie on N2, so the pair goes to 304 and 400.
  designer.Move({{a, {64, 24}}, {b, {160, 24}}});
  EXPECT_THAT(PlacesOf(designer, {a, b}), ElementsAre("304,16", "400,16")) << "N2 blocks the second";
  // Dropped back where it landed from any place that lands there: no step.
  const String text = Text(designer);
  designer.Move({{a, {64, 24}}, {b, {160, 24}}});
  EXPECT_EQ(Text(designer), text);
  // Undoes the move to 304. Had the repeated move made a step, this would have undone that one,
  // and the places would still be 304 and 400.
  designer.Undo();
  EXPECT_THAT(PlacesOf(designer, {a, b, c}), ElementsAre("24,24", "120,24", "208,16"));
}

TEST(DesignerLanding, ADuplicateAndAPasteOfTheCopyLandClearOfTheOriginalsAndOfEachOther) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  designer.Select({Get(designer, "ZvTCPServer1"), Get(designer, "ZvTCPServer2")});
  // The originals fill the first two slots of the second row, so the copies take the next two and
  // the paste after them the two beyond.
  std::vector<TComponent*> first = designer.Duplicate();
  std::vector<TComponent*> second = designer.Paste(designer.CopyText());
  EXPECT_THAT(PlacesOf(designer, first), ElementsAre("208,88", "304,88"));
  EXPECT_THAT(PlacesOf(designer, second), ElementsAre("400,88", "496,88"));
  // Beyond the form's edge places are clamped; one without a place takes a
  // free slot.
  std::vector<TComponent*> far = designer.Paste("object A: TZvTCPServer\nLeft = -40\nTop = 99999999\nend\n"
                                                "object B: TZvTCPServer\nend\n");
  // The first row already holds four, the client laid out at 304 among them, so B gets the slot at
  // 400,16. Clamping works on each coordinate by itself: -40 becomes 0 and the too large one
  // becomes the limit.
  EXPECT_THAT(PlacesOf(designer, far), ElementsAre("0," + std::to_string(Ide::kMaxPlace), "400,16"));
}

TEST(DesignerLanding, APlacementAtAPointIsSnappedDownToTheGridAndClamped) {
  TDesigner designer(Palette());
  // The grid is 8: 205 goes down to 200 and 99 to 96, not to the nearest multiple.
  EXPECT_EQ(PlaceText(designer.PlaceOf(designer.Place("TZvTCPServer", "", TDesignPlace{205, 99}))), "200,96");
  EXPECT_EQ(PlaceText(designer.PlaceOf(designer.Place("TZvTCPServer", "", TDesignPlace{-30, 1 << 30}))),
            "0," + std::to_string(Ide::kMaxPlace));
  // One step each, the placed one selected.
  TComponent* named = designer.Place("TZvTCPServer", "Named", TDesignPlace{400, 400});
  EXPECT_THAT(designer.Selection(), ElementsAre(named));
  designer.Undo();
  EXPECT_EQ(designer.Find("Named"), nullptr);
  // The two earlier placements remain, so each one was a step of its own.
  EXPECT_EQ(designer.GetRoot()->ComponentCount(), 2);
}

// The places of the whole form in the order of its list, where PlacesOf takes the components to
// look at.
std::vector<String> Places(TDesigner& designer) {
  std::vector<String> places;
  TComponent* form = designer.GetRoot();
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TDesignPlace p = designer.PlaceOf(form->Components(i));
    places.push_back(std::to_string(p.Left) + "," + std::to_string(p.Top));
  }
  return places;
}

TEST(DesignerPlaces, PlacedComponentsFillTheSlotsRowByRowAndTakeTheFirstFreeOneAgain) {
  TDesigner designer(Palette());
  std::vector<TComponent*> placed;
  // Twelve are enough to fill a row of ten and begin the next.
  for (int i = 0; i < 12; ++i) placed.push_back(designer.Place("TZvTCPServer"));
  EXPECT_THAT(Places(designer), ElementsAre("16,16", "112,16", "208,16", "304,16", "400,16", "496,16", "592,16",
                                            "688,16", "784,16", "880,16", "16,88", "112,88"));
  // A slot is taken while any cell overlaps it, and free once none does.
  designer.Move({{placed[1], {3000, 3000}}, {placed[2], {116, 20}}});
  // The cell moved to 116,20 still covers the slot at 112, so the next free one is 208, which that
  // same component has just left.
  EXPECT_EQ(designer.PlaceOf(designer.Place("TZvTCPServer")).Left, 208) << "slot 1 is covered by a moved cell";
  designer.Delete(placed[0]);
  TDesignPlace p = designer.PlaceOf(designer.Place("TZvTCPServer"));
  EXPECT_EQ(p.Left, 16);
  EXPECT_EQ(p.Top, 16);
  // With the covering cell gone the slot at 112 is free at last, and being the first free one it
  // is taken ahead of later slots.
  designer.Move({{placed[2], {5000, 5000}}});
  EXPECT_EQ(designer.PlaceOf(designer.Place("TZvTCPServer")).Left, 112);
  // Undo of the place frees the slot again.
  designer.Undo();
  EXPECT_EQ(designer.PlaceOf(designer.Place("TZvTCPServer")).Left, 112);
  // A move clamps as a placement does: a negative left becomes 0 and a top beyond the limit
  // becomes kMaxPlace.
  designer.Move({{placed[3], {-8, 1 << 30}}});
  EXPECT_EQ(designer.PlaceOf(placed[3]).Left, 0);
  EXPECT_EQ(designer.PlaceOf(placed[3]).Top, Ide::kMaxPlace);
}

TEST(DesignerPlaces, PlacesGoThroughSaveAndLoadAndAFileWithoutThemIsLaidOutInFreeSlots) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  // The client had none: the first slot that the others leave free.
  EXPECT_THAT(Places(designer), ElementsAre("16,16", "112,16", "208,16", "16,88", "112,88", "304,16"));
  designer.Move({{Get(designer, "ZvSMTP1"), {1000, 2000}}});
  TTempFile file;
  designer.Save(file.Path());
  // A second designer reads the file, so the places can have come only from what was saved.
  TDesigner again(Palette());
  again.Load(file.Path());
  EXPECT_EQ(Text(again), Text(designer));
  EXPECT_EQ(again.PlaceOf(Get(again, "ZvSMTP1")).Left, 1000);
  EXPECT_EQ(again.PlaceOf(Get(again, "ZvSMTP1")).Top, 2000);

  // B's place is clamped to 0,16, and its cell then reaches to 80 and covers the first slot. A
  // comes before B in the file and still gets 112, so the places that are given have to be known
  // before the free slots are handed out.
  LoadText(again, "object Form1: TForm\nobject A: TZvTCPServer\nend\nobject B: TZvTCPServer\nLeft = -5\nTop = 16\n"
                  "end\nobject C: TZvTCPServer\nend\nend\n");
  EXPECT_THAT(Places(again), ElementsAre("112,16", "0,16", "208,16"));
}

TEST(DesignerTouched, AMoveTouchesItsComponentsAndAPlaceTheStructure) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  // Taking also empties the record. Without this call the load's mark would still be there after
  // the move, and the next check would fail.
  EXPECT_TRUE(designer.TakeTouched().Structure) << "a loaded form is new";
  TComponent* server = Get(designer, "ZvTCPServer1");
  designer.Move({{server, {400, 400}}});
  TDesigner::TTouched touched = designer.TakeTouched();
  EXPECT_FALSE(touched.Structure);
  EXPECT_THAT(touched.Components, ElementsAre(server));
  EXPECT_TRUE(designer.TakeTouched().Components.empty());
  designer.Undo();
  // Undo reports what it changed just as the change did, so a view that redraws from this record
  // need not know the reason.
  EXPECT_THAT(designer.TakeTouched().Components, ElementsAre(server));
  designer.Place("TZvTCPServer");
  EXPECT_TRUE(designer.TakeTouched().Structure);
  // A component touched and then freed is not given out.
  designer.Move({{server, {8, 8}}});
  // Frees the server, so the pointer is compared below as an address and never followed.
  designer.Delete(server);
  touched = designer.TakeTouched();
  EXPECT_TRUE(touched.Structure);
  EXPECT_THAT(touched.Components, ::testing::Not(::testing::Contains(server)));
}

// Where the form's list changed, as the designer tells it: outside the
// splice the lists before and after hold the same components in the same
// order, and the splice is no wider than the change.
TEST(DesignerTouched, TellsWhereTheListChanged) {
  TDesigner designer(Palette());
  LoadText(designer, kForm);
  // The load reports a new structure but no splice, because the old list and the new one have
  // nothing in common to describe. The call also clears that report before the steps begin.
  EXPECT_FALSE(designer.TakeTouched().List) << "a loaded form's list is new";
  // A copy of the list, so that the one from before a change can be held against the one after it.
  auto list = [&] {
    std::vector<TComponent*> components;
    for (int i = 0; i < designer.GetRoot()->ComponentCount(); ++i) components.push_back(designer.GetRoot()->Components(i));
    return components;
  };
  struct TStep {
    const char* Name;
    std::function<void(TDesigner&)> Change;
    std::size_t Widest;  // Delete + Insert at most; 0: the list did not change
  };
  // The steps run in this order on one designer: each undo and redo acts on the step above it, and
  // later steps need the components that earlier ones put back. They cannot be reordered or run
  // alone.
  const std::vector<TStep> steps = {
      {"a set", [](TDesigner& d) { d.SetValue(Get(d, "ZvTCPServer1"), "DefaultPort", "21"); }, 0},
      {"a placement", [](TDesigner& d) { d.Place("TZvTCPServer"); }, 1},
      {"its undo", [](TDesigner& d) { d.Undo(); }, 1},
      {"its redo", [](TDesigner& d) { d.Redo(); }, 1},
      {"a delete in the middle", [](TDesigner& d) { d.Delete(Get(d, "ZvSMTP1")); }, 1},
      {"its undo, the component made again where it was", [](TDesigner& d) { d.Undo(); }, 1},
      {"a paste of two", [](TDesigner& d) { d.Paste("object A: TZvTCPServer\nend\nobject B: TZvTCPServer\nend\n"); }, 2},
      {"a cut of two apart",
       [](TDesigner& d) {
         // The two stand at 1 and 4 in the list, and one splice has to cover both: it deletes the
         // four from 1 to 4 and inserts the two that stay, 4 + 2 = 6. The undo is the reverse, 2 +
         // 4.
         d.Select({Get(d, "ZvSASLLogin1"), Get(d, "ZvTCPServer2")});
         d.Cut();
       },
       6},  // the two and the two between them
      {"its undo", [](TDesigner& d) { d.Undo(); }, 6},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    // Some of these components may be freed by the step, so the pointers are compared and not
    // followed.
    const std::vector<TComponent*> before = list();
    step.Change(designer);
    const std::vector<TComponent*> after = list();
    const TDesigner::TTouched touched = designer.TakeTouched();
    EXPECT_EQ(touched.Structure, step.Widest > 0);
    // A change of values leaves the list alone, so there is no splice to look at.
    if (!touched.Structure) continue;
    ASSERT_TRUE(touched.List);
    const Ide::TListSplice& splice = *touched.List;
    EXPECT_LE(splice.Delete + splice.Insert, step.Widest);
    // Asserted, not just expected, because the loops below index both lists with these numbers.
    ASSERT_LE(splice.Start + splice.Delete, before.size());
    ASSERT_LE(splice.Start + splice.Insert, after.size());
    // What lies outside the splice is equally long in both lists, so the last loop can test i
    // alone and j still ends within after.
    ASSERT_EQ(before.size() - splice.Delete, after.size() - splice.Insert);
    for (std::size_t i = 0; i < splice.Start; ++i) EXPECT_EQ(before[i], after[i]) << i;
    // Behind the splice the components are the same but shifted by Insert - Delete, so each list
    // is walked with its own index.
    for (std::size_t i = splice.Start + splice.Delete, j = splice.Start + splice.Insert; i < before.size(); ++i, ++j)
      EXPECT_EQ(before[i], after[j]) << i;
  }
}

TEST(DesignerValues, AnEnumerationRowListsItsValuesAndOtherRowsNone) {
  TDesigner designer(Palette());
  TComponent* freeze = designer.Place("TZvAntiFreeze");
  // The values come in the order of the enumeration, the same order as in the inspector's row.
  EXPECT_THAT(designer.Values(freeze, "Enabled"), ElementsAre("False", "True"));
  EXPECT_TRUE(designer.Values(freeze, "Name").empty());
  // The placement selected the component, so these are its rows. The list of values has to be the
  // same whether asked for by name or taken from the row.
  for (const Ide::TInspectorRow& row : designer.Inspector())
    EXPECT_EQ(row.Values, designer.Values(freeze, row.Name)) << row.Name;
}

}  // namespace
