/*
 * Implements the stock editors that a form designer puts between typed text and the properties of
 * the selected components. Reads go from GetValue through the typed getters to the accessors in
 * entry 0's property record. Writes go from SetValue through SetOrdValue or SetStrValue to every
 * entry, and end in at most one Modified call to the designer. The entries must be filled with
 * SetPropEntry first, since the value getters and setters raise on an unbound one. The component
 * editors at the end share none of this state: they hold one component and a designer, and turn a
 * double-click into a verb or a selection.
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

// Gives the component back as the TObject that the accessors take, so a caller checks and converts
// in one step.
TObject* Bound(Classes::TPersistent* component, const System::TPropInfo* prop) {
  if (!component || !prop) throw EPropertyError("The property editor is not bound to a component");
  return component;
}

// Raised when the property has no accessor of the kind asked for: it is
// either read-only or of another kind.
[[noreturn]] void NoAccessor(const System::TPropInfo& prop, bool readable, const char* kind) {
  // A readable property was refused for want of a writer. Otherwise the kind is wrong, and the
  // kind text brings its own article: "an ordinal" gives "Width is not an ordinal property".
  if (readable) throw EPropertyError(Format("Property %s is read-only", {prop.Name}));
  throw EPropertyError(Format("%s is not %s property", {prop.Name, kind}));
}

// Entry 0's property type supplies the names for all entries. The result refers to the list in the
// type record and is not a copy.
const std::vector<String>& EnumNames(const TPropertyEditor& editor) {
  Bound(editor.GetComponent(0), editor.PropInfo());
  return editor.PropInfo()->PropType()->EnumNames;
}

}  // namespace

// The record is built once, on the first call, and asking for the parent's record in its
// initialiser makes the parent exist first. Its address serves as the identity of the class, as in
// TClassProperty::AllEqual.
TClass TPropertyEditor::StaticClass() {
  static const TClassInfo info("TPropertyEditor", TObject::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TPropertyEditor>());
  return &info;
}

// A negative count would become a huge size, so it is raised to 0 for the vector. FPropCount keeps
// the count as given: with -1 there are no entries and every index is refused. Entries start out
// null until SetPropEntry fills them.
TPropertyEditor::TPropertyEditor(IDesigner* designer, int propCount)
    : FDesigner(designer), FPropCount(propCount), FEntries(static_cast<size_t>(std::max(propCount, 0))) {}

TPropertyEditor::~TPropertyEditor() = default;

void TPropertyEditor::SetPropEntry(int index, Classes::TPersistent* component, const System::TPropInfo* prop) {
  if (index < 0 || index >= FPropCount) throw EListError(Format("List index out of bounds (%d)", {index}));
  FEntries[static_cast<size_t>(index)] = {component, prop};
}

TPropertyAttributes TPropertyEditor::GetAttributes() { return 0; }

String TPropertyEditor::GetValue() { return "(unknown)"; }

void TPropertyEditor::SetValue(const String&) { throw EPropertyError("Invalid property value"); }

void TPropertyEditor::Edit() {}

std::vector<String> TPropertyEditor::GetValues() { return {}; }

bool TPropertyEditor::AllEqual() {
  // One value has nothing to differ from. Returning here also spares the read, so an unbound
  // editor does not raise.
  if (FPropCount <= 1) return true;
  const String first = GetValue();
  for (int i = 1; i < FPropCount; ++i) {
    const TEntry& e = FEntries[static_cast<size_t>(i)];
    Bound(e.Component, e.Prop);
    // This class's GetValue reads the first entry: an editor of this class
    // bound to the one component reads it as the inspector would alone.
    auto alone = DesignIntf::CreatePropertyEditor(ClassType(), FDesigner, {e.Component}, e.Prop);
    if (alone->GetValue() != first) return false;
  }
  return true;
}

Classes::TPersistent* TPropertyEditor::GetComponent(int index) const {
  if (index < 0 || index >= FPropCount) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FEntries[static_cast<size_t>(index)].Component;
}

// Raises for an editor without entries, where the overload without an index returns null.
const System::TPropInfo* TPropertyEditor::PropInfo(int index) const {
  if (index < 0 || index >= FPropCount) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FEntries[static_cast<size_t>(index)].Prop;
}

std::int64_t TPropertyEditor::GetOrdValueAt(int index) const {
  const System::TPropInfo* prop = PropInfo(index);
  const TObject* component = Bound(GetComponent(index), prop);
  if (prop->GetOrd) return prop->GetOrd(component);
  // An object property answers with its object's address, which SetOrdValue turns back into a
  // pointer with the reverse casts.
  if (prop->GetObj) return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(prop->GetObj(component)));
  NoAccessor(*prop, false, "an ordinal");
}

TObject* TPropertyEditor::GetObjValueAt(int index) const {
  const System::TPropInfo* prop = PropInfo(index);
  const TObject* component = Bound(GetComponent(index), prop);
  if (!prop->GetObj) NoAccessor(*prop, false, "an object");
  return prop->GetObj(component);
}

String TPropertyEditor::GetStrValueAt(int index) const {
  const System::TPropInfo* prop = PropInfo(index);
  const TObject* component = Bound(GetComponent(index), prop);
  if (!prop->GetStr) NoAccessor(*prop, false, "a string");
  return prop->GetStr(component);
}

void TPropertyEditor::SetOrdValue(std::int64_t value) {
  // With no entries both loops below would pass silently; GetComponent raises EListError here
  // instead.
  Bound(GetComponent(0), PropInfo());
  // Every entry is checked before any is set, so that a refusal sets nothing.
  for (const TEntry& e : FEntries) {
    Bound(e.Component, e.Prop);
    // Having a reader but no writer is reported as read-only, having neither as the wrong kind.
    if (!e.Prop->SetOrd && !e.Prop->SetObj) NoAccessor(*e.Prop, e.Prop->GetOrd || e.Prop->GetObj, "an ordinal");
  }
  // The form changed only if a value did: typing the value a property
  // already has leaves the form unmodified.
  bool changed = false;
  for (const TEntry& e : FEntries) {
    TObject* component = e.Component;
    const System::TPropInfo& prop = *e.Prop;
    if (prop.SetOrd) {
      // The old value has to be read before the write below. A property without a reader counts as
      // changed. For entries holding 5 and 8 set to 8, the first makes this true, the second is
      // not read, both are written, and Modified runs once. With 8 and 8 both setters still run,
      // but Modified does not.
      changed = changed || !prop.GetOrd || prop.GetOrd(component) != value;
      prop.SetOrd(component, value);
    } else {
      auto* object = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(value));
      changed = changed || !prop.GetObj || prop.GetObj(component) != object;
      prop.SetObj(component, object);
    }
  }
  if (changed) Modified();
}

// Takes the same steps as SetOrdValue: check every entry, then compare and write each, then report
// once.
void TPropertyEditor::SetStrValue(const String& value) {
  Bound(GetComponent(0), PropInfo());
  for (const TEntry& e : FEntries) {
    Bound(e.Component, e.Prop);
    if (!e.Prop->SetStr) NoAccessor(*e.Prop, static_cast<bool>(e.Prop->GetStr), "a string");
  }
  bool changed = false;
  for (const TEntry& e : FEntries) {
    TObject* component = e.Component;
    const System::TPropInfo& prop = *e.Prop;
    changed = changed || !prop.GetStr || prop.GetStr(component) != value;
    prop.SetStr(component, value);
  }
  if (changed) Modified();
}

void TPropertyEditor::Modified() {
  // An editor may be made without a designer; its changes then go unreported.
  if (FDesigner) FDesigner->Modified();
}

TClass TOrdinalProperty::StaticClass() {
  static const TClassInfo info("TOrdinalProperty", TPropertyEditor::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TOrdinalProperty>());
  return &info;
}

TOrdinalProperty::~TOrdinalProperty() = default;

// Compares the ordinals directly, so it needs no text and no temporary editor for each component.
bool TOrdinalProperty::AllEqual() {
  if (PropCount() <= 1) return true;
  const std::int64_t first = GetOrdValue();
  for (int i = 1; i < PropCount(); ++i)
    if (GetOrdValueAt(i) != first) return false;
  return true;
}

TClass TIntegerProperty::StaticClass() {
  static const TClassInfo info("TIntegerProperty", TOrdinalProperty::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TIntegerProperty>());
  return &info;
}

TIntegerProperty::~TIntegerProperty() = default;

TPropertyAttributes TIntegerProperty::GetAttributes() { return paMultiSelect | paRevertable; }

String TIntegerProperty::GetValue() { return IntToStr(GetOrdValue()); }

// The text is converted before SetOrdValue starts, so a conversion that raises leaves every
// component as it was.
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

bool TStringProperty::AllEqual() {
  if (PropCount() <= 1) return true;
  const String first = GetStrValue();
  for (int i = 1; i < PropCount(); ++i)
    if (GetStrValueAt(i) != first) return false;
  return true;
}

TClass TEnumProperty::StaticClass() {
  static const TClassInfo info("TEnumProperty", TOrdinalProperty::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TEnumProperty>());
  return &info;
}

TEnumProperty::~TEnumProperty() = default;

TPropertyAttributes TEnumProperty::GetAttributes() { return paMultiSelect | paValueList | paSortList | paRevertable; }

String TEnumProperty::GetValue() {
  std::int64_t ordinal = GetOrdValue();
  const std::vector<String>& names = EnumNames(*this);
  // An ordinal without a name is shown in decimal: with two names, 1 gives the second name and 5
  // gives "5".
  if (ordinal < 0 || ordinal >= static_cast<std::int64_t>(names.size())) return IntToStr(ordinal);
  return names[static_cast<size_t>(ordinal)];
}

void TEnumProperty::SetValue(const String& value) {
  const std::vector<String>& names = EnumNames(*this);
  // The match ignores letter case. Digits get no special treatment, so a number is refused unless
  // it is itself a name.
  auto it = std::find_if(names.begin(), names.end(), [&](const String& name) { return SameText(name, value); });
  if (it == names.end()) throw EPropertyError("Invalid property value");
  // The position in the list is the ordinal, so the names must stand in ordinal order from 0: a
  // match on the third name sets 2.
  SetOrdValue(it - names.begin());
}

// The rows come in ordinal order; paSortList leaves sorting them to whoever shows the list.
std::vector<String> TEnumProperty::GetValues() { return EnumNames(*this); }

TClass TClassProperty::StaticClass() {
  static const TClassInfo info("TClassProperty", TPropertyEditor::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TClassProperty>());
  return &info;
}

TClassProperty::~TClassProperty() = default;

// SetValue is not overridden, so typed text would meet the base class's EPropertyError.
TPropertyAttributes TClassProperty::GetAttributes() { return paMultiSelect | paSubProperties | paReadOnly; }

String TClassProperty::GetValue() {
  TObject* object = GetObjValue();
  // A property holding no object gives an empty text; one holding a TFont gives "(TFont)".
  return object ? "(" + String(object->ClassName()) + ")" : String();
}

bool TClassProperty::AllEqual() {
  if (PropCount() <= 1) return true;
  // Class records are compared by address, so a descendant differs from its ancestor. A missing
  // object counts as null and equals only another missing one.
  auto classOf = [](const TObject* object) { return object ? object->ClassType() : nullptr; };
  const TClass first = classOf(GetObjValue());
  for (int i = 1; i < PropCount(); ++i)
    if (classOf(GetObjValueAt(i)) != first) return false;
  return true;
}

TClass TComponentNameProperty::StaticClass() {
  static const TClassInfo info("TComponentNameProperty", TStringProperty::StaticClass(), nullptr, {},
                               DesignIntf::PropertyEditorMethods<TComponentNameProperty>());
  return &info;
}

TComponentNameProperty::~TComponentNameProperty() = default;

TPropertyAttributes TComponentNameProperty::GetAttributes() {
  // Takes away only multiple selection, because component names must differ within one owner.
  // Whatever else TStringProperty offers carries over.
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

// The calls are virtual, so a descendant that supplies verbs gets its first one on a double-click
// without overriding Edit.
void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int) {}

String TComponentEditor::GetVerb(int) { return String(); }

// A descendant that returns more than 0 should override GetVerb and ExecuteVerb as well, or its
// verbs have empty captions and do nothing.
int TComponentEditor::GetVerbCount() { return 0; }

void TComponentEditor::Copy() {}

TClass TDefaultEditor::StaticClass() {
  static const TClassInfo info("TDefaultEditor", TComponentEditor::StaticClass(), nullptr, {},
                               DesignIntf::ComponentEditorMethods<TDefaultEditor>());
  return &info;
}

TDefaultEditor::~TDefaultEditor() = default;

// Replaces the inherited rule of running verb 0, so a descendant with verbs must override Edit
// again to have one run on a double-click. Without a designer nothing happens.
void TDefaultEditor::Edit() {
  if (Designer()) Designer()->SelectComponent(GetComponent());
}

}  // namespace DesignEditors
