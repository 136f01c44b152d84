/*
 * Tests how actions execute, push their state into bound controls, belong to lists and get updated
 * at idle time. The fixture makes a fresh form for each test, and most actions, lists and controls
 * are owned by it, so they go when it goes. Input is posted to a control's handle and takes effect
 * only when Pump empties the queue, while idle work is started directly with Application()->Idle()
 * or by the modal loop. Results are read from the bound controls, from traces of handler calls, or
 * from FUpdates, which the handler installed by AddAction raises.
 */
#include "vcl/ActnList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"

namespace {

using ActnList::TAction;
using ActnList::TActionList;
using Controls::TControl;
using Controls::TWinControl;
using Forms::TCustomForm;
using System::String;

// ASSERT_TRUE returns from this helper only. A refused post marks the test as failed, but the test
// body carries on to its next line.
void Post(const TControl* control, Windows::UINT message, std::intptr_t value = 0) {
  ASSERT_TRUE(Controls::PostInput(control->Handle(), message, value));
}
void Pump() { Forms::Application()->ProcessMessages(); }

// An idle handler of the application for the length of a test.
class TIdleScope {
 public:
  // The handler stays registered until the scope ends, so whatever it captures by reference has to
  // be declared before the scope.
  explicit TIdleScope(std::function<void()> handler)
      : FHandle(Forms::Application()->AddIdleHandler(std::move(handler))) {}
  // A copy would hold the same handle and remove the handler a second time.
  TIdleScope(const TIdleScope&) = delete;
  TIdleScope& operator=(const TIdleScope&) = delete;
  // The application outlives the test. Removal in the destructor also covers an early return,
  // after which the handler would otherwise run in a later test with dangling references.
  ~TIdleScope() { Forms::Application()->RemoveIdleHandler(FHandle); }

 private:
  int FHandle;
};

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { FForm.reset(TCustomForm::CreateNew(nullptr)); }
  // The form goes first and the queue is drained after it, so no message of this test is left for
  // the next one. FForm may already be empty here, since one test frees the form itself, and
  // reset() accepts that.
  void TearDown() override {
    FForm.reset();
    Pump();
  }

  // The form is both owner and parent: as owner it frees the control, as parent it gives it a
  // place to show and to receive input. Tests therefore delete such a control only when its end is
  // what they examine.
  TWinControl* AddControl() {
    auto* control = new TWinControl(FForm.get());
    control->SetParent(FForm.get());
    return control;
  }

  // An action of the form, in a list of the form, counting its updates.
  TAction* AddAction(TActionList* list) {
    // The form owns the action even when list is null, so membership in a list never decides who
    // frees it. The handler captures the fixture, which outlives the form.
    auto* action = new TAction(FForm.get());
    action->SetActionList(list);
    action->OnUpdate = [this](System::TObject*) { ++FUpdates; };
    return action;
  }

  std::unique_ptr<TCustomForm> FForm;
  int FUpdates = 0;
};

// ---------------------------------------------------------------------------
// Execute

struct TExecuteCase {
  const char* Name;
  bool Enabled;                          // before Execute
  std::function<void(TAction&)> Update;  // what OnUpdate does
  bool HasExecute;
  // The expected result of Execute, and also whether "execute" follows "update" in the trace.
  bool Ran;
};

class ExecuteTest : public ::testing::TestWithParam<TExecuteCase> {};

