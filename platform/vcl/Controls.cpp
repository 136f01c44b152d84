/*
 * Keeps the tree of controls and what travels through it: layout, focus, inherited font and
 * colour, action state and window input. SetParent, LeaveParent, InsertControl and RemoveControl
 * keep FParent, FControls and FTabList in step, and focus is cleared before a link is cut because
 * the form is found through the parent chain. Property setters return early on an equal value,
 * which also stops changes from echoing through the tree, and report real changes to the widgetset
 * through Changed. Input enters at WindowProc, which drops it unless the control is showing and
 * enabled, and goes on to HandleInput.
 */
#include "vcl/Controls.h"

#include <algorithm>
#include <cctype>

#include "vcl/ActnList.h"
#include "vcl/Forms.h"
#include "vcl/Widgetset.h"

namespace Controls {

namespace {

// Sets a flag for the length of a scope, also when an exception leaves it.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  // The flag ends as false, not as its former value, so scopes on one flag must not nest;
  // AlignControls returns early when its flag is already set.
  ~TFlagScope() { FFlag = false; }

 private:
  bool& FFlag;
};

// A control counts as within itself, which SetParent and DefocusWithin both rely on.
bool IsWithin(const TControl* control, const TControl* container) {
  for (const TControl* c = control; c; c = c->Parent())
    if (c == container) return true;
  return false;
}

// The form forgets its focused control when that control can no longer
// hold the focus because `control` (it, or a container of it) went away.
void DefocusWithin(TControl* control) {
  // The form is reached through the parent links, so this has to run before the control is
  // unlinked. A form passed as the control itself is left alone.
  Forms::TCustomForm* form = control->ParentForm();
  if (!form || form == control) return;
  Controls::TWinControl* focused = form->ActiveControl();
  if (focused && IsWithin(focused, control)) form->SetActiveControl(nullptr);
}

}  // namespace

System::TClass TControl::StaticClass() {
  static const System::TClassInfo info("TControl", Classes::TComponent::StaticClass(), System::CreatorOf<TControl>(),
                                       {});
  return &info;
}

TControl::TControl(Classes::TComponent* owner)
    : Classes::TComponent(owner), FFont(std::make_unique<Graphics::TFont>()) {
  FFont->OnChange = [this](System::TObject*) { FontChanged(); };
  // The window carries this as its data pointer, which WindowProc casts back to a TControl.
  FHandle = Windows::CreateWindow(&TControl::WindowProc, this);
}

// The control leaves its parent while its own links are still intact, then its action, so that
// neither keeps a pointer to it. For a TWinControl the parent is gone already, since its
// destructor leaves first.
TControl::~TControl() {
  LeaveParent();
  if (FAction) {
    FAction->RemoveClient(this);
    FAction = nullptr;
  }
  Widgetset()->ControlDestroyed(this);
  // The window takes its waiting input along; nothing reaches a freed control.
  Windows::DestroyWindow(FHandle);
  DropInputTexts(FHandle);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  // This refuses a cycle: if panel A holds panel B, placing A in B walks up from B, meets A and
  // throws. Placing a control in itself fails the same way. The test comes before LeaveParent, so
  // a refused move leaves the tree as it was.
  if (parent && IsWithin(parent, this))
    throw SysUtils::EInvalidOperation(SysUtils::Format("Control '%s' cannot be placed inside itself", {Name()}));
  LeaveParent();
  if (parent) {
    parent->InsertControl(this);
    // The new parent's font and colour are fetched here, because the parent sends them only when
    // they change.
    ParentFontChanged();
    ParentColorChanged();
  }
  Changed();
}

void TControl::LeaveParent() {
  if (!FParent) return;
  DefocusWithin(this);
  FParent->RemoveControl(this);
}

