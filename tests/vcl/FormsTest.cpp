/*
 * Tests forms, the application object and the screen object by queueing input on control handles
 * and letting a message loop deliver it. A test builds controls on the fixture's form, posts
 * messages in the order a user would cause them, then runs Pump or ShowModal and checks what is
 * left. Input for a modal run has to be queued beforehand, because ShowModal returns only after
 * something has ended its loop. The application and the screen are shared between tests, so
 * teardown must undo what a test left there.
 */
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Input.h"
#include "vcl/StdCtrls.h"

namespace {

using Controls::TControl;
using Controls::TModalResult;
using Controls::TWinControl;
using Forms::TCustomForm;
using Forms::TFormBorderStyle;
using StdCtrls::TButton;
using System::String;

// The result the sentinel gives when the input under test ended nothing.
constexpr TModalResult kNothingEnded = 99;

// A fatal gtest assertion returns from this helper only. The calling test is marked as failed but
// goes on with its next line.
void Post(const TControl* control, Windows::UINT message, std::intptr_t value = 0, unsigned shift = 0) {
  ASSERT_TRUE(Controls::PostInput(control->Handle(), message, value, shift));
}
// The key code travels as the message value and the modifiers as shift bits, so a letter is posted
// as its character: 'O' with ssAlt is Alt+O.
void PostKey(const TControl* control, int key, unsigned shift = 0) { Post(control, Controls::ZM_KEY, key, shift); }
void Pump() { Forms::Application()->ProcessMessages(); }

class FormsTest : public ::testing::Test {
 protected:
  // The form is created without an owner, so the unique_ptr alone has to free it.
  void SetUp() override { FForm.reset(TCustomForm::CreateNew(nullptr)); }
  void TearDown() override {
    // The order matters. The handler that a test installed captures locals of that test, which are
    // gone by now, so it must be cleared before the pump could call it. The pump comes last to
    // drain input that was left queued, which would otherwise reach the next test's loop.
    FForm.reset();
    Forms::Application()->OnException = nullptr;
    Pump();
  }

  // Creates a control that the form owns, even when another parent is given: the parent only
  // decides where it sits. The raw pointer is therefore good until FForm is reset. Controls are
  // added in the order the tests expect as the default tab order.
  template <class T = TWinControl>
  T* Add(TWinControl* parent = nullptr, const String& caption = "") {
    auto* control = new T(FForm.get());
    control->SetParent(parent ? parent : FForm.get());
    control->SetCaption(caption);
    return control;
  }

  // The button sits directly on the form. Pass mrNone for one whose click should not end a modal
  // loop.
  TButton* AddButton(const String& caption, TModalResult result) {
    auto* button = Add<TButton>(nullptr, caption);
    button->SetModalResult(result);
    return button;
  }

  // A control whose click ends the modal loop with kNothingEnded: posted
  // after the input under test, it ends the loop when that input did not.
  void AddSentinel() {
    // A graphic control cannot take the focus, so its own click does not disturb the focus that
    // the handler records.
    FSentinel = Add<Controls::TGraphicControl>();
    FSentinel->OnClick = [this](System::TObject*) {
      // Read inside the loop, while the form is still shown; after ShowModal returns the form is
      // hidden.
      FFocusAtEnd = FForm->FocusedControl();
      FForm->SetModalResult(kNothingEnded);
    };
  }
  // Call AddSentinel first, and post this after all other input: messages are handled in order, so
  // an earlier sentinel would end the loop before the input under test ran.
  void PostSentinel() { Post(FSentinel, Controls::ZM_CLICK); }

