/*
 * Exercises the registries of property and component editors, and the stock editors themselves,
 * against a small made-up class tree. Each class's StaticClass function supplies the record
 * through which its properties are found and its editors are created, and tests tell classes apart
 * by comparing the addresses of those records. Lookup tests register editors oldest first, ask
 * which class is chosen, then create an editor from it. Later fixtures put values into a
 * component, read and write them through editors, and count notifications in TFakeDesigner. A
 * fixture that overrides SetUp or TearDown has to call the Registries version too, or
 * registrations leak between tests.
 */
#include "designide/DesignIntf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "designide/DesignEditors.h"
#include "rtl/Modules.h"

namespace {

using namespace DesignIntf;
using namespace DesignEditors;
using Classes::TComponent;
using Classes::TPersistent;
using System::String;
using System::TClass;
using System::TClassInfo;
using System::TTypeInfo;
using ::testing::ElementsAre;

// Property types: a class, its descendant, and an enumeration.

class TColl : public TPersistent {
  ZV_CLASS(TColl)
  const String& Name() const { return FName; }
  void SetName(const String& name) { FName = name; }

 private:
  String FName;
};

// Adds nothing but a class record of its own. That is enough to give property types an ancestor
// and a descendant, which the lookup rules on exact and inherited types need.
class TCollDerived : public TColl {
  ZV_CLASS(TCollDerived)
};

// The record is a function-local static, built on the first call and then returned at the same
// address. Callers rely on that address as the identity of the class, so it must not become a
// temporary or a copy.
TClass TColl::StaticClass() {
  // The property shares its name with the one components have. DefaultNameOfNonComponent uses this
  // to check that a mere match on "Name" does not bring in TComponentNameProperty.
  static const TClassInfo info("TColl", TPersistent::StaticClass(), nullptr,
                               {System::Property<TColl>("Name", System::TypeInfoString, &TColl::Name, &TColl::SetName)});
  return &info;
}

TClass TCollDerived::StaticClass() {
  // The second argument links the record to TColl's, and that link is what makes a registration
  // for TColl apply to a property of type TCollDerived.
  static const TClassInfo info("TCollDerived", TColl::StaticClass(), nullptr, {});
  return &info;
}

// The order of the enumerators has to match the name list in TypeInfoShade.
enum class TShade { shRed, shGreen, shBlue };

const TTypeInfo* TypeInfoShade() {
  // Names stand at the position of their ordinal value: shRed is 0, shGreen 1 and shBlue 2. A
  // component holding shBlue therefore shows the third name, and reordering just one of the two
  // lists would break the expected texts.
  static const TTypeInfo info{System::TTypeKind::tkEnumeration, "TShade", nullptr, {"shRed", "shGreen", "shBlue"}};
  return &info;
}

// The components being designed.

class TBase : public TComponent {
  // No public: label follows, yet the tests call the accessors below from outside the class, so
  // their access comes from the macro. Keep them after this line.
  ZV_CLASS(TBase)
  using TComponent::TComponent;
  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  int Width() const { return FWidth; }
  void SetWidth(int v) { FWidth = v; }
  // Has no setter, and its record entry passes nullptr for one. It serves as the read-only
  // property in the IntegerReadOnly case.
  int Serial() const { return 1; }
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  bool Active() const { return FActive; }
  void SetActive(bool v) { FActive = v; }
  TShade Shade() const { return FShade; }
  void SetShade(TShade v) { FShade = v; }
  TColl* Items() const { return FItems; }
  // Stores the bare pointer. Nothing in this class deletes the object, so whoever sets it keeps it
  // alive for as long as it is read.
  void SetItems(TColl* v) { FItems = v; }

 private:
  int FCount = 0;
  int FWidth = 0;
  String FCaption;
  bool FActive = false;
  TShade FShade = TShade::shRed;
  TColl* FItems = nullptr;
};

// Gives the lookups a descendant component class. It inherits the properties of TBase and adds one
// whose type, TCollDerived, descends from the type of Items.
class TDerived : public TBase {
  ZV_CLASS(TDerived)
  using TBase::TBase;
  TCollDerived* Special() const { return FSpecial; }
  void SetSpecial(TCollDerived* v) { FSpecial = v; }

