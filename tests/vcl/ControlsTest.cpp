/*
 * Tests controls from input to drawing data: which of them receive posted input, how focus,
 * parents, tab order, fonts, colours and alignment behave, and what the widgetset is told. Most
 * tests use a form that is already shown, add controls to it with Add, change something and read
 * the state back. Posted input passes through a queue and takes effect in Pump, so the state at
 * that moment counts. Tests with a recording widgetset count change notices per control. The last
 * groups test accelerators, fonts, colours, bitmaps and pictures without any form.
 */
#include "vcl/Controls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Input.h"
#include "vcl/Widgetset.h"
#include "vcl/VclTestSupport.h"

namespace {

using Controls::TAlign;
using Controls::TControl;
using Controls::TInputMessage;
using Controls::TWinControl;
using System::String;

using VclTest::Post;
using VclTest::Pump;
using VclTest::TRecordingWidgetset;
using VclTest::TWidgetsetScope;

// A windowed control that records what input reaches it.
class TProbe : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<TInputMessage> Received;

 protected:
  // The message is recorded before the base class acts on it, so it is kept whatever that handling
  // does, and the control otherwise behaves like a plain one.
  void HandleInput(const TInputMessage& msg) override {
    Received.push_back(msg);
    TWinControl::HandleInput(msg);
  }
};

// A windowed control that, like a panel, keeps the focus where it is when clicked.
class TNoFocusProbe : public TWinControl {
 public:
  using TWinControl::TWinControl;
  bool TakesFocusOnClick() const override { return false; }
};


// A shown form without frame, so that client and outer size agree.
class ControlsTest : public VclTest::TShownFormTest {
 protected:
  // The alignment test takes its expected rectangles straight from the outer bounds, such as 500
  // by 200. A frame would make the client area smaller and put those numbers off.
  void Prepare(Forms::TCustomForm& form) override { form.SetBorderStyle(Forms::TFormBorderStyle::bsNone); }
};

// ---------------------------------------------------------------------------
// Which controls take input

struct TGateCase {
  const char* Name;
  // Runs after the controls are built and before the click is posted. It receives the form, the
  // container and the control under test.
  std::function<void(Forms::TCustomForm& form, TWinControl& container, TControl& control)> Arrange;
  int Clicks;
};

class InputGateTest : public ControlsTest, public ::testing::WithParamInterface<TGateCase> {};

