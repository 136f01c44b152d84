/*
 * Checks how components are owned, named, ordered and notified, and what their class records tell
 * about them. The probe class writes its destruction and its notifications to a log, so that a
 * test can compare the exact order of events. Other helpers free components during a notification,
 * refuse a name, or look names up while their owner is being freed. An owner frees what it owns,
 * so tests delete only components without an owner or those whose early end is the point. Each
 * helper class defines a StaticClass function, which supplies its name, its ancestor and its
 * published properties.
 */
#include "rtl/Component.h"

#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Classes;
using ::testing::ElementsAre;

namespace {

// Null except while a test of the Components fixture runs. Probes are used outside it too, so each
// write checks the pointer first.
std::vector<String>* gLog = nullptr;

// Logs its destruction and the notifications it gets.
class TProbe : public TComponent {
  ZV_CLASS(TProbe)
  explicit TProbe(TComponent* owner, String label = "") : TComponent(owner), FLabel(std::move(label)) {}
  // This body runs before the base destructor frees what the probe owns, so an owner's line stands
  // before those of its children.
  ~TProbe() override {
    if (gLog) gLog->push_back("free " + FLabel);
  }
  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  bool Active() const { return FActive; }
  void SetActive(bool v) { FActive = v; }
  TProbe* Buddy() const { return FBuddy; }
  // Asking for FreeNotification makes Notification run here when the buddy goes, and that clears
  // FBuddy. Without it, a buddy with another owner or none would leave a pointer to a freed
  // object. Null just drops the link.
  void SetBuddy(TProbe* b) {
    FBuddy = b;
    if (b) b->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    // The probe's own arrival and removal are left out, so the log holds only news about others.
    if (gLog && c != this)
      gLog->push_back(FLabel + (op == TOperation::opInsert ? " insert " : " remove ") + c->Name());
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove && c == FBuddy) FBuddy = nullptr;
  }

 private:
  String FLabel;
  int FCount = 0;
  bool FActive = false;
  TProbe* FBuddy = nullptr;
};

System::TClass TProbe::StaticClass() {
  // Built at the first call and shared from then on, so records and properties can be compared by
  // address. The order of the properties counts, as Count is looked up as the first. Label reads
  // Name, not FLabel, and its null setter makes it read-only.
  static const System::TClassInfo info(
      "TProbe", TComponent::StaticClass(), System::CreatorOf<TProbe>(),
      {System::Property<TProbe>("Count", System::TypeInfoInteger, &TProbe::Count, &TProbe::SetCount),
       System::Property<TProbe>("Active", System::TypeInfoBoolean, &TProbe::Active, &TProbe::SetActive),
       System::Property<TProbe>("Buddy", System::ClassTypeInfo<TProbe>, &TProbe::Buddy, &TProbe::SetBuddy),
       System::Property<TProbe>("Label", System::TypeInfoString, &TProbe::Name, nullptr)});
  return &info;
}

// Frees its victims when told that a component named Trigger arrives.
class TKiller : public TComponent {
  ZV_CLASS(TKiller)
  using TComponent::TComponent;
  // Not emptied by the killer's own end: the pointers are only used when the trigger arrives, and
  // the test must have filled them before.
  std::vector<TComponent*> Victims;

 protected:
  // The exchange empties Victims before the first deletion, so the member holds no freed pointer
  // while the deletions send notifications of their own.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opInsert && c->Name() == "Trigger")
      for (TComponent* victim : std::exchange(Victims, {})) delete victim;
  }
};

System::TClass TKiller::StaticClass() {
  // The null creator means that this class cannot be made through its record, and it adds no
  // properties to those of TComponent.
  static const System::TClassInfo info("TKiller", TComponent::StaticClass(), nullptr, {});
  return &info;
}

// Refuses the name "Refused" and logs what it is asked.
class TStrictOwner : public TComponent {
  ZV_CLASS(TStrictOwner)
  TStrictOwner() : TComponent(nullptr) {}
  std::vector<String> Asked;

 protected:
  void ValidateRename(TComponent* c, const String& curName, const String& newName) override {
    // Logged before the refusal, so refused names show up in Asked as well. A call without a
    // component would be marked with "nil ".
    Asked.push_back((c ? "" : "nil ") + curName + "->" + newName);
    if (newName == "Refused") throw SysUtils::EComponentError("refused");
    // Leaves the usual checks to the inherited method, such as the one against a name that is
    // already taken.
    TComponent::ValidateRename(c, curName, newName);
  }
};

