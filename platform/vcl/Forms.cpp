/*
 * Runs the forms and the application's message loop: showing and hiding, focus, keys, modal forms
 * and idle work. The application takes one message at a time and dispatches it; a key that reaches
 * a form goes to the focused control first, then to accelerators or to Enter, Escape and Tab. When
 * the queue is empty, actions are updated and idle handlers run before the loop waits. ShowModal
 * nests the same loop until a modal result is set. The screen's form list, kept by the forms
 * themselves, holds the shown ones with the latest at the end, and idle work walks it to find
 * actions.
 */
#include "vcl/Forms.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <new>

#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/Widgetset.h"
#include "win/Messages.h"

namespace Forms {

using Controls::TControl;
using Controls::TWinControl;
using StdCtrls::TButton;

namespace {

// The form's tab order: each tab list in order, a container's own list
// right after the container.
void CollectTabOrder(const TWinControl* container, std::vector<TWinControl*>& order) {
  for (TWinControl* c : container->TabList()) {
    // Added without looking at tab stop, visibility or state; FindNextControl filters later. An
    // edit, a panel with two buttons and a list box come out as edit, panel, button, button, list
    // box.
    order.push_back(c);
    CollectTabOrder(c, order);
  }
}

// Searches depth first in the order the controls joined. The flag is a member pointer, so one
// search serves both Default and Cancel. The first match ends it, even a hidden or disabled
// button, which is why KeyPressed asks CanClick before clicking.
TButton* FindButton(const TWinControl* container, bool (TButton::*flag)() const) {
  for (TControl* c : container->Controls()) {
    if (auto* button = System::As<TButton>(c); button && (button->*flag)()) return button;
    if (auto* windowed = System::As<TWinControl>(c))
      if (TButton* found = FindButton(windowed, flag)) return found;
  }
  return nullptr;
}

bool CanClick(const TControl* control) { return control && control->IsShowing() && control->IsEnabledAll(); }

// What a control does for its accelerator; false when it passes it on.
bool Accelerate(TControl* control) {
  if (auto* label = System::As<StdCtrls::TLabel>(control)) {
    TWinControl* target = label->FocusControl();
    // Returning false lets DialogChar go on to a later control with the same letter.
    if (!target || !target->CanFocus()) return false;
    target->SetFocus();
    return true;
  }
  // Must stand before the general windowed case, since a button is a windowed control too and
  // would otherwise take the focus without being clicked.
  if (auto* button = System::As<TButton>(control)) {
    button->SetFocus();
    button->Click();
    return true;
  }
  if (auto* windowed = System::As<TWinControl>(control)) {
    windowed->SetFocus();
    return true;
  }
  if (control->Is<ExtCtrls::TSpeedButton>()) {
    control->Click();
    return true;
  }
  return false;
}

// Expects the key in upper case, as AcceleratorOf returns it: "&Save" answers to 'S'. The first
// control that uses the key ends the search; true tells the outer levels to stop as well.
bool DialogChar(const TWinControl* container, char key) {
  for (TControl* c : container->Controls()) {
    // Skipping a hidden or disabled container skips its contents too, as they cannot take input
    // either.
    if (!c->IsShowing() || !c->IsEnabledAll()) continue;
    // The items are tried before the group's own caption, so an item wins when both have the same
    // letter.
    if (auto* group = System::As<ExtCtrls::TRadioGroup>(c)) {
      const Classes::TStrings* items = group->Items();
      for (int i = 0; i < items->Count(); ++i)
        if (Controls::AcceleratorOf(items->Strings(i)) == key) {
          group->SetFocus();
          // Raises OnClick if this changes the choice; for the item already chosen the key just
          // moves the focus.
          group->SetItemIndex(i);
          return true;
        }
    }
    if (Controls::AcceleratorOf(c->Caption()) == key && Accelerate(c)) return true;
    if (auto* windowed = System::As<TWinControl>(c); windowed && DialogChar(windowed, key)) return true;
  }
  return false;
}

// In a catch block: shows the exception being handled, whatever its kind,
// as the Exception that stands for it.
void HandleCurrentException(TApplication& app) {
  SysUtils::ShowCurrentException([&](const SysUtils::Exception& e) { app.HandleException(e); });
}

// The actions that idle work updates through their controls: the action of
// every showing control of a shown form, each once, leaving out those that
// an action list updates at the same time.
void CollectControlActions(const TWinControl* container, std::vector<ActnList::TBasicAction*>& actions) {
  for (TControl* c : container->Controls()) {
    // Disabled controls are kept: an action that has disabled its control must go on being updated
    // to be able to enable it again.
    if (!c->IsShowing()) continue;
    ActnList::TBasicAction* action = c->Action();
    const auto* listed = System::As<ActnList::TAction>(action);
    const bool byList = listed && listed->ActionList() && listed->ActionList()->UpdatesAtIdle();
    // Two controls bound to one action give a single entry.
    if (action && !byList && std::find(actions.begin(), actions.end(), action) == actions.end())
      actions.push_back(action);
    if (const auto* w = System::As<TWinControl>(c)) CollectControlActions(w, actions);
  }
}

std::vector<ActnList::TBasicAction*> ControlActions() {
  std::vector<ActnList::TBasicAction*> actions;
  for (const TCustomForm* form : Screen()->Forms())
    if (form->IsShowing()) CollectControlActions(form, actions);
  return actions;
}

// Leaves the modal state on every path out of ShowModal.
class TModalScope {
 public:
  TModalScope(TCustomForm& form, bool& modal) : FForm(form), FModal(modal) { FModal = true; }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;
  // FModal is cleared before hiding. If the form is hidden already, Hide does nothing. The form
  // must outlive ShowModal, because this scope touches it at the end.
  ~TModalScope() {
    FModal = false;
    FForm.Hide();
  }

