// The IDE's design-time interface: the designer as editors see it, the
// property attributes, and the editor registries with their lookup rules.
//
// Property editors (lookup by GetPropertyEditorClass):
// - A registration names a property type, a component class (or none: any
//   component), a property name (or "": every property of that type) and an
//   editor class. It applies to a property whose type is the registered
//   type or, for class types, a descendant of it, on a component of the
//   registered class or a descendant, with that name (letter case ignored)
//   or any name.
// - Of the registrations that apply, the newest wins unless an older one is
//   more specific: it names a component class where the other names none;
//   it names the property where the other does not; its type is the
//   property's exact type where the other's is an ancestor; its type
//   descends from the other's; or its component class descends from the
//   other's.
// - When none applies, the default editor of the property's kind.
// Component editors: the registration of the most derived class that the
// component is (or descends from) wins, the newest among equals; without
// one, TDefaultEditor.
//
// Editor classes are class references whose class methods (TClassInfo::
// ClassMethods) create editors: TPropertyEditorClassMethods for property
// editors, TComponentEditorClassMethods for component editors.
#pragma once

#include <memory>
#include <vector>

#include "rtl/Classes.h"

namespace DesignEditors {
class TPropertyEditor;
class TComponentEditor;
}  // namespace DesignEditors

namespace DesignIntf {

using System::String;
using System::TClass;

enum TPropertyAttribute : unsigned {
  paValueList = 1 << 0,
  paSubProperties = 1 << 1,
  paDialog = 1 << 2,
  paMultiSelect = 1 << 3,
  paAutoUpdate = 1 << 4,
  paSortList = 1 << 5,
  paReadOnly = 1 << 6,
  paRevertable = 1 << 7,
  paFullWidthName = 1 << 8,
  paVolatileSubProperties = 1 << 9,
  paReference = 1 << 10,
  paNotNestable = 1 << 11,
};
using TPropertyAttributes = unsigned;

// "dialog, multiselect": the names without "pa", in lower case, in the
// order of the enumeration.
ZV_EXPORT String AttributeNames(TPropertyAttributes attributes);

// What editors ask of the designer.
class ZV_EXPORT IDesigner {
 public:
  virtual ~IDesigner();
  // The form's state changed: it is to be saved.
  virtual void Modified() = 0;
  // The form being designed (the owner of the placed components).
  virtual Classes::TComponent* GetRoot() = 0;
  virtual std::vector<Classes::TComponent*> GetSelections() = 0;
  virtual void SelectComponent(Classes::TComponent* component) = 0;
};

struct TPropertyEditorClassMethods {
  DesignEditors::TPropertyEditor* (*Create)(IDesigner* designer, int propCount);
};
struct TComponentEditorClassMethods {
  DesignEditors::TComponentEditor* (*Create)(Classes::TComponent* component, IDesigner* designer);
};

// The class-methods table of an editor class T, for T's class record:
//   static const System::TClassInfo info("TMyProperty", TStringProperty::StaticClass(), nullptr, {},
//                                        DesignIntf::PropertyEditorMethods<TMyProperty>());
// Every editor class needs a table of its own: one inherited from the parent
// would create the parent's editor. Hidden, so that the table stays local to
// the package that defines T and never keeps it loaded after an uninstall.
template <class T>
__attribute__((visibility("hidden"))) const TPropertyEditorClassMethods* PropertyEditorMethods() {
  static constexpr TPropertyEditorClassMethods methods{
      [](IDesigner* designer, int propCount) -> DesignEditors::TPropertyEditor* { return new T(designer, propCount); }};
  return &methods;
}

template <class T>
__attribute__((visibility("hidden"))) const TComponentEditorClassMethods* ComponentEditorMethods() {
  static constexpr TComponentEditorClassMethods methods{
      [](Classes::TComponent* component, IDesigner* designer) -> DesignEditors::TComponentEditor* {
        return new T(component, designer);
      }};
  return &methods;
}

// An editor class is a class record that descends from TPropertyEditor
// (TComponentEditor) and has a table of its own; registering or creating
// through any other class raises EInvalidOperation.
using TPropertyEditorClass = TClass;
using TComponentEditorClass = TClass;

ZV_EXPORT void RegisterPropertyEditor(const System::TTypeInfo* propertyType, TClass componentClass,
                                      const String& propertyName, TPropertyEditorClass editorClass);
ZV_EXPORT void RegisterComponentEditor(TClass componentClass, TComponentEditorClass editorClass);

// The editor class for a property of a component (see the rules above).
ZV_EXPORT TPropertyEditorClass GetPropertyEditorClass(const System::TPropInfo* prop, TClass componentClass);
ZV_EXPORT TComponentEditorClass GetComponentEditorClass(TClass componentClass);

// A new editor of that class for the property of the given components.
// Each component is bound to its own class's record of the property of that
// name (classes that share a row do not share accessors); EPropertyError
// when one of them has no property of that name and type.
ZV_EXPORT std::unique_ptr<DesignEditors::TPropertyEditor> CreatePropertyEditor(
    TPropertyEditorClass editorClass, IDesigner* designer, const std::vector<Classes::TPersistent*>& components,
    const System::TPropInfo* prop);
ZV_EXPORT std::unique_ptr<DesignEditors::TComponentEditor> GetComponentEditor(Classes::TComponent* component,
                                                                             IDesigner* designer);

// Drops every registration whose editor class, component class or property
// type belongs to the module: the designer calls it before it unloads a
// package, and no registration may point into an unloaded module.
ZV_EXPORT void UnregisterModuleEditors(System::HMODULE module);

}  // namespace DesignIntf