System::TClass TStrictOwner::StaticClass() {
  static const System::TClassInfo info("TStrictOwner", TComponent::StaticClass(), nullptr, {});
  return &info;
}

// The owner frees the result, so callers may ignore it. The name is set after the component has
// joined, so the owner is asked about it.
TComponent* Named(TComponent* owner, const String& name) {
  auto* c = new TComponent(owner);
  c->SetName(name);
  return c;
}

class Components : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &Log; }
  // Lets go of the log before the fixture destroys it, so a probe freed later does not write into
  // it.
  void TearDown() override { gLog = nullptr; }
  std::vector<String> Log;
};

TEST(ClassRecords, AnswerAncestryAndFindPublishedProperties) {
  System::TClass probe = TProbe::StaticClass();
  EXPECT_STREQ(probe->Name, "TProbe");
  EXPECT_TRUE(probe->InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(probe->InheritsFrom(System::TObject::StaticClass()));
  EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(probe));
  EXPECT_EQ(probe->TypeInfo.ClassType, probe);
  EXPECT_EQ(probe->FindProp("count"), &probe->Props[0]) << "letter case is ignored";
  EXPECT_NE(probe->FindProp("Name"), nullptr) << "inherited from TComponent";
  EXPECT_EQ(probe->FindProp("Missing"), nullptr);
  std::vector<String> names;
  for (const System::TPropInfo* p : probe->AllProps()) names.push_back(p->Name);
  // The inherited properties come first, then the class's own in the order in which its record
  // lists them.
  EXPECT_THAT(names, ElementsAre("Name", "Tag", "Count", "Active", "Buddy", "Label"));
  EXPECT_EQ(TComponent::StaticClass()->Create, nullptr) << "TComponent is not a placeable class";
}

TEST(ClassRecords, PropertyAccessorsFitTheTypeKind) {
  System::TClass cls = TProbe::StaticClass();
  // Made without an owner, so the unique_ptr is the only one to free it.
  std::unique_ptr<TComponent> obj(cls->Create(nullptr));
  ASSERT_TRUE(obj->Is<TProbe>());
  auto* probe = static_cast<TProbe*>(obj.get());
  cls->FindProp("Count")->SetOrd(probe, 42);
  EXPECT_EQ(probe->Count(), 42);
  cls->FindProp("Active")->SetOrd(probe, 1);
  EXPECT_TRUE(probe->Active());
  EXPECT_EQ(cls->FindProp("Active")->PropType()->EnumNames[1], "True");
  // Declared after obj and therefore destroyed before it. The probe still points to it then and
  // clears the link through its notification.
  TProbe other(nullptr);
  cls->FindProp("Buddy")->SetObj(probe, &other);
  EXPECT_EQ(cls->FindProp("Buddy")->GetObj(probe), &other);
  cls->FindProp("Name")->SetStr(probe, "Probe1");
  // Label shows the text just written through Name, since both read the same getter.
  EXPECT_EQ(cls->FindProp("Label")->GetStr(probe), "Probe1");
  EXPECT_FALSE(cls->FindProp("Label")->IsWritable());
  EXPECT_FALSE(cls->FindProp("Count")->GetStr) << "an integer property has no string accessors";
}

TEST_F(Components, OwnerFreesOwnedNewestFirstAndFreeingOneRemovesIt) {
  auto* owner = new TProbe(nullptr, "owner");
  auto* a = new TProbe(owner, "a");
  new TProbe(owner, "b");
  new TProbe(owner, "c");
  EXPECT_EQ(owner->ComponentCount(), 3);
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0)->ComponentIndex(), 0);
  Log.clear();
  delete owner;
  // The owner's own destructor body comes first, then its components from newest to oldest. The
  // entry for a is missing because it was freed before the log was cleared.
  EXPECT_THAT(Log, ElementsAre("free owner", "free c", "free b"));
}

TEST_F(Components, OwnerHearsOfInsertionsAndRemovals) {
  TProbe owner(nullptr, "owner");
  TProbe watcher(&owner, "watcher");
  // Drops what was logged while the watcher was set up.
  Log.clear();
  auto* child = new TProbe(nullptr, "child");
  child->SetName("Child1");
  owner.InsertComponent(child);
  delete child;
  // The derived destructor runs first; the owner hears of the removal after.
  EXPECT_THAT(Log, ElementsAre("owner insert Child1", "watcher insert Child1", "free child", "owner remove Child1",
                               "watcher remove Child1"));
}

