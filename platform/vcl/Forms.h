// The application object: the GUI thread's message loop.
//
// Contract:
// - ProcessMessages handles every message waiting in the calling thread's
//   queue, one after the other, and returns when the queue is empty; a
//   WM_QUIT ends it and sets Terminated.
// - HandleMessage handles exactly one waiting message; when none is waiting
//   it runs the idle work and then waits (WaitMessage) for the next message,
//   which it leaves for the next call.
// - Idle work: first the update of the action bound to each showing control
//   of a shown form, whether or not the action is in an action list (each
//   action once; one that an action list updates at the same time is left
//   to the list), then the registered idle handlers, in registration order
//   (action lists register theirs to update their actions).
// - An exception raised while a message is handled, or by idle work, goes to
//   HandleException, and the loop goes on: an Exception as it is; one of
//   another kind as an Exception standing for it (std::bad_alloc as
//   EOutOfMemory "Out of memory", another std::exception with its what(),
//   anything else as "Unknown exception").
#pragma once

#include <functional>
#include <vector>

#include "rtl/Classes.h"
#include "vcl/Controls.h"

namespace StdCtrls {
class TButton;
}

namespace Forms {

using System::String;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };

struct TSizeConstraints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;  // 0: no limit
};

// A top-level window built in code (CreateNew; there are no stored layouts).
//
// Outer and client size differ by the widgetset's frame metrics for the
// border style; setting ClientWidth/ClientHeight sets the outer size to
// match, and so does a new border style, which keeps the client size. The
// size constraints clamp every size change.
//
// Keys (ZM_KEY to the form, after the focused control passed on them):
// Enter clicks the focused button, else the default button; Escape clicks
// the cancel button; Tab and Shift+Tab move the focus through the tab order
// (enabled, showing controls with a tab stop; nested lists are walked in
// order); Alt+X acts on the first showing, enabled control (children in
// order, depth first) whose caption has the accelerator X: a button is
// focused and clicked, a label focuses its focus control (a label without
// one is passed over), a speed button is clicked, other windowed controls
// are focused; an item of a radio group with that accelerator is chosen. A
// click on a button with a modal result sets the form's ModalResult after
// the button's action or OnClick.
//
// ShowModal: clears ModalResult, shows the form (centred on the screen for
// poScreenCenter), focuses ActiveControl or the first control in the tab
// order, then handles messages one at a time (Application->HandleMessage)
// until ModalResult is not mrNone; hides the form and returns the result.
// The close box (WM_CLOSE) sets mrCancel. An exception of any kind raised
// by a handler inside the loop is shown (HandleException) and the loop goes
// on; one that leaves HandleException (or OnInputWanted) leaves ShowModal,
// which hides the form first.
class ZV_EXPORT TCustomForm : public Controls::TWinControl {
  ZV_CLASS(TCustomForm)
  // The form without a stored layout.
  static TCustomForm* CreateNew(Classes::TComponent* owner);
  explicit TCustomForm(Classes::TComponent* owner);
  ~TCustomForm() override;
  const char* KindName() const override { return "form"; }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  // The icons asked for; the title bar shows VisibleBorderIcons.
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons icons) { FBorderIcons = icons; Changed(); }
  // What the title bar shows, as on the platform: nothing without
  // biSystemMenu or a border; a dialog frame only the close box (and help);
  // a tool window only the close box; help only without minimise and
  // maximise boxes.
  TBorderIcons VisibleBorderIcons() const;
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position);

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetBounds(int left, int top, int width, int height) override;
  const TSizeConstraints& Constraints() const { return FConstraints; }
  void SetConstraints(const TSizeConstraints& constraints);

  // The resolution the form was laid out for; values below 36 are ignored.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int ppi);
  bool Scaled() const { return FScaled; }
  void SetScaled(bool value) { FScaled = value; }
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool value) { FAutoScroll = value; }

  // The control that has (or, while the form is hidden, will get) the
  // focus. Raises EInvalidOperation for a control of another form, or, while
  // the form shows, for one that cannot take the focus; nullptr clears it.
  Controls::TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(Controls::TWinControl* control);
  // The focused control of this form (nullptr when none).
  Controls::TWinControl* FocusedControl() const { return FActiveControl; }

  Controls::TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(Controls::TModalResult result) { FModalResult = result; }
  // Raises EInvalidOperation when the form already shows.
  Controls::TModalResult ShowModal();
  bool IsModal() const { return FModal; }
  // Showing (Show, SetVisible(true)) places the form for its Position, adds
  // it to the screen's forms and focuses as ShowModal does; hiding removes it.
  void Show();
  void Hide();
  void SetVisible(bool visible) override;

  // The next control in the tab order after `from` (or before, backwards),
  // going round; nullptr when none can take the focus.
  Controls::TWinControl* FindNextControl(Controls::TWinControl* from, bool forward) const;
  // The default and cancel buttons (nullptr when none).
  StdCtrls::TButton* DefaultButton() const;
  StdCtrls::TButton* CancelButton() const;

 protected:
  void HandleInput(const Controls::TInputMessage& msg) override;
  void Notification(Classes::TComponent* component, Classes::TOperation operation) override;

 private:
  void ApplyConstraints(int& width, int& height) const;
  void PlaceOnScreen();
  void FocusFirst();
  void KeyPressed(int key, unsigned shift);

  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition FPosition = TPosition::poDesigned;
  TSizeConstraints FConstraints;
  int FPixelsPerInch = 96;
  bool FScaled = true;
  bool FAutoScroll = true;
  Controls::TWinControl* FActiveControl = nullptr;
  Controls::TModalResult FModalResult = Controls::mrNone;
  bool FModal = false;
};

