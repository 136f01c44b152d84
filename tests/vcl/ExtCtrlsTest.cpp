/*
 * Drives radio groups, panels, images, speed buttons and rich edits on a shown form and checks
 * their state, events, focus and colours. A typical test adds controls, attaches counting or
 * tracing handlers, acts through a direct call or a posted message, and runs Pump before reading
 * the results. Handlers are mostly attached after the starting state is set, so that set-up is not
 * counted. Behaviour with many variants is held in tables of cases, whose lambdas run against a
 * freshly made control. The last part checks that class records can create and publish these
 * controls, and that visible changes reach a recording widgetset.
 */
#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <vector>

#include "vcl/ActnList.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"
#include "vcl/StdCtrls.h"
#include "vcl/Widgetset.h"
#include "vcl/VclTestSupport.h"

namespace {

using ComCtrls::TRichEdit;
using ComCtrls::TTextAttributes;
using Controls::TControl;
using ExtCtrls::TImage;
using ExtCtrls::TPanel;
using ExtCtrls::TRadioGroup;
using ExtCtrls::TSpeedButton;
using System::String;

using VclTest::ChangeCase;
using VclTest::Post;
using VclTest::Pump;
using VclTest::TChangeCase;
using VclTest::TRecordingWidgetset;
using VclTest::TWidgetsetScope;

using ExtCtrlsTest = VclTest::TShownFormTest;

// ---------------------------------------------------------------------------
// TRadioGroup

struct TRadioCase {
  const char* Name;
  // Runs once the group holds a,b,c with item 0 chosen and the handler attached. It may post user
  // input or call the group directly.
  std::function<void(TRadioGroup*)> Act;
  // Index expected after Act and the Pump that follows it.
  int ItemIndex;
  // Empty means that no click may be raised, while {-1} means one click raised with nothing
  // chosen.
  std::vector<int> ClickedAt;  // ItemIndex as each OnClick saw it
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. Failure messages then show the case name instead of the raw bytes of the struct.
void PrintTo(const TRadioCase& c, std::ostream* os) { *os << c.Name; }

// Joins the shown form of the common fixture with GetParam, so that each case gets its own form.
class RadioGroupEventTest : public ExtCtrlsTest, public ::testing::WithParamInterface<TRadioCase> {};

// Item 0 is chosen before OnClick is attached. The other way round, that first choice would itself
// raise a click and put a 0 at the front of clickedAt.
TEST_P(RadioGroupEventTest, AnotherItemChosenRaisesOnClick) {
  auto* group = Add<TRadioGroup>();
  group->Items()->SetCommaText("a,b,c");
  group->SetItemIndex(0);
  std::vector<int> clickedAt;
  group->OnClick = [&](System::TObject* sender) {
    EXPECT_EQ(sender, group);
    clickedAt.push_back(group->ItemIndex());
  };

  GetParam().Act(group);
  // Needed by the cases that post input. For choices made in code the click has already run by
  // now, but pumping would still expose an unwanted late one.
  Pump();

  EXPECT_EQ(group->ItemIndex(), GetParam().ItemIndex);
  EXPECT_EQ(clickedAt, GetParam().ClickedAt);
}

// A click follows a change of choice, whether by user or code, but not an index that moves because
// the items were edited. Inserting "z" before "a" shifts the index from 0 to 1 with the same item
// chosen, so nothing is raised. Out-of-range values differ by source: a posted 3 is ignored and
// leaves 0, while SetItemIndex(3) on three items clears the choice to -1 and clicks.
INSTANTIATE_TEST_SUITE_P(
    Cases, RadioGroupEventTest,
    ::testing::Values(
        TRadioCase{"UserChoosesAnotherItem", [](TRadioGroup* g) { Post(g, Controls::ZM_CHOOSE, 2); }, 2, {2}},
        TRadioCase{"UserChoosesTheChosenItem", [](TRadioGroup* g) { Post(g, Controls::ZM_CHOOSE, 0); }, 0, {}},
        TRadioCase{"UserChoosesPastTheEnd", [](TRadioGroup* g) { Post(g, Controls::ZM_CHOOSE, 3); }, 0, {}},
        TRadioCase{"UserChoosesNegative", [](TRadioGroup* g) { Post(g, Controls::ZM_CHOOSE, -1); }, 0, {}},
        TRadioCase{"UserOnADisabledGroup",
                   [](TRadioGroup* g) {
                     // Disabled before the message is posted, so the choice meets a disabled group
                     // and the index stays at 0.
                     g->SetEnabled(false);
                     Post(g, Controls::ZM_CHOOSE, 2);
                   },
                   0,
                   {}},
        TRadioCase{"CodeChoosesAnotherItem", [](TRadioGroup* g) { g->SetItemIndex(1); }, 1, {1}},
        TRadioCase{"CodeChoosesTheChosenItem", [](TRadioGroup* g) { g->SetItemIndex(0); }, 0, {}},
        TRadioCase{"CodeChoosesNone", [](TRadioGroup* g) { g->SetItemIndex(-1); }, -1, {-1}},
        TRadioCase{"CodeChoosesOutOfRange", [](TRadioGroup* g) { g->SetItemIndex(3); }, -1, {-1}},
        TRadioCase{"CodeChoosesNoneTwice",
                   [](TRadioGroup* g) {
                     // The first call goes from 0 to -1 and clicks; the second finds -1 already in
                     // place and raises nothing, hence a single entry.
                     g->SetItemIndex(-1);
                     g->SetItemIndex(-1);
                   },
                   -1,
                   {-1}},
        TRadioCase{"RowsInsertedBefore", [](TRadioGroup* g) { g->Items()->Insert(0, "z"); }, 1, {}},
        TRadioCase{"ChosenRowDeleted", [](TRadioGroup* g) { g->Items()->Delete(0); }, -1, {}},
        TRadioCase{"RowsCleared", [](TRadioGroup* g) { g->Items()->Clear(); }, -1, {}}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(ExtCtrlsTest, RadioGroupHandlerChoosingTheSameItemRaisesNothingMore) {
  auto* group = Add<TRadioGroup>();
  group->Items()->SetCommaText("a,b");
  int clicks = 0;
  group->OnClick = [&](System::TObject*) {
    ++clicks;
    // Setting the index it already has must end here. If it raised OnClick again, the handler
    // would re-enter itself without end.
    group->SetItemIndex(group->ItemIndex());
  };
  Post(group, Controls::ZM_CHOOSE, 1);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(group->ItemIndex(), 1);
}

// A choice in code inside a handler runs its click at once, nested in the
// handler that made it.
TEST_F(ExtCtrlsTest, RadioGroupHandlerChoosingAnotherItemNestsItsClick) {
  auto* group = Add<TRadioGroup>();
  group->Items()->SetCommaText("a,b,c");
  std::vector<String> trace;
  group->OnClick = [&](System::TObject*) {
    // Kept in a local because the nested choice changes ItemIndex before the "leave" entry is
    // written. The outer call must still log 2 although the group is at 1 by then.
    const int chosen = group->ItemIndex();
    trace.push_back("enter " + std::to_string(chosen));
    // The condition ends the nesting: the inner click sees 1 and chooses nothing more. The order
    // is enter 2, enter 1, leave 1, leave 2.
    if (chosen == 2) group->SetItemIndex(1);
    trace.push_back("leave " + std::to_string(chosen));
  };
  Post(group, Controls::ZM_CHOOSE, 2);
  Pump();
  EXPECT_EQ(trace, (std::vector<String>{"enter 2", "enter 1", "leave 1", "leave 2"}));
  EXPECT_EQ(group->ItemIndex(), 1);
}

// Two choices are posted before a single Pump, and the second depends on what the first one's
// handler does. The list starts with one row, so index 2 is valid only once the group's click has
// refilled it.
TEST_F(ExtCtrlsTest, RadioGroupHandlerRefillsAListBox) {
  auto* group = Add<TRadioGroup>();
  auto* list = Add<StdCtrls::TListBox>();
  group->Items()->SetCommaText("two,three");
  list->Items()->SetCommaText("x");
  list->SetItemIndex(0);
  int listClicks = 0;
  list->OnClick = [&](System::TObject*) { ++listClicks; };
  group->OnClick = [&](System::TObject*) {
    list->Items()->Clear();
    // Index 1 gives 1 + 2 = 3 rows, "0", "1" and "2", which makes row 2 the last one.
    for (int i = 0; i < group->ItemIndex() + 2; ++i) list->Items()->Add(std::to_string(i));
  };
  Post(group, Controls::ZM_CHOOSE, 1);
  Post(list, Controls::ZM_CHOOSE, 2);
  Pump();
  EXPECT_EQ(list->Items()->CommaText(), "0,1,2");
  EXPECT_EQ(list->ItemIndex(), 2);
  // The one click belongs to the posted choice. Clearing a list that had row 0 chosen, and filling
  // it again, must add none.
  EXPECT_EQ(listClicks, 1);
}

// Uses the same text for the caption and an item to show that the two are kept apart: adding the
// item neither alters the caption nor chooses the item.
TEST_F(ExtCtrlsTest, RadioGroupCaptionIsTheGroupCaption) {
  auto* group = Add<TRadioGroup>();
  group->SetCaption("Mode");
  group->Items()->Add("Mode");
  EXPECT_EQ(group->Caption(), "Mode");
  EXPECT_EQ(group->ItemIndex(), -1);
}

// ---------------------------------------------------------------------------
// TPanel

// Which kinds follow their parent's colour by default; each follows its
// parent's font.
struct TColourDefaultCase {
  // Serves as the suffix of the generated test name, so it must be unique in the table and hold
  // only characters valid in a test name.
  const char* Kind;
  // Creates the control with the given owner but without a parent; the test sets the parent
  // itself, after colouring the form.
  std::function<TControl*(Classes::TComponent* owner)> Make;
  bool Follows;
};

class ColourDefaultTest : public ExtCtrlsTest, public ::testing::WithParamInterface<TColourDefaultCase> {};

// The form gets its colour and font before the control is parented, and a second colour
// afterwards. This covers both taking over the parent's values on joining and following a later
// change.
TEST_P(ColourDefaultTest, FollowsTheParentWhereParentColorIsOn) {
  FForm->SetColor(Graphics::clYellow);
  FForm->Font()->SetHeight(-15);
  TControl* control = GetParam().Make(FForm.get());
  control->SetParent(FForm.get());
  // Colour expected after the form's second change: aqua for a control that follows, and still
  // clWindow for one that keeps its own.
  const Graphics::TColor own = GetParam().Follows ? Graphics::clAqua : Graphics::clWindow;
  EXPECT_EQ(control->ParentColor(), GetParam().Follows);
  EXPECT_TRUE(control->ParentFont());
  EXPECT_EQ(control->Color(), GetParam().Follows ? Graphics::clYellow : Graphics::clWindow);
  EXPECT_EQ(control->Font()->Height(), -15);
  FForm->SetColor(Graphics::clAqua);
  EXPECT_EQ(control->Color(), own);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ColourDefaultTest,
    ::testing::Values(TColourDefaultCase{"Label", [](auto* o) { return new StdCtrls::TLabel(o); }, true},
                      TColourDefaultCase{"Panel", [](auto* o) { return new TPanel(o); }, true},
                      TColourDefaultCase{"RadioGroup", [](auto* o) { return new TRadioGroup(o); }, true},
                      TColourDefaultCase{"ListBox", [](auto* o) { return new StdCtrls::TListBox(o); }, false},
                      TColourDefaultCase{"ComboBox", [](auto* o) { return new StdCtrls::TComboBox(o); }, false},
                      TColourDefaultCase{"RichEdit", [](auto* o) { return new TRichEdit(o); }, false}),
    [](const auto& info) { return String(info.param.Kind); });

// Three Tabs over two stops also prove the wrap-around: inner, after, then inner again. The panel
// is skipped as a stop, yet its child is reached in its place in the order.
TEST_F(ExtCtrlsTest, TabGoesIntoAPanelNotOntoIt) {
  auto* panel = Add<TPanel>();
  auto* inner = Add<StdCtrls::TListBox>(panel);
  auto* after = Add<StdCtrls::TButton>();
  std::vector<TControl*> focused;
  for (int i = 0; i < 3; ++i) {
    Post(FForm.get(), Controls::ZM_KEY, Controls::VK_TAB);
    Pump();
    focused.push_back(FForm->FocusedControl());
  }
  EXPECT_FALSE(panel->TabStop());
  EXPECT_EQ(focused, (std::vector<TControl*>{inner, after, inner}));
}

TEST_F(ExtCtrlsTest, PanelClickLeavesTheFocus) {
  auto* panel = Add<TPanel>();
  auto* list = Add<StdCtrls::TListBox>(panel);
  // Focus is placed on the child first, so that a panel taking it on the click would be noticed.
  list->SetFocus();
  int clicks = 0;
  panel->OnClick = [&](System::TObject*) { ++clicks; };
  Post(panel, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(list->Focused());
}

// ---------------------------------------------------------------------------
// TImage

struct TImageCase {
  const char* Name;
  // AutoSize while the picture receives its size; AutoSizeAfter is then applied on top, so a case
  // can switch it on or off late.
  bool AutoSizeFirst;
  int PictureWidth, PictureHeight;
  bool AutoSizeAfter;
  // Size expected at the end, starting from bounds of 50 by 60.
  int Width, Height;
};
void PrintTo(const TImageCase& c, std::ostream* os) { *os << c.Name; }

class ImageSizeTest : public ExtCtrlsTest, public ::testing::WithParamInterface<TImageCase> {};

// Only the size may change: Left and Top must stay at 10 and 20 in each case.
TEST_P(ImageSizeTest, AutoSizeTakesThePicturesSize) {
  const TImageCase& c = GetParam();
  auto* image = Add<TImage>();
  image->SetBounds(10, 20, 50, 60);
  image->SetAutoSize(c.AutoSizeFirst);
  image->Picture()->Bitmap()->SetSize(c.PictureWidth, c.PictureHeight);
  image->SetAutoSize(c.AutoSizeAfter);
  EXPECT_EQ(image->Left(), 10);
  EXPECT_EQ(image->Top(), 20);
  EXPECT_EQ(image->Width(), c.Width);
  EXPECT_EQ(image->Height(), c.Height);
}

// Switching AutoSize on late takes the existing picture's size at once, and switching it off keeps
// 32 by 16 rather than going back to 50 by 60. An empty picture leaves 50 by 60 alone instead of
// shrinking the control to nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ImageSizeTest,
                         ::testing::Values(TImageCase{"AutoSize", true, 32, 16, true, 32, 16},
                                           TImageCase{"NoAutoSize", false, 32, 16, false, 50, 60},
                                           TImageCase{"AutoSizeSetLater", false, 32, 16, true, 32, 16},
                                           TImageCase{"AutoSizeTurnedOff", true, 32, 16, false, 32, 16},
                                           TImageCase{"EmptyPicture", true, 0, 0, true, 50, 60}),
                         [](const auto& info) { return String(info.param.Name); });

// Covers two routes to a new size: assigning a whole picture, and resizing the bitmap inside it.
// The resize comes after Assign, so it also shows that the image still hears of bitmap changes
// once its picture has been replaced. Neither step needs Pump.
TEST_F(ExtCtrlsTest, ImageFollowsEveryPictureChange) {
  auto* image = Add<TImage>();
  image->SetAutoSize(true);
  Graphics::TPicture other;
  other.Bitmap()->SetSize(7, 9);
  image->Picture()->Assign(&other);
  EXPECT_EQ(image->Width(), 7);
  EXPECT_EQ(image->Height(), 9);
  image->Picture()->Bitmap()->SetSize(12, 3);
  EXPECT_EQ(image->Width(), 12);
  EXPECT_EQ(image->Height(), 3);
}

TEST_F(ExtCtrlsTest, ImageClickRunsOnClickWithoutTakingTheFocus) {
  auto* list = Add<StdCtrls::TListBox>();
  auto* image = Add<TImage>();
  list->SetFocus();
  int clicks = 0;
  image->OnClick = [&](System::TObject* sender) {
    EXPECT_EQ(sender, image);
    ++clicks;
  };
  Post(image, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(list->Focused());
}

// ---------------------------------------------------------------------------
// TSpeedButton

struct TSpeedCase {
  const char* Name;
  // Runs last before the click, when the action is attached and the list has the focus.
  std::function<void(TSpeedButton*, ActnList::TAction*)> Prepare;
  int Executed;
};
void PrintTo(const TSpeedCase& c, std::ostream* os) { *os << c.Name; }

class SpeedButtonTest : public ExtCtrlsTest, public ::testing::WithParamInterface<TSpeedCase> {};

// The button has both an action and an OnClick handler of its own. The click goes to the action,
// so clicked must stay 0 in each case, including those where the action does not run.
TEST_P(SpeedButtonTest, ClickExecutesItsActionWithoutTakingTheFocus) {
  auto* list = Add<StdCtrls::TListBox>();
  auto* speed = Add<TSpeedButton>();
  // Created with the form as its owner, so the test does not delete it.
  auto* action = new ActnList::TAction(FForm.get());
  int executed = 0;
  int clicked = 0;
  action->OnExecute = [&](System::TObject*) { ++executed; };
  speed->OnClick = [&](System::TObject*) { ++clicked; };
  speed->SetAction(action);
  list->SetFocus();

  GetParam().Prepare(speed, action);
  Post(speed, Controls::ZM_CLICK);
  Pump();

  EXPECT_EQ(executed, GetParam().Executed);
  EXPECT_EQ(clicked, 0);
  EXPECT_TRUE(list->Focused());
}

// Disabling the button, disabling its action or hiding the button is each enough to stop the click
// from executing anything.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedButtonTest,
    ::testing::Values(TSpeedCase{"Enabled", [](TSpeedButton*, ActnList::TAction*) {}, 1},
                      TSpeedCase{"Disabled", [](TSpeedButton* s, ActnList::TAction*) { s->SetEnabled(false); }, 0},
                      TSpeedCase{"ActionDisabled", [](TSpeedButton*, ActnList::TAction* a) { a->SetEnabled(false); },
                                 0},
                      TSpeedCase{"Hidden", [](TSpeedButton* s, ActnList::TAction*) { s->SetVisible(false); }, 0}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(ExtCtrlsTest, SpeedButtonWithoutActionRunsOnClick) {
  auto* speed = Add<TSpeedButton>();
  int clicked = 0;
  speed->OnClick = [&](System::TObject*) { ++clicked; };
  Post(speed, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(clicked, 1);
  // Nothing had the focus before the click, and the button must not have gained it.
  EXPECT_EQ(FForm->FocusedControl(), nullptr);
}

// ---------------------------------------------------------------------------
// TRichEdit

TEST_F(ExtCtrlsTest, RichEditLinesTakeTheAttributesInForceWhenAdded) {
  auto* rich = Add<TRichEdit>();
  TTextAttributes plain;
  TTextAttributes bold = plain;
  bold.Style = Graphics::fsBold;
  bold.Color = Graphics::clRed;

  rich->AddLine("first");
  rich->SelAttributes() = bold;
  rich->SetParagraphAlignment(Controls::TAlignment::taCenter);
  rich->AddLine("second");

  ASSERT_EQ(rich->LineCount(), 2);
  EXPECT_EQ(rich->Lines()[0].Text, "first");
  EXPECT_EQ(rich->Lines()[0].Attributes, plain);
  EXPECT_EQ(rich->Lines()[0].Alignment, Controls::TAlignment::taLeftJustify);
  EXPECT_EQ(rich->Lines()[1].Text, "second");
  EXPECT_EQ(rich->Lines()[1].Attributes, bold);
  EXPECT_EQ(rich->Lines()[1].Alignment, Controls::TAlignment::taCenter);

  rich->ClearLines();
  EXPECT_EQ(rich->LineCount(), 0);
}

// The About box's credits: a header in 14 pt bold, then entries appended
// without touching the attributes.
TEST_F(ExtCtrlsTest, RichEditLinesAppendedAfterAHeaderTakeItsAttributes) {
  auto* rich = Add<TRichEdit>();
  rich->SelAttributes().Size = 14;
  rich->SelAttributes().Style = Graphics::fsBold;
  // A copy, not a reference, taken before any line is added. The final check could otherwise not
  // tell if AddLine had altered the attributes in force.
  const TTextAttributes header = rich->SelAttributes();
  for (const char* text : {"Header", "first entry", "second entry"}) rich->AddLine(text);
  for (const auto& line : rich->Lines()) EXPECT_EQ(line.Attributes, header) << line.Text;
  EXPECT_EQ(rich->SelAttributes(), header);
}

// Setting the defaults also replaces the attributes in force, so the next added line uses them
// without SelAttributes being touched.
TEST_F(ExtCtrlsTest, RichEditDefaultAttributesAlsoSetTheSelection) {
  auto* rich = Add<TRichEdit>();
  TTextAttributes courier;
  courier.Name = "Courier New";
  courier.Size = 10;
  rich->SetDefAttributes(courier);
  EXPECT_EQ(rich->DefAttributes(), courier);
  EXPECT_EQ(rich->SelAttributes(), courier);
  rich->AddLine("x");
  EXPECT_EQ(rich->Lines()[0].Attributes.Name, "Courier New");
}

struct TSelStartCase {
  std::vector<String> Lines;
  // Passed to SetSelStart as it stands; it may be negative or lie beyond the text.
  int Requested;
  // Position read back after clamping to the range from 0 to the length of the text.
  int SelStart;
};
// These cases have no name, so they are described by line count and positions, for example "2
// lines, 100 -> 6".
void PrintTo(const TSelStartCase& c, std::ostream* os) {
  *os << c.Lines.size() << " lines, " << c.Requested << " -> " << c.SelStart;
}

class RichEditSelStartTest : public ExtCtrlsTest, public ::testing::WithParamInterface<TSelStartCase> {};

// Positions count characters, each line break as one.
TEST_P(RichEditSelStartTest, ClampsToTheText) {
  auto* rich = Add<TRichEdit>();
  for (const String& line : GetParam().Lines) rich->AddLine(line);
  rich->SetSelStart(GetParam().Requested);
  EXPECT_EQ(rich->SelStart(), GetParam().SelStart);
}

// Breaks count between lines, not after the last: "abc" ends at 3, and "abc" with "de" at 3 + 1 +
// 2 = 6. In the last case the two escaped bytes are one UTF-8 character, so the end is 2 + 1 + 0 =
// 3; counting bytes would give 4. With no lines, position 0 is the only one left.
INSTANTIATE_TEST_SUITE_P(Cases, RichEditSelStartTest,
                         ::testing::Values(TSelStartCase{{}, 5, 0}, TSelStartCase{{"abc"}, -1, 0},
                                           TSelStartCase{{"abc"}, 2, 2}, TSelStartCase{{"abc"}, 9, 3},
                                           TSelStartCase{{"abc", "de"}, 100, 6},
                                           TSelStartCase{{"n\xC3\xA9", ""}, 100, 3}));

TEST_F(ExtCtrlsTest, RichEditClearingTheLinesPutsTheCaretAtTheStart) {
  auto* rich = Add<TRichEdit>();
  rich->AddLine("abcdef");
  // Moves the caret off 0 first, since otherwise the check after clearing would pass without
  // anything having been reset.
  rich->SetSelStart(4);
  rich->ClearLines();
  EXPECT_EQ(rich->SelStart(), 0);
}

// ---------------------------------------------------------------------------
// Class records and the widgetset

struct TClassCase {
  const char* Name;
  System::TClass Class;
  const char* Kind;
  // Property names that must be found in the class record. Others may exist without failing the
  // test.
  std::vector<String> Props;
};
void PrintTo(const TClassCase& c, std::ostream* os) { *os << c.Name; }

class ExtClassTest : public ExtCtrlsTest, public ::testing::WithParamInterface<TClassCase> {};

TEST_P(ExtClassTest, ClassRecordCreatesAndPublishes) {
  const TClassCase& c = GetParam();
  // Fatal on failure, because the next line calls through this pointer.
  ASSERT_NE(c.Class->Create, nullptr);
  Classes::TComponent* made = c.Class->Create(FForm.get());
  EXPECT_EQ(made->ClassType(), c.Class);
  EXPECT_EQ(made->Owner(), FForm.get());
  // Guards the static_cast below, which is valid only if the created component really is a
  // control.
  ASSERT_TRUE(made->Is<TControl>());
  EXPECT_STREQ(static_cast<TControl*>(made)->KindName(), c.Kind);
  for (const String& prop : c.Props) EXPECT_NE(c.Class->FindProp(prop), nullptr) << prop;
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ExtClassTest,
    ::testing::Values(TClassCase{"TPanel", TPanel::StaticClass(), "panel", {"Caption", "BevelOuter", "BevelInner"}},
                      TClassCase{"TImage", TImage::StaticClass(), "image", {"AutoSize", "Picture"}},
                      TClassCase{"TRadioGroup", TRadioGroup::StaticClass(), "radiogroup", {"Caption", "ItemIndex", "Items"}},
                      TClassCase{"TSpeedButton", TSpeedButton::StaticClass(), "speedbutton", {"Glyph", "NumGlyphs", "Flat"}},
                      TClassCase{"TRichEdit", TRichEdit::StaticClass(), "richedit", {"ReadOnly", "ScrollBars"}}),
    [](const auto& info) { return String(info.param.Name); });

// The programmatic choice of a radio group raises its click through the
// published property too, which is how the designer sets it.
TEST_F(ExtCtrlsTest, RadioGroupItemIndexPropertyChoosesTheItem) {
  auto* group = Add<TRadioGroup>();
  group->Items()->SetCommaText("a,b");
  int clicks = 0;
  group->OnClick = [&](System::TObject*) { ++clicks; };
  const System::TPropInfo* prop = TRadioGroup::StaticClass()->FindProp("ItemIndex");
  // Goes through the property record instead of calling SetItemIndex directly. The group starts
  // with nothing chosen, so setting 1 is a real change and must raise exactly one click.
  prop->SetOrd(group, 1);
  EXPECT_EQ(prop->GetOrd(group), 1);
  EXPECT_EQ(clicks, 1);
}


class ExtChangedTest : public ExtCtrlsTest, public ::testing::WithParamInterface<TChangeCase> {};

// The recording widgetset has to be in place before the control is made and changed. The check
// asks for at least one report about this very control and does not fix how many.
TEST_P(ExtChangedTest, VisibleChangesReachTheWidgetset) {
  TRecordingWidgetset widgetset;
  // Declared after the widgetset so that it is destroyed first; the scope never outlives the
  // object it points to.
  TWidgetsetScope scope(&widgetset);
  TControl* control = GetParam().Make(FForm.get());
  // Drops what was recorded while the control was being made, so that a count above zero can come
  // only from the change under test.
  widgetset.Changes.clear();
  GetParam().Change(control);
  // Needed by the case that posts its choice instead of calling the control.
  Pump();
  EXPECT_GT(widgetset.Changes[control], 0);
}

void NoPreparation(TControl*) {}
// Gives index 1 something to refer to. On an empty group a choice of 1 would be out of range and
// leave the index at -1, so there would be no change to report.
void TwoItems(TRadioGroup* group) { group->Items()->SetCommaText("a,b"); }

// Each row pairs a preparation with one change that should be visible. The RichEditClearLines row
// adds a line beforehand so that there is something to clear.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtChangedTest,
    ::testing::Values(
        ChangeCase<TPanel>("PanelBevel", NoPreparation, [](TPanel* p) { p->SetBevelOuter(ExtCtrls::TBevelCut::bvNone); }),
        ChangeCase<TImage>("ImagePicture", NoPreparation, [](TImage* i) { i->Picture()->Bitmap()->SetSize(2, 2); }),
        ChangeCase<TRadioGroup>("RadioGroupItems", NoPreparation, [](TRadioGroup* g) { g->Items()->Add("a"); }),
        ChangeCase<TRadioGroup>("RadioGroupItemIndex", TwoItems, [](TRadioGroup* g) { g->SetItemIndex(1); }),
        ChangeCase<TRadioGroup>("RadioGroupChoice", TwoItems, [](TRadioGroup* g) { Post(g, Controls::ZM_CHOOSE, 1); }),
        ChangeCase<TSpeedButton>("SpeedButtonGlyph", NoPreparation,
                                 [](TSpeedButton* s) { s->Glyph()->SetSize(16, 16); }),
        ChangeCase<TSpeedButton>("SpeedButtonNumGlyphs", NoPreparation, [](TSpeedButton* s) { s->SetNumGlyphs(2); }),
        ChangeCase<TSpeedButton>("SpeedButtonFlat", NoPreparation, [](TSpeedButton* s) { s->SetFlat(true); }),
        ChangeCase<TRichEdit>("RichEditAddLine", NoPreparation, [](TRichEdit* r) { r->AddLine("x"); }),
        ChangeCase<TRichEdit>("RichEditClearLines", [](TRichEdit* r) { r->AddLine("x"); },
                              [](TRichEdit* r) { r->ClearLines(); }),
        ChangeCase<TRichEdit>("RichEditScrollBars", NoPreparation,
                              [](TRichEdit* r) { r->SetScrollBars(ComCtrls::TScrollStyle::ssVertical); }),
        ChangeCase<TRichEdit>("RichEditDefAttributes", NoPreparation,
                              [](TRichEdit* r) {
                                TTextAttributes a;
                                a.Size = 12;
                                r->SetDefAttributes(a);
                              })),
    [](const auto& info) { return String(info.param.Name); });

}  // namespace