  std::unique_ptr<TCustomForm> FForm;
  TControl* FSentinel = nullptr;
  // The focused control when the sentinel was clicked; null until then.
  TWinControl* FFocusAtEnd = nullptr;
};

// ---------------------------------------------------------------------------
// Size and place

struct TFrameCase {
  // A border style and the outer size expected around a client area of 472 by 225.
  TFormBorderStyle Style;
  int OuterWidth, OuterHeight;
};

class FrameSizeTest : public FormsTest, public ::testing::WithParamInterface<TFrameCase> {};

TEST_P(FrameSizeTest, ClientSizeSetsTheOuterSizeThroughTheFrame) {
  FForm->SetBorderStyle(GetParam().Style);
  FForm->SetClientWidth(472);
  FForm->SetClientHeight(225);
  EXPECT_EQ(FForm->Width(), GetParam().OuterWidth);
  EXPECT_EQ(FForm->Height(), GetParam().OuterHeight);
  EXPECT_EQ(FForm->ClientWidth(), 472);
  EXPECT_EQ(FForm->ClientHeight(), 225);
}

// The differences from 472 by 225 are the frame: 6 by 25 for bsSingle and bsDialog, 8 by 27 for
// bsSizeable, 6 by 21 for bsToolWindow, 8 by 23 for bsSizeToolWin and nothing for bsNone.
INSTANTIATE_TEST_SUITE_P(Forms, FrameSizeTest,
                         ::testing::Values(TFrameCase{TFormBorderStyle::bsNone, 472, 225},
                                           TFrameCase{TFormBorderStyle::bsSingle, 478, 250},
                                           TFrameCase{TFormBorderStyle::bsDialog, 478, 250},
                                           TFrameCase{TFormBorderStyle::bsSizeable, 480, 252},
                                           TFrameCase{TFormBorderStyle::bsToolWindow, 478, 246},
                                           TFrameCase{TFormBorderStyle::bsSizeToolWin, 480, 248}));

// What the title bar shows: the frame decides, whatever BorderIcons asks.
TEST_F(FormsTest, TheTitleBarShowsTheIconsThatTheFrameAllows) {
  using namespace Forms;
  // Icon sets are bit masks. The rows fix these rules: without biSystemMenu nothing shows; a
  // dialog drops minimize and maximize but keeps help; tool windows keep only the system menu; and
  // on bsSingle help gives way when minimize is asked for too.
  struct Case {
    TFormBorderStyle style;
    TBorderIcons icons, shown;
  } cases[] = {
      {TFormBorderStyle::bsDialog, biSystemMenu | biMinimize | biMaximize, biSystemMenu},
      {TFormBorderStyle::bsDialog, biSystemMenu | biHelp | biMaximize, biSystemMenu | biHelp},
      {TFormBorderStyle::bsDialog, biMinimize | biMaximize, 0},
      {TFormBorderStyle::bsNone, biSystemMenu, 0},
      {TFormBorderStyle::bsToolWindow, biSystemMenu | biMinimize | biHelp, biSystemMenu},
      {TFormBorderStyle::bsSizeToolWin, biSystemMenu | biMaximize, biSystemMenu},
      {TFormBorderStyle::bsSizeable, biSystemMenu | biMinimize | biMaximize, biSystemMenu | biMinimize | biMaximize},
      {TFormBorderStyle::bsSingle, biSystemMenu | biMinimize | biHelp, biSystemMenu | biMinimize},
      {TFormBorderStyle::bsSingle, biSystemMenu | biHelp, biSystemMenu | biHelp},
  };
  for (const Case& c : cases) {
    // One form runs through all rows, so both properties are set again each time and no row
    // depends on the one before.
    FForm->SetBorderStyle(c.style);
    FForm->SetBorderIcons(c.icons);
    EXPECT_EQ(FForm->VisibleBorderIcons(), c.shown) << static_cast<int>(c.style) << " " << c.icons;
    EXPECT_EQ(FForm->BorderIcons(), c.icons) << "the asked icons are kept";
  }
}

TEST_F(FormsTest, ChangingTheFrameKeepsTheClientSize) {
  // The form still has its initial frame, which adds 8 by 27: 435 + 8 = 443 and 384 + 27 = 411.
  // The dialog frame adds 6 by 25, so with the client size kept the outer size shrinks to 441 by
  // 409.
  FForm->SetClientHeight(384);
  FForm->SetClientWidth(435);
  ASSERT_EQ(FForm->Width(), 443);
  ASSERT_EQ(FForm->Height(), 411);
  FForm->SetBorderStyle(TFormBorderStyle::bsDialog);
  EXPECT_EQ(FForm->ClientWidth(), 435);
  EXPECT_EQ(FForm->ClientHeight(), 384);
  EXPECT_EQ(FForm->Width(), 441);
  EXPECT_EQ(FForm->Height(), 409);
  // Pins the outer size. Without a frame, keeping the client width would give an outer width of
  // 435, but the minimum of 441 wins and the client area grows to fill it.
  FForm->SetConstraints({441, 409, 441, 409});
  FForm->SetBorderStyle(TFormBorderStyle::bsNone);
  EXPECT_EQ(FForm->Width(), 441);
  EXPECT_EQ(FForm->ClientWidth(), 441);
}

TEST_F(FormsTest, ConstraintsClampEverySizeChange) {
  FForm->SetBorderStyle(TFormBorderStyle::bsDialog);
  FForm->SetClientWidth(472);
  FForm->SetClientHeight(225);
  // The four values are minimum width, minimum height, maximum width and maximum height. With
  // minimum equal to maximum the size is frozen at 478 by 250, whichever setter is used, while
  // Left and Top still move.
  FForm->SetConstraints({FForm->Width(), FForm->Height(), FForm->Width(), FForm->Height()});
  FForm->SetClientWidth(600);
  FForm->SetClientHeight(10);
  FForm->SetBounds(5, 6, 1, 1000);
  EXPECT_EQ(FForm->Left(), 5);
  EXPECT_EQ(FForm->Top(), 6);
  EXPECT_EQ(FForm->Width(), 478);
  EXPECT_EQ(FForm->Height(), 250);

  // Zero means no limit on that side. Width 50 is raised to 100 and height 900 cut to 200, but
  // width 5000 and height 1 pass, as there is no maximum width and no minimum height.
  FForm->SetConstraints({100, 0, 0, 200});
  FForm->SetBounds(0, 0, 50, 900);
  EXPECT_EQ(FForm->Width(), 100);
  EXPECT_EQ(FForm->Height(), 200);
  FForm->SetBounds(0, 0, 5000, 1);
  EXPECT_EQ(FForm->Width(), 5000);
  EXPECT_EQ(FForm->Height(), 1);
}

TEST_F(FormsTest, NewConstraintsClampTheCurrentSize) {
  // No size is set after the constraints: assigning them must itself cut the width from 320 to 300
  // and raise the height from 240 to 260.
  FForm->SetBounds(0, 0, 320, 240);
  FForm->SetConstraints({0, 260, 300, 0});
  EXPECT_EQ(FForm->Width(), 300);
  EXPECT_EQ(FForm->Height(), 260);
}

// Width and Height are set before the form is shown; Left and Top are where it must be afterwards.
// Name becomes part of the test's name, so it may hold only characters that gtest allows there.
struct TPlaceCase {
  const char* Name;
  Forms::TPosition Position;
  int Width, Height;
  int Left, Top;
};

class PlaceTest : public FormsTest, public ::testing::WithParamInterface<TPlaceCase> {};

TEST_P(PlaceTest, ShowPlacesTheFormForItsPosition) {
  FForm->SetBounds(10, 20, GetParam().Width, GetParam().Height);
  FForm->SetPosition(GetParam().Position);
  // Choosing a position moves nothing yet; the form is placed when it is shown.
  EXPECT_EQ(FForm->Left(), 10);
  FForm->Show();
  EXPECT_EQ(FForm->Left(), GetParam().Left);
  EXPECT_EQ(FForm->Top(), GetParam().Top);
  EXPECT_EQ(FForm->Width(), GetParam().Width);
}

// The centred rows fit a screen of 1024 by 768: (1024 - 478) / 2 = 273 and (768 - 250) / 2 = 259.
// Halves are cut towards zero, so 545 / 2 gives 272, and for a form larger than the screen -77 / 2
// gives -38 and -1 / 2 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, PlaceTest,
    ::testing::Values(TPlaceCase{"Designed", Forms::TPosition::poDesigned, 478, 250, 10, 20},
                      TPlaceCase{"Centred", Forms::TPosition::poScreenCenter, 478, 250, 273, 259},
                      TPlaceCase{"CentredOdd", Forms::TPosition::poScreenCenter, 479, 251, 272, 258},
                      TPlaceCase{"CentredWiderThanTheScreen", Forms::TPosition::poScreenCenter, 1101, 769, -38, 0}),
    [](const auto& info) { return String(info.param.Name); });