// "update" is expected in the trace of every case, even for an action that starts disabled, so the
// enabled state has to be judged after OnUpdate. In UpdateEnables the action starts with false,
// the handler sets true, and Execute still runs the handler and returns true.
TEST_P(ExecuteTest, UpdateRunsFirstThenExecuteIfEnabled) {
  TAction action(nullptr);
  action.SetEnabled(GetParam().Enabled);
  std::vector<String> trace;
  action.OnUpdate = [&](System::TObject* sender) {
    EXPECT_EQ(sender, &action);
    trace.push_back("update");
    GetParam().Update(action);
  };
  if (GetParam().HasExecute)
    action.OnExecute = [&](System::TObject* sender) {
      EXPECT_EQ(sender, &action);
      trace.push_back("execute");
    };
  // True means that a handler ran, not merely that the action was enabled: NoExecuteHandler is
  // enabled and still expects false.
  EXPECT_EQ(action.Execute(), GetParam().Ran);
  std::vector<String> expected = {"update"};
  if (GetParam().Ran) expected.push_back("execute");
  EXPECT_EQ(trace, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ExecuteTest,
    ::testing::Values(TExecuteCase{"Enabled", true, [](TAction&) {}, true, true},
                      TExecuteCase{"Disabled", false, [](TAction&) {}, true, false},
                      TExecuteCase{"UpdateEnables", false, [](TAction& a) { a.SetEnabled(true); }, true, true},
                      TExecuteCase{"UpdateDisables", true, [](TAction& a) { a.SetEnabled(false); }, true, false},
                      TExecuteCase{"NoExecuteHandler", true, [](TAction&) {}, false, false}),
    [](const auto& info) { return String(info.param.Name); });

TEST(BasicActionTest, ExecuteRunsUpdateThenExecute) {
  ActnList::TBasicAction action(nullptr);
  // With neither handler set there is nothing to run, so the result is false. The same call
  // returns true once OnExecute exists.
  EXPECT_FALSE(action.Execute());
  std::vector<String> trace;
  action.OnUpdate = [&trace](System::TObject*) { trace.push_back("update"); };
  action.OnExecute = [&trace](System::TObject*) { trace.push_back("execute"); };
  EXPECT_TRUE(action.Execute());
  EXPECT_EQ(trace, (std::vector<String>{"update", "execute"}));
}

// ---------------------------------------------------------------------------
// Bound controls

TEST_F(ActionsTest, BindingPushesTheActionsStateAtOnce) {
  auto* action = new TAction(FForm.get());
  action->SetCaption("&New");
  action->SetHint("Add a binding");
  action->SetEnabled(false);
  auto* control = AddControl();
  // This caption is there to be overwritten; without it the test could not tell a push from a
  // caption that was never set.
  control->SetCaption("Old");
  control->SetAction(action);
  EXPECT_EQ(control->Action(), action);
  EXPECT_EQ(control->Caption(), "&New");
  EXPECT_EQ(control->Hint(), "Add a binding");
  EXPECT_FALSE(control->Enabled());
  // Nothing hid the action, so the binding must leave the control visible while it disables it.
  EXPECT_TRUE(control->Visible());
}

TEST_F(ActionsTest, ActionWithoutCaptionLeavesNoCaption) {
  auto* action = new TAction(FForm.get());
  action->SetHint("Add");
  auto* control = AddControl();
  control->SetCaption("Button1");
  control->SetAction(action);
  // An empty caption is pushed like any other value. "Button1" is lost, not kept as a fallback.
  EXPECT_EQ(control->Caption(), "");
  EXPECT_EQ(control->Hint(), "Add");
}

TEST_F(ActionsTest, ChangesReachEveryBoundControl) {
  auto* action = new TAction(FForm.get());
  auto* first = AddControl();
  auto* second = AddControl();
  first->SetAction(action);
  second->SetAction(action);
  // The four setters run after both bindings, so what the controls show below can only come from
  // later pushes and not from SetAction.
  const std::vector<std::function<void()>> changes = {
      [&] { action->SetCaption("&Delete"); }, [&] { action->SetHint("Remove"); },
      [&] { action->SetEnabled(false); }, [&] { action->SetVisible(false); }};
  for (const auto& change : changes) change();
  for (TControl* c : {first, second}) {
    EXPECT_EQ(c->Caption(), "&Delete");
    EXPECT_EQ(c->Hint(), "Remove");
    EXPECT_FALSE(c->Enabled());
    EXPECT_FALSE(c->Visible());
  }
  // The push has to work in both directions: a control that an action disabled is enabled again by
  // the same action.
  action->SetEnabled(true);
  EXPECT_TRUE(first->Enabled());
  EXPECT_TRUE(second->Enabled());
}

TEST_F(ActionsTest, RebindingStopsTheOldActionsPushes) {
  auto* oldAction = new TAction(FForm.get());
  auto* newAction = new TAction(FForm.get());
  newAction->SetCaption("New");
  auto* control = AddControl();
  control->SetAction(oldAction);
  control->SetAction(newAction);
  // The control was bound to this action a moment ago. If rebinding left it registered there,
  // "Old" would now replace "New".
  oldAction->SetCaption("Old");
  EXPECT_EQ(control->Caption(), "New");
  // Unbinding stops further pushes but takes nothing back: the control keeps "New", the last
  // caption pushed, and the later "Changed" does not reach it.
  control->SetAction(nullptr);
  newAction->SetCaption("Changed");
  EXPECT_EQ(control->Caption(), "New");
  EXPECT_EQ(control->Action(), nullptr);
}

TEST_F(ActionsTest, ClickExecutesTheActionInsteadOfOnClick) {
  auto* action = new TAction(FForm.get());
  int executed = 0, clicked = 0;
  action->OnExecute = [&executed](System::TObject*) { ++executed; };
  auto* control = AddControl();
  control->OnClick = [&clicked](System::TObject*) { ++clicked; };
  control->SetAction(action);
  // A control on a hidden form takes no input, so the click would be dropped without this.
  FForm->Show();
  Post(control, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(executed, 1);
  EXPECT_EQ(clicked, 0);
  // Disabling the action also disables the bound control, so the second click must leave the count
  // at 1.
  action->SetEnabled(false);
  Post(control, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(executed, 1);
}

struct TFreedActionCase {
  const char* Name;
  bool OwnedByTheForm;
};

// The fixture supplies the form, and WithParamInterface adds GetParam without bringing in a second
// test base class.
class FreedActionTest : public ActionsTest, public ::testing::WithParamInterface<TFreedActionCase> {};

TEST_P(FreedActionTest, FreedActionUnbindsItsControls) {
  // The test deletes the action itself in both cases. When the form is the owner, it must have let
  // go of the action by TearDown, or the action would be freed twice.
  auto* action = new TAction(GetParam().OwnedByTheForm ? FForm.get() : nullptr);
  int executed = 0, clicked = 0;
  action->OnExecute = [&executed](System::TObject*) { ++executed; };
  auto* control = AddControl();
  control->OnClick = [&clicked](System::TObject*) { ++clicked; };
  control->SetAction(action);
  delete action;
  EXPECT_EQ(control->Action(), nullptr);
  FForm->Show();
  Post(control, Controls::ZM_CLICK);
  Pump();
  EXPECT_EQ(executed, 0);
  // With the binding gone the click falls back to the control's own OnClick, which a bound action
  // would have replaced.
  EXPECT_EQ(clicked, 1);
}

INSTANTIATE_TEST_SUITE_P(Actions, FreedActionTest,
                         ::testing::Values(TFreedActionCase{"OwnedByTheForm", true},
                                           TFreedActionCase{"OwnedByNobody", false}),
                         [](const auto& info) { return String(info.param.Name); });

TEST_F(ActionsTest, FreedControlLeavesItsAction) {
  // Without an owner the action dies at the end of the test body, before TearDown frees the form.
  // The remaining control therefore also sees its action go first.
  std::unique_ptr<TAction> action(new TAction(nullptr));
  auto* gone = AddControl();
  auto* kept = AddControl();
  gone->SetAction(action.get());
  kept->SetAction(action.get());
  delete gone;
  // Pushing a caption visits the bound controls, so a pointer left behind by the freed control
  // would be used here.
  action->SetCaption("Still here");
  EXPECT_EQ(kept->Caption(), "Still here");
}

// ---------------------------------------------------------------------------
// Action lists

TEST_F(ActionsTest, ActionsMoveBetweenListsAndLeaveThemWhenFreed) {
  auto* first = new TActionList(FForm.get());
  auto* second = new TActionList(FForm.get());
  auto* a = new TAction(FForm.get());
  auto* b = new TAction(FForm.get());
  a->SetActionList(first);
  b->SetActionList(first);
  // The list keeps its actions in the order in which they joined.
  EXPECT_EQ(first->Actions(), (std::vector<TAction*>{a, b}));
  // Joining the second list takes the action out of the first, so an action is in one list at a
  // time.
  a->SetActionList(second);
  EXPECT_EQ(a->ActionList(), second);
  EXPECT_EQ(first->Actions(), std::vector<TAction*>{b});
  EXPECT_EQ(second->ActionCount(), 1);
  delete b;
  EXPECT_EQ(first->ActionCount(), 0);
  // Freeing a list releases its actions without freeing them: this one belongs to the form and can
  // join another list afterwards.
  delete second;
  EXPECT_EQ(a->ActionList(), nullptr);
  a->SetActionList(first);
  EXPECT_EQ(first->Actions(), std::vector<TAction*>{a});
}

TEST_F(ActionsTest, UpdateActionsRunsEveryUpdate) {
  auto* list = new TActionList(FForm.get());
  AddAction(list);
  AddAction(list);
  // This action is in no list, so three actions exist but only two updates are expected.
  AddAction(nullptr);
  list->UpdateActions();
  EXPECT_EQ(FUpdates, 2);
}

TEST_F(ActionsTest, UpdateMayFreeAnotherActionOfTheList) {
  auto* list = new TActionList(FForm.get());
  auto* first = AddAction(list);
  auto* second = AddAction(list);
  // This replaces the counting handler from AddAction. The list shrinks from two actions to one
  // while UpdateActions is going through it, so the pass must not rely on the members it started
  // with.
  first->OnUpdate = [second](System::TObject*) { delete second; };
  list->UpdateActions();
  EXPECT_EQ(list->Actions(), std::vector<TAction*>{first});
}

// ---------------------------------------------------------------------------
// Idle-time updates

TEST_F(ActionsTest, IdleUpdatesRunWhileTheFormShows) {
  auto* list = new TActionList(FForm.get());
  auto* action = AddAction(list);
  bool enable = false;
  // The handler reads enable by reference, so the test can change the outcome from one idle pass
  // to the next.
  action->OnUpdate = [&](System::TObject*) {
    ++FUpdates;
    action->SetEnabled(enable);
  };
  auto* control = AddControl();
  // The action can now be reached through its list and through the control, yet each pass counts
  // one update: 1 after the first shown pass, 2 after the second.
  control->SetAction(action);

  Forms::Application()->Idle();
  EXPECT_EQ(FUpdates, 0);
  FForm->Show();
  enable = true;
  Forms::Application()->Idle();
  EXPECT_EQ(FUpdates, 1);
  EXPECT_TRUE(control->Enabled());
  enable = false;
  Forms::Application()->Idle();
  EXPECT_FALSE(control->Enabled());
  FForm->Hide();
  // A hidden form gets no updates, so the count stays at 2.
  Forms::Application()->Idle();
  EXPECT_EQ(FUpdates, 2);
}

TEST_F(ActionsTest, IdleUpdatesRunInsideShowModal) {
  auto* list = new TActionList(FForm.get());
  AddAction(list);
  auto* probe = AddControl();
  std::vector<int> updatesAtClicks;
  // Each click notes how many updates had run by then, which reveals the order of input and idle
  // work.
  probe->OnClick = [&](System::TObject*) { updatesAtClicks.push_back(FUpdates); };
  // Registered after the list's handler, so each idle time updates first.
  int idleRuns = 0;
  // The first idle time posts another click and the second closes the form. Without that close
  // ShowModal would not return and the test would hang.
  TIdleScope input([&] {
    if (++idleRuns == 1)
      Post(probe, Controls::ZM_CLICK);
    else
      Post(FForm.get(), Windows::WM_CLOSE);
  });
  // This click is queued before the modal loop starts, so it is handled ahead of any idle time and
  // records 0. The click posted in the first idle time comes after one update and records 1.
  Post(probe, Controls::ZM_CLICK);
  EXPECT_EQ(FForm->ShowModal(), Controls::mrCancel);
  // Idle time comes only when no input waits.
  EXPECT_EQ(updatesAtClicks, (std::vector<int>{0, 1}));
  EXPECT_EQ(FUpdates, 2);
  EXPECT_EQ(idleRuns, 2);
}

struct TListOwnerCase {
  const char* Name;
  // A function, because the form exists only once the test runs, not when the cases are listed.
  std::function<Classes::TComponent*(TCustomForm& form)> Owner;
  int Updates;
};

class ListOwnerTest : public ActionsTest, public ::testing::WithParamInterface<TListOwnerCase> {};

TEST_P(ListOwnerTest, IdleUpdatesFollowTheFormOfTheListsOwner) {
  auto* list = new TActionList(GetParam().Owner(*FForm));
  // Only a list without an owner is held here. Holding an owned one as well would free it twice.
  std::unique_ptr<TActionList> unowned(list->Owner() ? nullptr : list);
  AddAction(list);
  FForm->Show();
  Forms::Application()->Idle();
  EXPECT_EQ(FUpdates, GetParam().Updates);
}

INSTANTIATE_TEST_SUITE_P(Actions, ListOwnerTest,
                         ::testing::Values(TListOwnerCase{"TheForm", [](TCustomForm& f) { return &f; }, 1},
                                           TListOwnerCase{"AControlOnTheForm",
                                                          [](TCustomForm& f) {
                                                            // The panel leads to the form through its parent.
                                                            // Ownership alone is not enough: the case
                                                            // AControlOffTheForm has the form as owner but no
                                                            // parent, and expects 0 updates.
                                                            auto* panel = new TWinControl(&f);
                                                            panel->SetParent(&f);
                                                            return panel;
                                                          },
                                                          1},
                                           TListOwnerCase{"AControlOffTheForm",
                                                          [](TCustomForm& f) { return new TWinControl(&f); }, 0},
                                           TListOwnerCase{"Nobody", [](TCustomForm&) { return nullptr; }, 0}),
                         [](const auto& info) { return String(info.param.Name); });

// The action bound to a control, however it is listed, and whether idle
// work reaches it through the control.
struct TBoundActionCase {
  const char* Name;
  std::function<TActionList*(TCustomForm& form)> List;  // nullptr: in none
  bool Shown;          // the form
  bool ControlsVisible;
  int Updates;         // in one idle pass
};

class BoundActionTest : public ActionsTest, public ::testing::WithParamInterface<TBoundActionCase> {};

// Two controls share one action, and in some cases a list holds it too, but a pass must run its
// update once. In InNoList only the controls lead to the action, so hiding them or the form brings
// the count to 0.
TEST_P(BoundActionTest, IdleUpdatesTheActionOfEachShowingControlOnce) {
  TActionList* list = GetParam().List(*FForm);
  std::unique_ptr<TActionList> unowned(list && !list->Owner() ? list : nullptr);
  TAction* action = AddAction(list);
  auto* panel = AddControl();
  auto* inner = new TWinControl(FForm.get());
  inner->SetParent(panel);
  inner->SetAction(action);
  auto* other = AddControl();
  other->SetAction(action);
  // The inner control stays visible itself: its hidden container hides it.
  panel->SetVisible(GetParam().ControlsVisible);
  other->SetVisible(GetParam().ControlsVisible);
  if (GetParam().Shown) FForm->Show();
  Forms::Application()->Idle();
  EXPECT_EQ(FUpdates, GetParam().Updates);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, BoundActionTest,
    ::testing::Values(
        TBoundActionCase{"InNoList", [](TCustomForm&) { return nullptr; }, true, true, 1},
        TBoundActionCase{"InNoListOnAHiddenForm", [](TCustomForm&) { return nullptr; }, false, true, 0},
        TBoundActionCase{"InAListOfTheForm", [](TCustomForm& f) { return new TActionList(&f); }, true, true, 1},
        TBoundActionCase{"InAListOfNobody", [](TCustomForm&) { return new TActionList(nullptr); }, true, true, 1},
        TBoundActionCase{"InNoListOnHiddenControls", [](TCustomForm&) { return nullptr; }, true, false, 0}),
    [](const auto& info) { return String(info.param.Name); });

TEST_F(ActionsTest, ControlActionFreedByAnEarlierUpdateDoesNotRun) {
  auto* first = new TAction(FForm.get());
  auto* second = new TAction(FForm.get());
  second->OnUpdate = [this](System::TObject*) { ++FUpdates; };
  first->OnUpdate = [&](System::TObject*) { delete second; };
  // The controls join the form in this order, so the first action's update runs before the
  // second's turn. Deleting the second action must also take it out of the pass already under way.
  AddControl()->SetAction(first);
  AddControl()->SetAction(second);
  FForm->Show();
  Forms::Application()->Idle();
  EXPECT_EQ(FUpdates, 0);
}

TEST_F(ActionsTest, ListFreedByAnEarlierIdleHandlerDoesNotRun) {
  // Registered before the list exists, so it runs ahead of the list's own idle handler. It frees
  // the form and with it the list and the action, in the middle of the pass that was about to
  // reach them.
  TIdleScope freer([this] { FForm.reset(); });
  auto* list = new TActionList(FForm.get());
  AddAction(list);
  FForm->Show();
  Forms::Application()->Idle();
  EXPECT_EQ(FForm, nullptr);
  EXPECT_EQ(FUpdates, 0);
}

}  // namespace
