// Action lists and actions.
//
// Contract:
// - Execute runs Update first (OnUpdate), then OnExecute if the action is
//   then enabled; it returns whether OnExecute ran.
// - Update runs OnUpdate. The application's idle work runs Update of every
//   action of every action list whose owner form is showing (an action list
//   registers its idle handler with the application while it exists), and of
//   the action bound to each showing control, in a list or not (Forms.h).
// - Setting Caption, Hint, Enabled or Visible pushes the new state to every
//   control bound to the action (TControl::ActionChanged); binding a control
//   pushes it at once.
#pragma once

#include <vector>

#include "rtl/Classes.h"

namespace Controls {
class TControl;
}

namespace ActnList {

using System::String;

class TActionList;

class ZV_EXPORT TBasicAction : public Classes::TComponent {
  ZV_CLASS(TBasicAction)
  explicit TBasicAction(Classes::TComponent* owner);
  ~TBasicAction() override;

  virtual bool Execute();
  virtual void Update();

  Classes::TNotifyEvent OnExecute;
  Classes::TNotifyEvent OnUpdate;

  // Controls showing this action; they register and unregister themselves.
  void AddClient(Controls::TControl* control);
  void RemoveClient(Controls::TControl* control);

 protected:
  void NotifyClients();

 private:
  std::vector<Controls::TControl*> FClients;
};

class ZV_EXPORT TAction : public TBasicAction {
  ZV_CLASS(TAction)
  explicit TAction(Classes::TComponent* owner);
  ~TAction() override;

  bool Execute() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption);
  const String& Hint() const { return FHint; }
  void SetHint(const String& hint);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);

  TActionList* ActionList() const { return FActionList; }
  // Moves the action into the list (nullptr: into none).
  void SetActionList(TActionList* list);

 private:
  String FCaption;
  String FHint;
  bool FEnabled = true;
  bool FVisible = true;
  TActionList* FActionList = nullptr;
};

class ZV_EXPORT TActionList : public Classes::TComponent {
  ZV_CLASS(TActionList)
  explicit TActionList(Classes::TComponent* owner);
  ~TActionList() override;

  const std::vector<TAction*>& Actions() const { return FActions; }
  int ActionCount() const { return static_cast<int>(FActions.size()); }
  // Runs every action's update (what the idle work does).
  void UpdateActions();
  // Whether idle work updates the list's actions now: its owner is the form
  // or a control on it, and the form is showing.
  bool UpdatesAtIdle() const;

 private:
  friend class TAction;
  std::vector<TAction*> FActions;
  int FIdleHandle = 0;
};

}  // namespace ActnList
