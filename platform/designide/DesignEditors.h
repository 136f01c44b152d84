// Property editors and component editors.
//
// The designer makes a property editor whenever the object inspector shows
// a property, for the selected components that have it (PropCount of
// them), and frees it when done: GetAttributes, GetValue, SetValue (text
// typed into the row and Enter) and Edit (the ellipsis button). GetValue
// shows the first component's value; the inspector shows it only when
// AllEqual says every component has that value, and an empty row else.
// It makes a component editor for a component's context menu (GetVerbCount,
// GetVerb, ExecuteVerb) and for a double-click (Edit).
#pragma once

#include <vector>

#include "designide/DesignIntf.h"

namespace DesignEditors {

using DesignIntf::IDesigner;
using DesignIntf::TPropertyAttributes;
using System::String;

using SysUtils::Exception;
// A value that a property editor cannot take.
ZV_DECLARE_EXCEPTION(EPropertyError, Exception)

class ZV_EXPORT TPropertyEditor : public System::TObject {
  ZV_CLASS(TPropertyEditor)
  TPropertyEditor(IDesigner* designer, int propCount);
  ~TPropertyEditor() override;

  // Binds entry `index` (0 .. PropCount-1) to a component and that
  // component's own record of the property: components of different
  // classes share a row by the property's name and type, but each is read
  // and written only through the accessors of its own class.
  void SetPropEntry(int index, Classes::TPersistent* component, const System::TPropInfo* prop);

  // The defaults: no attributes; "(unknown)".
  virtual TPropertyAttributes GetAttributes();
  virtual String GetValue();
  // The default: raises EPropertyError, the property cannot take a text.
  virtual void SetValue(const String& value);
  // The default: nothing.
  virtual void Edit();
  // The rows of a value list (paValueList).
  virtual std::vector<String> GetValues();
  // Whether every component has the first one's value; stops at the first
  // that differs. The default compares the value text, each component's
  // read through an editor of this class bound to it alone; the platform's
  // editors compare their values.
  virtual bool AllEqual();

  int PropCount() const { return FPropCount; }
  Classes::TPersistent* GetComponent(int index) const;
  // The property record of the first component, and of entry `index`.
  const System::TPropInfo* PropInfo() const { return FEntries.empty() ? nullptr : FEntries.front().Prop; }
  const System::TPropInfo* PropInfo(int index) const;
  String GetName() const { return PropInfo() ? PropInfo()->Name : String(); }
  IDesigner* Designer() const { return FDesigner; }

  // The value of the first component; GetOrdValue gives an object property's
  // object as its address, as the platform's editors expect. Raises
  // EPropertyError when the property has no reader of that kind or the
  // editor is not bound.
  std::int64_t GetOrdValue() const { return GetOrdValueAt(0); }
  System::TObject* GetObjValue() const { return GetObjValueAt(0); }
  String GetStrValue() const { return GetStrValueAt(0); }
  // The same for entry `index`.
  std::int64_t GetOrdValueAt(int index) const;
  System::TObject* GetObjValueAt(int index) const;
  String GetStrValueAt(int index) const;
  // Set on every component through its own property record, then Modified
  // when a value changed. Raises EPropertyError, setting nothing, when an
  // entry's property has no writer of that kind (SetOrdValue of an object
  // property takes the object's address).
  void SetOrdValue(std::int64_t value);
  void SetStrValue(const String& value);
  // Tells the designer that the form changed.
  void Modified();

 private:
  IDesigner* FDesigner;
  struct TEntry {
    Classes::TPersistent* Component = nullptr;
    const System::TPropInfo* Prop = nullptr;
  };
  int FPropCount;
  std::vector<TEntry> FEntries;
};

// Ordinal values (integers, enumerations): equal when the ordinals are.
class ZV_EXPORT TOrdinalProperty : public TPropertyEditor {
  ZV_CLASS(TOrdinalProperty)
  using TPropertyEditor::TPropertyEditor;
  ~TOrdinalProperty() override;
  bool AllEqual() override;
};

// Integers: the value in decimal; typed text through StrToInt.
class ZV_EXPORT TIntegerProperty : public TOrdinalProperty {
  ZV_CLASS(TIntegerProperty)
  using TOrdinalProperty::TOrdinalProperty;
  ~TIntegerProperty() override;
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  void SetValue(const String& value) override;
};

class ZV_EXPORT TStringProperty : public TPropertyEditor {
  ZV_CLASS(TStringProperty)
  using TPropertyEditor::TPropertyEditor;
  ~TStringProperty() override;
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  void SetValue(const String& value) override;
  // Equal when the strings are, letter case included.
  bool AllEqual() override;
};

// Enumerations (booleans too): the value's name; a value list of the names.
class ZV_EXPORT TEnumProperty : public TOrdinalProperty {
  ZV_CLASS(TEnumProperty)
  using TOrdinalProperty::TOrdinalProperty;
  ~TEnumProperty() override;
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  void SetValue(const String& value) override;
  std::vector<String> GetValues() override;
};

// Object properties: "(TClassName)", sub-properties, read-only text.
// Equal when every object is of one class (or every one is none), which
// is what the row shows; their own values are the sub-properties' rows.
class ZV_EXPORT TClassProperty : public TPropertyEditor {
  ZV_CLASS(TClassProperty)
  using TPropertyEditor::TPropertyEditor;
  ~TClassProperty() override;
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  bool AllEqual() override;
};

// The component's Name: typed text renames it.
class ZV_EXPORT TComponentNameProperty : public TStringProperty {
  ZV_CLASS(TComponentNameProperty)
  using TStringProperty::TStringProperty;
  ~TComponentNameProperty() override;
  TPropertyAttributes GetAttributes() override;
};

class ZV_EXPORT TComponentEditor : public System::TObject {
  ZV_CLASS(TComponentEditor)
  TComponentEditor(Classes::TComponent* component, IDesigner* designer);
  ~TComponentEditor() override;

  // The default: runs verb 0 when there is one.
  virtual void Edit();
  virtual void ExecuteVerb(int index);
  virtual String GetVerb(int index);
  virtual int GetVerbCount();
  virtual void Copy();

  Classes::TComponent* GetComponent() const { return FComponent; }
  IDesigner* Designer() const { return FDesigner; }

 private:
  Classes::TComponent* FComponent;
  IDesigner* FDesigner;
};

// The editor of every component without one of its own. A double-click
// (Edit) opens the component's default event in the code editor; this
// designer has no code editor, so it only selects the component.
class ZV_EXPORT TDefaultEditor : public TComponentEditor {
  ZV_CLASS(TDefaultEditor)
  using TComponentEditor::TComponentEditor;
  ~TDefaultEditor() override;
  void Edit() override;
};

}  // namespace DesignEditors