 private:
  TCustomForm& FForm;
  bool& FModal;
};

}  // namespace

System::TClass TCustomForm::StaticClass() {
  static const System::TClassInfo info("TCustomForm", TWinControl::StaticClass(), System::CreatorOf<TCustomForm>(),
                                       {});
  return &info;
}

TCustomForm* TCustomForm::CreateNew(Classes::TComponent* owner) { return new TCustomForm(owner); }

// FVisible starts as true, so the base setter is called by name to clear it: the form's own
// SetVisible would report a form as hidden that was never shown.
TCustomForm::TCustomForm(Classes::TComponent* owner) : TWinControl(owner) {
  // A form starts hidden, with a font of its own.
  TControl::SetVisible(false);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  FActiveControl = nullptr;
  // A hidden form has left the list already; a shown one must leave it here, or the screen would
  // keep a pointer to a destroyed form.
  if (Visible()) {
    std::erase(Screen()->FForms, this);
    Controls::Widgetset()->FormHidden(this);
  }
}

// Reduces the requested icons to those the border style can show. System menu, minimize and help
// together give system menu and minimize on a bsSingle form, but system menu and help on a
// bsDialog one.
TBorderIcons TCustomForm::VisibleBorderIcons() const {
  const TBorderIcons icons = FBorderIcons;
  if (!(icons & biSystemMenu)) return 0;
  switch (FBorderStyle) {
    case TFormBorderStyle::bsNone:
      return 0;
    case TFormBorderStyle::bsDialog:
      return icons & (biSystemMenu | biHelp);
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
      return biSystemMenu;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable:
      break;
  }
  // Help shows only when neither minimize nor maximize is asked for.
  return (icons & (biMinimize | biMaximize)) ? icons & ~biHelp : icons;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == FBorderStyle) return;
  // The controls were laid out for the client area: it keeps its size, and
  // the outer size takes the new frame.
  const int clientWidth = ClientWidth();
  const int clientHeight = ClientHeight();
  // Both client sizes must be read before this line, because ClientWidth and ClientHeight subtract
  // the frame of the current FBorderStyle.
  FBorderStyle = style;
  const Controls::TFrameMetrics frame = Controls::Widgetset()->FrameMetrics(style);
  // A client area of 300 by 200 in a frame of 4 left, 4 right, 24 top and 4 bottom gives 308 by
  // 228 outside. Constraints may still alter that.
  SetBounds(Left(), Top(), clientWidth + frame.Left + frame.Right, clientHeight + frame.Top + frame.Bottom);
  Changed();
}

void TCustomForm::SetPosition(TPosition position) {
  if (position == FPosition) return;
  FPosition = position;
  Changed();
}

int TCustomForm::ClientWidth() const {
  const Controls::TFrameMetrics frame = Controls::Widgetset()->FrameMetrics(FBorderStyle);
  // A form narrower than its frame has a client width of 0, not a negative one.
  return std::max(Width() - frame.Left - frame.Right, 0);
}