// A form without a parent is its own result; a control whose topmost ancestor is not a form gets
// null.
Forms::TCustomForm* TControl::ParentForm() const {
  const TControl* top = this;
  while (top->FParent) top = top->FParent;
  return System::As<Forms::TCustomForm>(const_cast<TControl*>(top));
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  Changed();
  // A new size of an aligned child shifts its siblings, so the parent lays out again. When the
  // parent is itself placing this child, its FAligning flag makes the call return at once.
  if (FParent && FAlign != TAlign::alNone && FVisible) FParent->AlignControls();
}

void TControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  Changed();
  // The parent lays out even when the new value is alNone, because the siblings may take the room
  // this control gave up.
  if (FParent) FParent->AlignControls();
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  if (!visible) DefocusWithin(this);
  Changed();
  if (FParent && FAlign != TAlign::alNone) FParent->AlignControls();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  if (!enabled) DefocusWithin(this);
  Changed();
}

bool TControl::IsShowing() const {
  const TControl* c = this;
  // The loop tests controls that have a parent and stops at the topmost one, which the return line
  // tests. A visible button on a hidden panel is therefore not showing.
  for (; c->FParent; c = c->FParent)
    if (!c->FVisible) return false;
  // Only a form puts its controls on the screen.
  return c->FVisible && c->Is<Forms::TCustomForm>();
}

bool TControl::IsEnabledAll() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FEnabled) return false;
  return true;
}

void TControl::SetCaption(const String& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  Changed();
}

void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  // Copying an equal font would only pass the same change down the tree.
  if (!FParentFont || !FParent || *FFont == *FParent->FFont) return;
  // Assign comes back through OnChange into FontChanged; the flag tells it that the parent caused
  // the change, so FParentFont stays true.
  TFlagScope following(FFollowingParentFont);
  FFont->Assign(FParent->FFont.get());
}

void TControl::FontChanged() {
  // A change that does not come from the parent is the control's own font.
  if (!FFollowingParentFont) FParentFont = false;
  Changed();
  NotifyChildrenFont();
}

void TControl::NotifyChildrenFont() {
  auto* self = System::As<TWinControl>(this);
  if (!self) return;
  // The loop runs over a copy, so a child inserted or removed by a reaction to the change does not
  // invalidate the iteration.
  const std::vector<TControl*> children = self->FControls;
  for (TControl* c : children) c->ParentFontChanged();
}

void TControl::SetColor(Graphics::TColor color) {
  // The colour is the control's own from now on, whatever the value.
  FParentColor = false;
  if (color == FColor) return;
  FColor = color;
  Changed();
  NotifyChildrenColor();
}

void TControl::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent || FParent->FColor == FColor) return;
  // The field is written directly because SetColor would clear FParentColor and so end the
  // inheritance. A child with its own colour, or one that already matches, stops the change from
  // going further down.
  FColor = FParent->FColor;
  Changed();
  NotifyChildrenColor();
}

void TControl::NotifyChildrenColor() {
  auto* self = System::As<TWinControl>(this);
  if (!self) return;
  const std::vector<TControl*> children = self->FControls;
  for (TControl* c : children) c->ParentColorChanged();
}

// The link has two sides: the action lists the control as a client, and the free notification lets
// Notification clear FAction when the action is freed. Both are undone for the old action before
// the new one is bound. Binding null keeps the caption, hint, enabled and visible values that the
// control has at that moment.
void TControl::SetAction(ActnList::TBasicAction* action) {
  if (action == FAction) return;
  if (FAction) {
    FAction->RemoveClient(this);
    RemoveFreeNotification(FAction);
  }
  FAction = action;
  if (!action) return;
  action->AddClient(this);
  FreeNotification(action);
  ActionChanged();
}

void TControl::ActionChanged() {
  // Only a TAction carries state to copy; for a plain TBasicAction, or none, the cast gives null
  // and the control keeps its own values.
  const auto* action = System::As<ActnList::TAction>(FAction);
  if (!action) return;
  SetCaption(action->Caption());
  SetHint(action->Hint());
  SetEnabled(action->Enabled());
  SetVisible(action->Visible());
}

