/*
 * Tests the list box, combo box, button and label on a form that is already shown. Most tests are
 * tables: a row holds a function that acts on one control, and the test body sets the control up,
 * hooks recording handlers, runs the function, pumps the queue and compares state and events.
 * Input posted as messages stands for the user and may raise events, while the same change made in
 * code must raise none. Handlers are hooked only after the setup, so that just the step under test
 * is counted. Some tests also swap in a recording widgetset to see which changes reach it.
 */
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <vector>

#include "vcl/Clipbrd.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"
#include "vcl/Widgetset.h"
#include "vcl/VclTestSupport.h"

namespace {

using Controls::TControl;
using StdCtrls::TButton;
using StdCtrls::TComboBox;
using StdCtrls::TComboBoxStyle;
using StdCtrls::TLabel;
using StdCtrls::TListBox;
using System::String;
using Rows = std::vector<String>;

// Copies the rows so that a whole list can be compared in one expectation, which also prints both
// sides when they differ.
Rows RowsOf(const Classes::TStrings& rows) {
  Rows result;
  for (int i = 0; i < rows.Count(); ++i) result.push_back(rows.Strings(i));
  return result;
}

using VclTest::ChangeCase;
using VclTest::Post;
using VclTest::Pump;
using VclTest::TChangeCase;
using VclTest::TRecordingWidgetset;
using VclTest::TWidgetsetScope;

// Only queues the characters; nothing changes until a Pump. A backspace can be typed as "\b".
void Type(const TControl* control, const String& chars) { ASSERT_TRUE(Controls::PostTyped(control->Handle(), chars)); }
// Queues a paste that replaces the whole text of the box, not only its selection. The caret cases
// use pasteSelection for the other kind.
void Paste(const TControl* control, const String& text) {
  ASSERT_TRUE(Controls::PostInputText(control->Handle(), text));
}

using StdCtrlsTest = VclTest::TShownFormTest;

// ---------------------------------------------------------------------------
// Rows

struct TRowsCase {
  const char* Name;
  std::function<void(Classes::TStrings&)> Change;
  // -1 when the row "c" is gone and nothing is selected.
  int Selected;  // the list box's ItemIndex afterwards; it starts on "c"
};
void PrintTo(const TRowsCase& c, std::ostream* os) { *os << c.Name; }

class ControlRowsTest : public StdCtrlsTest, public ::testing::WithParamInterface<TRowsCase> {};

TEST_P(ControlRowsTest, SelectionStaysOnItsRowAndNoEventRises) {
  auto* list = Add<TListBox>();
  // The selection starts on "c" at index 2, so each change can fall before, on or after it.
  list->Items()->SetCommaText("a,b,c,d");
  list->SetItemIndex(2);
  int clicks = 0;
  list->OnClick = [&](System::TObject*) { ++clicks; };

  GetParam().Change(*list->Items());
  Pump();

  EXPECT_EQ(list->ItemIndex(), GetParam().Selected);
  // With no selection there is no row to read, so the text is compared only for a valid index.
  if (list->ItemIndex() >= 0) {
    EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "c");
  }
  EXPECT_EQ(clicks, 0);
}

