// The control model: TControl, TWinControl and TGraphicControl.
//
// A control keeps its whole state here, in the portable model (bounds,
// caption, enabled, visible, font, colour, ...); a widgetset only shows it.
// Owner and parent are separate: the owner frees the control, the parent
// shows it. Children are listed in the order they joined their parent.
//
// Fonts and colours: a control uses its parent's font and colour while
// ParentFont / ParentColor are set (the default for fonts; for colours, of
// the stand-in's controls labels, panels and radio groups; list boxes, combo
// boxes and rich edits keep clWindow). Setting any property of its own font
// (any TFont setter or Assign) or SetColor stops the following, whatever the
// value, even the one it has already; the parent's font or colour copied into
// a following control does not count as its own.
//
// Input: every control has a window handle (made with the control, on the
// GUI thread). Whatever produces input (a test, a designer script, the
// browser) posts an input message (Input.h) to it; the GUI thread handles
// it through the queue. A control that is disabled or hidden, itself or
// through a parent, ignores input; so does a control that no longer exists
// (its window went with it, and with the window its waiting messages).
//
// Events rise from user input only, except where the header of a control
// says otherwise. Handlers may re-enter: nothing defers or drops a nested
// event.
//
// Actions: a control bound to an action (SetAction) takes its caption,
// hint, enabled and visible state whenever the action changes them, and a
// click executes the action instead of running OnClick.
#pragma once

#include <memory>
#include <vector>

#include "rtl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Input.h"
#include "win/Messages.h"

namespace ActnList {
class TBasicAction;
}

namespace Forms {
class TCustomForm;
}

namespace Controls {

using System::String;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHandPoint = -21;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

class TWinControl;

class ZV_EXPORT TControl : public Classes::TComponent {
  ZV_CLASS(TControl)
  explicit TControl(Classes::TComponent* owner);
  ~TControl() override;

  // The kind word of the designer's `show` listing ("label", "button", ...).
  virtual const char* KindName() const { return "control"; }

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);
  Forms::TCustomForm* ParentForm() const;

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  // The control's own width and height for its client area.
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);
  // Kept for the widgetset: resizing a parent moves only aligned children.
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors anchors) { FAnchors = anchors; }

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool enabled);
  // Visible and enabled, itself and all its parents.
  bool IsShowing() const;
  bool IsEnabledAll() const;

  const String& Caption() const { return FCaption; }
  virtual void SetCaption(const String& caption);

  Graphics::TFont* Font() const { return FFont.get(); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  Graphics::TColor Color() const { return FColor; }
  void SetColor(Graphics::TColor color);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);

  const String& Hint() const { return FHint; }
  void SetHint(const String& hint) { FHint = hint; Changed(); }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value) { FShowHint = value; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor) { FCursor = cursor; }

  ActnList::TBasicAction* Action() const { return FAction; }
  void SetAction(ActnList::TBasicAction* action);
  // Takes the action's state; the action calls it when that state changes.
  virtual void ActionChanged();

  Windows::HWND Handle() const { return FHandle; }

  // A click as the user makes it: runs the action, else OnClick.
  virtual void Click();
  Classes::TNotifyEvent OnClick;

  // Whether a mouse click moves the focus to it (windowed controls do).
  virtual bool TakesFocusOnClick() const { return false; }

  // Tells the widgetset that the control's look changed.
  void Changed();

 protected:
  // Handles one input message that reached this control while it may take
  // input (enabled and showing).
  virtual void HandleInput(const TInputMessage& msg);
  void Notification(Classes::TComponent* component, Classes::TOperation operation) override;
  // The parent's font or colour changed (or the parent did).
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();

 private:
  // A parent sets and clears its children's link to it.
  friend class TWinControl;
  static Windows::LRESULT WindowProc(Windows::HWND, Windows::UINT, Windows::WPARAM, Windows::LPARAM, void* data);
  void FontChanged();
  // Tells the children (of a windowed control) that the font or colour they
  // may follow changed.
  void NotifyChildrenFont();
  void NotifyChildrenColor();
  // Leaves the parent, taking the form's focus along if it lies inside.
  void LeaveParent();

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = TAlign::alNone;
  TAnchors FAnchors = akLeft | akTop;
  bool FVisible = true;
  bool FEnabled = true;
  String FCaption;
  std::unique_ptr<Graphics::TFont> FFont;
  bool FParentFont = true;
  bool FFollowingParentFont = false;
  Graphics::TColor FColor = Graphics::clBtnFace;
  bool FParentColor = false;
  String FHint;
  bool FShowHint = false;
  TCursor FCursor = crDefault;
  ActnList::TBasicAction* FAction = nullptr;
  Windows::HWND FHandle = 0;
};

// A control that takes the focus and may hold other controls.
//
// Tab order: a windowed control joins its parent's tab list at the end when
// it gets that parent; SetTabOrder moves it to that position, a position
// beyond the last being taken as the last (a negative one is ignored). Tab
// navigation walks the lists depth first (a container's own list right after
// the container) and stops only at controls with a tab stop that can take the
// focus, so the children of a container without a tab stop (a panel) are
// still reached.
//
// Focus: each form remembers its focused control. SetFocus on a control that
// cannot take the focus (disabled or hidden, itself or through a parent, or
// not on a form) does nothing; disabling or hiding the focused control, or a
// container holding it, or taking it off its form, leaves the form with no
// focused control.
class ZV_EXPORT TWinControl : public TControl {
  ZV_CLASS(TWinControl)
  explicit TWinControl(Classes::TComponent* owner);
  ~TWinControl() override;

  const std::vector<TControl*>& Controls() const { return FControls; }
  int ControlCount() const { return static_cast<int>(FControls.size()); }

  // The position in the parent's tab list, -1 without a parent.
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  const std::vector<TWinControl*>& TabList() const { return FTabList; }

  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  bool TakesFocusOnClick() const override { return true; }
  void SetBounds(int left, int top, int width, int height) override;

  // Keys that reach the focused control first (Input.h key codes); true
  // when the control used the key, so the form does not.
  virtual bool HandleKey(int key, unsigned shift);

  // Its form calls it when the control has become the form's focused
  // control, whatever moved the focus there.
  virtual void FocusEntered() {}

 protected:
  // Lays out the aligned children: alTop, alBottom, alLeft, alRight, then
  // alClient, each taking its side of what the earlier ones left (visible
  // children only, in the order they joined).
  void AlignControls();

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = true;
  bool FAligning = false;
};

// A control without focus of its own: labels, images, speed buttons.
class ZV_EXPORT TGraphicControl : public TControl {
  ZV_CLASS(TGraphicControl)
  explicit TGraphicControl(Classes::TComponent* owner);
  ~TGraphicControl() override;
};

// The accelerator character of a caption (the one after the first single
// "&"; "&&" is a literal "&") in upper case, or 0 when it has none.
ZV_EXPORT char AcceleratorOf(const String& caption);

}  // namespace Controls