void TControl::Click() {
  // A bound action replaces OnClick entirely: OnClick does not run even when the action is
  // disabled or has no handler.
  if (FAction) {
    FAction->Execute();
    return;
  }
  if (OnClick) OnClick(this);
}

void TControl::Changed() { Widgetset()->ControlChanged(this); }

void TControl::Notification(Classes::TComponent* component, Classes::TOperation operation) {
  Classes::TComponent::Notification(component, operation);
  // The action is being freed: its client list is gone already, so only
  // the link goes.
  if (operation == Classes::TOperation::opRemove && component == FAction) FAction = nullptr;
}

void TControl::HandleInput(const TInputMessage& msg) {
  switch (msg.Message) {
    case ZM_CLICK:
      // The focus moves before Click, so a click handler already finds the control focused if it
      // could take the focus.
      if (TakesFocusOnClick())
        if (auto* self = System::As<TWinControl>(this)) self->SetFocus();
      Click();
      break;
    case ZM_FOCUS:
      if (auto* self = System::As<TWinControl>(this)) self->SetFocus();
      break;
    // The test against this keeps a form that falls back on this method from calling itself
    // without end.
    case ZM_KEY:
      // The form hands the key to its focused control first, then handles it.
      if (TControl* form = ParentForm(); form && form != this) form->HandleInput(msg);
      break;
    default:
      break;
  }
}

// The two parameters change roles with the message: for ZM_PASTE wParam identifies the stored text
// and lParam is the value, while for the others wParam is the value and lParam the shift state.
// Unlisted messages end here with 0.
Windows::LRESULT TControl::WindowProc(Windows::HWND, Windows::UINT message, Windows::WPARAM wParam,
                                      Windows::LPARAM lParam, void* data) {
  TInputMessage msg;
  msg.Message = message;
  switch (message) {
    case ZM_PASTE:
      // Taken whether or not the control handles it, so no text stays behind.
      msg.Text = TakeInputText(wParam);
      msg.Value = static_cast<std::intptr_t>(lParam);
      break;
    case ZM_CLICK:
    case ZM_CHOOSE:
    case ZM_CHAR:
    case ZM_KEY:
    case ZM_FOCUS:
    case Windows::WM_CLOSE:
      msg.Value = static_cast<std::intptr_t>(wParam);
      msg.Shift = static_cast<unsigned>(lParam);
      break;
    default:
      return 0;
  }
  auto* control = static_cast<TControl*>(data);
  // The state is tested on delivery, not on posting, so input that waited while the control was
  // hidden or disabled is dropped.
  if (control->IsShowing() && control->IsEnabledAll()) control->HandleInput(msg);
  return 0;
}

System::TClass TWinControl::StaticClass() {
  static const System::TClassInfo info("TWinControl", TControl::StaticClass(), System::CreatorOf<TWinControl>(), {});
  return &info;
}

TWinControl::TWinControl(Classes::TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Leaving first, while the children still show where the focus lies.
  LeaveParent();
  // The children outlive this control when their owners keep them.
  for (TControl* c : FControls) c->FParent = nullptr;
  FControls.clear();
  FTabList.clear();
}

// The control must have left its former parent already, as SetParent ensures; nothing here checks
// for that. It goes to the end of both lists, and so becomes last in the tab order. FParent is set
// before AlignControls because the child's SetBounds reads it.
void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  control->FParent = this;
  if (auto* windowed = System::As<TWinControl>(control)) FTabList.push_back(windowed);
  if (control->FAlign != TAlign::alNone && control->FVisible) AlignControls();
  Changed();
}

