/*
 * Supplies the base classes of property and component editors, and the stock property editors for
 * integers, strings, enumerations, objects and component names. A property editor is created for a
 * number of components and bound to them one slot at a time with SetPropEntry before its value is
 * read or set. The stock editors only convert between text and value; the accessors of the
 * property are called in the base class, which reads from the first component, writes to all of
 * them and tells the designer once if a value changed. A component editor works through its verbs,
 * and the base class has none.
 */
#include "designide/DesignEditors.h"

#include <algorithm>

namespace DesignEditors {

using DesignIntf::paMultiSelect;
using DesignIntf::paReadOnly;
using DesignIntf::paRevertable;
using DesignIntf::paSortList;
using DesignIntf::paSubProperties;
using DesignIntf::paValueList;
using System::TClass;
using System::TClassInfo;
using System::TObject;
using namespace SysUtils;

EPropertyError::~EPropertyError() = default;
const char* EPropertyError::ClassName() const { return "EPropertyError"; }

namespace {

// Guards each use of an accessor: an editor whose slot was never filled raises an error here
// instead of passing null on. Returns the component as the TObject that the accessors take.
TObject* Bound(Classes::TPersistent* component, const System::TPropInfo* prop) {
  if (!component || !prop) throw EPropertyError("The property editor is not bound to a component");
  return component;
}

// Raised when the property has no accessor of the kind asked for: it is
// either read-only or of another kind.
[[noreturn]] void NoAccessor(const System::TPropInfo& prop, bool readable, const char* kind) {
  // A getter without a setter means read-only, as in "Property Handle is read-only"; no accessor
  // of that kind at all gives "Caption is not an ordinal property".
  if (readable) throw EPropertyError(Format("Property %s is read-only", {prop.Name}));
  throw EPropertyError(Format("%s is not %s property", {prop.Name, kind}));
}

// Bound is called for its check alone, since PropInfo is dereferenced next. The result refers to
// the list in the property's type and is not a copy.
const std::vector<String>& EnumNames(const TPropertyEditor& editor) {
  Bound(editor.GetComponent(0), editor.PropInfo());
  return editor.PropInfo()->PropType()->EnumNames;
}

}  // namespace

// The class information is made on the first call and keeps its address, so the pointer can stand
// for the class. Asking for the parent's StaticClass here makes the parent's information first,
// whatever the order of the calls. The editors below follow the same pattern.
TClass TPropertyEditor::StaticClass() {
  static const TClassInfo info("TPropertyEditor", TObject::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TPropertyEditor>());
  return &info;
}

// A negative count gives no slots instead of a huge size, and the index checks then reject every
// index. The slots start as null.
TPropertyEditor::TPropertyEditor(IDesigner* designer, int propCount)
    : FDesigner(designer), FPropCount(propCount), FComponents(static_cast<size_t>(std::max(propCount, 0))) {}

TPropertyEditor::~TPropertyEditor() = default;

// There is one property for all slots, and the last call decides it, so the components bound
// together must share a property whose accessors work on each of them.
void TPropertyEditor::SetPropEntry(int index, Classes::TPersistent* component, const System::TPropInfo* prop) {
  if (index < 0 || index >= FPropCount) throw EListError(Format("List index out of bounds (%d)", {index}));
  FComponents[static_cast<size_t>(index)] = component;
  FProp = prop;
}

TPropertyAttributes TPropertyEditor::GetAttributes() { return 0; }

String TPropertyEditor::GetValue() { return "(unknown)"; }

// The base class refuses any text, so an editor that accepts typed values has to override this.
void TPropertyEditor::SetValue(const String&) { throw EPropertyError("Invalid property value"); }

void TPropertyEditor::Edit() {}

std::vector<String> TPropertyEditor::GetValues() { return {}; }

// A slot that was not filled yields null; only an index out of range raises an error.
Classes::TPersistent* TPropertyEditor::GetComponent(int index) const {
  if (index < 0 || index >= FPropCount) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FComponents[static_cast<size_t>(index)];
}

// Reads the first component only, so with several selected the value shown is the first one's. An
// object property yields its pointer as a number, which SetOrdValue turns back into a pointer.
std::int64_t TPropertyEditor::GetOrdValue() const {
  const TObject* component = Bound(GetComponent(0), FProp);
  if (FProp->GetOrd) return FProp->GetOrd(component);
  if (FProp->GetObj) return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(FProp->GetObj(component)));
  NoAccessor(*FProp, false, "an ordinal");
}