// The index follows the row, not the place: inserting at 2 pushes "c" to 3, and deleting row 0
// pulls it to 1. SetCommaText drops the selection even though the new rows contain "c" again,
// because it replaces all rows instead of matching texts.
INSTANTIATE_TEST_SUITE_P(
    Changes, ControlRowsTest,
    ::testing::Values(
        TRowsCase{"InsertBefore", [](Classes::TStrings& r) { r.Insert(0, "z"); }, 3},
        TRowsCase{"InsertAtTheSelection", [](Classes::TStrings& r) { r.Insert(2, "z"); }, 3},
        TRowsCase{"InsertAfter", [](Classes::TStrings& r) { r.Insert(3, "z"); }, 2},
        TRowsCase{"Add", [](Classes::TStrings& r) { r.Add("z"); }, 2},
        TRowsCase{"DeleteBefore", [](Classes::TStrings& r) { r.Delete(0); }, 1},
        TRowsCase{"DeleteTheSelection", [](Classes::TStrings& r) { r.Delete(2); }, -1},
        TRowsCase{"DeleteAfter", [](Classes::TStrings& r) { r.Delete(3); }, 2},
        TRowsCase{"RenameAnotherRow", [](Classes::TStrings& r) { r.Put(0, "z"); }, 2},
        TRowsCase{"Clear", [](Classes::TStrings& r) { r.Clear(); }, -1},
        TRowsCase{"SetCommaText", [](Classes::TStrings& r) { r.SetCommaText("c,d"); }, -1},
        TRowsCase{"DeleteInsideAnUpdate",
                  [](Classes::TStrings& r) {
                    // The selection has to be tracked through an update too: two deletions at the
                    // front take "c" from 2 to 0, and the row added at the end does not move it.
                    r.BeginUpdate();
                    r.Delete(0);
                    r.Delete(0);
                    r.Add("e");
                    r.EndUpdate();
                  },
                  0}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(StdCtrlsTest, RowsTellTheWidgetsetAfterEachChangeAndOnceAfterAnUpdate) {
  TRecordingWidgetset widgetset;
  // Declared after the recorder, so it is destroyed before it and the recorder exists for as long
  // as the scope does.
  TWidgetsetScope scope(&widgetset);
  auto* list = Add<TListBox>();
  // Indexing the map gives 0 for a control that has not been recorded yet, so the lambda can be
  // called at any time.
  auto changes = [&] { return widgetset.Changes[list]; };

  // Creating the list may already have been recorded, so the test compares differences with this
  // count, not totals.
  const int before = changes();
  list->Items()->Add("a");
  list->Items()->Add("b");
  EXPECT_EQ(changes() - before, 2);

  list->Items()->BeginUpdate();
  list->Items()->Add("c");
  list->Items()->Delete(0);
  // Still 2 more than before: the two changes made inside the update are held back, and EndUpdate
  // then reports them as one.
  const int inside = changes();
  list->Items()->EndUpdate();
  EXPECT_EQ(inside - before, 2);
  EXPECT_EQ(changes() - inside, 1);
  EXPECT_EQ(RowsOf(*list->Items()), (Rows{"b", "c"}));
}

TEST_F(StdCtrlsTest, RowsThatFailLeaveTheSelectionAlone) {
  auto* list = Add<TListBox>();
  list->Items()->SetCommaText("a,b");
  list->SetItemIndex(1);
  // Both indexes lie outside the two rows. Delete(-1) also names a place before the selection, so
  // moving the selection before checking the range would leave it on 0 instead of 1.
  EXPECT_THROW(list->Items()->Insert(5, "z"), SysUtils::EStringListError);
  EXPECT_THROW(list->Items()->Delete(-1), SysUtils::EStringListError);
  EXPECT_EQ(list->ItemIndex(), 1);
}

// ---------------------------------------------------------------------------
// TListBox

struct TListBoxCase {
  const char* Name;
  std::function<void(TListBox*)> Act;
  int ItemIndex;
  // Holds one entry for each click, so it checks the number of clicks as well as the index.
  std::vector<int> ClickedAt;  // ItemIndex as each OnClick saw it
};
void PrintTo(const TListBoxCase& c, std::ostream* os) { *os << c.Name; }

class ListBoxEventTest : public StdCtrlsTest, public ::testing::WithParamInterface<TListBoxCase> {};

TEST_P(ListBoxEventTest, OnlyTheUserRaisesOnClick) {
  auto* list = Add<TListBox>();
  list->Items()->SetCommaText("a,b,c");
  // Rows "a", "b" and "c" with "b" selected: a case that does nothing has to leave index 1.
  list->SetItemIndex(1);
  std::vector<int> clickedAt;
  list->OnClick = [&](System::TObject* sender) {
    EXPECT_EQ(sender, list);
    // Read inside the handler to show that the new row is selected before the event is raised.
    clickedAt.push_back(list->ItemIndex());
  };

  GetParam().Act(list);
  Pump();

  EXPECT_EQ(list->ItemIndex(), GetParam().ItemIndex);
  EXPECT_EQ(clickedAt, GetParam().ClickedAt);
}

// Choosing the row that is already selected still counts as a click. Index 3 is just past the end:
// from the user it is ignored and 1 stays selected, while SetItemIndex(3) in code clears the
// selection to -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListBoxEventTest,
    ::testing::Values(
        TListBoxCase{"UserChoosesARow", [](TListBox* l) { Post(l, Controls::ZM_CHOOSE, 2); }, 2, {2}},
        TListBoxCase{"UserChoosesTheSelectedRow", [](TListBox* l) { Post(l, Controls::ZM_CHOOSE, 1); }, 1,
                     {1}},
        TListBoxCase{"UserChoosesTwice",
                     [](TListBox* l) {
                       Post(l, Controls::ZM_CHOOSE, 0);
                       Post(l, Controls::ZM_CHOOSE, 2);
                     },
                     2,
                     {0, 2}},
        TListBoxCase{"UserRowPastTheEnd", [](TListBox* l) { Post(l, Controls::ZM_CHOOSE, 3); }, 1, {}},
        TListBoxCase{"UserRowNegative", [](TListBox* l) { Post(l, Controls::ZM_CHOOSE, -1); }, 1, {}},
        TListBoxCase{"UserOnADisabledList",
                     [](TListBox* l) {
                       // Takes effect at once, before the queued choice is handled, so the check
                       // must be made when the input arrives at the control.
                       l->SetEnabled(false);
                       Post(l, Controls::ZM_CHOOSE, 2);
                     },
                     1,
                     {}},
        TListBoxCase{"UserOnAHiddenList",
                     [](TListBox* l) {
                       l->SetVisible(false);
                       Post(l, Controls::ZM_CHOOSE, 2);
                     },
                     1,
                     {}},
        TListBoxCase{"CodeSetsItemIndex", [](TListBox* l) { l->SetItemIndex(0); }, 0, {}},
        TListBoxCase{"CodeSetsItemIndexOutOfRange", [](TListBox* l) { l->SetItemIndex(3); }, -1, {}},
        TListBoxCase{"CodeChangesTheRows", [](TListBox* l) { l->Items()->Insert(0, "z"); }, 2, {}},
        TListBoxCase{"Clear", [](TListBox* l) { l->Clear(); }, -1, {}}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(StdCtrlsTest, ListBoxClearEmptiesTheRows) {
  auto* list = Add<TListBox>();
  list->Items()->SetCommaText("a,b");
  list->SetItemIndex(0);
  // Removes the rows and not just the selection, so both are checked.
  list->Clear();
  EXPECT_EQ(list->Items()->Count(), 0);
  EXPECT_EQ(list->ItemIndex(), -1);
}

// A handler that changes another control's rows: the other control raises
// nothing, and the choice that is still on its way is handled afterwards.
TEST_F(StdCtrlsTest, ListBoxHandlerRefillsAComboBox) {
  auto* list = Add<TListBox>();
  auto* combo = Add<TComboBox>();
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  list->Items()->SetCommaText("ab,cd");
  int comboChanges = 0;
  combo->OnChange = [&](System::TObject*) { ++comboChanges; };
  // Splits the chosen row into one combo row per character: "cd" becomes "c" and "d". Setting the
  // index to 0 afterwards is a change in code, so it must not raise the combo's OnChange.
  list->OnClick = [&](System::TObject*) {
    const String row = list->Items()->Strings(list->ItemIndex());
    combo->Items()->BeginUpdate();
    combo->Items()->Clear();
    for (char c : row) combo->Items()->Add(String(1, c));
    combo->Items()->EndUpdate();
    combo->SetItemIndex(0);
  };

  Post(list, Controls::ZM_CHOOSE, 1);
  // Posted while the combo box has no rows at all. It is valid only because the list's handler
  // fills them first; index 1 is then "d", and that choice is the one change counted.
  Post(combo, Controls::ZM_CHOOSE, 1);
  Pump();

  EXPECT_EQ(RowsOf(*combo->Items()), (Rows{"c", "d"}));
  EXPECT_EQ(combo->Text(), "d");
  EXPECT_EQ(comboChanges, 1);
}

// ---------------------------------------------------------------------------
// TComboBox

struct TComboInputCase {
  // Changes and KeyPresses count events. They differ where a key press alters nothing, and where a
  // choice or a paste alters the text without any key.
  const char* Name;
  TComboBoxStyle Style;
  String StartText;
  std::function<void(TComboBox*)> Input;
  String Text;
  int ItemIndex;
  int Changes;
  int KeyPresses;
};
void PrintTo(const TComboInputCase& c, std::ostream* os) { *os << c.Name; }

class ComboBoxInputTest : public StdCtrlsTest, public ::testing::WithParamInterface<TComboInputCase> {};

TEST_P(ComboBoxInputTest, UserInputChangesTheTextThenRaisesOnChange) {
  const TComboInputCase& c = GetParam();
  auto* combo = Add<TComboBox>();
  combo->SetStyle(c.Style);
  // The last row is "n" and an accented letter of two bytes, so it has two characters in three
  // bytes.
  combo->Items()->SetCommaText("alpha,Beta,n\xC3\xA9");
  // On the row that the start text is, if it is one.
  combo->SetText(c.StartText);
  // In the editable styles SetText does not select a matching row, so the row is looked up here.
  // For a start text that is no row the index is left alone.
  for (int i = 0; i < combo->Items()->Count(); ++i)
    if (combo->Items()->Get(i) == c.StartText) combo->SetItemIndex(i);
  std::vector<String> changedTo;
  int keyPresses = 0;
  combo->OnChange = [&](System::TObject* sender) {
    EXPECT_EQ(sender, combo);
    changedTo.push_back(combo->Text());
  };
  combo->OnKeyPress = [&](System::TObject*, char32_t&) { ++keyPresses; };

  c.Input(combo);
  Pump();

  EXPECT_EQ(combo->Text(), c.Text);
  EXPECT_EQ(combo->ItemIndex(), c.ItemIndex);
  EXPECT_EQ(static_cast<int>(changedTo.size()), c.Changes);
  if (!changedTo.empty()) {
    // The last event must have seen the final text, which shows that the text changes before
    // OnChange is raised.
    EXPECT_EQ(changedTo.back(), c.Text);
  }
  EXPECT_EQ(keyPresses, c.KeyPresses);
}

constexpr auto csDropDown = TComboBoxStyle::csDropDown;
constexpr auto csDropDownList = TComboBoxStyle::csDropDownList;
constexpr auto csSimple = TComboBoxStyle::csSimple;

// The row is matched again after each edit. Typing "Beta" raises four changes, and only the last
// one, with the complete text, selects row 1; "beta" matches nothing, as letter case counts. A
// backspace in an empty box and control characters are key presses without a change. The list
// style has no edit part, so typing and pasting do nothing there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComboBoxInputTest,
    ::testing::Values(
        TComboInputCase{"ListPicksARow", csDropDownList, "alpha",
                        [](TComboBox* c) { Post(c, Controls::ZM_CHOOSE, 1); }, "Beta", 1, 1, 0},
        TComboInputCase{"ListPicksTheSelectedRow", csDropDownList, "alpha",
                        [](TComboBox* c) { Post(c, Controls::ZM_CHOOSE, 0); }, "alpha", 0, 1, 0},
        TComboInputCase{"ListIgnoresARowOutOfRange", csDropDownList, "alpha",
                        [](TComboBox* c) { Post(c, Controls::ZM_CHOOSE, 3); }, "alpha", 0, 0, 0},
        TComboInputCase{"ListIgnoresTyping", csDropDownList, "alpha",
                        [](TComboBox* c) { Type(c, "x\b"); }, "alpha", 0, 0, 0},
        TComboInputCase{"ListIgnoresAPaste", csDropDownList, "alpha",
                        [](TComboBox* c) { Paste(c, "Beta"); }, "alpha", 0, 0, 0},
        TComboInputCase{"TypingUpToARowSelectsIt", csDropDown, "",
                        [](TComboBox* c) { Type(c, "Beta"); }, "Beta", 1, 4, 4},
        TComboInputCase{"TypingAppendsAtTheEnd", csDropDown, "alpha",
                        [](TComboBox* c) { Type(c, "!"); }, "alpha!", -1, 1, 1},
        TComboInputCase{"RowsMatchWithLetterCase", csDropDown, "", [](TComboBox* c) { Type(c, "beta"); },
                        "beta", -1, 4, 4},
        TComboInputCase{"SimpleStyleTypes", csSimple, "", [](TComboBox* c) { Type(c, "ab"); }, "ab", -1,
                        2, 2},
        TComboInputCase{"BackspaceDeletesTheLastCharacter", csDropDown, "Betax",
                        [](TComboBox* c) { Type(c, "\b"); }, "Beta", 1, 1, 1},
        TComboInputCase{"BackspaceDeletesAWholeUtf8Character", csDropDown, "n\xC3\xA9",
                        [](TComboBox* c) { Type(c, "\b"); }, "n", -1, 1, 1},
        TComboInputCase{"BackspaceOnNothingChangesNothing", csDropDown, "",
                        [](TComboBox* c) { Type(c, "\b"); }, "", -1, 0, 1},
        TComboInputCase{"ControlCharactersChangeNothing", csDropDown, "ab",
                        [](TComboBox* c) { Type(c, "\x01\t"); }, "ab", -1, 0, 2},
        TComboInputCase{"PasteReplacesWithoutKeyPresses", csDropDown, "zz",
                        [](TComboBox* c) { Paste(c, "alpha"); }, "alpha", 0, 1, 0},
        TComboInputCase{"PasteOfTheSameTextChangesNothing", csDropDown, "alpha",
                        [](TComboBox* c) { Paste(c, "alpha"); }, "alpha", 0, 0, 0},
        TComboInputCase{"PasteOfNoRow", csDropDown, "alpha",
                        [](TComboBox* c) { Paste(c, "two words"); }, "two words", -1, 1, 0},
        TComboInputCase{"PickedRowReplacesTheText", csDropDown, "typed",
                        [](TComboBox* c) { Post(c, Controls::ZM_CHOOSE, 2); }, "n\xC3\xA9", 2, 1, 0},
        TComboInputCase{"DisabledIgnoresEverything", csDropDown, "ab",
                        [](TComboBox* c) {
                          // Disabling comes first and takes effect at once, so all three kinds of
                          // input queued after it find a disabled box.
                          c->SetEnabled(false);
                          Type(c, "x");
                          Paste(c, "alpha");
                          Post(c, Controls::ZM_CHOOSE, 0);
                        },
                        "ab", -1, 0, 0}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(StdCtrlsTest, ComboBoxKeyPressDiscardsKeys) {
  auto* combo = Add<TComboBox>();
  std::vector<String> changedTo;
  std::u32string pressed;
  combo->OnChange = [&](System::TObject*) { changedTo.push_back(combo->Text()); };
  combo->OnKeyPress = [&](System::TObject* sender, char32_t& key) {
    EXPECT_EQ(sender, combo);
    pressed += key;
    // The key is passed by reference, and setting it to 0 discards it. Only digits remain.
    if (key < '0' || key > '9') key = 0;
  };

  // The literal is split because a hex escape takes all hex digits that follow, and "0" would
  // become part of it. Of the four characters, "8" and "0" are applied while "a" and the accented
  // letter are pressed but discarded, so OnChange runs twice.
  Type(combo, "8a\xC3\xA9" "0");
  Pump();

  EXPECT_EQ(pressed, U"8a\u00E90");
  EXPECT_EQ(combo->Text(), "80");
  EXPECT_EQ(changedTo, (Rows{"8", "80"}));
}

TEST_F(StdCtrlsTest, ComboBoxKeyPressMayReplaceTheKey) {
  auto* combo = Add<TComboBox>();
  combo->Items()->Add("AB");
  combo->OnKeyPress = [](System::TObject*, char32_t& key) {
    // The replaced key is what goes into the text, and the row is matched against that: "ab" typed
    // becomes "AB", which is row 0.
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  };
  Type(combo, "ab");
  Pump();
  EXPECT_EQ(combo->Text(), "AB");
  EXPECT_EQ(combo->ItemIndex(), 0);
}

// One typed character is one key press carrying the whole character,
// whatever its UTF-8 length; the text takes its UTF-8 form.
struct TTypedCase {
  // Typed is the input as bytes, Keys the code points the handler must see, and Text the bytes
  // that end up in the box.
  const char* Name;
  String Typed;
  std::u32string Keys;
  String Text;
};

class ComboBoxTypedTest : public StdCtrlsTest, public ::testing::WithParamInterface<TTypedCase> {};

TEST_P(ComboBoxTypedTest, EachCharacterIsOneKeyPress) {
  auto* combo = Add<TComboBox>();
  std::u32string keys;
  int changes = 0;
  combo->OnKeyPress = [&](System::TObject*, char32_t& key) { keys += key; };
  combo->OnChange = [&](System::TObject*) { ++changes; };
  Type(combo, GetParam().Typed);
  Pump();
  EXPECT_EQ(keys, GetParam().Keys);
  EXPECT_EQ(combo->Text(), GetParam().Text);
  // None of these inputs holds a control character, so each key press also changes the text and
  // the two counts agree.
  EXPECT_EQ(changes, static_cast<int>(GetParam().Keys.size()));
}

// The cases cover one to four bytes per character. A byte that cannot start a character arrives as
// one U+FFFD, stored as EF BF BD, and the "b" after it is read normally. That literal is split
// because "b" is a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComboBoxTypedTest,
    ::testing::Values(TTypedCase{"Ascii", "a", U"a", "a"},
                      TTypedCase{"TwoBytes", "\xC3\xA9", U"\u00E9", "\xC3\xA9"},
                      TTypedCase{"ThreeBytes", "\xE2\x82\xAC", U"\u20AC", "\xE2\x82\xAC"},
                      TTypedCase{"FourBytes", "\xF0\x9F\x98\x80", U"\U0001F600", "\xF0\x9F\x98\x80"},
                      TTypedCase{"Mixed", "a\xC3\xA9\xE2\x82\xAC", U"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
                      TTypedCase{"InvalidByteIsOneReplacement", "\xFF" "b", U"\uFFFDb", "\xEF\xBF\xBD" "b"}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(StdCtrlsTest, ComboBoxAppliesAReplacedKeyInItsUtf8Form) {
  auto* combo = Add<TComboBox>();
  combo->OnKeyPress = [](System::TObject*, char32_t& key) {
    if (key == 'e') key = U'\u00E9';
    // A surrogate code point has no UTF-8 form, so nothing can be inserted for it. Of "exe" only
    // the two replaced letters remain.
    if (key == 'x') key = 0xD800;  // no character: dropped
  };
  Type(combo, "exe");
  Pump();
  EXPECT_EQ(combo->Text(), "\xC3\xA9\xC3\xA9");
}

// The key press runs before the character is applied: a handler that sets
// the text sees its text kept and the key applied at the caret, which
// setting the text put at the start.
TEST_F(StdCtrlsTest, ComboBoxAppliesTheKeyToTheTextTheHandlerLeft) {
  auto* combo = Add<TComboBox>();
  combo->SetText("old");
  combo->OnKeyPress = [&](System::TObject*, char32_t&) { combo->SetText("new"); };
  Type(combo, "!");
  Pump();
  EXPECT_EQ(combo->Text(), "!new");
  // The steps are "old", then "new" with the caret at 0, then "!" inserted there, which leaves the
  // caret behind it at 1.
  EXPECT_EQ(combo->SelStart(), 1);
}

// Act works through the control's own methods, standing for program code. Text and ItemIndex are
// what it must leave behind.
struct TComboCodeCase {
  const char* Name;
  TComboBoxStyle Style;
  std::function<void(TComboBox*)> Act;
  String Text;
  int ItemIndex;
};
void PrintTo(const TComboCodeCase& c, std::ostream* os) { *os << c.Name; }

class ComboBoxCodeTest : public StdCtrlsTest, public ::testing::WithParamInterface<TComboCodeCase> {};

TEST_P(ComboBoxCodeTest, CodeRaisesNothing) {
  const TComboCodeCase& c = GetParam();
  auto* combo = Add<TComboBox>();
  combo->SetStyle(c.Style);
  combo->Items()->SetCommaText("alpha,Beta,gamma");
  combo->SetItemIndex(1);
  // One counter serves all three events, because none of them may occur.
  int events = 0;
  combo->OnChange = [&](System::TObject*) { ++events; };
  combo->OnKeyPress = [&](System::TObject*, char32_t&) { ++events; };
  combo->OnClick = [&](System::TObject*) { ++events; };

  c.Act(combo);
  Pump();

  EXPECT_EQ(combo->Text(), c.Text);
  EXPECT_EQ(combo->ItemIndex(), c.ItemIndex);
  EXPECT_EQ(events, 0);
}

// In csDropDown, text and row are separate: SetText leaves the index at 1, even for the text of
// row 0, and deleting the selected row keeps "Beta" in the box. In csDropDownList the text is the
// selected row: "gamma" selects index 2, "delta" selects nothing and empties the text, and
// renaming the row changes the text with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComboBoxCodeTest,
    ::testing::Values(
        TComboCodeCase{"StartsOnTheRowSet", csDropDown, [](TComboBox*) {}, "Beta", 1},
        TComboCodeCase{"SetItemIndex", csDropDown, [](TComboBox* c) { c->SetItemIndex(2); }, "gamma", 2},
        TComboCodeCase{"SetItemIndexNone", csDropDown, [](TComboBox* c) { c->SetItemIndex(-1); }, "", -1},
        TComboCodeCase{"SetItemIndexOutOfRange", csDropDown, [](TComboBox* c) { c->SetItemIndex(3); }, "", -1},
        TComboCodeCase{"SetTextOfAnotherRowKeepsTheRow", csDropDown, [](TComboBox* c) { c->SetText("alpha"); },
                       "alpha", 1},
        TComboCodeCase{"SetTextOfNoRowKeepsTheRow", csDropDown, [](TComboBox* c) { c->SetText("ALPHA"); }, "ALPHA",
                       1},
        TComboCodeCase{"SetEmptyTextKeepsNoRow", csDropDown,
                       [](TComboBox* c) {
                         // Adds a row whose text is empty. Setting an empty text must not pick
                         // that row by a match, so the index stays at -1.
                         c->Items()->Add("");
                         c->SetItemIndex(-1);
                         c->SetText("");
                       },
                       "", -1},
        TComboCodeCase{"DeleteTheSelectedRowKeepsTheText", csDropDown, [](TComboBox* c) { c->Items()->Delete(1); },
                       "Beta", -1},
        TComboCodeCase{"InsertBeforeMovesTheSelection", csDropDown, [](TComboBox* c) { c->Items()->Insert(0, "z"); },
                       "Beta", 2},
        TComboCodeCase{"ListSetTextOfARow", csDropDownList, [](TComboBox* c) { c->SetText("gamma"); }, "gamma", 2},
        TComboCodeCase{"ListSetTextOfNoRow", csDropDownList, [](TComboBox* c) { c->SetText("delta"); }, "", -1},
        TComboCodeCase{"ListDeleteTheSelectedRow", csDropDownList, [](TComboBox* c) { c->Items()->Delete(1); }, "",
                       -1},
        TComboCodeCase{"ListRenameTheSelectedRow", csDropDownList, [](TComboBox* c) { c->Items()->Put(1, "B"); }, "B",
                       1},
        TComboCodeCase{"ListClear", csDropDownList, [](TComboBox* c) { c->Items()->Clear(); }, "", -1}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(StdCtrlsTest, ComboBoxBecomingAListShowsOnlyItsRow) {
  auto* combo = Add<TComboBox>();
  combo->Items()->SetCommaText("alpha,Beta");
  combo->SetText("typed");
  // The list style can show only a row. "typed" is none, so the text goes; the second switch finds
  // row 1 selected and keeps "Beta".
  combo->SetStyle(csDropDownList);
  EXPECT_EQ(combo->Text(), "");
  combo->SetStyle(csDropDown);
  combo->SetItemIndex(1);
  combo->SetStyle(csDropDownList);
  EXPECT_EQ(combo->Text(), "Beta");
}

// ---------------------------------------------------------------------------
// TComboBox: the caret and the selection of the edit part

// The code points of a valid UTF-8 text.
int CodePoints(const String& text) {
  // Counts the bytes that are not UTF-8 continuation bytes, which have the top bits 10.
  // "h\xC3\xA9llo" has 6 bytes; \xA9 is a continuation byte, so the result is 5.
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char b) { return (b & 0xC0) != 0x80; }));
}

// Posts a key to the box itself. Unlike Type it can carry modifiers and keys that have no
// character, such as the arrows.
void Key(const TControl* c, int key, unsigned shift = 0) { Post(c, Controls::ZM_KEY, key, shift); }
constexpr unsigned kShift = Controls::ssShift;
constexpr unsigned kCtrl = Controls::ssCtrl;

struct TCaretCase {
  const char* Name;
  String Text;
  // Positions and lengths count characters, not bytes.
  int SelStart, SelLength;  // before, set in code on the focused box
  std::function<void(TComboBox*)> Input;
  String TextAfter;
  int SelStartAfter, SelLengthAfter;
  // Letters in the order the events were raised, so "kc" also states that the key press comes
  // before the change.
  String Events;  // k: a key press, c: OnChange
  // Cases that leave this out also check that the clipboard is untouched.
  String ClipboardAfter = "CLIP";
};
void PrintTo(const TCaretCase& c, std::ostream* os) { *os << c.Name; }

class ComboBoxCaretTest : public StdCtrlsTest, public ::testing::WithParamInterface<TCaretCase> {};

TEST_P(ComboBoxCaretTest, EditsAtTheCaretAndRaisesOnlyWhatTheTextChanges) {
  const TCaretCase& c = GetParam();
  auto* combo = Add<TComboBox>();
  combo->Items()->SetCommaText("alpha,Beta");
  // The order of this setup matters. Getting the focus moves the caret, so it happens first;
  // setting the text resets the caret to the start, so it comes next; then follow the start of the
  // selection and the length measured from it.
  Post(combo, Controls::ZM_FOCUS);
  Pump();
  combo->SetText(c.Text);
  combo->SetSelStart(c.SelStart);
  combo->SetSelLength(c.SelLength);
  // Both setters keep the selection within the text, so a case with impossible values stops here
  // instead of testing something else.
  ASSERT_EQ(combo->SelStart(), c.SelStart);
  ASSERT_EQ(combo->SelLength(), c.SelLength);
  // The clipboard is shared by the whole application, so it gets a known content before the input.
  Clipbrd::Clipboard()->SetAsText("CLIP");
  String events;
  combo->OnKeyPress = [&](System::TObject*, char32_t& key) {
    events += 'k';
    // '#' stands for a key that the handler refuses.
    if (key == '#') key = 0;
  };
  combo->OnChange = [&](System::TObject*) { events += 'c'; };

  c.Input(combo);
  Pump();

  EXPECT_EQ(combo->Text(), c.TextAfter);
  EXPECT_EQ(combo->SelStart(), c.SelStartAfter);
  EXPECT_EQ(combo->SelLength(), c.SelLengthAfter);
  // TextLength has to count characters; the cases with longer characters would expose a count of
  // bytes.
  EXPECT_EQ(combo->TextLength(), CodePoints(combo->Text()));
  EXPECT_EQ(events, c.Events);
  EXPECT_EQ(Clipbrd::Clipboard()->AsText(), c.ClipboardAfter);
}

// A step or deletion that worked in bytes would stop in the middle of the second character and
// show up in the results.
const String kHello = "h\xC3\xA9llo";  // 5 characters, 6 bytes

// Typed characters and Backspace give "k", followed by "c" if the text changed; the Delete key has
// no key press and gives at most "c"; keys that only move or select raise nothing. A selection is
// replaced as a whole: "X" typed over "bc" in "abcd" leaves "aXd" with the caret at 2. A refused
// or ineffective key keeps both text and selection.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComboBoxCaretTest,
    ::testing::Values(
        TCaretCase{"TypeAtTheCaret", "abc", 1, 0, [](TComboBox* c) { Type(c, "X"); }, "aXbc", 2, 0, "kc"},
        TCaretCase{"TypeReplacesTheSelection", "abcd", 1, 2, [](TComboBox* c) { Type(c, "X"); }, "aXd", 2, 0, "kc"},
        TCaretCase{"TypeAfterAWideCharacter", kHello, 2, 0, [](TComboBox* c) { Type(c, "\xE2\x82\xAC"); },
                   "h\xC3\xA9\xE2\x82\xACllo", 3, 0, "kc"},
        TCaretCase{"DiscardedKeyKeepsTextAndSelection", "abcd", 1, 2, [](TComboBox* c) { Type(c, "#"); }, "abcd", 1,
                   2, "k"},
        TCaretCase{"ControlCharacterKeepsTheSelection", "abcd", 1, 2, [](TComboBox* c) { Type(c, "\t"); }, "abcd", 1,
                   2, "k"},
        TCaretCase{"BackspaceDeletesBeforeTheCaret", kHello, 2, 0, [](TComboBox* c) { Key(c, Controls::VK_BACK); },
                   "hllo", 1, 0, "kc"},
        TCaretCase{"BackspaceDeletesTheSelection", "abcd", 1, 2, [](TComboBox* c) { Key(c, Controls::VK_BACK); },
                   "ad", 1, 0, "kc"},
        TCaretCase{"TypedBackspaceIsTheSame", "abcd", 1, 2, [](TComboBox* c) { Type(c, "\b"); }, "ad", 1, 0, "kc"},
        TCaretCase{"BackspaceAtTheStart", "ab", 0, 0, [](TComboBox* c) { Key(c, Controls::VK_BACK); }, "ab", 0, 0,
                   "k"},
        TCaretCase{"DiscardedBackspace", "ab", 1, 0, [](TComboBox* c) { Type(c, "#"); }, "ab", 1, 0, "k"},
        TCaretCase{"DeleteDeletesAfterTheCaret", kHello, 1, 0, [](TComboBox* c) { Key(c, Controls::VK_DELETE); },
                   "hllo", 1, 0, "c"},
        TCaretCase{"DeleteDeletesTheSelection", "abcd", 1, 2, [](TComboBox* c) { Key(c, Controls::VK_DELETE); }, "ad",
                   1, 0, "c"},
        TCaretCase{"DeleteAtTheEnd", "ab", 2, 0, [](TComboBox* c) { Key(c, Controls::VK_DELETE); }, "ab", 2, 0, ""},
        TCaretCase{"LeftAndRightStepOverWholeCharacters", kHello, 3, 0,
                   [](TComboBox* c) {
                     // From 3 the three steps left reach 0, passing the two-byte character in one
                     // step, and the step right ends at 1.
                     Key(c, Controls::VK_LEFT);
                     Key(c, Controls::VK_LEFT);
                     Key(c, Controls::VK_LEFT);
                     Key(c, Controls::VK_RIGHT);
                   },
                   kHello, 1, 0, ""},
        TCaretCase{"LeftStopsAtTheStart", "ab", 0, 0, [](TComboBox* c) { Key(c, Controls::VK_LEFT); }, "ab", 0, 0, ""},
        TCaretCase{"RightStopsAtTheEnd", "ab", 2, 0, [](TComboBox* c) { Key(c, Controls::VK_RIGHT); }, "ab", 2, 0, ""},
        TCaretCase{"LeftDropsTheSelectionAtItsStart", "abcd", 1, 2, [](TComboBox* c) { Key(c, Controls::VK_LEFT); },
                   "abcd", 1, 0, ""},
        TCaretCase{"RightDropsTheSelectionAtItsEnd", "abcd", 1, 2, [](TComboBox* c) { Key(c, Controls::VK_RIGHT); },
                   "abcd", 3, 0, ""},
        TCaretCase{"EndAndHome", "abc", 1, 1,
                   [](TComboBox* c) {
                     // End drops the selection and goes to 3, so "!" is appended and not typed
                     // over the selected "b"; Home then returns to 0.
                     Key(c, Controls::VK_END);
                     Type(c, "!");
                     Key(c, Controls::VK_HOME);
                   },
                   "abc!", 0, 0, "kc"},
        TCaretCase{"ShiftRightExtends", "abcd", 1, 0,
                   [](TComboBox* c) {
                     // The fixed end stays at 1 while the caret moves to 3, which gives start 1
                     // and length 2.
                     Key(c, Controls::VK_RIGHT, kShift);
                     Key(c, Controls::VK_RIGHT, kShift);
                   },
                   "abcd", 1, 2, ""},
        TCaretCase{"ShiftLeftExtendsBackwardsAndTypingReplaces", "abcd", 3, 0,
                   [](TComboBox* c) {
                     // Extending backwards from 3 puts the caret at 1, so the selection is "bc".
                     // Typing replaces it, and the caret ends behind the "X" at 2.
                     Key(c, Controls::VK_LEFT, kShift);
                     Key(c, Controls::VK_LEFT, kShift);
                     Type(c, "X");
                   },
                   "aXd", 2, 0, "kc"},
        TCaretCase{"ShiftLeftShrinksFromTheCaretEnd", "abcd", 1, 2,
                   [](TComboBox* c) { Key(c, Controls::VK_LEFT, kShift); }, "abcd", 1, 1, ""},
        TCaretCase{"ShiftLeftCrossesTheAnchor", "abcd", 2, 1,
                   [](TComboBox* c) {
                     // A selection set in code has its fixed end at 2 and the caret at 3. The
                     // first step empties it and the second takes the caret past the fixed end to
                     // 1, so the start becomes 1 and the length 1.
                     Key(c, Controls::VK_LEFT, kShift);
                     Key(c, Controls::VK_LEFT, kShift);
                   },
                   "abcd", 1, 1, ""},
        TCaretCase{"ShiftHomeSelectsToTheStart", "abcd", 2, 0, [](TComboBox* c) { Key(c, Controls::VK_HOME, kShift); },
                   "abcd", 0, 2, ""},
        TCaretCase{"ShiftEndSelectsToTheEnd", kHello, 1, 0, [](TComboBox* c) { Key(c, Controls::VK_END, kShift); },
                   kHello, 1, 4, ""},
        TCaretCase{"CtrlASelectsAll", kHello, 2, 0, [](TComboBox* c) { Key(c, 'A', kCtrl); }, kHello, 0, 5, ""},
        TCaretCase{"CtrlAThenTypingReplacesAll", "80", 1, 0,
                   [](TComboBox* c) {
                     // The first "8" replaces all of "80"; the other three characters are then
                     // appended, which makes four pairs of key press and change.
                     Key(c, 'A', kCtrl);
                     Type(c, "8443");
                   },
                   "8443", 4, 0, "kckckckc"},
        TCaretCase{"CtrlCCopiesTheSelection", "abcd", 1, 2, [](TComboBox* c) { Key(c, 'C', kCtrl); }, "abcd", 1, 2, "",
                   "bc"},
        TCaretCase{"CtrlCWithoutSelectionCopiesNothing", "abcd", 1, 0, [](TComboBox* c) { Key(c, 'C', kCtrl); },
                   "abcd", 1, 0, ""},
        TCaretCase{"CtrlXCutsTheSelection", kHello, 1, 2, [](TComboBox* c) { Key(c, 'X', kCtrl); }, "hlo", 1, 0, "c",
                   "\xC3\xA9l"},
        TCaretCase{"CtrlXWithoutSelectionCutsNothing", "abcd", 1, 0, [](TComboBox* c) { Key(c, 'X', kCtrl); }, "abcd",
                   1, 0, ""},
        TCaretCase{"CtrlVReplacesTheSelection", "abcd", 1, 2, [](TComboBox* c) { Key(c, 'V', kCtrl); }, "aCLIPd", 5, 0,
                   "c"},
        TCaretCase{"CtrlVInsertsAtTheCaret", "ab", 1, 0,
                   [](TComboBox* c) {
                     // The second byte is not valid UTF-8. It is pasted as a replacement character
                     // of three bytes, so the caret moves on by two characters to 3, while the
                     // clipboard keeps its bytes.
                     Clipbrd::Clipboard()->SetAsText("\xC3\xA9\xFF");
                     Key(c, 'V', kCtrl);
                   },
                   "a\xC3\xA9\xEF\xBF\xBD" "b", 3, 0, "c", "\xC3\xA9\xFF"},
        TCaretCase{"CtrlVOfNothingOnNothing", "ab", 1, 0,
                   [](TComboBox* c) {
                     // With an empty clipboard and nothing selected the paste has no effect, so no
                     // OnChange may follow.
                     Clipbrd::Clipboard()->Clear();
                     Key(c, 'V', kCtrl);
                   },
                   "ab", 1, 0, "", ""},
        TCaretCase{"PasteOfTheSelection", "abcd", 1, 2,
                   [](TComboBox* c) {
                     // Replaces only the selected "bc" and leaves the caret behind the pasted text
                     // at 3. The next case pastes the same text without this flag and loses the
                     // whole "abcd".
                     ASSERT_TRUE(Controls::PostInputText(c->Handle(), "xy", Controls::pasteSelection));
                   },
                   "axyd", 3, 0, "c"},
        TCaretCase{"PasteOfTheWholeText", "abcd", 1, 2, [](TComboBox* c) { Paste(c, "xy"); }, "xy", 2, 0, "c"},
        TCaretCase{"PickedRowIsSelected", "abcd", 1, 0, [](TComboBox* c) { Post(c, Controls::ZM_CHOOSE, 1); }, "Beta",
                   0, 4, "c"},
        TCaretCase{"ClickPutsTheCaretAtTheEnd", "abcd", 1, 2, [](TComboBox* c) { Post(c, Controls::ZM_CLICK); },
                   "abcd", 4, 0, ""},
        TCaretCase{"FocusOfTheFocusedBoxKeepsTheCaret", "abcd", 1, 2,
                   [](TComboBox* c) { Post(c, Controls::ZM_FOCUS); }, "abcd", 1, 2, ""},
        TCaretCase{"AltAndOtherKeysLeaveTheBox", "abcd", 1, 2,
                   [](TComboBox* c) {
                     // Keys and combinations that the box does not use must not touch the text,
                     // the caret or the selection. Ctrl turns Shift+Left into something other than
                     // extending the selection.
                     Key(c, 'B', Controls::ssAlt);
                     Key(c, 'Z', kCtrl);
                     Key(c, Controls::VK_LEFT, kCtrl | kShift);
                   },
                   "abcd", 1, 2, ""}),
    [](const auto& info) { return String(info.param.Name); });

// Text set in code puts the caret at the start with nothing selected; the
// selection set in code stays within the text; nothing raises an event.
TEST_F(StdCtrlsTest, ComboBoxSelectionInCode) {
  auto* combo = Add<TComboBox>();
  combo->Items()->SetCommaText("alpha,Beta");
  int events = 0;
  combo->OnChange = [&](System::TObject*) { ++events; };
  combo->SetText(kHello);
  EXPECT_EQ(combo->SelStart(), 0);
  EXPECT_EQ(combo->SelLength(), 0);
  // 9 lies past the end, so it is cut to the length of 5 characters. Further down, a length of 9
  // from position 1 is cut to the 4 characters that remain.
  combo->SetSelStart(9);
  EXPECT_EQ(combo->SelStart(), 5);
  combo->SetSelStart(1);
  combo->SetSelLength(9);
  EXPECT_EQ(combo->SelLength(), 4);
  EXPECT_EQ(combo->SelText(), "\xC3\xA9llo");
  combo->SetSelLength(2);
  // Replaces 2 characters from position 1: "h", "ipp" and "lo" make "hipplo". The caret goes
  // behind the inserted text, at 1 + 3 = 4.
  combo->SetSelText("ipp");
  EXPECT_EQ(combo->Text(), "hipplo");
  EXPECT_EQ(combo->SelStart(), 4);
  EXPECT_EQ(combo->SelLength(), 0);
  combo->SelectAll();
  EXPECT_EQ(combo->SelLength(), 6);
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->SelStart(), 0);
  EXPECT_EQ(combo->SelLength(), 0);
  // In this style there is no edit part, so the two calls after this have no effect on the caret
  // or the text.
  combo->SetStyle(csDropDownList);
  combo->SetSelStart(2);
  combo->SetSelText("x");
  EXPECT_EQ(combo->Text(), "Beta");
  EXPECT_EQ(combo->SelStart(), 0);
  EXPECT_EQ(events, 0);
}

// The caret when the focus arrives: by the keyboard (Tab) or in code the
// whole text is selected; by the mouse, or by typing into a box without the
// focus, the caret goes to the end with nothing selected.
TEST_F(StdCtrlsTest, ComboBoxFocusPlacesTheCaret) {
  auto* first = Add<TComboBox>();
  auto* box = Add<TComboBox>();
  box->SetText("abc");
  // The focus goes back to this box before each part, because the caret is placed only when the
  // focus arrives; focusing a box that already has it leaves the caret alone.
  first->SetFocus();
  Key(first, Controls::VK_TAB);
  Pump();
  ASSERT_TRUE(box->Focused());
  EXPECT_EQ(box->SelStart(), 0);
  EXPECT_EQ(box->SelLength(), 3);

  first->SetFocus();
  box->SetFocus();
  EXPECT_EQ(box->SelLength(), 3);

  first->SetFocus();
  // This message stands for a mouse click, in contrast to the SetFocus call above, which selects
  // everything.
  Post(box, Controls::ZM_FOCUS);
  Pump();
  EXPECT_EQ(box->SelStart(), 3);
  EXPECT_EQ(box->SelLength(), 0);

  first->SetFocus();
  // Set without the focus and then overruled: typing brings the focus, which puts the caret at the
  // end, so the result is "abc!" and not "a!bc".
  box->SetSelStart(1);
  Type(box, "!");
  Pump();
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(box->Text(), "abc!");
}

// ---------------------------------------------------------------------------
// TButton

TEST_F(StdCtrlsTest, ButtonClickRunsOnClickAndTakesTheFocus) {
  auto* other = Add<TListBox>();
  auto* button = Add<TButton>();
  // Puts the focus elsewhere first, so that the button can be seen to take it.
  other->SetFocus();
  int clicks = 0;
  button->OnClick = [&](System::TObject* sender) {
    EXPECT_EQ(sender, button);
    ++clicks;
  };
  Post(button, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->Focused());
}

struct TButtonInputCase {
  const char* Name;
  // Runs after the button has the focus and before the input is posted. It may change the button
  // or the panel that holds it.
  std::function<void(TButton*, ExtCtrls::TPanel*)> Prepare;
  Windows::UINT Message;
  int Value;
  unsigned Shift;
  int Clicks;
};
void PrintTo(const TButtonInputCase& c, std::ostream* os) { *os << c.Name; }

class ButtonInputTest : public StdCtrlsTest, public ::testing::WithParamInterface<TButtonInputCase> {};

// Keys reach the focused control, so the input of each case goes to a
// focused button.
TEST_P(ButtonInputTest, ClicksOnlyWhenItMay) {
  const TButtonInputCase& c = GetParam();
  auto* panel = Add<ExtCtrls::TPanel>();
  auto* button = Add<TButton>(panel);
  button->SetModalResult(Controls::mrOk);
  // Must come before Prepare, which may disable or hide the button so that it could no longer be
  // focused.
  button->SetFocus();
  int clicks = 0;
  button->OnClick = [&](System::TObject*) { ++clicks; };

  c.Prepare(button, panel);
  Post(button, c.Message, c.Value, c.Shift);
  Pump();

  EXPECT_EQ(clicks, c.Clicks);
  // The modal result goes with the click: where the click is refused, the form's result must stay
  // at mrNone as well.
  EXPECT_EQ(FForm->ModalResult(), c.Clicks ? Controls::mrOk : Controls::mrNone);
}

// The state of the parent counts too: a button that is enabled and visible itself is not clicked
// while its panel is disabled or hidden. With Alt held, Space is no longer a click.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonInputTest,
    ::testing::Values(
        TButtonInputCase{"Click", [](TButton*, ExtCtrls::TPanel*) {}, Controls::ZM_CLICK, 0, 0, 1},
        TButtonInputCase{"Space", [](TButton*, ExtCtrls::TPanel*) {}, Controls::ZM_KEY, Controls::VK_SPACE, 0, 1},
        TButtonInputCase{"Enter", [](TButton*, ExtCtrls::TPanel*) {}, Controls::ZM_KEY, Controls::VK_RETURN, 0, 1},
        TButtonInputCase{"AltSpaceIsNotForTheButton", [](TButton*, ExtCtrls::TPanel*) {}, Controls::ZM_KEY,
                         Controls::VK_SPACE, Controls::ssAlt, 0},
        TButtonInputCase{"DisabledClick", [](TButton* b, ExtCtrls::TPanel*) { b->SetEnabled(false); },
                         Controls::ZM_CLICK, 0, 0, 0},
        TButtonInputCase{"DisabledSpace", [](TButton* b, ExtCtrls::TPanel*) { b->SetEnabled(false); },
                         Controls::ZM_KEY, Controls::VK_SPACE, 0, 0},
        TButtonInputCase{"HiddenClick", [](TButton* b, ExtCtrls::TPanel*) { b->SetVisible(false); },
                         Controls::ZM_CLICK, 0, 0, 0},
        TButtonInputCase{"ParentDisabledClick", [](TButton*, ExtCtrls::TPanel* p) { p->SetEnabled(false); },
                         Controls::ZM_CLICK, 0, 0, 0},
        TButtonInputCase{"ParentHiddenClick", [](TButton*, ExtCtrls::TPanel* p) { p->SetVisible(false); },
                         Controls::ZM_CLICK, 0, 0, 0}),
    [](const auto& info) { return String(info.param.Name); });

// Enter on a focused button clicks that one, not the default button.
TEST_F(StdCtrlsTest, EnterClicksTheFocusedButtonOnly) {
  auto* focused = Add<TButton>();
  auto* byDefault = Add<TButton>();
  byDefault->SetDefault(true);
  // Collects the clicks of both buttons in one list, so a second click by the default button would
  // show up as an extra entry.
  std::vector<TButton*> clicked;
  focused->OnClick = [&](System::TObject*) { clicked.push_back(focused); };
  byDefault->OnClick = [&](System::TObject*) { clicked.push_back(byDefault); };
  Post(focused, Controls::ZM_FOCUS);
  Post(focused, Controls::ZM_KEY, Controls::VK_RETURN);
  Pump();
  EXPECT_EQ(clicked, (std::vector<TButton*>{focused}));
}

struct TModalCase {
  const char* Name;
  std::vector<int> Clicked;  // buttons by index: 0 none, 1 OK, 2 Cancel
  Controls::TModalResult Result;
  // The indexes of the buttons whose handlers ran, in order. It is shorter than Clicked when the
  // loop ended before all clicks were handled.
  std::vector<int> Ran;
};
void PrintTo(const TModalCase& c, std::ostream* os) { *os << c.Name; }

class ButtonModalTest : public StdCtrlsTest, public ::testing::WithParamInterface<TModalCase> {};

// The clicks wait in the queue until ShowModal's loop handles them; the
// button's handler runs before its modal result reaches the form.
TEST_P(ButtonModalTest, ModalResultEndsShowModal) {
  // A separate form is needed because the fixture's form is already shown, and ShowModal raises on
  // a shown form.
  std::unique_ptr<Forms::TCustomForm> dialog(Forms::TCustomForm::CreateNew(nullptr));
  dialog->SetBounds(0, 0, 200, 100);
  std::vector<TButton*> buttons;
  std::vector<int> ran;
  for (Controls::TModalResult result : {Controls::mrNone, Controls::mrOk, Controls::mrCancel}) {
    auto* button = new TButton(dialog.get());
    button->SetParent(dialog.get());
    button->SetModalResult(result);
    // Taken before the button is added, so it equals the button's place in the vector. The handler
    // must copy it, as the variable ends with this pass of the loop, while the rest is captured by
    // reference.
    const int index = static_cast<int>(buttons.size());
    button->OnClick = [&, index](System::TObject*) {
      EXPECT_EQ(dialog->ModalResult(), Controls::mrNone);
      ran.push_back(index);
    };
    buttons.push_back(button);
  }
  // Posted before ShowModal, which would otherwise wait for input with nobody left to send it.
  for (int index : GetParam().Clicked) Post(buttons[static_cast<size_t>(index)], Controls::ZM_CLICK);

  EXPECT_EQ(dialog->ShowModal(), GetParam().Result);
  EXPECT_EQ(ran, GetParam().Ran);
}

// A click on the button with mrNone runs its handler and the loop goes on. With {2, 1} Cancel is
// handled first and ends the loop, so the handler of OK does not run.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonModalTest,
                         ::testing::Values(TModalCase{"Ok", {1}, Controls::mrOk, {1}},
                                           TModalCase{"Cancel", {2}, Controls::mrCancel, {2}},
                                           TModalCase{"NoResultGoesOn", {0, 0, 1}, Controls::mrOk, {0, 0, 1}},
                                           TModalCase{"FirstResultEndsIt", {2, 1}, Controls::mrCancel, {2}}),
                         [](const auto& info) { return String(info.param.Name); });