TEST_F(Components, ListenersHearOfEveryChangeOfTheirOwnerAmongOthersThatDoNot) {
  TComponent owner(nullptr);
  Named(&owner, "Plain1");
  new TProbe(&owner, "near");
  TComponent* middle = Named(&owner, "Middle");
  Named(&owner, "Plain2");
  Named(&owner, "Plain3");
  // A component that owned nothing when its owner last told it passes what
  // it hears on once it owns a listener.
  new TProbe(middle, "deep");
  Log.clear();
  auto* arriving = new TComponent(nullptr);
  arriving->SetName("Arriving");
  owner.InsertComponent(arriving);
  delete arriving;
  delete owner.FindComponent("Plain2");
  // Each event reaches near first and then deep, in the order of the owner's list, with Middle
  // passing it on. The plain components in between are skipped without breaking the chain.
  EXPECT_THAT(Log, ElementsAre("near insert Arriving", "deep insert Arriving", "near remove Arriving",
                               "deep remove Arriving", "near remove Plain2", "deep remove Plain2"));
}

TEST_F(Components, AHandlerMayFreeOwnedComponentsWhileTheOwnerTellsThem) {
  TComponent owner(nullptr);
  new TProbe(&owner, "first");
  auto* killer = new TKiller(&owner);
  // Both victims stand behind the killer in the owner's list and ahead of the last probe, so they
  // are freed before their turn to be told.
  killer->Victims = {new TProbe(&owner, "victim"), Named(&owner, "Plain")};
  killer->Victims[0]->SetName("Victim");
  new TProbe(&owner, "last");
  Log.clear();
  auto* trigger = new TComponent(nullptr);
  trigger->SetName("Trigger");
  owner.InsertComponent(trigger);
  // The freed are not told after; the living after them still are.
  EXPECT_THAT(Log, ElementsAre("first insert Trigger", "free victim", "first remove Victim", "last remove Victim",
                               "first remove Plain", "last remove Plain", "last insert Trigger"));
  // First, the killer, last and the trigger remain.
  EXPECT_EQ(owner.ComponentCount(), 4);
}

TEST(ComponentNames, TheOwnerIsAskedAboutEveryNameGivenBeforeItChanges) {
  TStrictOwner owner;
  auto* a = new TComponent(&owner);
  EXPECT_TRUE(owner.Asked.empty()) << "a component being made has no name to ask about";
  a->SetName("A");
  // Giving a component the name it already has still asks the owner, which is the "A->A" below.
  a->SetName("A");
  EXPECT_THROW(a->SetName("Refused"), SysUtils::EComponentError);
  EXPECT_EQ(a->Name(), "A");
  EXPECT_EQ(owner.FindComponent("a"), a);
  EXPECT_EQ(owner.FindComponent("Refused"), nullptr);
  auto* b = new TComponent(nullptr);
  b->SetName("B");
  // For the owner, an insertion is a change from no name to the component's name, logged as "->B".
  owner.InsertComponent(b);
  auto* refused = new TComponent(nullptr);
  refused->SetName("Refused");
  EXPECT_THROW(owner.InsertComponent(refused), SysUtils::EComponentError);
  // The refused insertion left the component without an owner, so the test has to free it.
  EXPECT_EQ(refused->Owner(), nullptr);
  delete refused;
  // The strict owner itself has nothing against "a"; the refusal comes from the component called
  // A, as letter case does not count.
  EXPECT_THROW(b->SetName("a"), SysUtils::EComponentError) << "the inherited check";
  EXPECT_THAT(owner.Asked, ElementsAre("->A", "A->A", "A->Refused", "->B", "->Refused", "B->a"));
}