int TCustomForm::ClientHeight() const {
  const Controls::TFrameMetrics frame = Controls::Widgetset()->FrameMetrics(FBorderStyle);
  return std::max(Height() - frame.Top - frame.Bottom, 0);
}

void TCustomForm::SetClientWidth(int width) {
  const Controls::TFrameMetrics frame = Controls::Widgetset()->FrameMetrics(FBorderStyle);
  SetBounds(Left(), Top(), width + frame.Left + frame.Right, Height());
}

void TCustomForm::SetClientHeight(int height) {
  const Controls::TFrameMetrics frame = Controls::Widgetset()->FrameMetrics(FBorderStyle);
  SetBounds(Left(), Top(), Width(), height + frame.Top + frame.Bottom);
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  // The setters for position and size end in this virtual method, so the limits hold for each of
  // them, and for the client size setters as well.
  ApplyConstraints(width, height);
  TWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::SetConstraints(const TSizeConstraints& constraints) {
  FConstraints = constraints;
  // Applies the new limits to the present size at once.
  SetBounds(Left(), Top(), Width(), Height());
}

// A limit of 0 or less means none. With a minimum of 200 and a maximum of 400, a width of 150
// becomes 200 and 500 becomes 400.
void TCustomForm::ApplyConstraints(int& width, int& height) const {
  if (FConstraints.MinWidth > 0 && width < FConstraints.MinWidth)
    width = FConstraints.MinWidth;
  else if (FConstraints.MaxWidth > 0 && width > FConstraints.MaxWidth)
    width = FConstraints.MaxWidth;
  if (FConstraints.MinHeight > 0 && height < FConstraints.MinHeight)
    height = FConstraints.MinHeight;
  else if (FConstraints.MaxHeight > 0 && height > FConstraints.MaxHeight)
    height = FConstraints.MaxHeight;
}

void TCustomForm::SetPixelsPerInch(int ppi) {
  if (ppi >= 36) FPixelsPerInch = ppi;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == FActiveControl) return;
  if (control && (control == this || control->ParentForm() != this))
    throw SysUtils::EInvalidOperation(SysUtils::Format("Cannot focus '%s': it is not on this form", {control->Name()}));
  // Checked only while the form shows: no control on a hidden form can take the focus, yet one may
  // be chosen in advance. FocusFirst looks at that choice when the form appears.
  if (control && IsShowing() && !control->CanFocus())
    throw SysUtils::EInvalidOperation("Cannot focus a disabled or invisible window");
  TWinControl* previous = FActiveControl;
  // Stored before the notifications, so both controls already see the new focus. FocusEntered runs
  // last because it may move the focus again.
  FActiveControl = control;
  if (previous) previous->Changed();
  if (control) {
    control->Changed();
    control->FocusEntered();
  }
}

Controls::TModalResult TCustomForm::ShowModal() {
  if (Visible() || FModal) throw SysUtils::EInvalidOperation("Cannot make a visible window modal");
  // Reset before the form shows: a result left from the last run would end the loop at once, and
  // one set while showing must count.
  FModalResult = Controls::mrNone;
  // Set up before Show, so that an exception there also ends the modal state.
  TModalScope modal(*this, FModal);
  Show();
  while (FModalResult == Controls::mrNone) Application()->HandleMessage();
  return FModalResult;
}

void TCustomForm::Show() {
  SetVisible(true);
  std::vector<TCustomForm*>& forms = Screen()->FForms;
  // A form that SetVisible has just shown is at the end and announced already. The rest is for a
  // form that was visible behind others: it moves to the end and is announced again.
  if (!forms.empty() && forms.back() == this) return;
  std::erase(forms, this);
  forms.push_back(this);
  Controls::Widgetset()->FormShown(this);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  if (!visible) {
    TWinControl::SetVisible(false);
    std::erase(Screen()->FForms, this);
    Controls::Widgetset()->FormHidden(this);
    return;
  }
  // Placed while still hidden, so it appears in its final position.
  PlaceOnScreen();
  TWinControl::SetVisible(true);
  Screen()->FForms.push_back(this);
  Controls::Widgetset()->FormShown(this);
  // Comes after the form is made visible, since CanFocus fails for the controls of a hidden form.
  FocusFirst();
}