// Null is a valid result here: the property exists but holds no object.
TObject* TPropertyEditor::GetObjValue() const {
  const TObject* component = Bound(GetComponent(0), FProp);
  if (!FProp->GetObj) NoAccessor(*FProp, false, "an object");
  return FProp->GetObj(component);
}

String TPropertyEditor::GetStrValue() const {
  const TObject* component = Bound(GetComponent(0), FProp);
  if (!FProp->GetStr) NoAccessor(*FProp, false, "a string");
  return FProp->GetStr(component);
}

// The accessors are checked before the loop, so a read-only property raises its error before any
// component is changed.
void TPropertyEditor::SetOrdValue(std::int64_t value) {
  Bound(GetComponent(0), FProp);
  if (!FProp->SetOrd && !FProp->SetObj) NoAccessor(*FProp, FProp->GetOrd || FProp->GetObj, "an ordinal");
  // The form changed only if a value did: typing the value a property
  // already has leaves the form unmodified.
  bool changed = false;
  for (int i = 0; i < FPropCount; ++i) {
    TObject* component = Bound(GetComponent(i), FProp);
    if (FProp->SetOrd) {
      // The old value has to be compared before the setter runs. With components at 5 and 8 and a
      // new value of 5, the first leaves changed false and the second makes it true. A property
      // that cannot be read counts as changed, since there is nothing to compare; the setter runs
      // even for an equal value.
      changed = changed || !FProp->GetOrd || FProp->GetOrd(component) != value;
      FProp->SetOrd(component, value);
    } else {
      auto* object = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(value));
      changed = changed || !FProp->GetObj || FProp->GetObj(component) != object;
      FProp->SetObj(component, object);
    }
  }
  // Comes after the loop, so the designer hears of one change however many components were set.
  if (changed) Modified();
}

void TPropertyEditor::SetStrValue(const String& value) {
  Bound(GetComponent(0), FProp);
  if (!FProp->SetStr) NoAccessor(*FProp, static_cast<bool>(FProp->GetStr), "a string");
  bool changed = false;
  for (int i = 0; i < FPropCount; ++i) {
    TObject* component = Bound(GetComponent(i), FProp);
    changed = changed || !FProp->GetStr || FProp->GetStr(component) != value;
    FProp->SetStr(component, value);
  }
  if (changed) Modified();
}

// An editor without a designer still works, but nobody is told. A descendant that changes a
// component by other means than SetOrdValue or SetStrValue has to call this itself.
void TPropertyEditor::Modified() {
  if (FDesigner) FDesigner->Modified();
}

TClass TIntegerProperty::StaticClass() {
  static const TClassInfo info("TIntegerProperty", TPropertyEditor::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TIntegerProperty>());
  return &info;
}

TIntegerProperty::~TIntegerProperty() = default;

TPropertyAttributes TIntegerProperty::GetAttributes() { return paMultiSelect | paRevertable; }

String TIntegerProperty::GetValue() { return IntToStr(GetOrdValue()); }

// The text is converted first, so one that StrToInt rejects leaves every component as it was.
void TIntegerProperty::SetValue(const String& value) { SetOrdValue(StrToInt(value)); }

TClass TStringProperty::StaticClass() {
  static const TClassInfo info("TStringProperty", TPropertyEditor::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TStringProperty>());
  return &info;
}

TStringProperty::~TStringProperty() = default;

TPropertyAttributes TStringProperty::GetAttributes() { return paMultiSelect | paRevertable; }

String TStringProperty::GetValue() { return GetStrValue(); }