TEST(ComponentNames, TheIndexFollowsRenamesRemovalsAndMoves) {
  TComponent owner(nullptr), other(nullptr);
  std::vector<TComponent*> made;
  for (int i = 0; i < 100; ++i) made.push_back(Named(&owner, "C" + SysUtils::IntToStr(i)));
  made[5]->SetName("Five");
  EXPECT_EQ(owner.FindComponent("c5"), nullptr);
  EXPECT_EQ(owner.FindComponent("FIVE"), made[5]);
  // The name became free when made[5] was renamed. The lookup must now give the new holder and not
  // the old one.
  made[6]->SetName("C5");
  EXPECT_EQ(owner.FindComponent("c5"), made[6]);
  // Clearing a name frees it as well, so the next component can take C7.
  made[7]->SetName("");
  made[8]->SetName("C7");
  EXPECT_EQ(owner.FindComponent("C7"), made[8]);
  delete made[8];
  EXPECT_EQ(owner.FindComponent("C7"), nullptr);
  // Inserting into another owner takes the component away from its former one, along with its
  // name.
  other.InsertComponent(made[9]);
  EXPECT_EQ(owner.FindComponent("C9"), nullptr);
  EXPECT_EQ(other.FindComponent("C9"), made[9]);
  Named(&owner, "C9");
  // The new C9 blocks the way back. The clash is noticed before the component leaves its present
  // owner, so it still belongs to the other one.
  EXPECT_THROW(owner.InsertComponent(made[9]), SysUtils::EComponentError);
  EXPECT_EQ(made[9]->Owner(), &other);
  // Of 100 made, one was freed and one moved away, and one new C9 was added: 100 - 1 - 1 + 1 = 99.
  EXPECT_EQ(owner.ComponentCount(), 99);
}

// Looks up names through its former owner when freed.
class TLookup : public TComponent {
  ZV_CLASS(TLookup)
  TLookup(TComponent* owner, std::vector<String>& found) : TComponent(owner), FRoot(owner), FFound(found) {}
  // Runs while the root is in the middle of freeing its components, so each lookup meets a list
  // that is already partly gone.
  ~TLookup() override {
    for (const char* name : {"Older", "Newer", "Lookup"}) {
      TComponent* c = FRoot->FindComponent(name);
      FFound.push_back(String(name) + (c ? " found" : " gone"));
    }
  }

 private:
  TComponent* FRoot;
  std::vector<String>& FFound;
};

System::TClass TLookup::StaticClass() {
  static const System::TClassInfo info("TLookup", TComponent::StaticClass(), nullptr, {});
  return &info;
}

TEST(ComponentNames, WhileTheOwnerIsFreedFindComponentFindsWhatIsLeft) {
  // Outlives the block below, because the lookup component writes to it while the root is being
  // freed.
  std::vector<String> found;
  {
    TComponent root(nullptr);
    Named(&root, "Older");
    (new TLookup(&root, found))->SetName("Lookup");
    Named(&root, "Newer");
  }
  // Components are freed newest first, so Newer is gone when the lookup runs and Older is still
  // there. The lookup no longer finds itself, although its own destructor is still running.
  EXPECT_THAT(found, ElementsAre("Older found", "Newer gone", "Lookup gone"));
}