// ---------------------------------------------------------------------------
// TLabel

struct TLabelSizeCase {
  const char* Name;
  String Caption;
  int FontHeight;
  int Width;
  int Height;
};
void PrintTo(const TLabelSizeCase& c, std::ostream* os) { *os << c.Name; }

class LabelSizeTest : public StdCtrlsTest, public ::testing::WithParamInterface<TLabelSizeCase> {};

TEST_P(LabelSizeTest, AutoSizeFitsTheCaption) {
  const TLabelSizeCase& c = GetParam();
  auto* label = Add<TLabel>();
  // Far too large on purpose. Fitting the caption has to correct the width and the height but must
  // leave the position at 7, 9.
  label->SetBounds(7, 9, 200, 200);
  label->Font()->SetHeight(c.FontHeight);
  label->SetCaption(c.Caption);
  EXPECT_EQ(label->Left(), 7);
  EXPECT_EQ(label->Top(), 9);
  EXPECT_EQ(label->Width(), c.Width);
  EXPECT_EQ(label->Height(), c.Height);
}

// The accelerator's ampersand takes no room and a doubled one counts as a single character. An
// empty caption still has the height of one line. CR LF, LF and a lone CR all break lines: three
// lines of 13 make 39 and two of 16 make 32, and the widest line sets the width.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelSizeTest,
    ::testing::Values(TLabelSizeCase{"Plain", "Port:", -11, 25, 13},
                      TLabelSizeCase{"Accelerator", "&Host", -11, 22, 13},
                      TLabelSizeCase{"DoubledAmpersand", "a&&b", -11, 18, 13},
                      TLabelSizeCase{"Empty", "", -11, 3, 13},
                      // The widths that the packages' dialogs are laid out with.
                      TLabelSizeCase{"Bindings", "&Binding", -11, 35, 13},
                      TLabelSizeCase{"Address", "&IP Address", -11, 54, 13},
                      TLabelSizeCase{"Port", "&Port", -11, 22, 13},
                      TLabelSizeCase{"Available", "&Available", -11, 42, 13},
                      TLabelSizeCase{"Assigned", "A&ssigned (tried in order listed)", -11, 136, 13},
                      TLabelSizeCase{"Utf8", "n\xC3\xA9", -11, 12, 13},
                      TLabelSizeCase{"WidestLine", "ab\r\nabcd\nabc", -11, 24, 39},
                      TLabelSizeCase{"LargerFont", "abc", -14, 18, 16},
                      TLabelSizeCase{"LargerFontTwoLines", "a\rb", -14, 6, 32}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(StdCtrlsTest, LabelWithoutAutoSizeKeepsItsBounds) {
  auto* label = Add<TLabel>();
  label->SetAutoSize(false);
  label->SetBounds(1, 2, 100, 40);
  label->SetCaption("a much longer caption than fits");
  EXPECT_EQ(label->Width(), 100);
  EXPECT_EQ(label->Height(), 40);
  // Switching it on measures the caption at once, without waiting for another change of caption or
  // font.
  label->SetAutoSize(true);
  EXPECT_EQ(label->Width(), 145);
  EXPECT_EQ(label->Height(), 13);
}

TEST_F(StdCtrlsTest, LabelAutoSizeOverridesASizeSetInCode) {
  auto* label = Add<TLabel>();
  label->SetCaption("abc");
  // The new position is kept, but the size is replaced by the one that fits "abc".
  label->SetBounds(5, 6, 100, 100);
  EXPECT_EQ(label->Left(), 5);
  EXPECT_EQ(label->Width(), 18);
  EXPECT_EQ(label->Height(), 13);
}

TEST_F(StdCtrlsTest, WordWrappedLabelKeepsItsWidthAndGrowsDown) {
  auto* label = Add<TLabel>();
  // Wrapping has to be on before the width is set; a label that fits its caption without wrapping
  // would overrule the 60.
  label->SetWordWrap(true);
  label->SetWidth(60);  // "one two", "three four", "unbreakablewords" (87 px)
  label->SetCaption("one two three four unbreakablewords");
  EXPECT_EQ(label->Width(), 60);
  // A word wider than the label is not split: it takes a line of its own and sticks out, and the
  // width stays at 60.
  EXPECT_EQ(label->Height(), 3 * 13);
  label->SetWidth(600);
  EXPECT_EQ(label->Height(), 13);
}

TEST_F(StdCtrlsTest, LabelSizeFollowsItsFont) {
  auto* label = Add<TLabel>();
  label->SetCaption("abc");
  // Set on the form, not on the label, which must follow and measure itself again.
  FForm->Font()->SetHeight(-20);
  EXPECT_EQ(label->Height(), 22);
  // A font set on the label itself ends the link to the form's font, which is why ParentFont is
  // then false.
  label->Font()->SetHeight(-8);
  EXPECT_EQ(label->Height(), 10);
  EXPECT_FALSE(label->ParentFont());
  EXPECT_EQ(label->Width(), 18);
}

TEST_F(StdCtrlsTest, LabelFocusControlIsClearedWhenThatControlIsFreed) {
  auto* label = Add<TLabel>();
  auto* list = Add<TListBox>();
  label->SetFocusControl(list);
  ASSERT_EQ(label->FocusControl(), list);
  // Deleted while the label still points to it; the label has to drop the pointer or it would
  // dangle.
  delete list;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(StdCtrlsTest, LabelFocusControlOwnedElsewhereIsClearedToo) {
  auto* label = Add<TLabel>();
  // Has no owner, only a parent, so the label cannot learn of its end through an owner they share.
  auto* list = new TListBox(nullptr);
  list->SetParent(FForm.get());
  label->SetFocusControl(list);
  delete list;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

// The label goes first: freeing its former focus control must not reach it.
TEST_F(StdCtrlsTest, FreedLabelLeavesItsFocusControlAlone) {
  // Neither control has an owner or a parent, so the test must delete both itself. There is
  // nothing to compare: it passes if the second delete does not touch the freed label.
  auto* label = new TLabel(nullptr);
  auto* list = new TListBox(nullptr);
  label->SetFocusControl(list);
  delete label;
  delete list;
}

TEST_F(StdCtrlsTest, LabelClickRunsOnClickWithoutTakingTheFocus) {
  auto* list = Add<TListBox>();
  auto* label = Add<TLabel>();
  // A focus control is set on purpose: the accelerator uses it to move the focus, but a click on
  // the label must not.
  label->SetFocusControl(list);
  auto* button = Add<TButton>();
  button->SetFocus();
  int clicks = 0;
  label->OnClick = [&](System::TObject*) { ++clicks; };
  Post(label, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->Focused());
}

// ---------------------------------------------------------------------------
// Class records and the widgetset

struct TClassCase {
  // Props lists some of the published properties that the class must have; a class may publish
  // more than these.
  const char* Name;
  System::TClass Class;
  const char* Kind;
  std::vector<String> Props;
};
void PrintTo(const TClassCase& c, std::ostream* os) { *os << c.Name; }

class StdClassTest : public StdCtrlsTest, public ::testing::WithParamInterface<TClassCase> {};

TEST_P(StdClassTest, ClassRecordCreatesAndPublishes) {
  const TClassCase& c = GetParam();
  // Fatal, since the next line calls through this pointer.
  ASSERT_NE(c.Class->Create, nullptr);
  // The form passed in becomes the owner and frees the component, so there is no delete here.
  Classes::TComponent* made = c.Class->Create(FForm.get());
  EXPECT_EQ(made->ClassType(), c.Class);
  EXPECT_EQ(made->Owner(), FForm.get());
  // Checked before the static_cast below, which would be invalid for a component that is not a
  // control.
  ASSERT_TRUE(made->Is<TControl>());
  EXPECT_STREQ(static_cast<TControl*>(made)->KindName(), c.Kind);
  EXPECT_TRUE(c.Class->InheritsFrom(TControl::StaticClass()));
  for (const String& prop : c.Props) EXPECT_NE(c.Class->FindProp(prop), nullptr) << prop;
}

INSTANTIATE_TEST_SUITE_P(
    Classes, StdClassTest,
    ::testing::Values(
        TClassCase{"TLabel", TLabel::StaticClass(), "label", {"Caption", "AutoSize", "FocusControl", "WordWrap"}},
        TClassCase{"TListBox", TListBox::StaticClass(), "listbox", {"ItemIndex", "Items"}},
        TClassCase{"TComboBox", TComboBox::StaticClass(), "combobox", {"Text", "ItemIndex", "Items", "Style"}},
        TClassCase{"TButton", TButton::StaticClass(), "button", {"Caption", "Default", "Cancel", "ModalResult"}}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(StdCtrlsTest, PublishedPropertiesReadAndWriteTheControl) {
  auto* combo = Add<TComboBox>();
  combo->Items()->SetCommaText("a,b");
  const System::TClass cls = TComboBox::StaticClass();
  // Writing through the class record must act like the setter, so the text follows the new index.
  cls->FindProp("ItemIndex")->SetOrd(combo, 1);
  EXPECT_EQ(combo->Text(), "b");
  cls->FindProp("Text")->SetStr(combo, "a");
  EXPECT_EQ(combo->Text(), "a");
  // The text "a" belongs to row 0, yet the index stays at 1: in the editable style setting the
  // text does not choose a row, through the class record either.
  EXPECT_EQ(cls->FindProp("ItemIndex")->GetOrd(combo), 1);
  // Enumerations are written as their ordinal; the names are stored by ordinal too, so index 2
  // must give the name of the same style.
  cls->FindProp("Style")->SetOrd(combo, static_cast<int>(csDropDownList));
  EXPECT_EQ(combo->Style(), csDropDownList);
  EXPECT_EQ(cls->FindProp("Style")->PropType()->EnumNames.at(2), "csDropDownList");
  // The list object itself cannot be replaced through the property, but it can be read and its
  // rows changed.
  EXPECT_FALSE(cls->FindProp("Items")->IsWritable());
  EXPECT_EQ(cls->FindProp("Items")->GetObj(combo), combo->Items());
}


class StdChangedTest : public StdCtrlsTest, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(StdChangedTest, VisibleChangesReachTheWidgetset) {
  TRecordingWidgetset widgetset;
  TWidgetsetScope scope(&widgetset);
  TControl* control = GetParam().Make(FForm.get());
  // Drops what creating and preparing the control recorded, so that only the change under test is
  // counted.
  widgetset.Changes.clear();
  GetParam().Change(control);
  // Needed for the cases that post input; those that call a setter have already made their change.
  Pump();
  // Asks for at least one report and not for an exact number, as one change may be reported more
  // than once.
  EXPECT_GT(widgetset.Changes[control], 0);
}

void NoPreparation(TControl*) {}
// The casts give null for a control of another class, so at most one of the two lines acts and the
// function can serve both kinds of control.
void TwoRows(TControl* control) {
  if (auto* list = System::As<TListBox>(control)) list->Items()->SetCommaText("a,b");
  if (auto* combo = System::As<TComboBox>(control)) combo->Items()->SetCommaText("a,b");
}

// Cases that select or pick row 1 need TwoRows, because without rows that index would be out of
// range and nothing visible would change.
INSTANTIATE_TEST_SUITE_P(
    Cases, StdChangedTest,
    ::testing::Values(
        ChangeCase<TListBox>("ListBoxItemIndex", TwoRows, [](TListBox* l) { l->SetItemIndex(1); }),
        ChangeCase<TListBox>("ListBoxChoice", TwoRows,
                             [](TListBox* l) { Post(l, Controls::ZM_CHOOSE, 1); }),
        ChangeCase<TListBox>("ListBoxRows", NoPreparation, [](TListBox* l) { l->Items()->Add("a"); }),
        ChangeCase<TComboBox>("ComboBoxText", TwoRows, [](TComboBox* c) { c->SetText("x"); }),
        ChangeCase<TComboBox>("ComboBoxItemIndex", TwoRows, [](TComboBox* c) { c->SetItemIndex(1); }),
        ChangeCase<TComboBox>("ComboBoxStyle", TwoRows, [](TComboBox* c) { c->SetStyle(csDropDownList); }),
        ChangeCase<TComboBox>("ComboBoxTyping", TwoRows, [](TComboBox* c) { Type(c, "x"); }),
        ChangeCase<TComboBox>("ComboBoxPick", TwoRows,
                              [](TComboBox* c) { Post(c, Controls::ZM_CHOOSE, 1); }),
        ChangeCase<TLabel>("LabelCaption", NoPreparation, [](TLabel* l) { l->SetCaption("x"); }),
        ChangeCase<TLabel>("LabelAlignment", NoPreparation,
                           [](TLabel* l) { l->SetAlignment(Controls::TAlignment::taCenter); }),
        ChangeCase<TLabel>("LabelWordWrap", NoPreparation, [](TLabel* l) { l->SetWordWrap(true); }),
        ChangeCase<TLabel>("LabelTransparent", NoPreparation, [](TLabel* l) { l->SetTransparent(true); }),
        ChangeCase<TButton>("ButtonCaption", NoPreparation, [](TButton* b) { b->SetCaption("OK"); }),
        ChangeCase<TButton>("ButtonDefault", NoPreparation, [](TButton* b) { b->SetDefault(true); }),
        ChangeCase<TButton>("ButtonCancel", NoPreparation, [](TButton* b) { b->SetCancel(true); })),
    [](const auto& info) { return String(info.param.Name); });

}  // namespace
