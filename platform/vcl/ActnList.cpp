/*
 * Lets one action drive several controls and refreshes actions while the application is idle. A
 * TAction setter that really changes a value calls NotifyClients, and each bound control then
 * reads the new state in its ActionChanged. An action and its list point at each other;
 * SetActionList changes both sides of that link, and both destructors go through it. A list
 * registers an idle handler when it is built, which updates its actions while the owner's form is
 * showing.
 */
#include "vcl/ActnList.h"

#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace ActnList {

System::TClass TBasicAction::StaticClass() {
  static const System::TClassInfo info("TBasicAction", Classes::TComponent::StaticClass(),
                                       System::CreatorOf<TBasicAction>(), {});
  return &info;
}

TBasicAction::TBasicAction(Classes::TComponent* owner) : Classes::TComponent(owner) {}

TBasicAction::~TBasicAction() = default;

bool TBasicAction::Execute() {
  Update();
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

void TBasicAction::Update() {
  if (OnUpdate) OnUpdate(this);
}

void TBasicAction::AddClient(Controls::TControl* control) {
  // A repeated registration is ignored, so one state change reaches a control once.
  if (std::find(FClients.begin(), FClients.end(), control) == FClients.end()) FClients.push_back(control);
}

void TBasicAction::RemoveClient(Controls::TControl* control) { std::erase(FClients, control); }

void TBasicAction::NotifyClients() {
  // A client may unbind itself while it takes the new state.
  const std::vector<Controls::TControl*> clients = FClients;
  // The second lookup, in the live list, skips a client that has left since the copy was made; a
  // control also leaves when it is destroyed, so its stale pointer is not called.
  for (Controls::TControl* c : clients)
    if (std::find(FClients.begin(), FClients.end(), c) != FClients.end()) c->ActionChanged();
}

System::TClass TAction::StaticClass() {
  static const System::TClassInfo info("TAction", TBasicAction::StaticClass(), System::CreatorOf<TAction>(), {});
  return &info;
}

TAction::TAction(Classes::TComponent* owner) : TBasicAction(owner) {}

TAction::~TAction() { SetActionList(nullptr); }

bool TAction::Execute() {
  Update();
  if (!FEnabled || !OnExecute) return false;
  OnExecute(this);
  return true;
}

void TAction::SetCaption(const String& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  NotifyClients();
}

void TAction::SetHint(const String& hint) {
  if (hint == FHint) return;
  FHint = hint;
  NotifyClients();
}

void TAction::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  NotifyClients();
}

void TAction::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  NotifyClients();
}

void TAction::SetActionList(TActionList* list) {
  if (list == FActionList) return;
  // The old list drops its pointer before the new one takes it, so an action is never in two
  // lists.
  if (FActionList) std::erase(FActionList->FActions, this);
  FActionList = list;
  if (list) list->FActions.push_back(this);
}

System::TClass TActionList::StaticClass() {
  static const System::TClassInfo info("TActionList", Classes::TComponent::StaticClass(),
                                       System::CreatorOf<TActionList>(), {});
  return &info;
}

TActionList::TActionList(Classes::TComponent* owner) : Classes::TComponent(owner) {
  // The handler captures this, so it must not outlive the list; the destructor removes it by the
  // handle kept here.
  FIdleHandle = Forms::Application()->AddIdleHandler([this] {
    if (UpdatesAtIdle()) UpdateActions();
  });
}

bool TActionList::UpdatesAtIdle() const {
  // The list belongs to a form (or to a control on one); updates are for
  // what the user can see.
  const auto* control = System::As<Controls::TControl>(Owner());
  // An owner that is null or not a control gives a null form, and such a list gets no idle
  // updates; UpdateActions can still be called directly.
  const Forms::TCustomForm* form = control ? control->ParentForm() : nullptr;
  return form && form->IsShowing();
}

// The idle handler goes first, then the links. Each SetActionList(nullptr) erases the last entry
// of FActions, which is what ends the loop; the actions are not freed, they just belong to no
// list.
TActionList::~TActionList() {
  Forms::Application()->RemoveIdleHandler(FIdleHandle);
  while (!FActions.empty()) FActions.back()->SetActionList(nullptr);
}

void TActionList::UpdateActions() {
  // An update handler may free actions or move them between lists.
  const std::vector<TAction*> actions = FActions;
  for (TAction* a : actions)
    if (std::find(FActions.begin(), FActions.end(), a) != FActions.end()) a->Update();
}

}  // namespace ActnList