// ---------------------------------------------------------------------------
// Shown forms

TEST_F(FormsTest, ScreenListsTheShownFormsNewestLast) {
  std::unique_ptr<TCustomForm> second(TCustomForm::CreateNew(nullptr));
  std::unique_ptr<TCustomForm> third(new Forms::TForm(nullptr));
  EXPECT_FALSE(FForm->Visible());
  FForm->Show();
  second->Show();
  third->Show();
  using FormList = std::vector<TCustomForm*>;
  // Each form shown goes to the end of the list, and the last one is the active form.
  EXPECT_EQ(Forms::Screen()->Forms(), (FormList{FForm.get(), second.get(), third.get()}));
  EXPECT_EQ(Forms::Screen()->ActiveForm(), third.get());
  // Showing a form that is already shown moves it to the end instead of listing it twice, which is
  // why the list reads third, FForm once second is hidden.
  FForm->Show();
  EXPECT_EQ(Forms::Screen()->ActiveForm(), FForm.get());
  second->Hide();
  EXPECT_FALSE(second->Visible());
  EXPECT_EQ(Forms::Screen()->Forms(), (FormList{third.get(), FForm.get()}));
  // Freeing a shown form must take it off the screen's list, or the list would keep a dangling
  // pointer.
  third.reset();
  EXPECT_EQ(Forms::Screen()->Forms(), (FormList{FForm.get()}));
  FForm->Hide();
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
}

TEST_F(FormsTest, CloseBoxHidesAFormThatIsNotModal) {
  FForm->Show();
  // The same message ends a modal loop with mrCancel, as the CloseBox case below shows; on a form
  // that is not modal it only hides and leaves the result at mrNone.
  Post(FForm.get(), Windows::WM_CLOSE);
  Pump();
  EXPECT_FALSE(FForm->Visible());
  EXPECT_EQ(FForm->ModalResult(), Controls::mrNone);
}

// ---------------------------------------------------------------------------
// Modal results

// The dialog of these cases: a list first in the tab order, OK (default,
// "&OK") and Cancel (cancel button).
struct TDialog {
  // The form owns all three controls; these pointers only let a case pick its target.
  TWinControl* List;
  TButton* Ok;
  TButton* Cancel;
};

// Input may post messages, which wait for the loop, and may also change controls, which takes
// effect at once. Result is kNothingEnded where the input must leave the loop running.
struct TModalCase {
  const char* Name;
  std::function<void(TCustomForm& form, const TDialog& dialog)> Input;
  TModalResult Result;
};