class ZV_EXPORT TForm : public TCustomForm {
  ZV_CLASS(TForm)
  explicit TForm(Classes::TComponent* owner);
  ~TForm() override;
};

// The screen: a fixed desktop of 1024 x 768, and the forms that are shown.
class ZV_EXPORT TScreen : public Classes::TComponent {
  ZV_CLASS(TScreen)
  explicit TScreen(Classes::TComponent* owner);
  ~TScreen() override;
  int Width() const { return 1024; }
  int Height() const { return 768; }
  // Shown forms, the newest (the active one) last.
  const std::vector<TCustomForm*>& Forms() const { return FForms; }
  TCustomForm* ActiveForm() const { return FForms.empty() ? nullptr : FForms.back(); }

 private:
  friend class TCustomForm;
  std::vector<TCustomForm*> FForms;
};

ZV_EXPORT TScreen* Screen();

class ZV_EXPORT TApplication : public Classes::TComponent {
  ZV_CLASS(TApplication)
  explicit TApplication(Classes::TComponent* owner);
  ~TApplication() override;

  void ProcessMessages();
  void HandleMessage();
  bool Terminated() const { return FTerminated; }

  // Shows an error raised by an event handler: through OnException when set,
  // else on standard error.
  void HandleException(const SysUtils::Exception& e);
  std::function<void(const SysUtils::Exception&)> OnException;

  // Returns a handle for RemoveIdleHandler.
  int AddIdleHandler(std::function<void()> handler);
  // Runs when HandleMessage found nothing to do, after the idle work and
  // before it waits: a batch front end posts its next input there.
  std::function<void()> OnInputWanted;
  void RemoveIdleHandler(int handle);
  void Idle();

 private:
  bool ProcessMessage();
  void UpdateControlActions();

  struct TIdleHandler {
    int Handle;
    std::function<void()> Run;
  };
  std::vector<TIdleHandler> FIdleHandlers;
  int FNextIdleHandle = 1;
  bool FTerminated = false;
};

// The one application object, made on first use.
ZV_EXPORT TApplication* Application();

}  // namespace Forms