void TStringProperty::SetValue(const String& value) { SetStrValue(value); }

TClass TEnumProperty::StaticClass() {
  static const TClassInfo info("TEnumProperty", TPropertyEditor::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TEnumProperty>());
  return &info;
}

TEnumProperty::~TEnumProperty() = default;

TPropertyAttributes TEnumProperty::GetAttributes() { return paMultiSelect | paValueList | paSortList | paRevertable; }

// An ordinal without a name is shown as a number instead of failing: with three names, 1 gives the
// second name and 7 gives "7".
String TEnumProperty::GetValue() {
  std::int64_t ordinal = GetOrdValue();
  const std::vector<String>& names = EnumNames(*this);
  if (ordinal < 0 || ordinal >= static_cast<std::int64_t>(names.size())) return IntToStr(ordinal);
  return names[static_cast<size_t>(ordinal)];
}

// Upper and lower case are treated alike. The place of the name in the list is taken as the
// ordinal, so the list has to start at 0 and have no gaps.
void TEnumProperty::SetValue(const String& value) {
  const std::vector<String>& names = EnumNames(*this);
  auto it = std::find_if(names.begin(), names.end(), [&](const String& name) { return SameText(name, value); });
  if (it == names.end()) throw EPropertyError("Invalid property value");
  SetOrdValue(it - names.begin());
}

// Returned in the order of the ordinals; paSortList leaves sorting to whoever shows the list.
std::vector<String> TEnumProperty::GetValues() { return EnumNames(*this); }

TClass TClassProperty::StaticClass() {
  static const TClassInfo info("TClassProperty", TPropertyEditor::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TClassProperty>());
  return &info;
}

TClassProperty::~TClassProperty() = default;

// The object itself cannot be typed in, and SetValue is left as the base class has it;
// paSubProperties offers the object's own properties instead.
TPropertyAttributes TClassProperty::GetAttributes() { return paMultiSelect | paSubProperties | paReadOnly; }

// Shows the class, not the content: "(TFont)" for a font, and an empty text when there is no
// object.
String TClassProperty::GetValue() {
  TObject* object = GetObjValue();
  return object ? "(" + String(object->ClassName()) + ")" : String();
}

TClass TComponentNameProperty::StaticClass() {
  static const TClassInfo info("TComponentNameProperty", TStringProperty::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TComponentNameProperty>());
  return &info;
}

TComponentNameProperty::~TComponentNameProperty() = default;

// A component's name must be unique within its owner, so one name cannot be given to several
// selected components; the other attributes of a string property are kept.
TPropertyAttributes TComponentNameProperty::GetAttributes() {
  return TStringProperty::GetAttributes() & ~TPropertyAttributes{paMultiSelect};
}

TClass TComponentEditor::StaticClass() {
  static const TClassInfo info("TComponentEditor", TObject::StaticClass(), nullptr, {},
                               DesignIntf::ComponentEditorMethods<TComponentEditor>());
  return &info;
}

TComponentEditor::TComponentEditor(Classes::TComponent* component, IDesigner* designer)
    : FComponent(component), FDesigner(designer) {}

TComponentEditor::~TComponentEditor() = default;

// A descendant that supplies verbs gets its first one as the default action; without verbs nothing
// happens.
void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int) {}

String TComponentEditor::GetVerb(int) { return String(); }

// Zero verbs matches the empty GetVerb and ExecuteVerb above; a descendant that offers verbs has
// to override all three together.
int TComponentEditor::GetVerbCount() { return 0; }

void TComponentEditor::Copy() {}

TClass TDefaultEditor::StaticClass() {
  static const TClassInfo info("TDefaultEditor", TComponentEditor::StaticClass(), nullptr, {},
                               DesignIntf::ComponentEditorMethods<TDefaultEditor>());
  return &info;
}

TDefaultEditor::~TDefaultEditor() = default;

// Selects the component instead of running a verb, and does nothing without a designer.
void TDefaultEditor::Edit() {
  if (Designer()) Designer()->SelectComponent(GetComponent());
}

}  // namespace DesignEditors