class ModalResultTest : public FormsTest, public ::testing::WithParamInterface<TModalCase> {};

TEST_P(ModalResultTest, InputEndsTheModalLoopWithItsResult) {
  TDialog dialog;
  // Added first so that it gets the focus when the form is shown. With a button focused, Enter
  // would click that button and the default button would go untested.
  dialog.List = Add();
  dialog.Ok = AddButton("&OK", Controls::mrOk);
  dialog.Ok->SetDefault(true);
  dialog.Cancel = AddButton("Cancel", Controls::mrCancel);
  dialog.Cancel->SetCancel(true);
  AddSentinel();
  // Everything is queued before the loop starts, with the sentinel behind the input, so a case
  // that ends nothing returns 99 instead of hanging.
  GetParam().Input(*FForm, dialog);
  PostSentinel();
  EXPECT_EQ(FForm->ShowModal(), GetParam().Result);
  EXPECT_FALSE(FForm->Visible());
  EXPECT_FALSE(FForm->IsModal());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ModalResultTest,
    ::testing::Values(
        TModalCase{"OkClicked", [](auto&, const TDialog& d) { Post(d.Ok, Controls::ZM_CLICK); }, Controls::mrOk},
        TModalCase{"CancelClicked", [](auto&, const TDialog& d) { Post(d.Cancel, Controls::ZM_CLICK); },
                   Controls::mrCancel},
        TModalCase{"EnterClicksTheDefaultButton",
                   [](TCustomForm& f, auto&) { PostKey(&f, Controls::VK_RETURN); }, Controls::mrOk},
        TModalCase{"EnterClicksTheFocusedButton",
                   [](TCustomForm& f, const TDialog& d) {
                     // The focus message is handled before the key, so Enter finds Cancel focused
                     // and clicks it, although OK is the default button.
                     Post(d.Cancel, Controls::ZM_FOCUS);
                     PostKey(&f, Controls::VK_RETURN);
                   },
                   Controls::mrCancel},
        TModalCase{"EnterWithTheDefaultButtonDisabled",
                   [](TCustomForm& f, const TDialog& d) {
                     // The button is disabled at once while the key waits in the queue, so Enter
                     // finds a default button that it may not click.
                     d.Ok->SetEnabled(false);
                     PostKey(&f, Controls::VK_RETURN);
                   },
                   kNothingEnded},
        TModalCase{"EnterWithTheDefaultButtonHidden",
                   [](TCustomForm& f, const TDialog& d) {
                     d.Ok->SetVisible(false);
                     PostKey(&f, Controls::VK_RETURN);
                   },
                   kNothingEnded},
        TModalCase{"EscapeClicksTheCancelButton", [](TCustomForm& f, auto&) { PostKey(&f, Controls::VK_ESCAPE); },
                   Controls::mrCancel},
        TModalCase{"EscapeWithoutCancelButton",
                   [](TCustomForm& f, const TDialog& d) {
                     // Only the cancel mark goes; the button keeps its modal result of mrCancel.
                     // Escape is tied to the mark, so nothing ends the loop.
                     d.Cancel->SetCancel(false);
                     PostKey(&f, Controls::VK_ESCAPE);
                   },
                   kNothingEnded},
        TModalCase{"KeyPostedToAnotherControlReachesTheForm",
                   [](auto&, const TDialog& d) { PostKey(d.Ok, Controls::VK_ESCAPE); }, Controls::mrCancel},
        TModalCase{"CloseBox", [](TCustomForm& f, auto&) { Post(&f, Windows::WM_CLOSE); }, Controls::mrCancel},
        TModalCase{"AcceleratorClicksTheButton",
                   [](TCustomForm& f, auto&) { PostKey(&f, 'O', Controls::ssAlt); }, Controls::mrOk},
        TModalCase{"ButtonWithoutModalResult",
                   [](auto&, const TDialog& d) {
                     // The click is still delivered, but a button whose result is mrNone leaves
                     // the loop running for the sentinel.
                     d.Ok->SetModalResult(Controls::mrNone);
                     Post(d.Ok, Controls::ZM_CLICK);
                   },
                   kNothingEnded},
        TModalCase{"ResultSetByAHandler",
                   [](TCustomForm& f, const TDialog& d) {
                     // The list has no modal result of its own. Setting one on the form from a
                     // handler is enough, and ShowModal returns that very number.
                     d.List->OnClick = [&f](System::TObject*) { f.SetModalResult(7); };
                     Post(d.List, Controls::ZM_CLICK);
                   },
                   7}),
    [](const auto& info) { return String(info.param.Name); });

// A control that keeps the keys it wants.
class TKeyEater : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<int> Eaten;
  // Returning true marks the key as used, which keeps it from the form's default button; returning
  // false lets the form go on with it.
  bool HandleKey(int key, unsigned) override {
    if (key != Controls::VK_RETURN) return false;
    Eaten.push_back(key);
    return true;
  }
};