 private:
  // The DefaultEditors fixture leaves this null, which is how the Special row comes to show an
  // empty value.
  TCollDerived* FSpecial = nullptr;
};

TClass TBase::StaticClass() {
  // The type argument of each property is a function passed uncalled, such as TypeInfoShade
  // without parentheses. CreatorOf is needed because ComponentEditorLookup makes its components
  // from the class record with Create(nullptr).
  static const TClassInfo info(
      "TBase", TComponent::StaticClass(), System::CreatorOf<TBase>(),
      {System::Property<TBase>("Count", System::TypeInfoInteger, &TBase::Count, &TBase::SetCount),
       System::Property<TBase>("Width", System::TypeInfoInteger, &TBase::Width, &TBase::SetWidth),
       System::Property<TBase>("Serial", System::TypeInfoInteger, &TBase::Serial, nullptr),
       System::Property<TBase>("Caption", System::TypeInfoString, &TBase::Caption, &TBase::SetCaption),
       System::Property<TBase>("Active", System::TypeInfoBoolean, &TBase::Active, &TBase::SetActive),
       System::Property<TBase>("Shade", TypeInfoShade, &TBase::Shade, &TBase::SetShade),
       System::Property<TBase>("Items", System::ClassTypeInfo<TColl>, &TBase::Items, &TBase::SetItems)});
  return &info;
}

// Lists just the added property. Lookups of "Count" or "Tag" on this class succeed through the
// ancestor records, so repeating inherited properties here is not necessary.
TClass TDerived::StaticClass() {
  static const TClassInfo info(
      "TDerived", TBase::StaticClass(), System::CreatorOf<TDerived>(),
      {System::Property<TDerived>("Special", System::ClassTypeInfo<TCollDerived>, &TDerived::Special,
                                  &TDerived::SetSpecial)});
  return &info;
}

// Editors that differ only in their class records, to tell which
// registration a lookup chose.

constexpr const char* kMarkNames[] = {"TMarkA", "TMarkB", "TMarkC"};

// N indexes kMarkNames, so it must be 0, 1 or 2. Each instantiation has its own static record and
// hence its own TClass, although the behaviour is the same.
template <int N>
class TMarkProperty : public TPropertyEditor {
  ZV_CLASS(TMarkProperty)
  using TPropertyEditor::TPropertyEditor;
};

template <int N>
TClass TMarkProperty<N>::StaticClass() {
  // The last argument is the method table from which editors of this class are created. It has to
  // be instantiated for this very class: the lookup test checks that the created editor's
  // ClassType is the class that was registered.
  static const TClassInfo info(kMarkNames[N], TPropertyEditor::StaticClass(), nullptr, {},
                               PropertyEditorMethods<TMarkProperty<N>>());
  return &info;
}

using A = TMarkProperty<0>;
using B = TMarkProperty<1>;
using C = TMarkProperty<2>;

// Points at the log of the running ComponentEditors test and is null the rest of the time. It is a
// global because GetComponentEditor takes just a component and a designer, leaving no way to hand
// a log to the editor it creates.
std::vector<int>* gVerbsRun = nullptr;

// A component editor with `Verbs` verbs that logs the verbs it runs.
template <int Verbs>
class TVerbEditor : public TComponentEditor {
  ZV_CLASS(TVerbEditor)
  using TComponentEditor::TComponentEditor;
  int GetVerbCount() override { return Verbs; }
  void ExecuteVerb(int index) override {
    // ComponentEditorLookup also creates these editors, but without a log; the check lets a verb
    // run there without writing through a null pointer.
    if (gVerbsRun) gVerbsRun->push_back(index);
  }
};

// Indexed by the Verbs template argument, so a verb editor with more than three verbs needs
// another name here first.
constexpr const char* kVerbEditorNames[] = {"TVerbEditor0", "TVerbEditor1", "TVerbEditor2", "TVerbEditor3"};

template <int Verbs>
TClass TVerbEditor<Verbs>::StaticClass() {
  // Passes ComponentEditorMethods where the property editors pass PropertyEditorMethods. The
  // registries tell the two kinds of table apart, as the refusal test expects.
  static const TClassInfo info(kVerbEditorNames[Verbs], TComponentEditor::StaticClass(), nullptr, {},
                               ComponentEditorMethods<TVerbEditor<Verbs>>());
  return &info;
}

using X = TVerbEditor<1>;
using Y = TVerbEditor<2>;
using Z = TVerbEditor<3>;

// Creating it would make a TStringProperty: it has no table of its own.
class TTablelessProperty : public TStringProperty {
  ZV_CLASS(TTablelessProperty)
  using TStringProperty::TStringProperty;
};

TClass TTablelessProperty::StaticClass() {
  // The method table argument is left out on purpose. Adding one would make the class registrable
  // and defeat the checks that expect EInvalidOperation.
  static const TClassInfo info("TTablelessProperty", TStringProperty::StaticClass(), nullptr, {});
  return &info;
}

// Stands in for the form designer and records what editors tell it: how often they report a
// change, and what they select.
class TFakeDesigner : public IDesigner {
 public:
  void Modified() override { ++ModifiedCount; }
  TComponent* GetRoot() override { return nullptr; }
  std::vector<TComponent*> GetSelections() override { return Selected; }
  // Replaces the selection instead of adding to it, so after two calls Selected holds just the
  // second component.
  void SelectComponent(TComponent* component) override { Selected = {component}; }

  int ModifiedCount = 0;
  std::vector<TComponent*> Selected;
};

// Reports a missing property as a test failure and still returns null. The check is an EXPECT
// because Google Test's ASSERT macros return without a value and cannot be used in a function that
// returns one. A caller that goes on to use the result must test it itself.
const System::TPropInfo* PropOf(TClass cls, const char* name) {
  const System::TPropInfo* prop = cls->FindProp(name);
  EXPECT_NE(prop, nullptr) << cls->Name << " has no " << name;
  return prop;
}

// A class record is a static object inside the module that defines it, so its address is enough to
// find that module's handle.
System::HMODULE ModuleOf(TClass cls) { return System::InstanceOfAddress(cls); }

// The registries are global: every test starts and ends without
// registrations. Each one has its editor class in this program or in
// designide100, so dropping those two modules' registrations clears them.
class Registries : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // Afterwards the stock editors are still found: the Default cases register nothing and expect
  // TIntegerProperty, TStringProperty and so on. Those are fallbacks, not registrations, and so
  // survive the clearing.
  static void Clear() {
    UnregisterModuleEditors(ModuleOf(TBase::StaticClass()));
    UnregisterModuleEditors(ModuleOf(TPropertyEditor::StaticClass()));
  }
};

using TClassFn = TClass (*)();

// One registration as table data. It holds functions instead of their results, so the class
// records are fetched while the test runs and not when the parameter tables are built at start-up.
struct TPropReg {
  System::TTypeInfoFn Type;
  TClassFn Component;  // nullptr: any component
  // An empty string makes the registration apply whatever the property is called; otherwise the
  // name is compared without regard to case.
  const char* Name;
  TClassFn Editor;
};

struct TPropLookupCase {
  // Becomes part of the test's name, so within a suite it has to be unique and made of characters
  // Google Test accepts there, such as letters and digits.
  const char* Label;
  std::vector<TPropReg> Regs;  // oldest first
  TClassFn Component;
  const char* Prop;
  // Checked twice: against the class the lookup returns and against the class of the editor
  // created from it.
  TClassFn Expected;
};

const TTypeInfo* TypeInfoColl() { return System::ClassTypeInfo<TColl>(); }
const TTypeInfo* TypeInfoCollDerived() { return System::ClassTypeInfo<TCollDerived>(); }
const TTypeInfo* TypeInfoPersistent() { return System::ClassTypeInfo<TPersistent>(); }
// A second description of TColl: the same type as its class record's.
const TTypeInfo* TypeInfoCollCopy() {
  // Lives at another address than the description ClassTypeInfo gives, but refers to the same
  // class record. NewestAmongEqualClassTypes registers one editor with each and expects the newer
  // to win, so types have to be compared by class and not by the address of their description.
  static const TTypeInfo info{System::TTypeKind::tkClass, "TColl", TColl::StaticClass(), {}};
  return &info;
}
// Holds the function, not its result, to fit TPropReg::Type. Code that registers directly has to
// call it, as in Int().
constexpr auto Int = System::TypeInfoInteger;
constexpr TClassFn Any = nullptr;

class PropertyEditorLookup : public Registries, public ::testing::WithParamInterface<TPropLookupCase> {};