TEST_P(InputGateTest, ClickRunsOnClickOnlyWhenTheControlMayTakeInput) {
  auto* container = Add();
  // One control without a window and one with a window go through the same cases, since both must
  // obey the same rules for input.
  std::vector<TControl*> controls = {Add<Controls::TGraphicControl>(container), Add<TWinControl>(container)};
  for (TControl* control : controls) {
    int clicks = 0;
    control->OnClick = [&clicks](System::TObject*) { ++clicks; };
    // Nothing undoes this between the two rounds. A container or form hidden for the first control
    // is still hidden for the second, so a case must bear being applied twice.
    GetParam().Arrange(*FForm, *container, *control);
    Post(control, Controls::ZM_CLICK);
    Pump();
    EXPECT_EQ(clicks, GetParam().Clicks) << control->ClassName();
    // The counter belongs to this round of the loop. The control lives on, so its handler must not
    // keep a reference to it.
    control->OnClick = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, InputGateTest,
    ::testing::Values(
        TGateCase{"Enabled", [](auto&, auto&, auto&) {}, 1},
        TGateCase{"Disabled", [](auto&, auto&, TControl& c) { c.SetEnabled(false); }, 0},
        TGateCase{"Hidden", [](auto&, auto&, TControl& c) { c.SetVisible(false); }, 0},
        TGateCase{"ParentHidden", [](auto&, TWinControl& p, auto&) { p.SetVisible(false); }, 0},
        TGateCase{"ParentDisabled", [](auto&, TWinControl& p, auto&) { p.SetEnabled(false); }, 0},
        TGateCase{"FormHidden", [](Forms::TCustomForm& f, auto&, auto&) { f.Hide(); }, 0},
        TGateCase{"FormDisabled", [](Forms::TCustomForm& f, auto&, auto&) { f.SetEnabled(false); }, 0},
        TGateCase{"NotOnAForm", [](auto&, auto&, TControl& c) { c.SetParent(nullptr); }, 0},
        TGateCase{"MovedToAnotherParentOfTheForm",
                  [](Forms::TCustomForm& f, auto&, TControl& c) { c.SetParent(&f); }, 1}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(ControlsTest, InputIsJudgedWhenHandledNotWhenPosted) {
  auto* control = Add();
  int clicks = 0;
  control->OnClick = [&clicks](System::TObject*) { ++clicks; };
  // Disabled when the click is posted, enabled when it is handled: the expected count of 1 shows
  // that only the state during Pump matters. Judging at the time of posting would give 0.
  control->SetEnabled(false);
  Post(control, Controls::ZM_CLICK);
  control->SetEnabled(true);
  Pump();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, InputForAFreedControlIsDropped) {
  auto* control = Add();
  int clicks = 0;
  control->OnClick = [&clicks](System::TObject*) { ++clicks; };
  // Kept apart because the control is gone by the time the handle is tried again below.
  const Windows::HWND handle = control->Handle();
  Post(control, Controls::ZM_CLICK);
  ASSERT_TRUE(Controls::PostInputText(handle, "lost"));
  delete control;
  // Checked before Pump, so the destructor itself must have removed both the click and the paste.
  // Messages merely skipped during handling would still be counted here.
  EXPECT_EQ(Windows::GetQueueLength(), 0);
  Pump();
  EXPECT_EQ(clicks, 0);
  // A handle whose control is gone is refused at once, for plain input and for text alike, so the
  // sender learns that nobody will receive it.
  EXPECT_FALSE(Controls::PostInput(handle, Controls::ZM_CLICK));
  EXPECT_FALSE(Controls::PostInputText(handle, "nobody"));
}

TEST_F(ControlsTest, ControlFreedByItsOwnHandlerGetsNoMoreInput) {
  auto* control = Add();
  int clicks = 0;
  // The delete is the last thing the handler does. The handler is stored in the control, so its
  // captures must not be read after that.
  control->OnClick = [&clicks, control](System::TObject*) {
    ++clicks;
    delete control;
  };
  Post(control, Controls::ZM_CLICK);
  // Two clicks are waiting when the first one frees the control. The second has to vanish with it,
  // which leaves the count at 1 and the form without children.
  Post(control, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(FForm->ControlCount(), 0);
}

TEST_F(ControlsTest, HandlerErrorGoesToTheApplicationAndTheQueueGoesOn) {
  auto* failing = Add();
  auto* next = Add();
  failing->OnClick = [](System::TObject*) { throw SysUtils::EConvertError("bad value"); };
  int nextClicks = 0;
  next->OnClick = [&nextClicks](System::TObject*) { ++nextClicks; };
  std::vector<String> shown;
  // This hook belongs to the application and outlives the test, so it is cleared again before
  // shown goes out of scope.
  Forms::Application()->OnException = [&shown](const SysUtils::Exception& e) {
    shown.push_back(String(e.ClassName()) + ": " + e.Message());
  };
  // The failing click is queued first. Only if the error is caught per message does the click
  // behind it still get handled.
  Post(failing, Controls::ZM_CLICK);
  Post(next, Controls::ZM_CLICK);
  Pump();
  Forms::Application()->OnException = nullptr;
  EXPECT_EQ(shown, std::vector<String>{"EConvertError: bad value"});
  EXPECT_EQ(nextClicks, 1);
}

// ---------------------------------------------------------------------------
// Texts beside the messages

TEST_F(ControlsTest, PastedTextArrivesWithItsMessage) {
  auto* probe = Add<TProbe>();
  ASSERT_TRUE(Controls::PostInputText(probe->Handle(), "first"));
  // An empty text still travels as a message of its own. If it were swallowed, "third" would
  // arrive in second place.
  ASSERT_TRUE(Controls::PostInputText(probe->Handle(), ""));
  ASSERT_TRUE(Controls::PostInputText(probe->Handle(), "third"));
  Pump();
  // An assertion and not an expectation, because the lines below index into the vector.
  ASSERT_EQ(probe->Received.size(), 3u);
  EXPECT_EQ(probe->Received[0].Message, Controls::ZM_PASTE);
  EXPECT_EQ(probe->Received[0].Text, "first");
  EXPECT_EQ(probe->Received[1].Text, "");
  EXPECT_EQ(probe->Received[2].Text, "third");
}

TEST_F(ControlsTest, TextsPostedFromAnotherThreadArriveInOrder) {
  auto* probe = Add<TProbe>();
  // Read on the test's own thread, so the poster works with the plain handle and never touches the
  // control.
  const Windows::HWND handle = probe->Handle();
  std::thread poster([handle] {
    for (int i = 0; i < 50; ++i) Controls::PostInputText(handle, std::to_string(i));
  });
  // Joining before Pump means that all 50 texts are queued before the first is handled. What is
  // tested is their order and completeness, not handling while posts still come in.
  poster.join();
  Pump();
  ASSERT_EQ(probe->Received.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(probe->Received[static_cast<size_t>(i)].Text, std::to_string(i));
}

TEST_F(ControlsTest, DroppedTextsNoLongerTravel) {
  auto* probe = Add<TProbe>();
  auto* other = Add<TProbe>();
  ASSERT_TRUE(Controls::PostInputText(probe->Handle(), "dropped"));
  ASSERT_TRUE(Controls::PostInputText(other->Handle(), "kept"));
  // This drops the texts but not the messages: the probe still receives its paste, now with an
  // empty text, and the other control's text is untouched.
  Controls::DropInputTexts(probe->Handle());
  Pump();
  ASSERT_EQ(probe->Received.size(), 1u);
  EXPECT_EQ(probe->Received[0].Text, "");
  ASSERT_EQ(other->Received.size(), 1u);
  EXPECT_EQ(other->Received[0].Text, "kept");
}

TEST_F(ControlsTest, MessageFieldsReachTheHandler) {
  auto* probe = Add<TProbe>();
  Post(probe, Controls::ZM_CHOOSE, 7);
  Post(probe, Controls::ZM_CHAR, 'x');
  Post(probe, Controls::ZM_KEY, Controls::VK_TAB, Controls::ssShift);
  // Posted like the others but never handed to HandleInput, so four posts lead to three received
  // messages.
  Post(probe, Windows::WM_USER);
  Pump();
  ASSERT_EQ(probe->Received.size(), 3u);
  EXPECT_EQ(probe->Received[0].Message, Controls::ZM_CHOOSE);
  EXPECT_EQ(probe->Received[0].Value, 7);
  EXPECT_EQ(probe->Received[1].Value, 'x');
  EXPECT_EQ(probe->Received[2].Value, Controls::VK_TAB);
  EXPECT_EQ(probe->Received[2].Shift, Controls::ssShift);
}

// ---------------------------------------------------------------------------
// Focus

TEST_F(ControlsTest, ClickFocusesOnlyControlsThatTakeFocusOnAClick) {
  auto* windowed = Add();
  auto* graphic = Add<Controls::TGraphicControl>();
  auto* keeper = Add<TNoFocusProbe>();
  auto* other = Add();
  // The focus starts on a control that is not clicked, so any unwanted move by the next two clicks
  // shows up.
  other->SetFocus();
  // The vector type is spelled out because the two pointers have different types, from which a
  // bare list could not be deduced.
  for (TControl* c : std::vector<TControl*>{graphic, keeper}) {
    Post(c, Controls::ZM_CLICK);
    Pump();
    EXPECT_TRUE(other->Focused()) << c->ClassName();
  }
  Post(windowed, Controls::ZM_CLICK);
  Pump();
  EXPECT_TRUE(windowed->Focused());
  EXPECT_FALSE(other->Focused());
  EXPECT_EQ(FForm->FocusedControl(), windowed);
  // Focus can also be moved by a message of its own, without a click.
  Post(other, Controls::ZM_FOCUS);
  Pump();
  EXPECT_EQ(FForm->FocusedControl(), other);
}

struct TFocusCase {
  const char* Name;
  std::function<void(Forms::TCustomForm& form, TWinControl& container, TWinControl& control)> Arrange;
};

class FocusRefusedTest : public ControlsTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(FocusRefusedTest, SetFocusDoesNothing) {
  auto* container = Add();
  auto* control = Add(container);
  // Sits outside the container, so disabling or hiding the container cannot take its focus away.
  auto* focused = Add();
  focused->SetFocus();
  GetParam().Arrange(*FForm, *container, *control);
  EXPECT_FALSE(control->CanFocus());
  control->SetFocus();
  EXPECT_FALSE(control->Focused());
  // A refused SetFocus leaves the focus with its holder; it neither moves nor clears it.
  EXPECT_EQ(FForm->FocusedControl(), focused);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FocusRefusedTest,
    ::testing::Values(TFocusCase{"Disabled", [](auto&, auto&, TWinControl& c) { c.SetEnabled(false); }},
                      TFocusCase{"Hidden", [](auto&, auto&, TWinControl& c) { c.SetVisible(false); }},
                      TFocusCase{"ParentDisabled", [](auto&, TWinControl& p, auto&) { p.SetEnabled(false); }},
                      TFocusCase{"ParentHidden", [](auto&, TWinControl& p, auto&) { p.SetVisible(false); }},
                      TFocusCase{"NoForm", [](auto&, auto&, TWinControl& c) { c.SetParent(nullptr); }}),
    [](const auto& info) { return String(info.param.Name); });

struct TDefocusCase {
  const char* Name;
  // May free the control or its container, so after it has run the test asks only the form.
  std::function<void(TWinControl& container, TWinControl& control)> Act;
};

class DefocusTest : public ControlsTest, public ::testing::WithParamInterface<TDefocusCase> {};

TEST_P(DefocusTest, FormForgetsAFocusedControlThatCanNoLongerHoldIt) {
  auto* container = Add();
  auto* control = Add(container);
  control->SetFocus();
  // Without a focus to begin with, the check for null below would pass for the wrong reason.
  ASSERT_TRUE(control->Focused());
  GetParam().Act(*container, *control);
  EXPECT_EQ(FForm->FocusedControl(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DefocusTest,
    ::testing::Values(TDefocusCase{"Disabled", [](auto&, TWinControl& c) { c.SetEnabled(false); }},
                      TDefocusCase{"Hidden", [](auto&, TWinControl& c) { c.SetVisible(false); }},
                      TDefocusCase{"ContainerDisabled", [](TWinControl& p, auto&) { p.SetEnabled(false); }},
                      TDefocusCase{"ContainerHidden", [](TWinControl& p, auto&) { p.SetVisible(false); }},
                      TDefocusCase{"TakenOffTheForm", [](auto&, TWinControl& c) { c.SetParent(nullptr); }},
                      TDefocusCase{"ContainerTakenOff", [](TWinControl& p, auto&) { p.SetParent(nullptr); }},
                      TDefocusCase{"Freed", [](auto&, TWinControl& c) { delete &c; }},
                      TDefocusCase{"ContainerFreed", [](TWinControl& p, auto&) { delete &p; }}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(ControlsTest, FocusedControlOwnedElsewhereIsForgottenWhenFreed) {
  // Nobody owns this control, so the form can learn of its end only because it is the parent, not
  // because it is the owner.
  auto* control = new TWinControl(nullptr);
  control->SetParent(FForm.get());
  control->SetFocus();
  ASSERT_EQ(FForm->FocusedControl(), control);
  delete control;
  EXPECT_EQ(FForm->FocusedControl(), nullptr);
}

// ---------------------------------------------------------------------------
// Parents and children

TEST_F(ControlsTest, SetParentMovesTheControlBetweenChildAndTabLists) {
  auto* left = Add();
  auto* right = Add();
  auto* a = Add(left);
  auto* graphic = Add<Controls::TGraphicControl>(left);
  auto* b = Add(left);
  auto* c = Add(right);
  // The child list holds both kinds of control, the tab list only the windowed ones, each in the
  // order of joining.
  EXPECT_EQ(left->Controls(), (std::vector<TControl*>{a, graphic, b}));
  EXPECT_EQ(left->TabList(), (std::vector<TWinControl*>{a, b}));

  a->SetParent(right);
  graphic->SetParent(right);
  EXPECT_EQ(a->Parent(), right);
  EXPECT_EQ(left->Controls(), (std::vector<TControl*>{b}));
  EXPECT_EQ(left->TabList(), (std::vector<TWinControl*>{b}));
  // Moved controls go to the end of their new parent's lists, behind the one already there. That
  // puts a at tab position 1, while b moves up to 0 in the list that a left.
  EXPECT_EQ(right->Controls(), (std::vector<TControl*>{c, a, graphic}));
  EXPECT_EQ(right->TabList(), (std::vector<TWinControl*>{c, a}));
  EXPECT_EQ(a->TabOrder(), 1);
  EXPECT_EQ(b->TabOrder(), 0);
}

TEST_F(ControlsTest, AControlCannotBePlacedInsideItself) {
  auto* outer = Add();
  auto* inner = Add(outer);
  // Both the direct loop and the one through a child must be refused before anything changes; the
  // parents checked below are the ones from before the calls.
  EXPECT_THROW(outer->SetParent(outer), SysUtils::EInvalidOperation);
  EXPECT_THROW(outer->SetParent(inner), SysUtils::EInvalidOperation);
  EXPECT_EQ(outer->Parent(), FForm.get());
  EXPECT_EQ(inner->Parent(), outer);
}

TEST_F(ControlsTest, FreedChildLeavesItsParent) {
  auto* container = Add();
  auto* first = Add(container);
  auto* graphic = Add<Controls::TGraphicControl>(container);
  auto* last = Add(container);
  // The windowed child has to leave two lists and the graphic one only the child list. A pointer
  // left in either would make the comparisons below fail.
  delete first;
  delete graphic;
  EXPECT_EQ(container->Controls(), (std::vector<TControl*>{last}));
  EXPECT_EQ(container->TabList(), (std::vector<TWinControl*>{last}));
}

TEST_F(ControlsTest, ChildOwnedElsewhereOutlivesItsParent) {
  auto* container = Add();
  // The smart pointers own both children, so deleting the container must only detach them. If
  // their parent pointers stayed set, their own destructors would later reach a freed parent.
  std::unique_ptr<TWinControl> child(new TWinControl(nullptr));
  std::unique_ptr<Controls::TGraphicControl> graphic(new Controls::TGraphicControl(nullptr));
  child->SetParent(container);
  graphic->SetParent(container);
  delete container;
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_EQ(graphic->Parent(), nullptr);
  // A tab order of -1 means that the control is in no tab list.
  EXPECT_EQ(child->TabOrder(), -1);
  EXPECT_EQ(child->ParentForm(), nullptr);
}

TEST_F(ControlsTest, ParentFormIsTheTopForm) {
  auto* container = Add();
  auto* control = Add(container);
  EXPECT_EQ(control->ParentForm(), FForm.get());
  // A form is its own parent form, which is where the walk up through the parents ends.
  EXPECT_EQ(FForm->ParentForm(), FForm.get());
  std::unique_ptr<TWinControl> loose(new TWinControl(nullptr));
  EXPECT_EQ(loose->ParentForm(), nullptr);
  EXPECT_FALSE(loose->IsShowing());
}

// ---------------------------------------------------------------------------
// Tab order

struct TTabCase {
  const char* Name;
  std::vector<int> Positions;  // given to each control as it joins, in order
  std::vector<int> Sequence;   // the controls' creation indices in tab order
};

class TabOrderTest : public ControlsTest, public ::testing::WithParamInterface<TTabCase> {};

TEST_P(TabOrderTest, PositionBeyondTheLastIsTheLast) {
  std::vector<TWinControl*> controls;
  for (int position : GetParam().Positions) {
    controls.push_back(Add());
    Add<Controls::TGraphicControl>();  // takes no place in the tab order
    // The control has just joined at the end and is now moved. With the positions 0, 0, 1 the
    // order grows from 0 to 1, 0 and then to 1, 2, 0, which is the case Middle.
    controls.back()->SetTabOrder(position);
  }
  std::vector<int> sequence;
  // Turns each pointer back into the index at which its control was created, so that a case can be
  // written as plain numbers.
  for (TWinControl* c : FForm->TabList())
    sequence.push_back(static_cast<int>(std::find(controls.begin(), controls.end(), c) - controls.begin()));
  EXPECT_EQ(sequence, GetParam().Sequence);
  // The position a control reports must agree with its place in the list after all the moves.
  for (size_t i = 0; i < FForm->TabList().size(); ++i) EXPECT_EQ(FForm->TabList()[i]->TabOrder(), static_cast<int>(i));
}

// In BindingEditor the first six controls ask for places at or beyond the end and so stay in order
// of creation. Control 6 then moves to 0 and control 7 to 1, which gives 6, 7, 0, 1, 2, 3, 4, 5. A
// negative position changes nothing: in NegativeIgnored only control 1 moves.
INSTANTIATE_TEST_SUITE_P(Controls, TabOrderTest,
                         ::testing::Values(TTabCase{"BindingEditor", {8, 6, 7, 3, 4, 5, 0, 1},
                                                    {6, 7, 0, 1, 2, 3, 4, 5}},
                                           TTabCase{"AllFirst", {0, 0, 0}, {2, 1, 0}},
                                           TTabCase{"AllBeyond", {5, 5, 5}, {0, 1, 2}},
                                           TTabCase{"NegativeIgnored", {-1, 0, -1}, {1, 0, 2}},
                                           TTabCase{"Middle", {0, 0, 1}, {1, 2, 0}}),
                         [](const auto& info) { return String(info.param.Name); });

TEST_F(ControlsTest, TabOrderMovesWithinTheFullList) {
  auto* a = Add();
  auto* b = Add();
  auto* c = Add();
  // 99 is beyond the last place and so means the last place: a, b, c becomes b, c, a.
  a->SetTabOrder(99);
  EXPECT_EQ(FForm->TabList(), (std::vector<TWinControl*>{b, c, a}));
  c->SetTabOrder(0);
  EXPECT_EQ(FForm->TabList(), (std::vector<TWinControl*>{c, b, a}));
  std::unique_ptr<TWinControl> loose(new TWinControl(nullptr));
  // Without a parent there is no list to move in, so the request is ignored and the order stays
  // -1.
  loose->SetTabOrder(0);
  EXPECT_EQ(loose->TabOrder(), -1);
}

// ---------------------------------------------------------------------------
// Fonts and colours

TEST_F(ControlsTest, ChildrenFollowTheParentsFontUntilTheySetTheirOwn) {
  auto* container = Add();
  auto* child = Add(container);
  auto* grandchild = Add<Controls::TGraphicControl>(child);
  // Only the form's font is set; the three controls below it, one inside the other, must all show
  // the change.
  FForm->Font()->SetName("Arial");
  FForm->Font()->SetHeight(-13);
  for (TControl* c : std::vector<TControl*>{container, child, grandchild}) {
    EXPECT_EQ(c->Font()->Name(), "Arial") << c->ClassName();
    EXPECT_EQ(c->Font()->Height(), -13);
    EXPECT_TRUE(c->ParentFont());
  }

  // Setting one property ends the following for the font as a whole. The child keeps Arial as its
  // own name, and the grandchild goes on following the child and turns bold too.
  child->Font()->SetStyle(Graphics::fsBold);
  EXPECT_FALSE(child->ParentFont());
  EXPECT_EQ(child->Font()->Name(), "Arial");
  EXPECT_EQ(grandchild->Font()->Style(), Graphics::fsBold);
  EXPECT_TRUE(grandchild->ParentFont());

  // This change reaches the container but stops at the child, and so does not get to the
  // grandchild either, although that one still follows its parent.
  FForm->Font()->SetName("Courier");
  EXPECT_EQ(container->Font()->Name(), "Courier");
  EXPECT_EQ(child->Font()->Name(), "Arial");
  EXPECT_EQ(grandchild->Font()->Name(), "Arial");

  // Following again takes over the parent's whole font and not just the name: the bold style is
  // gone as well, and the grandchild gets the result.
  child->SetParentFont(true);
  EXPECT_EQ(child->Font()->Name(), "Courier");
  EXPECT_EQ(child->Font()->Style(), 0u);
  EXPECT_EQ(grandchild->Font()->Name(), "Courier");
}

// Each case sets one property of a font to the value the parent's font has.
struct TFontSetCase {
  const char* Name;
  std::function<void(Graphics::TFont& font, const Graphics::TFont& parents)> Set;
};

class OwnFontTest : public ControlsTest, public ::testing::WithParamInterface<TFontSetCase> {};

TEST_P(OwnFontTest, EqualToTheParentsStopsFollowing) {
  auto* own = Add();
  auto* follower = Add();
  // The value is the one the control already has, so the font stays equal. The act of setting
  // alone must end the following.
  GetParam().Set(*own->Font(), *FForm->Font());
  EXPECT_FALSE(own->ParentFont());
  EXPECT_TRUE(*own->Font() == *FForm->Font());

  // A copy taken before the form's font changes, since afterwards the form no longer shows what
  // the control ought to have kept.
  Graphics::TFont before;
  before.Assign(own->Font());
  Graphics::TFont other;
  other.SetName("Courier");
  other.SetHeight(-19);
  other.SetColor(Graphics::clRed);
  other.SetStyle(Graphics::fsBold);
  other.SetCharset(0);
  other.SetPitch(Graphics::TFontPitch::fpFixed);
  // One Assign replaces the form's font. The control with its own font must still equal the copy,
  // while the untouched control takes over everything.
  FForm->Font()->Assign(&other);
  EXPECT_TRUE(*own->Font() == before);
  EXPECT_TRUE(*follower->Font() == other);
  EXPECT_TRUE(follower->ParentFont());
}

INSTANTIATE_TEST_SUITE_P(
    Setters, OwnFontTest,
    ::testing::Values(
        TFontSetCase{"Name", [](auto& f, const auto& p) { f.SetName(p.Name()); }},
        TFontSetCase{"Height", [](auto& f, const auto& p) { f.SetHeight(p.Height()); }},
        TFontSetCase{"Size", [](auto& f, const auto& p) { f.SetSize(p.Size()); }},
        TFontSetCase{"Color", [](auto& f, const auto& p) { f.SetColor(p.Color()); }},
        TFontSetCase{"Style", [](auto& f, const auto& p) { f.SetStyle(p.Style()); }},
        TFontSetCase{"Charset", [](auto& f, const auto& p) { f.SetCharset(p.Charset()); }},
        TFontSetCase{"Pitch", [](auto& f, const auto& p) { f.SetPitch(p.Pitch()); }},
        TFontSetCase{"Assign", [](auto& f, const auto& p) { f.Assign(const_cast<Graphics::TFont*>(&p)); }}),
    [](const auto& info) { return String(info.param.Name); });

// The parent's font reaches each following control once per change, however
// deep, and a font equal to the one a child has passes nothing down.
TEST_F(ControlsTest, ParentFontReachesFollowersOncePerChange) {
  TRecordingWidgetset recorder;
  // Declared after the recorder and therefore ended before it, so the scope never outlives the
  // widgetset it was given.
  TWidgetsetScope scope(&recorder);
  auto* container = Add();
  auto* child = Add(container);
  // Drops the notices caused by creating and placing the two controls, so the counts start from
  // zero.
  recorder.Changes.clear();
  FForm->Font()->SetName("Arial");
  EXPECT_EQ(recorder.Changes[child], 1);
  EXPECT_EQ(child->Font()->Name(), "Arial");
  // The container already has this name from the form. It stops following, but its font is no
  // different from before, so the child's count stays at 1.
  container->Font()->SetName("Arial");
  EXPECT_FALSE(container->ParentFont());
  EXPECT_EQ(recorder.Changes[child], 1);
  EXPECT_TRUE(child->ParentFont());
}

TEST_F(ControlsTest, NewChildTakesItsParentsFontAndColour) {
  FForm->Font()->SetHeight(-19);
  FForm->SetColor(Graphics::clWhite);
  auto* plain = Add();
  auto* follower = new TWinControl(FForm.get());
  // Set while there is no parent yet; the colour is taken over when SetParent supplies one. Fonts
  // are followed without being asked, colours are not, so the plain control keeps clBtnFace.
  follower->SetParentColor(true);
  follower->SetParent(FForm.get());
  EXPECT_EQ(plain->Font()->Height(), -19);
  EXPECT_EQ(plain->Color(), Graphics::clBtnFace);
  EXPECT_EQ(follower->Color(), Graphics::clWhite);
}

TEST_F(ControlsTest, OwnColourEqualToTheParentsStopsFollowing) {
  auto* own = Add();
  own->SetParentColor(true);
  auto* follower = Add();
  follower->SetParentColor(true);
  FForm->SetColor(Graphics::clGray);
  // Both are grey at this point, so no visible change marks the break. It shows only when the form
  // turns white and this control stays grey.
  own->SetColor(Graphics::clGray);
  EXPECT_FALSE(own->ParentColor());
  FForm->SetColor(Graphics::clWhite);
  EXPECT_EQ(own->Color(), Graphics::clGray);
  EXPECT_EQ(follower->Color(), Graphics::clWhite);
}

TEST_F(ControlsTest, ParentColourIsFollowedUntilTheControlSetsItsOwn) {
  auto* panel = Add();
  panel->SetParentColor(true);
  auto* inner = Add(panel);
  inner->SetParentColor(true);
  FForm->SetColor(Graphics::clGray);
  EXPECT_EQ(panel->Color(), Graphics::clGray);
  EXPECT_EQ(inner->Color(), Graphics::clGray);

  // The panel's own colour ends its following, but the inner control still follows the panel and
  // turns red with it.
  panel->SetColor(Graphics::clRed);
  EXPECT_FALSE(panel->ParentColor());
  EXPECT_EQ(inner->Color(), Graphics::clRed);
  FForm->SetColor(Graphics::clWhite);
  EXPECT_EQ(panel->Color(), Graphics::clRed);

  // The form's current white is taken over at once, without waiting for its next change, and is
  // handed on to the inner control.
  panel->SetParentColor(true);
  EXPECT_EQ(panel->Color(), Graphics::clWhite);
  EXPECT_EQ(inner->Color(), Graphics::clWhite);
}

// ---------------------------------------------------------------------------
// Alignment

TEST_F(ControlsTest, AlignedChildrenShareTheClientArea) {
  // The form is 400 by 300. Top and bottom take their strips over the full width, left gets what
  // remains of the height, 300 - 30 - 40 = 230, and client fills the rest, 400 - 50 = 350 wide.
  auto* top = Add();
  top->SetHeight(30);
  top->SetAlign(TAlign::alTop);
  auto* bottom = Add();
  bottom->SetHeight(40);
  bottom->SetAlign(TAlign::alBottom);
  auto* left = Add();
  left->SetWidth(50);
  left->SetAlign(TAlign::alLeft);
  auto* client = Add();
  client->SetAlign(TAlign::alClient);
  auto* free = Add();
  // A control without alignment keeps the bounds it was given and takes no room from the others.
  free->SetBounds(5, 6, 7, 8);

  auto bounds = [](const TControl* c) { return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}; };
  EXPECT_EQ(bounds(top), (std::vector<int>{0, 0, 400, 30}));
  EXPECT_EQ(bounds(bottom), (std::vector<int>{0, 260, 400, 40}));
  EXPECT_EQ(bounds(left), (std::vector<int>{0, 30, 50, 230}));
  EXPECT_EQ(bounds(client), (std::vector<int>{50, 30, 350, 230}));
  EXPECT_EQ(bounds(free), (std::vector<int>{5, 6, 7, 8}));

  // The new size lays the children out again: bottom now starts at 200 - 40 = 160, and client
  // measures 500 - 50 = 450 by 200 - 30 - 40 = 130.
  FForm->SetBounds(0, 0, 500, 200);
  EXPECT_EQ(bounds(bottom), (std::vector<int>{0, 160, 500, 40}));
  EXPECT_EQ(bounds(client), (std::vector<int>{50, 30, 450, 130}));

  // A hidden control gives up its strip, so left moves up to 0 and grows by 30 to 160.
  top->SetVisible(false);
  EXPECT_EQ(bounds(left), (std::vector<int>{0, 0, 50, 160}));
  // An aligned control's own height still counts when it changes: bottom grows upward to 200 - 60
  // = 140, and client gets shorter to match.
  bottom->SetHeight(60);
  EXPECT_EQ(bounds(bottom), (std::vector<int>{0, 140, 500, 60}));
  EXPECT_EQ(bounds(client), (std::vector<int>{50, 0, 450, 140}));
}

// ---------------------------------------------------------------------------
// The widgetset

TEST_F(ControlsTest, WidgetsetHearsOfChangesAndOfTheEnd) {
  TRecordingWidgetset recorder;
  TWidgetsetScope scope(&recorder);
  EXPECT_EQ(Controls::Widgetset(), &recorder);
  auto* control = Add();
  recorder.Changes.clear();
  control->SetCaption("One");
  // Repeating the caption, enabling an enabled control and setting the same bounds change nothing
  // and must not be reported, so the count stays at 1.
  control->SetCaption("One");
  control->SetEnabled(true);
  control->SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
  EXPECT_EQ(recorder.Changes[control], 1);
  control->Font()->SetHeight(-20);
  EXPECT_EQ(recorder.Changes[control], 2);
  delete control;
  // The pointer is only compared here, never followed, since its control is already gone.
  EXPECT_EQ(recorder.Destroyed, std::vector<const TControl*>{control});
}

TEST(WidgetsetTest, HeadlessIsBackWhenTheFrontEndLeaves) {
  Controls::TWidgetset* headless = Controls::Widgetset();
  TRecordingWidgetset recorder;
  Controls::SetWidgetset(&recorder);
  EXPECT_EQ(Controls::Widgetset(), &recorder);
  // Null does not leave the library without a widgetset but brings back the one from before. It
  // also has to happen before the recorder, a local object, ends.
  Controls::SetWidgetset(nullptr);
  EXPECT_EQ(Controls::Widgetset(), headless);
}

// ---------------------------------------------------------------------------
// Accelerators

struct TAccelCase {
  const char* Caption;
  // Expected in upper case, whatever the caption has; 0 means that there is none.
  char Accelerator;
};

class AcceleratorTest : public ::testing::TestWithParam<TAccelCase> {};

// A doubled ampersand stands for the character itself and marks nothing. In "&&&Go" the first two
// form such a pair and the third marks G, while in "Save &As &Copy" the first mark wins.
TEST_P(AcceleratorTest, FirstSingleAmpersandMarksIt) {
  EXPECT_EQ(Controls::AcceleratorOf(GetParam().Caption), GetParam().Accelerator);
}

INSTANTIATE_TEST_SUITE_P(Controls, AcceleratorTest,
                         ::testing::Values(TAccelCase{"&Binding", 'B'}, TAccelCase{"IP &Address", 'A'},
                                           TAccelCase{"IPv&4 (127.0.0.1)", '4'}, TAccelCase{"a&ssigned", 'S'},
                                           TAccelCase{"Fish && Chips", 0}, TAccelCase{"&&&Go", 'G'},
                                           TAccelCase{"Save &As &Copy", 'A'}, TAccelCase{"Trailing&", 0},
                                           TAccelCase{"", 0}, TAccelCase{"OK", 0}));

// ---------------------------------------------------------------------------
// Graphics

struct TFontSizeCase {
  int Height;
  int PixelsPerInch;
  int Size;
};

class FontSizeTest : public ::testing::TestWithParam<TFontSizeCase> {};

// The size is the height times -72 over the pixels per inch, rounded to the nearest whole number.
// A height of -13 at 96 gives 9.75 and so 10, -11 at 120 gives 6.6 and so 7, and a positive height
// gives a negative size.
TEST_P(FontSizeTest, HeightGivesSize) {
  Graphics::TFont font;
  font.SetPixelsPerInch(GetParam().PixelsPerInch);
  font.SetHeight(GetParam().Height);
  EXPECT_EQ(font.Size(), GetParam().Size);
}

INSTANTIATE_TEST_SUITE_P(Graphics, FontSizeTest,
                         ::testing::Values(TFontSizeCase{-11, 96, 8}, TFontSizeCase{-13, 96, 10},
                                           TFontSizeCase{-19, 96, 14}, TFontSizeCase{-16, 96, 12},
                                           TFontSizeCase{-12, 96, 9}, TFontSizeCase{-11, 120, 7},
                                           TFontSizeCase{16, 96, -12}));

class FontPointsTest : public ::testing::TestWithParam<TFontSizeCase> {};

// The way back multiplies by the pixels per inch and divides by 72: size 8 at 96 gives 10.67 and
// so -11, at 120 it gives 13.33 and so -13. The resolution must be set before the size.
TEST_P(FontPointsTest, SizeGivesNegativeHeight) {
  Graphics::TFont font;
  font.SetPixelsPerInch(GetParam().PixelsPerInch);
  font.SetSize(GetParam().Size);
  EXPECT_EQ(font.Height(), GetParam().Height);
}

INSTANTIATE_TEST_SUITE_P(Graphics, FontPointsTest,
                         ::testing::Values(TFontSizeCase{-11, 96, 8}, TFontSizeCase{-13, 96, 10},
                                           TFontSizeCase{-19, 96, 14}, TFontSizeCase{-12, 96, 9},
                                           TFontSizeCase{-13, 120, 8}, TFontSizeCase{-17, 120, 10}));

TEST(GraphicsTest, FontReportsEverySetAndAssign) {
  Graphics::TFont font;
  int changes = 0;
  font.OnChange = [&changes](System::TObject*) { ++changes; };
  Graphics::TFont copy;
  copy.Assign(&font);
  // Several of these write the value the font already has, and the last assigns the font to
  // itself. Each must still report once, unlike a control's caption, where setting the same text
  // again is silent.
  const std::vector<std::function<void()>> sets = {
      [&] { font.SetName(font.Name()); },       [&] { font.SetName("Arial"); },
      [&] { font.SetHeight(font.Height()); },   [&] { font.SetSize(font.Size()); },
      [&] { font.SetSize(14); },                [&] { font.SetColor(font.Color()); },
      [&] { font.SetStyle(font.Style()); },     [&] { font.SetStyle(Graphics::fsBold); },
      [&] { font.SetCharset(font.Charset()); }, [&] { font.SetPitch(font.Pitch()); },
      [&] { font.Assign(&font); }};
  for (size_t i = 0; i < sets.size(); ++i) {
    sets[i]();
    // Compared after each step, so one setter that reports twice cannot hide another that stays
    // silent.
    EXPECT_EQ(changes, static_cast<int>(i + 1)) << "set " << i;
  }
  EXPECT_EQ(font.Name(), "Arial");
  EXPECT_EQ(font.Height(), -19);
  EXPECT_EQ(font.Style(), Graphics::fsBold);

  copy.SetStyle(Graphics::fsItalic | Graphics::fsUnderline);
  copy.SetPitch(Graphics::TFontPitch::fpVariable);
  font.Assign(&copy);
  EXPECT_TRUE(font == copy);
  Graphics::TBitmap notAFont;
  // An object of another class cannot be turned into a font, and that raises an error instead of
  // being ignored.
  EXPECT_THROW(font.Assign(&notAFont), SysUtils::EConvertError);
}

struct TColorCase {
  Graphics::TColor Color;
  std::uint32_t Rgb;
  // The colour's name where it has one, otherwise # and six hexadecimal digits.
  const char* Text;
};

class ColorTest : public ::testing::TestWithParam<TColorCase> {};

// The RGB value has red in its highest byte, so clRed gives 0xFF0000. The last case is a system
// colour that resolves to a value but has no name, so its text falls back to the digits.
TEST_P(ColorTest, ResolvesAndNames) {
  EXPECT_EQ(Graphics::ColorToRGB(GetParam().Color), GetParam().Rgb);
  EXPECT_EQ(Graphics::ColorToString(GetParam().Color), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, ColorTest,
    ::testing::Values(TColorCase{Graphics::clBtnFace, 0xC0C0C0, "clBtnFace"},
                      TColorCase{Graphics::clWindow, 0xFFFFFF, "clWindow"},
                      TColorCase{Graphics::clWindowText, 0x000000, "clWindowText"},
                      TColorCase{Graphics::clBtnText, 0x000000, "clBtnText"},
                      TColorCase{Graphics::clBtnShadow, 0x808080, "clBtnShadow"},
                      TColorCase{Graphics::clGrayText, 0x808080, "clGrayText"},
                      TColorCase{Graphics::clHighlight, 0x000080, "clHighlight"},
                      TColorCase{Graphics::clHighlightText, 0xFFFFFF, "clHighlightText"},
                      TColorCase{Graphics::clRed, 0xFF0000, "clRed"}, TColorCase{Graphics::clNavy, 0x000080, "clNavy"},
                      TColorCase{Graphics::clOlive, 0x808000, "clOlive"},
                      TColorCase{Graphics::clGray, 0x808080, "clGray"},
                      TColorCase{Graphics::clBlack, 0x000000, "clBlack"},
                      TColorCase{Graphics::clWhite, 0xFFFFFF, "clWhite"},
                      TColorCase{Graphics::RGBToColor(0x123456), 0x123456, "#123456"},
                      TColorCase{Graphics::RGBToColor(0xFFFFE0), 0xFFFFE0, "#FFFFE0"},
                      TColorCase{Graphics::clSystemColor | 24, 0xFFFFE1, "#FFFFE1"}));

TEST(GraphicsTest, BitmapPixelsAndTransparentColour) {
  Graphics::TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&changes](System::TObject*) { ++changes; };
  bitmap.SetSize(3, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(bitmap.Empty());
  bitmap.SetPixel(0, 1, 0x808000);
  bitmap.SetPixel(2, 0, 0xFF0000);
  // Writing the same value again is not a change, and x = 3 lies outside a bitmap 3 wide and is
  // ignored. One resize and two real pixel changes make 3.
  bitmap.SetPixel(2, 0, 0xFF0000);
  bitmap.SetPixel(3, 0, 0x00FF00);
  EXPECT_EQ(changes, 3);
  // The transparent colour is that of the bottom left pixel, here the one at (0, 1).
  EXPECT_EQ(bitmap.TransparentColor(), 0x808000u);
  // Pixels are stored row by row, at index y * width + x: (2, 0) is at 2 and (0, 1) at 1 * 3 + 0 =
  // 3.
  EXPECT_EQ(bitmap.Pixels(), (std::vector<std::uint32_t>{0, 0, 0xFF0000, 0x808000, 0, 0}));

  // Pixels inside both sizes keep their coordinates, not their index. (0, 1) moves from index 3 to
  // 1 * 2 + 0 = 2, and (2, 0) is cut off with its column.
  bitmap.SetSize(2, 3);
  EXPECT_EQ(bitmap.Pixels(), (std::vector<std::uint32_t>{0, 0, 0x808000, 0, 0, 0}));
  Graphics::TBitmap copy;
  copy.Assign(&bitmap);
  EXPECT_EQ(copy.Pixels(), bitmap.Pixels());
  EXPECT_EQ(copy.Width(), 2);
  // Assigning null is allowed and empties the bitmap.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

TEST(GraphicsTest, MissingBitmapResourceRaisesAndChangesNothing) {
  Graphics::TBitmap bitmap;
  // Gives the bitmap something to lose, so the checks at the end can tell that a failed load left
  // the old content in place. The handler is attached afterwards, which keeps this resize out of
  // the count.
  bitmap.SetSize(1, 1);
  int changes = 0;
  bitmap.OnChange = [&changes](System::TObject*) { ++changes; };
  // The library's own module has resources, but no bitmap of these names.
  const System::HINSTANCE vcl = System::InstanceOfAddress(reinterpret_cast<const void*>(&Graphics::ColorToRGB));
  ASSERT_NE(vcl, 0u);
  for (const char* name : {"TZVNOSUCHBITMAP", "DESCRIPTION"}) {
    try {
      bitmap.LoadFromResourceName(vcl, name);
      // Reached only if the load raised nothing, which would otherwise pass unnoticed.
      ADD_FAILURE() << name << " loaded";
    } catch (const SysUtils::EResNotFound& e) {
      EXPECT_EQ(e.Message(), String("Resource ") + name + " not found");
    }
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(bitmap.Width(), 1);
  EXPECT_EQ(bitmap.ResourceName(), "");
}

TEST(GraphicsTest, PictureForwardsItsBitmapsChanges) {
  Graphics::TPicture picture;
  int changes = 0;
  // The change happens in the inner bitmap, but listeners must see the picture as the sender.
  picture.OnChange = [&changes, &picture](System::TObject* sender) {
    EXPECT_EQ(sender, &picture);
    ++changes;
  };
  picture.Bitmap()->SetSize(4, 5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(picture.Width(), 4);
  EXPECT_EQ(picture.Height(), 5);

  Graphics::TPicture other;
  other.Bitmap()->SetSize(7, 8);
  // The new content is reported once as a whole, which takes the count from 1 to 2 however many
  // properties change.
  picture.Assign(&other);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(picture.Width(), 7);
  // As with a bitmap, null empties the picture, and that too counts as one change.
  picture.Assign(nullptr);
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(picture.Bitmap()->Empty());
}

}  // namespace