void TWinControl::RemoveControl(TControl* control) {
  std::erase(FControls, control);
  // Comparing addresses needs no class check: a control without a window class of its own simply
  // matches no entry.
  std::erase_if(FTabList, [control](const TWinControl* w) { return w == control; });
  control->FParent = nullptr;
  if (control->FAlign != TAlign::alNone) AlignControls();
  Changed();
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const std::vector<TWinControl*>& list = Parent()->FTabList;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  const int current = TabOrder();
  if (current < 0 || order < 0) return;
  std::vector<TWinControl*>& list = Parent()->FTabList;
  // The target is an index in the list after the removal. With A, B, C, D, moving A to 2 leaves B,
  // C, D and then gives B, C, A, D. An order of 9 becomes 3, which after the removal is the end of
  // the list and still a valid place to insert.
  order = std::min(order, static_cast<int>(list.size()) - 1);
  if (order == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + order, this);
  Parent()->Changed();
}

void TWinControl::SetTabStop(bool value) {
  if (value == FTabStop) return;
  FTabStop = value;
  Changed();
}

bool TWinControl::CanFocus() const { return ParentForm() && IsShowing() && IsEnabledAll(); }

bool TWinControl::Focused() const {
  const Forms::TCustomForm* form = ParentForm();
  return form && form != this && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  Forms::TCustomForm* form = ParentForm();
  // A request that cannot be met is ignored without an error, and a form never becomes its own
  // focused control.
  if (!form || form == this || !CanFocus()) return;
  form->SetActiveControl(this);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // This is compared before the inherited call overwrites the old size. A mere move leaves the
  // client area's size alone, so the children need no new layout.
  const bool resized = width != Width() || height != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized) AlignControls();
}

bool TWinControl::HandleKey(int, unsigned) { return false; }

void TWinControl::AlignControls() {
  // Placing an aligned child comes back here through its SetBounds.
  if (FAligning) return;
  TFlagScope aligning(FAligning);
  int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
  const std::vector<TControl*> children = FControls;
  // The order of kinds decides who gets the corners, and children of one kind follow insertion
  // order. In a 100 by 80 client area, a top child 20 high takes (0, 0, 100, 20) and a bottom
  // child 10 high (0, 70, 100, 10). A left child 30 wide then gets (0, 20, 30, 50), a right child
  // 15 wide (85, 20, 15, 50), and the client child the remaining (30, 20, 55, 50). Several client
  // children would share that same rectangle.
  for (TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (TControl* c : children) {
      if (c->FAlign != kind || !c->FVisible) continue;
      // When earlier children have used up more than the whole area, the remainder counts as 0
      // instead of going negative.
      const int width = std::max(right - left, 0);
      const int height = std::max(bottom - top, 0);
      switch (kind) {
        case TAlign::alTop:
          c->SetBounds(left, top, width, c->FHeight);
          // The height is read again after SetBounds, so the edge moves by what the child has
          // actually taken.
          top += c->FHeight;
          break;
        case TAlign::alBottom:
          c->SetBounds(left, bottom - c->FHeight, width, c->FHeight);
          bottom -= c->FHeight;
          break;
        case TAlign::alLeft:
          c->SetBounds(left, top, c->FWidth, height);
          left += c->FWidth;
          break;
        case TAlign::alRight:
          c->SetBounds(right - c->FWidth, top, c->FWidth, height);
          right -= c->FWidth;
          break;
        case TAlign::alClient:
          c->SetBounds(left, top, width, height);
          break;
        case TAlign::alNone:
          break;
      }
    }
  }
}

System::TClass TGraphicControl::StaticClass() {
  static const System::TClassInfo info("TGraphicControl", TControl::StaticClass(), System::CreatorOf<TGraphicControl>(),
                                       {});
  return &info;
}

TGraphicControl::TGraphicControl(Classes::TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

char AcceleratorOf(const String& caption) {
  // Writing the bound as i + 1 < size keeps an empty caption out of the loop without unsigned
  // wrap-around, and makes a lone '&' at the end count as no accelerator.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    // A doubled '&' is skipped as a pair, so its second half cannot start an accelerator: "A&&B&c"
    // passes over the pair at 1 and 2 and returns 'C' from the '&' at 4.
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // plain char can hold for bytes above 127.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
  }
  return 0;
}

}  // namespace Controls