TEST_F(FormsTest, FocusedControlSeesKeysBeforeTheForm) {
  // Added first, so it holds the focus. If Enter got past it, the default button would end the
  // loop with mrOk; only Escape gets through, which gives mrCancel.
  auto* eater = Add<TKeyEater>();
  AddButton("OK", Controls::mrOk)->SetDefault(true);
  AddButton("Cancel", Controls::mrCancel)->SetCancel(true);
  AddSentinel();
  PostKey(FForm.get(), Controls::VK_RETURN);
  PostKey(FForm.get(), Controls::VK_ESCAPE);
  EXPECT_EQ(FForm->ShowModal(), Controls::mrCancel);
  EXPECT_EQ(eater->Eaten, std::vector<int>{Controls::VK_RETURN});
}

TEST_F(FormsTest, ShowModalClearsTheLastResult) {
  auto* ok = AddButton("OK", Controls::mrOk);
  AddSentinel();
  // A stale result must not end the new loop before its input is handled. The second run checks
  // the same with the mrOk that the first run left behind.
  FForm->SetModalResult(Controls::mrCancel);
  Post(ok, Controls::ZM_CLICK);
  EXPECT_EQ(FForm->ShowModal(), Controls::mrOk);
  PostSentinel();
  EXPECT_EQ(FForm->ShowModal(), kNothingEnded);
}

TEST_F(FormsTest, ShowModalOfAShownFormRaises) {
  FForm->Show();
  // The refusal must come before any change of state, so the form is still shown afterwards.
  EXPECT_THROW(FForm->ShowModal(), SysUtils::EInvalidOperation);
  EXPECT_TRUE(FForm->Visible());
}

TEST_F(FormsTest, ModalFormIsOnTheScreenWhileItRuns) {
  std::unique_ptr<TCustomForm> below(TCustomForm::CreateNew(nullptr));
  below->Show();
  AddSentinel();
  std::vector<TCustomForm*> during;
  bool modalDuring = false;
  auto* probe = Add();
  // Takes its samples from inside the loop, as the state under test is gone once ShowModal
  // returns. Its click is posted ahead of the sentinel's for that reason.
  probe->OnClick = [&](System::TObject*) {
    during = Forms::Screen()->Forms();
    modalDuring = FForm->IsModal();
  };
  Post(probe, Controls::ZM_CLICK);
  PostSentinel();
  FForm->ShowModal();
  EXPECT_EQ(during, (std::vector<TCustomForm*>{below.get(), FForm.get()}));
  EXPECT_TRUE(modalDuring);
  EXPECT_EQ(Forms::Screen()->Forms(), std::vector<TCustomForm*>{below.get()});
}

TEST_F(FormsTest, HandlerErrorInsideShowModalIsShownAndTheLoopGoesOn) {
  auto* failing = Add();
  failing->OnClick = [](System::TObject*) { throw SysUtils::EInvalidOperation("cannot do that"); };
  auto* ok = AddButton("OK", Controls::mrOk);
  std::vector<String> shown;
  bool visibleWhenShown = false;
  // Called while the loop is still running, so the form must be visible. The OK click queued
  // behind the failing one proves that the loop survives the error.
  Forms::Application()->OnException = [&](const SysUtils::Exception& e) {
    shown.push_back(String(e.ClassName()) + ": " + e.Message());
    visibleWhenShown = FForm->Visible();
  };
  Post(failing, Controls::ZM_CLICK);
  Post(ok, Controls::ZM_CLICK);
  EXPECT_EQ(FForm->ShowModal(), Controls::mrOk);
  EXPECT_EQ(shown, std::vector<String>{"EInvalidOperation: cannot do that"});
  EXPECT_TRUE(visibleWhenShown);
}

// Raise throws something that is not a SysUtils::Exception; Shown is the class name and message
// under which the application must report it.
struct TForeignErrorCase {
  const char* Name;
  std::function<void()> Raise;
  String Shown;
};
// Without this gtest prints the parameter as raw bytes; it finds the function by
// argument-dependent lookup, so it has to stay in the namespace of the type.
void PrintTo(const TForeignErrorCase& c, std::ostream* os) { *os << c.Name; }

class ForeignErrorTest : public FormsTest, public ::testing::WithParamInterface<TForeignErrorCase> {};

TEST_P(ForeignErrorTest, IsShownAsAnExceptionAndTheLoopGoesOn) {
  auto* failing = Add();
  failing->OnClick = [](System::TObject*) { GetParam().Raise(); };
  auto* ok = AddButton("OK", Controls::mrOk);
  std::vector<String> shown;
  Forms::Application()->OnException = [&](const SysUtils::Exception& e) {
    shown.push_back(String(e.ClassName()) + ": " + e.Message());
  };
  Post(failing, Controls::ZM_CLICK);
  Post(ok, Controls::ZM_CLICK);
  EXPECT_EQ(FForm->ShowModal(), Controls::mrOk);
  EXPECT_EQ(shown, std::vector<String>{GetParam().Shown});
}