TEST(ComponentNames, ErrorsQuoteOnlyTheStartOfALongName) {
  // 10 << 20 is 10,485,760 characters, so an error that quoted the whole name would be over ten
  // million characters long. The trailing space in the next line makes the same name invalid.
  String taken = "Taken" + String(10 << 20, 'x');
  String invalid = taken + " ";
  TComponent owner(nullptr);
  Named(&owner, taken);
  TComponent b(&owner);
  const std::pair<String, String> cases[] = {
      {invalid, "'" + SysUtils::Excerpt(invalid) + "' is not a valid component name"},
      {taken, "A component named " + SysUtils::Excerpt(taken) + " already exists"}};
  for (const auto& [name, message] : cases) {
    try {
      b.SetName(name);
      // Unlike FAIL, this does not leave the test, so the second name is still tried.
      ADD_FAILURE() << "accepted";
    } catch (const SysUtils::EComponentError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

TEST_F(Components, FreeNotificationClearsALinkToAFreedComponent) {
  TProbe a(nullptr, "a");
  auto* b = new TProbe(nullptr, "b");
  a.SetBuddy(b);
  // The two have no owner in common, so a hears of this only through the request made in SetBuddy.
  delete b;
  EXPECT_EQ(a.Buddy(), nullptr);
  // And the other way round: a freed watcher is forgotten by the watched.
  auto* c = new TProbe(nullptr, "c");
  TProbe d(nullptr, "d");
  c->SetBuddy(&d);
  delete c;
  // d must not reach the freed c when it goes (the sanitizers would tell).
}

TEST(ComponentNames, AreIdentifiersUniqueWithinTheOwner) {
  TComponent owner(nullptr);
  // These live on the stack but are declared after the owner. They go first and take themselves
  // out of its list, so it does not free them.
  TComponent a(&owner), b(&owner);
  a.SetName("Server1");
  EXPECT_THROW(b.SetName("server1"), SysUtils::EComponentError) << "letter case is ignored";
  // Refused for its leading digit, as the next one is for its space.
  EXPECT_THROW(b.SetName("1Server"), SysUtils::EComponentError);
  EXPECT_THROW(b.SetName("Ser ver"), SysUtils::EComponentError);
  b.SetName("Server2");
  // Differs from the component's present name in letter case only; its own name does not count as
  // a clash.
  a.SetName("SERVER1");
  EXPECT_EQ(owner.FindComponent("server2"), &b);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  a.SetName("");
  // Any number of components may be without a name, so the second empty one is no duplicate.
  b.SetName("");
  EXPECT_EQ(a.Name(), "");
  TComponent named(nullptr);
  named.SetName("Server2");
  // Components(1) is b, which takes the name again so that the insertion below meets a clash.
  owner.Components(1)->SetName("Server2");
  EXPECT_THROW(owner.InsertComponent(&named), SysUtils::EComponentError);
  EXPECT_THROW(owner.Components(5), SysUtils::EListError);
}

TEST(ComponentState, DesigningReachesOwnedComponents) {
  TComponent owner(nullptr);
  owner.SetDesigning(true);
  TComponent child(&owner);
  EXPECT_TRUE(child.IsDesigning()) << "a component inserted into a designed owner is designed too";
  // A change on the owner also reaches the components it already owns, not just those inserted
  // later.
  owner.SetDesigning(false);
  EXPECT_FALSE(child.IsDesigning());
}

TEST(ComponentIndex, SettingItMovesTheComponentInItsOwnersList) {
  // The target is the final index, and one out of range is limited to the list: 99 puts B last,
  // giving ACDB, and -5 puts C first, giving CABD. No error is raised.
  struct TCase {
    int From, To;
    const char* Order;
  };
  for (const TCase& c : {TCase{0, 2, "BCAD"}, TCase{3, 0, "DABC"}, TCase{1, 1, "ABCD"}, TCase{1, 99, "ACDB"},
                         TCase{2, -5, "CABD"}}) {
    TComponent owner(nullptr);
    for (const char* name : {"A", "B", "C", "D"}) (new TComponent(&owner))->SetName(name);
    TComponent* moved = owner.Components(c.From);
    moved->SetComponentIndex(c.To);
    String order;
    for (int i = 0; i < owner.ComponentCount(); ++i) order += owner.Components(i)->Name();
    EXPECT_EQ(order, c.Order) << c.From << " to " << c.To;
    // Moving changes only the order; the component must still be found by its name.
    EXPECT_EQ(owner.FindComponent(moved->Name()), moved);
  }
}

TEST(Persistent, AssignWithoutSupportRaisesConvertError) {
  TComponent a(nullptr), b(nullptr);
  try {
    a.Assign(&b);
    FAIL();
  } catch (const SysUtils::EConvertError& e) {
    // Being of the same class is not enough: a component without copying of its own refuses even
    // its own kind.
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
  }
  EXPECT_THROW(a.Assign(nullptr), SysUtils::EConvertError);
}

TEST(RegisterComponents, RejectsNonComponentClassesAndForwardsToThePalette) {
  std::vector<String> seen;
  // The lambda refers to the local list, so it has to be taken out again before the test ends.
  SetRegisterComponentsProc([&](const String& page, const std::vector<System::TClass>& classes) {
    for (auto c : classes) seen.push_back(page + "/" + c->Name);
  });
  // TComponent is accepted although its record has no creator; only descent from TComponent is
  // asked for.
  RegisterComponents("Probes", {TProbe::StaticClass(), TComponent::StaticClass()});
  EXPECT_THAT(seen, ElementsAre("Probes/TProbe", "Probes/TComponent"));
  EXPECT_THROW(RegisterComponents("Probes", {TPersistent::StaticClass()}), SysUtils::EComponentError);
  EXPECT_THAT(seen.size(), 2u) << "nothing of a refused call reaches the palette";
  SetRegisterComponentsProc(nullptr);
  // With no procedure set, the call raises an error instead of dropping the classes silently.
  EXPECT_THROW(RegisterComponents("Probes", {TProbe::StaticClass()}), SysUtils::EComponentError);
}

}  // namespace
