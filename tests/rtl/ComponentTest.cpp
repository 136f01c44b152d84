#include "rtl/Component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Classes;
using ::testing::ElementsAre;

namespace {

std::vector<String>* gLog = nullptr;

// Logs its destruction and the notifications it gets.
class TProbe : public TComponent {
  ZV_CLASS(TProbe)
  explicit TProbe(TComponent* owner, String label = "") : TComponent(owner), FLabel(std::move(label)) {}
  ~TProbe() override {
    if (gLog) gLog->push_back("free " + FLabel);
  }
  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  bool Active() const { return FActive; }
  void SetActive(bool v) { FActive = v; }
  TProbe* Buddy() const { return FBuddy; }
  void SetBuddy(TProbe* b) {
    FBuddy = b;
    if (b) b->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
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
  static const System::TClassInfo info(
      "TProbe", TComponent::StaticClass(), System::CreatorOf<TProbe>(),
      {System::Property<TProbe>("Count", System::TypeInfoInteger, &TProbe::Count, &TProbe::SetCount),
       System::Property<TProbe>("Active", System::TypeInfoBoolean, &TProbe::Active, &TProbe::SetActive),
       System::Property<TProbe>("Buddy", System::ClassTypeInfo<TProbe>, &TProbe::Buddy, &TProbe::SetBuddy),
       System::Property<TProbe>("Label", System::TypeInfoString, &TProbe::Name, nullptr)});
  return &info;
}

class Components : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &Log; }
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
  EXPECT_THAT(names, ElementsAre("Name", "Tag", "Count", "Active", "Buddy", "Label"));
  EXPECT_EQ(TComponent::StaticClass()->Create, nullptr) << "TComponent is not a placeable class";
}

TEST(ClassRecords, PropertyAccessorsFitTheTypeKind) {
  System::TClass cls = TProbe::StaticClass();
  std::unique_ptr<TComponent> obj(cls->Create(nullptr));
  ASSERT_TRUE(obj->Is<TProbe>());
  auto* probe = static_cast<TProbe*>(obj.get());
  cls->FindProp("Count")->SetOrd(probe, 42);
  EXPECT_EQ(probe->Count(), 42);
  cls->FindProp("Active")->SetOrd(probe, 1);
  EXPECT_TRUE(probe->Active());
  EXPECT_EQ(cls->FindProp("Active")->PropType()->EnumNames[1], "True");
  TProbe other(nullptr);
  cls->FindProp("Buddy")->SetObj(probe, &other);
  EXPECT_EQ(cls->FindProp("Buddy")->GetObj(probe), &other);
  cls->FindProp("Name")->SetStr(probe, "Probe1");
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
  EXPECT_THAT(Log, ElementsAre("free owner", "free c", "free b"));
}

TEST_F(Components, OwnerHearsOfInsertionsAndRemovals) {
  TProbe owner(nullptr, "owner");
  TProbe watcher(&owner, "watcher");
  Log.clear();
  auto* child = new TProbe(nullptr, "child");
  child->SetName("Child1");
  owner.InsertComponent(child);
  delete child;
  // The derived destructor runs first; the owner hears of the removal after.
  EXPECT_THAT(Log, ElementsAre("owner insert Child1", "watcher insert Child1", "free child", "owner remove Child1",
                               "watcher remove Child1"));
}

TEST_F(Components, FreeNotificationClearsALinkToAFreedComponent) {
  TProbe a(nullptr, "a");
  auto* b = new TProbe(nullptr, "b");
  a.SetBuddy(b);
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
  TComponent a(&owner), b(&owner);
  a.SetName("Server1");
  EXPECT_THROW(b.SetName("server1"), SysUtils::EComponentError) << "letter case is ignored";
  EXPECT_THROW(b.SetName("1Server"), SysUtils::EComponentError);
  EXPECT_THROW(b.SetName("Ser ver"), SysUtils::EComponentError);
  b.SetName("Server2");
  a.SetName("SERVER1");
  EXPECT_EQ(owner.FindComponent("server2"), &b);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  a.SetName("");
  b.SetName("");
  EXPECT_EQ(a.Name(), "");
  TComponent named(nullptr);
  named.SetName("Server2");
  owner.Components(1)->SetName("Server2");
  EXPECT_THROW(owner.InsertComponent(&named), SysUtils::EComponentError);
  EXPECT_THROW(owner.Components(5), SysUtils::EListError);
}

TEST(ComponentState, DesigningReachesOwnedComponents) {
  TComponent owner(nullptr);
  owner.SetDesigning(true);
  TComponent child(&owner);
  EXPECT_TRUE(child.IsDesigning()) << "a component inserted into a designed owner is designed too";
  owner.SetDesigning(false);
  EXPECT_FALSE(child.IsDesigning());
}

TEST(Persistent, AssignWithoutSupportRaisesConvertError) {
  TComponent a(nullptr), b(nullptr);
  try {
    a.Assign(&b);
    FAIL();
  } catch (const SysUtils::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
  }
  EXPECT_THROW(a.Assign(nullptr), SysUtils::EConvertError);
}

TEST(RegisterComponents, RejectsNonComponentClassesAndForwardsToThePalette) {
  std::vector<String> seen;
  SetRegisterComponentsProc([&](const String& page, const std::vector<System::TClass>& classes) {
    for (auto c : classes) seen.push_back(page + "/" + c->Name);
  });
  RegisterComponents("Probes", {TProbe::StaticClass(), TComponent::StaticClass()});
  EXPECT_THAT(seen, ElementsAre("Probes/TProbe", "Probes/TComponent"));
  EXPECT_THROW(RegisterComponents("Probes", {TPersistent::StaticClass()}), SysUtils::EComponentError);
  EXPECT_THAT(seen.size(), 2u) << "nothing of a refused call reaches the palette";
  SetRegisterComponentsProc(nullptr);
  EXPECT_THROW(RegisterComponents("Probes", {TProbe::StaticClass()}), SysUtils::EComponentError);
}

}  // namespace