void TCustomForm::PlaceOnScreen() {
  switch (FPosition) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
    // There is no main form to centre on: the screen stands in.
    case TPosition::poMainFormCenter:
      // A 320 by 240 form on a 1024 by 768 screen goes to 352, 264. One wider than the screen gets
      // a negative left and sticks out equally on both sides.
      SetBounds((Screen()->Width() - Width()) / 2, (Screen()->Height() - Height()) / 2, Width(), Height());
      break;
    case TPosition::poDesigned:
    case TPosition::poDefault:
      break;
  }
}

void TCustomForm::FocusFirst() {
  // A control chosen before showing, or left from the last time, keeps the focus if it can still
  // take it.
  if (FActiveControl && FActiveControl->CanFocus()) return;
  SetActiveControl(FindNextControl(nullptr, true));
}

TWinControl* TCustomForm::FindNextControl(TWinControl* from, bool forward) const {
  std::vector<TWinControl*> order;
  CollectTabOrder(this, order);
  if (order.empty()) return nullptr;
  const int count = static_cast<int>(order.size());
  const auto found = std::find(order.begin(), order.end(), from);
  // When the starting control is not in the order, the search starts one step outside it: forward
  // from the last entry, so that the first step wraps to 0, and backward from 0, so that it wraps
  // to the last.
  int start = found == order.end() ? (forward ? count - 1 : 0) : static_cast<int>(found - order.begin());
  int i = start;
  do {
    // Adding count keeps the backward step from going negative: from 0 of 4 entries it gives 3.
    // The start is tried last, so a sole candidate is returned even when it is the starting
    // control.
    i = forward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = order[static_cast<size_t>(i)];
    if (c->TabStop() && c->CanFocus()) return c;
  } while (i != start);
  return nullptr;
}

TButton* TCustomForm::DefaultButton() const { return FindButton(this, &TButton::Default); }

TButton* TCustomForm::CancelButton() const { return FindButton(this, &TButton::Cancel); }

void TCustomForm::HandleInput(const Controls::TInputMessage& msg) {
  switch (msg.Message) {
    // A modal form is not hidden here: the result ends the loop in ShowModal, whose scope then
    // hides it. A form that is not modal is hidden but not freed.
    case Windows::WM_CLOSE:
      if (FModal)
        FModalResult = Controls::mrCancel;
      else
        Hide();
      break;
    case Controls::ZM_KEY:
      KeyPressed(static_cast<int>(msg.Value), msg.Shift);
      break;
    default:
      TWinControl::HandleInput(msg);
      break;
  }
}

void TCustomForm::KeyPressed(int key, unsigned shift) {
  // A focused control that has since become hidden or disabled gets no keys, but the form still
  // handles them.
  if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->HandleKey(key, shift)) return;
  if (shift & Controls::ssAlt) {
    // The mask keeps the value in the range std::toupper accepts. An Alt key stops here whether or
    // not a control used it.
    DialogChar(this, static_cast<char>(std::toupper(key & 0xFF)));
    return;
  }
  switch (key) {
    case Controls::VK_RETURN: {
      // A focused button takes Enter itself, ahead of the default button. If it cannot be clicked,
      // nothing happens; the default button does not step in.
      TButton* button = System::As<TButton>(FActiveControl);
      if (!button) button = DefaultButton();
      if (CanClick(button)) button->Click();
      break;
    }
    case Controls::VK_ESCAPE:
      if (TButton* button = CancelButton(); CanClick(button)) button->Click();
      break;
    case Controls::VK_TAB:
      if (TWinControl* next = FindNextControl(FActiveControl, !(shift & Controls::ssShift))) next->SetFocus();
      break;
    default:
      break;
  }
}

void TCustomForm::Notification(Classes::TComponent* component, Classes::TOperation operation) {
  TWinControl::Notification(component, operation);
  // Cleared directly, because SetActiveControl would call Changed() on a control that is being
  // removed. If the pointer stayed, the next key would go to it.
  if (operation == Classes::TOperation::opRemove && component == FActiveControl) FActiveControl = nullptr;
}

System::TClass TForm::StaticClass() {
  static const System::TClassInfo info("TForm", TCustomForm::StaticClass(), System::CreatorOf<TForm>(), {});
  return &info;
}