// A bad_alloc gets a class of its own, another standard exception keeps its what() text under the
// base class, and a thrown int carries no text and so gets a fixed message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignErrorTest,
    ::testing::Values(TForeignErrorCase{"OutOfMemory", [] { throw std::bad_alloc(); }, "EOutOfMemory: Out of memory"},
                      TForeignErrorCase{"LengthError", [] { throw std::length_error("too long"); },
                                        "Exception: too long"},
                      TForeignErrorCase{"NotAnException", [] { throw 42; }, "Exception: Unknown exception"}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(FormsTest, ErrorLeavingHandleExceptionLeavesShowModalWithTheFormHidden) {
  auto* aborting = Add();
  aborting->OnClick = [](System::TObject*) { throw std::runtime_error("script ended"); };
  auto* ok = AddButton("OK", Controls::mrOk);
  int shown = 0;
  Forms::Application()->OnException = [&shown](const SysUtils::Exception&) {
    // Throws again the exception being handled, which works only because the handler is called
    // from within a catch block. The test then sees the original std::runtime_error, not the
    // translated form passed in. Only the first error is passed on, so a later one would be
    // counted without leaving the loop.
    if (++shown == 1) throw;
  };
  AddSentinel();
  Post(aborting, Controls::ZM_CLICK);
  PostSentinel();
  EXPECT_THROW(FForm->ShowModal(), std::runtime_error);
  // The sentinel's click now reaches a hidden form, which ignores it.
  Pump();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(FForm->Visible());
  EXPECT_FALSE(FForm->IsModal());
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
  // After the error the same form must be able to run again, so leaving the loop that way has to
  // reset its modal state as well.
  Post(ok, Controls::ZM_CLICK);
  EXPECT_EQ(FForm->ShowModal(), Controls::mrOk);
}

TEST_F(FormsTest, HandlersMayRunANestedModalForm) {
  std::unique_ptr<TCustomForm> inner(TCustomForm::CreateNew(nullptr));
  auto* innerOk = new TButton(inner.get());
  innerOk->SetParent(inner.get());
  innerOk->SetModalResult(Controls::mrOk);
  auto* open = Add();
  auto* ok = AddButton("OK", Controls::mrOk);
  TModalResult innerResult = Controls::mrNone;
  TCustomForm* activeInside = nullptr;
  innerOk->OnClick = [&](System::TObject*) { activeInside = Forms::Screen()->ActiveForm(); };
  // Runs inside the outer loop. The inner click must be queued before inner->ShowModal, which
  // blocks until it is handled. The outer OK click is posted only afterwards, so that it is left
  // for the outer loop.
  open->OnClick = [&](System::TObject*) {
    Post(innerOk, Controls::ZM_CLICK);
    innerResult = inner->ShowModal();
    Post(ok, Controls::ZM_CLICK);
  };
  Post(open, Controls::ZM_CLICK);
  EXPECT_EQ(FForm->ShowModal(), Controls::mrOk);
  EXPECT_EQ(innerResult, Controls::mrOk);
  EXPECT_EQ(activeInside, inner.get());
}

// ---------------------------------------------------------------------------
// Focus and the tab order

TEST_F(FormsTest, ShowModalFocusesTheFirstControlThatCanTakeTheFocus) {
  auto* disabled = Add();
  disabled->SetEnabled(false);
  auto* noStop = Add();
  noStop->SetTabStop(false);
  auto* first = Add();
  auto* later = Add();
  // Tab order 0 puts it ahead of the controls added earlier, so it wins over first until it is
  // disabled for the second run.
  later->SetTabOrder(0);
  AddSentinel();
  PostSentinel();
  FForm->ShowModal();
  EXPECT_EQ(FFocusAtEnd, later);
  later->SetEnabled(false);
  PostSentinel();
  FForm->ShowModal();
  EXPECT_EQ(FFocusAtEnd, first);
}

TEST_F(FormsTest, ShowModalFocusesTheActiveControlWhenItCan) {
  Add();
  auto* chosen = Add();
  auto* fallback = Add();
  // Puts fallback at the head of the tab order, so it would get the focus if the active control
  // were ignored. It does get it once chosen is hidden.
  fallback->SetTabOrder(0);
  AddSentinel();
  FForm->SetActiveControl(chosen);
  PostSentinel();
  FForm->ShowModal();
  EXPECT_EQ(FFocusAtEnd, chosen);
  chosen->SetVisible(false);
  PostSentinel();
  FForm->ShowModal();
  EXPECT_EQ(FFocusAtEnd, fallback);
}

TEST_F(FormsTest, ActiveControlMustBelongToTheFormAndShowingOneMustFocus) {
  std::unique_ptr<TCustomForm> other(TCustomForm::CreateNew(nullptr));
  auto* foreign = new TWinControl(other.get());
  foreign->SetParent(other.get());
  EXPECT_THROW(FForm->SetActiveControl(foreign), SysUtils::EInvalidOperation);
  EXPECT_THROW(FForm->SetActiveControl(FForm.get()), SysUtils::EInvalidOperation);
  auto* disabled = Add();
  disabled->SetEnabled(false);
  // While the form is hidden a disabled control may be named, since nothing is focused yet. On the
  // shown form the same call has to move the focus, so it raises and leaves ActiveControl as it
  // was.
  FForm->SetActiveControl(disabled);
  EXPECT_EQ(FForm->ActiveControl(), disabled);
  FForm->SetActiveControl(nullptr);
  FForm->Show();
  EXPECT_THROW(FForm->SetActiveControl(disabled), SysUtils::EInvalidOperation);
  EXPECT_EQ(FForm->ActiveControl(), nullptr);
}

// The tab walk of these cases: a, b (disabled), a container without tab stop
// holding c, d (no tab stop) and e, then f (hidden) and g.
struct TTabWalkCase {
  // Stops also sets the number of keys: one Tab is sent for each expected stop.
  const char* Name;
  unsigned Shift;
  std::vector<char> Stops;  // the focused control after each key, from a
};

class TabWalkTest : public FormsTest, public ::testing::WithParamInterface<TTabWalkCase> {};

TEST_P(TabWalkTest, TabMovesThroughControlsThatCanTakeTheFocus) {
  std::map<TControl*, char> names;
  auto add = [&](char name, TWinControl* parent) {
    TWinControl* c = Add(parent);
    names[c] = name;
    return c;
  };
  TWinControl* a = add('a', nullptr);
  add('b', nullptr)->SetEnabled(false);
  TWinControl* container = add('p', nullptr);
  // The container is no stop itself, yet the controls inside it are still visited.
  container->SetTabStop(false);
  add('c', container);
  add('d', container)->SetTabStop(false);
  add('e', container);
  add('f', nullptr)->SetVisible(false);
  add('g', nullptr);
  FForm->Show();
  ASSERT_EQ(FForm->FocusedControl(), a);
  std::vector<char> stops;
  for (size_t i = 0; i < GetParam().Stops.size(); ++i) {
    PostKey(FForm.get(), Controls::VK_TAB, GetParam().Shift);
    Pump();
    // Looking up a control that is not in the map yields a zero character, so a wrong or missing
    // focus shows up as a mismatch.
    stops.push_back(names[FForm->FocusedControl()]);
  }
  EXPECT_EQ(stops, GetParam().Stops);
}

// Both walks start on a and pass over b, the container, d and f. Five keys take each walk once
// round and one stop further.
INSTANTIATE_TEST_SUITE_P(Forms, TabWalkTest,
                         ::testing::Values(TTabWalkCase{"Forward", 0, {'c', 'e', 'g', 'a', 'c'}},
                                           TTabWalkCase{"Backward", Controls::ssShift, {'g', 'e', 'c', 'a', 'g'}}),
                         [](const auto& info) { return String(info.param.Name); });

TEST_F(FormsTest, FindNextControlGoesRoundToItselfOrFindsNone) {
  auto* only = Add();
  auto* off = Add();
  off->SetEnabled(false);
  FForm->Show();
  // With a single candidate the search wraps round in both directions and returns its own starting
  // point.
  EXPECT_EQ(FForm->FindNextControl(only, true), only);
  EXPECT_EQ(FForm->FindNextControl(only, false), only);
  EXPECT_EQ(FForm->FindNextControl(nullptr, false), only);
  only->SetEnabled(false);
  EXPECT_EQ(FForm->FindNextControl(nullptr, true), nullptr);
  FForm->Hide();
  // Enabled again, so the null result can only come from the form being hidden.
  only->SetEnabled(true);
  EXPECT_EQ(FForm->FindNextControl(nullptr, true), nullptr);
}

// ---------------------------------------------------------------------------
// Accelerators

struct TAccelKeyCase {
  // VersionIndex is -1 while no radio item is chosen. The click counts tell a control that was
  // only focused from one that was also clicked.
  const char* Name;
  char Key;
  const char* Focused;  // the focused control afterwards
  int NewClicks;
  int VersionClicks;
  int VersionIndex;
};

class AcceleratorKeyTest : public FormsTest, public ::testing::WithParamInterface<TAccelKeyCase> {};

TEST_P(AcceleratorKeyTest, AltLetterActsOnTheFirstControlWithThatAccelerator) {
  auto* start = Add();
  start->SetName("start");
  // Has no focus control, so Alt+B finds nothing to act on and the focus stays on start.
  Add<StdCtrls::TLabel>(nullptr, "&Binding");
  auto* portLabel = Add<StdCtrls::TLabel>(nullptr, "&Port");
  auto* port = Add();
  port->SetName("port");
  portLabel->SetFocusControl(port);
  auto* offLabel = Add<StdCtrls::TLabel>(nullptr, "&Hidden target");
  auto* hiddenTarget = Add();
  hiddenTarget->SetName("hiddenTarget");
  offLabel->SetFocusControl(hiddenTarget);
  // Its target could take the focus, but a disabled label is passed over, so Alt+H goes on to
  // "&Hidden one" further down.
  offLabel->SetEnabled(false);
  auto* panel = Add();
  panel->SetTabStop(false);
  auto* newButton = Add<TButton>(panel, "&New");
  newButton->SetName("newButton");
  int newClicks = 0;
  newButton->OnClick = [&newClicks](System::TObject*) { ++newClicks; };
  // Stands before "&Details" with the same letter: disabled, it must not swallow Alt+D.
  Add<TButton>(nullptr, "&Delete")->SetEnabled(false);
  Add(nullptr, "&Details")->SetName("details");
  // A doubled ampersand is a literal one, so neither the space nor the C after it becomes an
  // accelerator.
  Add(nullptr, "Fish && Chips")->SetName("fish");
  Add(nullptr, "&Hidden one")->SetName("hiddenOne");
  auto* version = Add<ExtCtrls::TRadioGroup>(nullptr, "IP &Version");
  version->SetName("version");
  version->Items()->Add("IPv&4");
  version->Items()->Add("IPv&6");
  int versionClicks = 0;
  version->OnClick = [&versionClicks](System::TObject*) { ++versionClicks; };
  FForm->Show();
  // Gives the cases a known starting focus; those that expect "start" rely on it staying there.
  start->SetFocus();

  PostKey(FForm.get(), GetParam().Key, Controls::ssAlt);
  Pump();
  ASSERT_NE(FForm->FocusedControl(), nullptr);
  EXPECT_EQ(FForm->FocusedControl()->Name(), GetParam().Focused);
  EXPECT_EQ(newClicks, GetParam().NewClicks);
  EXPECT_EQ(versionClicks, GetParam().VersionClicks);
  EXPECT_EQ(version->ItemIndex(), GetParam().VersionIndex);
}

// Item accelerators count as well: '6' picks "IPv&6", which is index 1 after "IPv&4", and raises
// one click, while 'V' from the group's caption only focuses the group.
INSTANTIATE_TEST_SUITE_P(
    Forms, AcceleratorKeyTest,
    ::testing::Values(TAccelKeyCase{"LabelFocusesItsFocusControl", 'P', "port", 0, 0, -1},
                      TAccelKeyCase{"LowerCaseLetter", 'p', "port", 0, 0, -1},
                      TAccelKeyCase{"LabelWithoutFocusControlPassesItOn", 'B', "start", 0, 0, -1},
                      TAccelKeyCase{"DisabledLabelIsPassedOver", 'H', "hiddenOne", 0, 0, -1},
                      TAccelKeyCase{"ButtonInAContainerIsFocusedAndClicked", 'N', "newButton", 1, 0, -1},
                      TAccelKeyCase{"DisabledButtonIsPassedOver", 'D', "details", 0, 0, -1},
                      TAccelKeyCase{"DoubledAmpersandIsNoAccelerator", 'C', "start", 0, 0, -1},
                      TAccelKeyCase{"RadioGroupCaptionFocusesTheGroup", 'V', "version", 0, 0, -1},
                      TAccelKeyCase{"RadioItemIsChosen", '6', "version", 0, 1, 1},
                      TAccelKeyCase{"NoSuchAccelerator", 'Z', "start", 0, 0, -1}),
    [](const auto& info) { return String(info.param.Name); });

// ---------------------------------------------------------------------------
// Ownership

// Counts the components it watches as they are freed.
class TWatcher : public Classes::TComponent {
 public:
  TWatcher() : Classes::TComponent(nullptr) {}
  // Asks c to call Notification on this object when it is freed. The watcher has to outlive what
  // it watches for Freed to catch up with Watched.
  void Watch(Classes::TComponent* c) {
    c->FreeNotification(this);
    ++Watched;
  }
  int Watched = 0;
  int Freed = 0;

 protected:
  void Notification(Classes::TComponent* c, Classes::TOperation op) override {
    Classes::TComponent::Notification(c, op);
    if (op == Classes::TOperation::opRemove) ++Freed;
  }
};

TEST_F(FormsTest, FreeingAFormFreesItsControlsAndActions) {
  TWatcher watcher;
  auto* panel = Add<ExtCtrls::TPanel>();
  // Owned by the panel, not by the form, so it is freed only if freeing the form reaches down
  // through the panel.
  auto* inPanel = new TButton(panel);
  inPanel->SetParent(panel);
  auto* focused = Add<TButton>();
  auto* list = new ActnList::TActionList(FForm.get());
  auto* action = new ActnList::TAction(FForm.get());
  action->SetActionList(list);
  focused->SetAction(action);
  inPanel->SetAction(action);
  for (Classes::TComponent* c : std::vector<Classes::TComponent*>{panel, inPanel, focused, list, action})
    watcher.Watch(c);
  FForm->Show();
  // The form is freed while it is shown and one of its controls has the focus, so teardown must
  // cope with both. The two buttons also share an action that is freed along with them.
  focused->SetFocus();
  FForm.reset();
  EXPECT_EQ(watcher.Freed, watcher.Watched);
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
}

}  // namespace