TEST_P(PropertyEditorLookup, ChoosesTheEditorAndCreatesIt) {
  const TPropLookupCase& c = GetParam();
  // The loop keeps the order of the table, so the last entry is the newest registration. A null
  // Component is passed on as a null class instead of being called.
  for (const TPropReg& r : c.Regs)
    RegisterPropertyEditor(r.Type(), r.Component ? r.Component() : nullptr, r.Name, r.Editor());
  TClass componentClass = c.Component();
  const System::TPropInfo* prop = PropOf(componentClass, c.Prop);
  // PropOf has already reported a missing property; this stops the test before the null pointer
  // reaches the lookup.
  ASSERT_NE(prop, nullptr);

  TPropertyEditorClass chosen = GetPropertyEditorClass(prop, componentClass);
  EXPECT_EQ(chosen, c.Expected()) << chosen->Name;

  TFakeDesigner designer;
  // The component list is empty because just the class of the new editor is checked. Reading a
  // value from it would need a component.
  auto editor = CreatePropertyEditor(chosen, &designer, {}, prop);
  EXPECT_EQ(editor->ClassType(), c.Expected());
}

// The newest applicable registration wins unless an older one is more specific by property type,
// component class or name. In OlderDescendantType the property is a TCollDerived; A is registered
// for TColl, then B for TPersistent. Both apply, but TColl is the nearer ancestor, so A stays. In
// MiddleMostSpecific, B displaces A by being newer and naming TBase, and the still newer C, which
// names no component class, cannot displace B. The Default cases register nothing and pin down the
// fallback for each kind of property.
INSTANTIATE_TEST_SUITE_P(
    Rules, PropertyEditorLookup,
    ::testing::Values(
        TPropLookupCase{"ExactType", {{Int, Any, "", A::StaticClass}}, TBase::StaticClass, "Count", A::StaticClass},
        TPropLookupCase{"AncestorClassType",
                        {{TypeInfoColl, Any, "", A::StaticClass}},
                        TDerived::StaticClass,
                        "Special",
                        A::StaticClass},
        TPropLookupCase{"DescendantClassTypeNotForAncestorType",
                        {{TypeInfoCollDerived, Any, "", A::StaticClass}},
                        TBase::StaticClass,
                        "Items",
                        TClassProperty::StaticClass},
        TPropLookupCase{"OtherKindNotApplied",
                        {{Int, Any, "", A::StaticClass}},
                        TBase::StaticClass,
                        "Caption",
                        TStringProperty::StaticClass},
        TPropLookupCase{"OtherEnumerationNotApplied",
                        {{System::TypeInfoBoolean, Any, "", A::StaticClass}},
                        TBase::StaticClass,
                        "Shade",
                        TEnumProperty::StaticClass},
        TPropLookupCase{"ComponentClassForDescendants",
                        {{Int, TBase::StaticClass, "", A::StaticClass}},
                        TDerived::StaticClass,
                        "Count",
                        A::StaticClass},
        TPropLookupCase{"ComponentClassNotForAncestors",
                        {{Int, TDerived::StaticClass, "", A::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        TIntegerProperty::StaticClass},
        TPropLookupCase{"NameIgnoresCase",
                        {{Int, Any, "COUNT", A::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        A::StaticClass},
        TPropLookupCase{"OtherNameNotApplied",
                        {{Int, Any, "Width", A::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        TIntegerProperty::StaticClass},
        TPropLookupCase{"NewestAmongEquals",
                        {{Int, TBase::StaticClass, "Count", A::StaticClass},
                         {Int, TBase::StaticClass, "Count", B::StaticClass}},
                        TDerived::StaticClass,
                        "Count",
                        B::StaticClass},
        TPropLookupCase{"NewestAmongEqualClassTypes",
                        {{TypeInfoColl, Any, "", A::StaticClass}, {TypeInfoCollCopy, Any, "", B::StaticClass}},
                        TDerived::StaticClass,
                        "Special",
                        B::StaticClass},
        TPropLookupCase{"OlderWithComponentClass",
                        {{Int, TBase::StaticClass, "", A::StaticClass}, {Int, Any, "", B::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        A::StaticClass},
        TPropLookupCase{"NewerWithComponentClass",
                        {{Int, Any, "", A::StaticClass}, {Int, TBase::StaticClass, "", B::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        B::StaticClass},
        TPropLookupCase{"OlderNamed",
                        {{Int, Any, "Count", A::StaticClass}, {Int, Any, "", B::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        A::StaticClass},
        TPropLookupCase{"OlderExactType",
                        {{TypeInfoCollDerived, Any, "", A::StaticClass}, {TypeInfoColl, Any, "", B::StaticClass}},
                        TDerived::StaticClass,
                        "Special",
                        A::StaticClass},
        TPropLookupCase{"OlderDescendantType",
                        {{TypeInfoColl, Any, "", A::StaticClass}, {TypeInfoPersistent, Any, "", B::StaticClass}},
                        TDerived::StaticClass,
                        "Special",
                        A::StaticClass},
        TPropLookupCase{"OlderDescendantComponentClass",
                        {{Int, TDerived::StaticClass, "", A::StaticClass}, {Int, TBase::StaticClass, "", B::StaticClass}},
                        TDerived::StaticClass,
                        "Count",
                        A::StaticClass},
        TPropLookupCase{"DescendantComponentClassNotForAncestor",
                        {{Int, TDerived::StaticClass, "", A::StaticClass}, {Int, TBase::StaticClass, "", B::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        B::StaticClass},
        // The ways of being more specific are not ranked: the older wins
        // whichever way it is more specific.
        TPropLookupCase{"OlderNamedOverNewerWithComponentClass",
                        {{Int, Any, "Count", A::StaticClass}, {Int, TBase::StaticClass, "", B::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        A::StaticClass},
        TPropLookupCase{"OlderWithComponentClassOverNewerNamed",
                        {{Int, TBase::StaticClass, "", A::StaticClass}, {Int, Any, "Count", B::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        A::StaticClass},
        TPropLookupCase{"MiddleMostSpecific",
                        {{Int, Any, "", A::StaticClass},
                         {Int, TBase::StaticClass, "", B::StaticClass},
                         {Int, Any, "", C::StaticClass}},
                        TBase::StaticClass,
                        "Count",
                        B::StaticClass},
        TPropLookupCase{"DefaultInteger", {}, TBase::StaticClass, "Count", TIntegerProperty::StaticClass},
        TPropLookupCase{"DefaultInheritedInteger", {}, TDerived::StaticClass, "Tag", TIntegerProperty::StaticClass},
        TPropLookupCase{"DefaultString", {}, TBase::StaticClass, "Caption", TStringProperty::StaticClass},
        TPropLookupCase{"DefaultComponentName", {}, TDerived::StaticClass, "Name", TComponentNameProperty::StaticClass},
        TPropLookupCase{"DefaultNameOfNonComponent", {}, TColl::StaticClass, "Name", TStringProperty::StaticClass},
        TPropLookupCase{"DefaultBoolean", {}, TBase::StaticClass, "Active", TEnumProperty::StaticClass},
        TPropLookupCase{"DefaultEnumeration", {}, TBase::StaticClass, "Shade", TEnumProperty::StaticClass},
        TPropLookupCase{"DefaultClass", {}, TDerived::StaticClass, "Special", TClassProperty::StaticClass}),
    [](const auto& info) { return String(info.param.Label); });

struct TCompLookupCase {
  const char* Label;
  std::vector<std::pair<TClassFn, TClassFn>> Regs;  // component class, editor; oldest first
  TClassFn Component;
  TClassFn Expected;
};

class ComponentEditorLookup : public Registries, public ::testing::WithParamInterface<TCompLookupCase> {};

TEST_P(ComponentEditorLookup, ChoosesTheEditorAndCreatesIt) {
  const TCompLookupCase& c = GetParam();
  // Registers in table order, so that a later pair counts as newer.
  for (const auto& [component, editor] : c.Regs) RegisterComponentEditor(component(), editor());
  EXPECT_EQ(GetComponentEditorClass(c.Component()), c.Expected());

  TFakeDesigner designer;
  // Created without an owner, so the unique_ptr has to free it. It is declared before the editor
  // and thus destroyed after it, which keeps the editor's component alive for the editor's whole
  // life.
  std::unique_ptr<TComponent> component(c.Component()->Create(nullptr));
  auto editor = GetComponentEditor(component.get(), &designer);
  EXPECT_EQ(editor->ClassType(), c.Expected());
  EXPECT_EQ(editor->GetComponent(), component.get());
  EXPECT_EQ(editor->Designer(), &designer);
}

// The nearest component class wins whatever its age, and age decides just between registrations
// for the same class. In MostDerivedOfThree, X for TDerived is the oldest of three and is still
// chosen for a TDerived. In NearestAncestor the component is a TBase: X does not apply, and Y for
// TBase beats the newer Z for TComponent.
INSTANTIATE_TEST_SUITE_P(
    Rules, ComponentEditorLookup,
    ::testing::Values(
        TCompLookupCase{"NoneGivesDefault", {}, TBase::StaticClass, TDefaultEditor::StaticClass},
        TCompLookupCase{"ForDescendants", {{TBase::StaticClass, X::StaticClass}}, TDerived::StaticClass, X::StaticClass},
        TCompLookupCase{"NotForAncestors",
                        {{TDerived::StaticClass, X::StaticClass}},
                        TBase::StaticClass,
                        TDefaultEditor::StaticClass},
        TCompLookupCase{"MostDerivedOlder",
                        {{TDerived::StaticClass, X::StaticClass}, {TBase::StaticClass, Y::StaticClass}},
                        TDerived::StaticClass,
                        X::StaticClass},
        TCompLookupCase{"MostDerivedNewer",
                        {{TBase::StaticClass, X::StaticClass}, {TDerived::StaticClass, Y::StaticClass}},
                        TDerived::StaticClass,
                        Y::StaticClass},
        TCompLookupCase{"NewestAmongEquals",
                        {{TBase::StaticClass, X::StaticClass}, {TBase::StaticClass, Y::StaticClass}},
                        TDerived::StaticClass,
                        Y::StaticClass},
        TCompLookupCase{"MostDerivedOfThree",
                        {{TDerived::StaticClass, X::StaticClass},
                         {TComponent::StaticClass, Y::StaticClass},
                         {TBase::StaticClass, Z::StaticClass}},
                        TDerived::StaticClass,
                        X::StaticClass},
        TCompLookupCase{"NearestAncestor",
                        {{TDerived::StaticClass, X::StaticClass},
                         {TBase::StaticClass, Y::StaticClass},
                         {TComponent::StaticClass, Z::StaticClass}},
                        TBase::StaticClass,
                        Y::StaticClass}),
    [](const auto& info) { return String(info.param.Label); });

TEST_F(Registries, RefuseClassesThatAreNotEditorsWithTablesOfTheirOwn) {
  // TBase is not an editor class at all.
  EXPECT_THROW(RegisterPropertyEditor(Int(), nullptr, "", TBase::StaticClass()), SysUtils::EInvalidOperation);
  EXPECT_THROW(RegisterPropertyEditor(Int(), nullptr, "", TTablelessProperty::StaticClass()),
               SysUtils::EInvalidOperation);
  // X does have a table of its own, but one for component editors. The next check makes the same
  // mistake the other way round, offering a property editor as a component editor.
  EXPECT_THROW(RegisterPropertyEditor(Int(), nullptr, "", X::StaticClass()), SysUtils::EInvalidOperation);
  EXPECT_THROW(RegisterComponentEditor(TBase::StaticClass(), A::StaticClass()), SysUtils::EInvalidOperation);
  TFakeDesigner designer;
  // Creating directly is held to the same rule as registering, so a class that skipped
  // registration cannot slip through here and produce an editor of its ancestor's class.
  EXPECT_THROW(CreatePropertyEditor(TTablelessProperty::StaticClass(), &designer, {},
                                    PropOf(TBase::StaticClass(), "Caption")),
               SysUtils::EInvalidOperation);
  // A refused registration must leave no trace. Had one of the attempts above been stored before
  // the exception, Count would no longer get the fallback.
  EXPECT_EQ(GetPropertyEditorClass(PropOf(TBase::StaticClass(), "Count"), TBase::StaticClass()),
            TIntegerProperty::StaticClass());
}

TEST_F(Registries, UnregisteringAModuleDropsEveryRegistrationThatPointsIntoIt) {
  System::HMODULE program = ModuleOf(TBase::StaticClass());
  System::HMODULE designide = ModuleOf(TPropertyEditor::StaticClass());
  ASSERT_NE(program, 0u);
  ASSERT_NE(designide, 0u);
  // The test depends on two separate modules. If both handles were equal, the first unregistering
  // would drop the Caption registration too, and the survivor check would mean nothing.
  ASSERT_NE(program, designide);
  // Pointing into this program by editor class, component class, property type.
  RegisterPropertyEditor(Int(), nullptr, "Count", A::StaticClass());
  // The editor class belongs to designide, so TBase as the component class is the one link to this
  // program.
  RegisterPropertyEditor(Int(), TBase::StaticClass(), "Width", TStringProperty::StaticClass());
  // Here the link is the property type alone: the component class is null and the editor comes
  // from designide.
  RegisterPropertyEditor(TypeInfoColl(), nullptr, "", TIntegerProperty::StaticClass());
  // Tied to this program by its editor class, while the next registration is tied by its component
  // class. Between them they cover both ways for component editors.
  RegisterComponentEditor(TComponent::StaticClass(), X::StaticClass());
  RegisterComponentEditor(TBase::StaticClass(), TComponentEditor::StaticClass());
  // Pointing elsewhere only.
  RegisterPropertyEditor(System::TypeInfoString(), TComponent::StaticClass(), "Caption", TIntegerProperty::StaticClass());

  TClass base = TBase::StaticClass();
  // Looks the editor up afresh on each call, so the same expression can be checked before and
  // after registrations are dropped.
  auto editorOf = [&](const char* prop) { return GetPropertyEditorClass(PropOf(base, prop), base); };
  // These five assertions show that the registrations are in force. Without them the later checks
  // could pass merely because a registration had never taken effect.
  ASSERT_EQ(editorOf("Count"), A::StaticClass());
  ASSERT_EQ(editorOf("Width"), TStringProperty::StaticClass());
  ASSERT_EQ(editorOf("Items"), TIntegerProperty::StaticClass());
  ASSERT_EQ(GetComponentEditorClass(TComponent::StaticClass()), X::StaticClass());
  ASSERT_EQ(GetComponentEditorClass(base), TComponentEditor::StaticClass());

  UnregisterModuleEditors(program);
  // With the registrations gone, each property falls back to the editor for its kind: both
  // integers to TIntegerProperty and the object to TClassProperty.
  EXPECT_EQ(editorOf("Count"), TIntegerProperty::StaticClass());
  EXPECT_EQ(editorOf("Width"), TIntegerProperty::StaticClass());
  EXPECT_EQ(editorOf("Items"), TClassProperty::StaticClass());
  EXPECT_EQ(GetComponentEditorClass(TComponent::StaticClass()), TDefaultEditor::StaticClass());
  EXPECT_EQ(GetComponentEditorClass(base), TDefaultEditor::StaticClass());
  // The registration for Caption has nothing in this program, so it outlives the first call. An
  // integer editor on a string property is an odd pairing chosen so that it cannot be mistaken for
  // the fallback.
  EXPECT_EQ(editorOf("Caption"), TIntegerProperty::StaticClass());

  // The Caption registration's editor class lies in this module, so now it goes as well and the
  // string fallback returns.
  UnregisterModuleEditors(designide);
  EXPECT_EQ(editorOf("Caption"), TStringProperty::StaticClass());
}

TEST(AttributeNames, NamesTheAttributesInTheirOrder) {
  EXPECT_EQ(AttributeNames(0), "");
  EXPECT_EQ(AttributeNames(paNotNestable), "notnestable");
  // The flags are combined in the reverse of the expected order, which shows that the names follow
  // a fixed order and not the way the caller wrote them.
  EXPECT_EQ(AttributeNames(paRevertable | paDialog | paValueList), "valuelist, dialog, revertable");
  // 0xFFF sets the twelve lowest bits, one for each of the twelve names expected.
  EXPECT_EQ(AttributeNames(0xFFFu),
            "valuelist, subproperties, dialog, multiselect, autoupdate, sortlist, readonly, revertable, "
            "fullwidthname, volatilesubproperties, reference, notnestable");
}

// Objects for object properties to point at.
struct TDefaultEditorsObjects {
  // Has the class of the fixture's ItemsObject but is a different object, for the case where two
  // distinct objects give the same row.
  TCollDerived SameClass;
  TColl OtherClass;
};

// One component on a form, with a value in every property.
class DefaultEditors : public Registries {
 protected:
  void SetUp() override {
    // The registries are cleared first, so the editors found in these tests are the fallbacks.
    Registries::SetUp();
    // Later tables repeat these values as expected texts, for instance "42" for Count and "Base1"
    // for Name. Changing one here means changing the cases that show it, and also SameInteger,
    // which types the value already present.
    Base->SetName("Base1");
    Base->SetCount(42);
    Base->SetWidth(-7);
    Base->SetCaption("Hello");
    Base->SetActive(true);
    Base->SetShade(TShade::shBlue);
    Base->SetItems(&ItemsObject);
  }

  // The first component's class decides both the property record and the editor class, and the
  // result is then bound to all the components. The list must not be empty, and the others must
  // have the same property, as a TBase and a TDerived do for Count.
  std::unique_ptr<TPropertyEditor> EditorFor(const std::vector<TPersistent*>& components, const char* prop) {
    TClass cls = components.front()->ClassType();
    const System::TPropInfo* info = PropOf(cls, prop);
    return CreatePropertyEditor(GetPropertyEditorClass(info, cls), &Designer, components, info);
  }
  std::unique_ptr<TPropertyEditor> EditorFor(const char* prop) { return EditorFor({Base}, prop); }

  TFakeDesigner Designer;
  // Declared before Form and therefore destroyed after it, so the object Items points at outlives
  // the form.
  TCollDerived ItemsObject;
  TComponent Form{nullptr};
  // Members are initialised in the order they are declared, so Form has to come first: its address
  // is handed to this constructor as the owner.
  TDerived* Base = new TDerived(&Form);
};

struct TShowCase {
  // Also serves as the test's name, so a property can appear once in the table.
  const char* Prop;
  TClassFn Editor;
  const char* Value;
  const char* Attributes;
};

class DefaultEditorShows : public DefaultEditors, public ::testing::WithParamInterface<TShowCase> {};

TEST_P(DefaultEditorShows, ValueAndAttributes) {
  const TShowCase& c = GetParam();
  auto editor = EditorFor(c.Prop);
  EXPECT_EQ(editor->ClassType(), c.Editor());
  EXPECT_EQ(editor->GetValue(), c.Value);
  EXPECT_EQ(AttributeNames(editor->GetAttributes()), c.Attributes);
  // Displaying a property must not count as a change to the form.
  EXPECT_EQ(Designer.ModifiedCount, 0);
}

// Name is the one row without multiselect. Items and Special are marked readonly although both
// properties have setters: it is the text that cannot be typed, while the object itself can still
// be replaced through SetOrdValue. Special is null here and shows an empty string instead of a
// class name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DefaultEditorShows,
    ::testing::Values(TShowCase{"Count", TIntegerProperty::StaticClass, "42", "multiselect, revertable"},
                      TShowCase{"Width", TIntegerProperty::StaticClass, "-7", "multiselect, revertable"},
                      TShowCase{"Caption", TStringProperty::StaticClass, "Hello", "multiselect, revertable"},
                      TShowCase{"Name", TComponentNameProperty::StaticClass, "Base1", "revertable"},
                      TShowCase{"Active", TEnumProperty::StaticClass, "True",
                                "valuelist, multiselect, sortlist, revertable"},
                      TShowCase{"Shade", TEnumProperty::StaticClass, "shBlue",
                                "valuelist, multiselect, sortlist, revertable"},
                      // The object's own class, not the property's type.
                      TShowCase{"Items", TClassProperty::StaticClass, "(TCollDerived)",
                                "subproperties, multiselect, readonly"},
                      TShowCase{"Special", TClassProperty::StaticClass, "", "subproperties, multiselect, readonly"}),
    [](const auto& info) { return String(info.param.Prop); });

struct TSetCase {
  const char* Label;
  const char* Prop;
  const char* Text;
  const char* Shown;  // by a new editor afterwards
  int Modified = 1;   // typing the value a property has changes nothing
};

class DefaultEditorSets : public DefaultEditors, public ::testing::WithParamInterface<TSetCase> {};

TEST_P(DefaultEditorSets, TheValueAndTellsTheDesignerOnceWhenItChanged) {
  const TSetCase& c = GetParam();
  // The editor is a temporary that is gone at the end of this statement. The check below creates
  // another, so it reads what reached the component and not text remembered by the first.
  EditorFor(c.Prop)->SetValue(c.Text);
  EXPECT_EQ(Designer.ModifiedCount, c.Modified);
  EXPECT_EQ(EditorFor(c.Prop)->GetValue(), c.Shown);
}

// -2147483648 is the smallest 32-bit integer. Its magnitude, 2147483648, does not fit in that
// type, so parsing the digits first and negating afterwards would fail on it. SameInteger types
// the 42 already stored and expects no notification. Names of Booleans and enumerations are
// accepted in either case but shown in their declared spelling, so "SHGREEN" comes back as
// "shGreen".
INSTANTIATE_TEST_SUITE_P(Kinds, DefaultEditorSets,
                         ::testing::Values(TSetCase{"Integer", "Count", "17", "17"},
                                           TSetCase{"SmallestInteger", "Count", "-2147483648", "-2147483648"},
                                           TSetCase{"SameInteger", "Count", "42", "42", 0},
                                           TSetCase{"String", "Caption", "two words", "two words"},
                                           TSetCase{"EmptyString", "Caption", "", ""},
                                           TSetCase{"BooleanAnyCase", "Active", "false", "False"},
                                           TSetCase{"EnumerationAnyCase", "Shade", "SHGREEN", "shGreen"},
                                           TSetCase{"Name", "Name", "Renamed", "Renamed"}),
                         [](const auto& info) { return String(info.param.Label); });

struct TRefuseCase {
  const char* Label;
  const char* Prop;
  const char* Text;
  const char* Error;  // the exception's class name
};

class DefaultEditorRefuses : public DefaultEditors, public ::testing::WithParamInterface<TRefuseCase> {};

TEST_P(DefaultEditorRefuses, BadTextAndChangesNothing) {
  const TRefuseCase& c = GetParam();
  // Taken before the attempt, because the refusal must leave the property's text as it was.
  String before = EditorFor(c.Prop)->GetValue();
  try {
    EditorFor(c.Prop)->SetValue(c.Text);
    // Records a failure without leaving the test, so the checks on the value and the notification
    // count still run.
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::Exception& e) {
    // Compares the exact class name. EXPECT_THROW would also accept a descendant of the expected
    // exception.
    EXPECT_STREQ(e.ClassName(), c.Error) << e.Message();
  }
  EXPECT_EQ(EditorFor(c.Prop)->GetValue(), before);
  EXPECT_EQ(Designer.ModifiedCount, 0);
}

// Text that is not a 32-bit integer gives a conversion error: 2147483648 is one more than the
// largest. The 5 for Serial is a valid number, so its refusal comes from the property having no
// setter. "yes" fails because the Boolean names are just "False" and "True", and "1st" fails as a
// component name because it starts with a digit.
INSTANTIATE_TEST_SUITE_P(Kinds, DefaultEditorRefuses,
                         ::testing::Values(TRefuseCase{"IntegerLetters", "Count", "abc", "EConvertError"},
                                           TRefuseCase{"IntegerEmpty", "Count", "", "EConvertError"},
                                           TRefuseCase{"IntegerTooLarge", "Count", "2147483648", "EConvertError"},
                                           TRefuseCase{"IntegerReadOnly", "Serial", "5", "EPropertyError"},
                                           TRefuseCase{"UnknownEnumeration", "Shade", "shPurple", "EPropertyError"},
                                           TRefuseCase{"UnknownBoolean", "Active", "yes", "EPropertyError"},
                                           TRefuseCase{"Object", "Items", "(TColl)", "EPropertyError"},
                                           TRefuseCase{"InvalidName", "Name", "1st", "EComponentError"}),
                         [](const auto& info) { return String(info.param.Label); });

TEST_F(DefaultEditors, SetValueSetsEveryComponentAndTellsTheDesignerOnce) {
  // The selection mixes TDerived and TBase. Count is declared in TBase, so one property record
  // serves all three components.
  auto* second = new TBase(&Form);
  auto* third = new TDerived(&Form);
  second->SetCount(1);
  third->SetCount(2);
  auto editor = EditorFor({Base, second, third}, "Count");
  ASSERT_EQ(editor->PropCount(), 3);
  EXPECT_EQ(editor->GetComponent(1), second);
  EXPECT_EQ(editor->GetValue(), "42");  // the first component's

  editor->SetValue("9");
  EXPECT_EQ(Base->Count(), 9);
  EXPECT_EQ(second->Count(), 9);
  EXPECT_EQ(third->Count(), 9);
  // Three components changed, but the designer hears of one edit.
  EXPECT_EQ(Designer.ModifiedCount, 1);

  EditorFor({Base, second, third}, "Caption")->SetValue("all");
  EXPECT_EQ(second->Caption(), "all");
  EXPECT_EQ(third->Caption(), "all");
  // The second edit adds a single notification to the first, again for three components.
  EXPECT_EQ(Designer.ModifiedCount, 2);
}

TEST_F(DefaultEditors, EnumerationsListTheirNames) {
  // The names come in the order of their values. An alphabetical list would start with shBlue, so
  // the sortlist attribute these editors report does not mean GetValues has sorted them.
  EXPECT_THAT(EditorFor("Shade")->GetValues(), ElementsAre("shRed", "shGreen", "shBlue"));
  EXPECT_THAT(EditorFor("Active")->GetValues(), ElementsAre("False", "True"));
}

TEST_F(DefaultEditors, ObjectPropertiesGiveTheObjectAsAnOrdinalAndTakeItBack) {
  auto editor = EditorFor("Items");
  EXPECT_EQ(editor->GetObjValue(), &ItemsObject);
  // The pointer goes through intptr_t, the integer type of its own size, before being widened to
  // the 64-bit ordinal.
  EXPECT_EQ(editor->GetOrdValue(), static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&ItemsObject)));

  TColl other;
  // The setter takes the same encoding back. This is the way to replace the object, since SetValue
  // refuses text for such a property.
  editor->SetOrdValue(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&other)));
  EXPECT_EQ(Base->Items(), &other);
  EXPECT_EQ(Designer.ModifiedCount, 1);
}

TEST_F(DefaultEditors, AnEditorIsBoundToItsComponentsAndProperty) {
  auto* second = new TBase(&Form);
  auto editor = EditorFor({Base, second}, "Width");
  // The editor found this property through TDerived, while PropOf asks TBase. Equal pointers show
  // that an inherited property has one shared record and is not copied into the descendant.
  EXPECT_EQ(editor->PropInfo(), PropOf(TBase::StaticClass(), "Width"));
  EXPECT_EQ(editor->GetName(), "Width");
  EXPECT_EQ(editor->Designer(), &Designer);
  EXPECT_EQ(editor->GetComponent(0), Base);
  EXPECT_EQ(editor->GetComponent(1), second);
  // Two components are bound, so the valid indexes are 0 and 1. One past the end and a negative
  // index both raise instead of reading outside the list.
  EXPECT_THROW(editor->GetComponent(2), SysUtils::EListError);
  EXPECT_THROW(editor->GetComponent(-1), SysUtils::EListError);
}

TEST_F(DefaultEditors, TheBaseEditorShowsNothingAndTakesNoText) {
  const System::TPropInfo* prop = PropOf(TBase::StaticClass(), "Count");
  // Names the class directly, since a lookup for Count would give TIntegerProperty.
  auto editor = CreatePropertyEditor(TPropertyEditor::StaticClass(), &Designer, {Base}, prop);
  EXPECT_EQ(editor->GetAttributes(), 0u);
  EXPECT_EQ(editor->GetValue(), "(unknown)");
  // The text would be a valid integer, so the refusal is the base class's own. The checks after it
  // confirm that neither the value nor the designer was touched.
  EXPECT_THROW(editor->SetValue("1"), EPropertyError);
  EXPECT_EQ(Base->Count(), 42);
  EXPECT_EQ(Designer.ModifiedCount, 0);
}

TEST_F(DefaultEditors, ReadingAPropertyOfAnotherKindRaises) {
  auto editor = EditorFor("Caption");
  // Caption holds a string, so the ordinal and object accessors must raise instead of treating its
  // storage as a number or a pointer.
  EXPECT_THROW(editor->GetOrdValue(), EPropertyError);
  EXPECT_THROW(editor->GetObjValue(), EPropertyError);
  EXPECT_THROW(editor->SetOrdValue(1), EPropertyError);
  EXPECT_EQ(Base->Caption(), "Hello");
  EXPECT_EQ(Designer.ModifiedCount, 0);
}

// An editor of its own text: the parity of an integer.
class TParityProperty : public TPropertyEditor {
  ZV_CLASS(TParityProperty)
  using TPropertyEditor::TPropertyEditor;
  // A remainder other than zero counts as odd, which also holds for negative numbers: -7 % 2 is
  // -1. Only GetValue is overridden, so this editor's AllEqual is the inherited one, which
  // compares the text.
  String GetValue() override { return GetOrdValue() % 2 ? "odd" : "even"; }
};

TClass TParityProperty::StaticClass() {
  static const TClassInfo info("TParityProperty", TPropertyEditor::StaticClass(), nullptr, {},
                               PropertyEditorMethods<TParityProperty>());
  return &info;
}

struct TAllEqualCase {
  const char* Label;
  const char* Prop;
  // A plain function pointer is enough because the lambdas in the table capture nothing. What they
  // need is passed in, including the objects that Items may point at.
  void (*Other)(TBase& other, TDefaultEditorsObjects& objects);  // the second component's values
  bool Equal;
  TClassFn Editor = nullptr;  // nullptr: the property's default editor
};

class EditorsAllEqual : public DefaultEditors, public ::testing::WithParamInterface<TAllEqualCase> {};

// Base (a TDerived) against a second component of another class, TBase,
// whose values start as Base's and then change as the case says.
TEST_P(EditorsAllEqual, ComparesTheSelectedComponentsValues) {
  const TAllEqualCase& c = GetParam();
  // Copies Base's values first, so a case has to state just the one difference it is about, or
  // none.
  auto* other = new TBase(&Form);
  other->SetCount(Base->Count());
  other->SetCaption(Base->Caption());
  other->SetActive(Base->Active());
  other->SetShade(Base->Shade());
  other->SetItems(Base->Items());
  // Local to the test so that the objects a case assigns stay alive through all three comparisons
  // below.
  TDefaultEditorsObjects objects;
  c.Other(*other, objects);
  // Taken from TBase, the class both components share, so the record is valid for either of them.
  const System::TPropInfo* prop = PropOf(TBase::StaticClass(), c.Prop);
  auto editor = c.Editor ? CreatePropertyEditor(c.Editor(), &Designer, {Base, other}, prop) : EditorFor({Base, other}, c.Prop);
  EXPECT_EQ(editor->AllEqual(), c.Equal);
  // Alone, or with itself, a component has one value.
  auto alone = c.Editor ? CreatePropertyEditor(c.Editor(), &Designer, {other}, prop) : EditorFor({other}, c.Prop);
  EXPECT_TRUE(alone->AllEqual());
  auto twice = c.Editor ? CreatePropertyEditor(c.Editor(), &Designer, {other, other}, prop) : EditorFor({other, other}, c.Prop);
  EXPECT_TRUE(twice->AllEqual());
  // Comparing reads values and must not be reported as an edit.
  EXPECT_EQ(Designer.ModifiedCount, 0);
}

// Differences are kept narrow on purpose: 42 against -42, "Hello" against "hello", and "Hello"
// against the same word with a trailing space must all count as unequal. In TextSame the counts
// are 42 and 44; both read "even", so the parity editor calls them equal although the numbers
// differ. In TextDiffers 45 reads "odd", so they are unequal.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorsAllEqual,
    ::testing::Values(
        TAllEqualCase{"IntegerSame", "Count", [](TBase&, TDefaultEditorsObjects&) {}, true},
        TAllEqualCase{"IntegerDiffers", "Count", [](TBase& o, TDefaultEditorsObjects&) { o.SetCount(43); }, false},
        TAllEqualCase{"IntegerNegated", "Count", [](TBase& o, TDefaultEditorsObjects&) { o.SetCount(-42); }, false},
        TAllEqualCase{"BooleanSame", "Active", [](TBase&, TDefaultEditorsObjects&) {}, true},
        TAllEqualCase{"BooleanDiffers", "Active", [](TBase& o, TDefaultEditorsObjects&) { o.SetActive(false); }, false},
        TAllEqualCase{"EnumerationSame", "Shade", [](TBase&, TDefaultEditorsObjects&) {}, true},
        TAllEqualCase{"EnumerationDiffers", "Shade",
                      [](TBase& o, TDefaultEditorsObjects&) { o.SetShade(TShade::shRed); }, false},
        TAllEqualCase{"StringSame", "Caption", [](TBase&, TDefaultEditorsObjects&) {}, true},
        TAllEqualCase{"StringLetterCase", "Caption", [](TBase& o, TDefaultEditorsObjects&) { o.SetCaption("hello"); },
                      false},
        TAllEqualCase{"StringLonger", "Caption", [](TBase& o, TDefaultEditorsObjects&) { o.SetCaption("Hello "); },
                      false},
        TAllEqualCase{"StringEmpty", "Caption", [](TBase& o, TDefaultEditorsObjects&) { o.SetCaption(""); }, false},
        // A class row shows the object's class: another object of that
        // class is the same row.
        TAllEqualCase{"ObjectOfTheSameClass", "Items",
                      [](TBase& o, TDefaultEditorsObjects& objects) { o.SetItems(&objects.SameClass); }, true},
        TAllEqualCase{"ObjectOfAnotherClass", "Items",
                      [](TBase& o, TDefaultEditorsObjects& objects) { o.SetItems(&objects.OtherClass); }, false},
        TAllEqualCase{"ObjectAndNone", "Items", [](TBase& o, TDefaultEditorsObjects&) { o.SetItems(nullptr); }, false},
        // An editor of its own compares its text, whatever the values.
        TAllEqualCase{"TextSame", "Count", [](TBase& o, TDefaultEditorsObjects&) { o.SetCount(44); }, true,
                      TParityProperty::StaticClass},
        TAllEqualCase{"TextDiffers", "Count", [](TBase& o, TDefaultEditorsObjects&) { o.SetCount(45); }, false,
                      TParityProperty::StaticClass}),
    [](const auto& info) { return String(info.param.Label); });

// An editor bound to three components of which the third is not bound yet:
// a difference at the second is the answer without reading the third.
TEST_F(DefaultEditors, AllEqualStopsAtTheFirstDifference) {
  // Each value set here, and the shade set in the loop, differs from Base's. For the parity editor
  // too: 1 is odd and 42 is even.
  auto* other = new TBase(&Form);
  other->SetCount(1);
  other->SetCaption("other");
  other->SetItems(nullptr);
  struct TKind {
    const char* Prop;
    TClassFn Editor;
  };
  // Count appears twice, once with its fallback editor and once with the parity editor, so
  // comparison by text is covered along with the other kinds.
  for (const TKind& kind : {TKind{"Count", TIntegerProperty::StaticClass}, TKind{"Shade", TEnumProperty::StaticClass},
                            TKind{"Caption", TStringProperty::StaticClass}, TKind{"Items", TClassProperty::StaticClass},
                            TKind{"Count", TParityProperty::StaticClass}}) {
    SCOPED_TRACE(kind.Prop);
    other->SetShade(TShade::shGreen);
    const System::TPropInfo* prop = PropOf(TBase::StaticClass(), kind.Prop);
    // Goes through the class's method table instead of CreatePropertyEditor, which takes its
    // components up front. This way the editor has room for three entries and the test decides
    // which of them to fill.
    std::unique_ptr<TPropertyEditor> editor(
        static_cast<const TPropertyEditorClassMethods*>(kind.Editor()->FindClassMethods())->Create(&Designer, 3));
    editor->SetPropEntry(0, Base, prop);
    editor->SetPropEntry(1, other, prop);
    EXPECT_FALSE(editor->AllEqual());
    // With the second entry now equal to the first, the comparison has to go on to the unbound
    // third, and that raises. This proves that reading the third entry would have been noticed
    // above, so the earlier false really came from stopping at the second.
    editor->SetPropEntry(1, Base, prop);
    EXPECT_THROW(editor->AllEqual(), EPropertyError);
  }
}

class ComponentEditors : public Registries {
 protected:
  void SetUp() override {
    Registries::SetUp();
    // From here on the verb editors write into this fixture's own vector, which starts out empty
    // for each test.
    gVerbsRun = &VerbsRun;
  }
  void TearDown() override {
    // Reset while VerbsRun still exists, so no verb editor used later can write to a destroyed
    // vector.
    gVerbsRun = nullptr;
    Registries::TearDown();
  }

  std::vector<int> VerbsRun;
  TFakeDesigner Designer;
  TBase Component{nullptr};
};

TEST_F(ComponentEditors, EditRunsTheFirstVerbWhenThereIsOne) {
  // Y has two verbs, so a log holding just index 0 shows that Edit runs the first one and not all
  // of them.
  RegisterComponentEditor(TBase::StaticClass(), Y::StaticClass());
  GetComponentEditor(&Component, &Designer)->Edit();
  EXPECT_THAT(VerbsRun, ElementsAre(0));

  // Built directly, without registration. With no verbs Edit has nothing to run, so the log must
  // still hold the single entry from the call above.
  TVerbEditor<0> silent(&Component, &Designer);
  silent.Edit();
  EXPECT_THAT(VerbsRun, ElementsAre(0));
}

TEST_F(ComponentEditors, TheDefaultEditorHasNoVerbsAndEditSelectsTheComponent) {
  auto editor = GetComponentEditor(&Component, &Designer);
  ASSERT_EQ(editor->ClassType(), TDefaultEditor::StaticClass());
  EXPECT_EQ(editor->GetVerbCount(), 0);
  // Index 0 is already past the end here, and the expected answer is an empty string, not an
  // exception.
  EXPECT_EQ(editor->GetVerb(0), "");
  editor->Edit();
  EXPECT_THAT(Designer.Selected, ElementsAre(&Component));
  // Selecting a component is not a change to the form, so the designer must not be told of one.
  EXPECT_EQ(Designer.ModifiedCount, 0);
}

}  // namespace