TForm::TForm(Classes::TComponent* owner) : TCustomForm(owner) {}

TForm::~TForm() = default;

System::TClass TScreen::StaticClass() {
  static const System::TClassInfo info("TScreen", Classes::TComponent::StaticClass(), nullptr, {});
  return &info;
}

TScreen::TScreen(Classes::TComponent* owner) : Classes::TComponent(owner) {}

TScreen::~TScreen() = default;

TScreen* Screen() {
  // Made on first use and never deleted, so forms destroyed while the program exits can still
  // reach it.
  static TScreen* screen = new TScreen(nullptr);
  return screen;
}

System::TClass TApplication::StaticClass() {
  static const System::TClassInfo info("TApplication", Classes::TComponent::StaticClass(), nullptr, {});
  return &info;
}

TApplication::TApplication(Classes::TComponent* owner) : Classes::TComponent(owner) {}

TApplication::~TApplication() = default;

// Takes at most one message and does not wait. True means that one was taken, even if it was the
// quit message or its handler threw; false means the queue was empty.
bool TApplication::ProcessMessage() {
  Windows::MSG msg;
  if (!Windows::PeekMessageA(&msg, 0, 0, 0, Windows::PM_REMOVE)) return false;
  if (msg.message == Windows::WM_QUIT) {
    FTerminated = true;
    return true;
  }
  try {
    Windows::DispatchMessage(&msg);
  } catch (...) {
    // Handling the exception here keeps one failing handler from ending the loop.
    HandleCurrentException(*this);
  }
  return true;
}

void TApplication::ProcessMessages() {
  // The flag is tested first, so nothing more is taken from the queue after a quit message.
  while (!FTerminated && ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  // Idle work runs only when there was no message to take, so a busy queue postpones it.
  if (ProcessMessage()) return;
  Idle();
  // Input arrives once the idle work is done, so it meets updated state.
  if (OnInputWanted) OnInputWanted();
  // Handles nothing itself: the message that ends the wait is taken by the next call.
  Windows::WaitMessage();
}

void TApplication::Idle() {
  UpdateControlActions();
  // A handler may add or remove handlers: run those present at the start
  // that are still registered when their turn comes (a removed one may
  // belong to an object that is gone).
  std::vector<int> handles;
  for (const TIdleHandler& h : FIdleHandlers) handles.push_back(h.Handle);
  for (int handle : handles) {
    const auto it = std::find_if(FIdleHandlers.begin(), FIdleHandlers.end(),
                                 [handle](const TIdleHandler& h) { return h.Handle == handle; });
    if (it == FIdleHandlers.end()) continue;
    // Run from a copy, because a handler that removes itself would otherwise destroy the function
    // while it is executing. Handlers added during this pass wait for the next one.
    const std::function<void()> run = it->Run;
    try {
      run();
    } catch (...) {
      HandleCurrentException(*this);
    }
  }
}

void TApplication::UpdateControlActions() {
  // An update may free controls and actions or bind others: each action
  // runs only while a showing control still holds it.
  const std::vector<ActnList::TBasicAction*> pending = ControlActions();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (i > 0) {
      // Collected anew before each later action, as the update before it may have changed the
      // controls. The pending pointer is only compared until it is found, so an action already
      // freed is not touched.
      const std::vector<ActnList::TBasicAction*> now = ControlActions();
      if (std::find(now.begin(), now.end(), pending[i]) == now.end()) continue;
    }
    try {
      pending[i]->Update();
    } catch (...) {
      HandleCurrentException(*this);
    }
  }
}

void TApplication::HandleException(const SysUtils::Exception& e) {
  if (OnException)
    OnException(e);
  else
    std::cerr << e.ClassName() << ": " << e.Message() << "\n";
}

int TApplication::AddIdleHandler(std::function<void()> handler) {
  FIdleHandlers.push_back({FNextIdleHandle, std::move(handler)});
  // Handles count up and are not used again, so one remembered by Idle cannot come to mean a
  // different handler.
  return FNextIdleHandle++;
}

void TApplication::RemoveIdleHandler(int handle) {
  // An unknown handle, or one already removed, has no effect.
  std::erase_if(FIdleHandlers, [handle](const TIdleHandler& h) { return h.Handle == handle; });
}

TApplication* Application() {
  static TApplication* app = new TApplication(nullptr);
  return app;
}

}  // namespace Forms
