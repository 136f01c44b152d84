/*
 * Keeps two process-wide lists of design-time editor registrations, one for properties and one for
 * components, and turns a property or component into a new editor object. Registration checks the
 * editor class first and then appends under the list's lock. A lookup walks its list from newest
 * to oldest, keeps the best match so far, and falls back to a built-in editor class when nothing
 * applies. Creation goes through the function table in the class record. Before a module is
 * unloaded, UnregisterModuleEditors must run, because the records hold raw pointers that may lead
 * into it.
 */
#include "designide/DesignIntf.h"

#include <iterator>
#include <mutex>

#include "designide/DesignEditors.h"
#include "rtl/Modules.h"

namespace DesignIntf {

using System::TTypeInfo;
using System::TTypeKind;
using namespace SysUtils;

namespace {

// A null ComponentClass and an empty Name act as wildcards. Type is never null, because
// RegisterPropertyEditor refuses that, and the matching code dereferences it unchecked.
struct TPropertyEditorRec {
  const TTypeInfo* Type;
  TClass ComponentClass;
  String Name;
  TPropertyEditorClass Editor;
};

struct TComponentEditorRec {
  TClass ComponentClass;
  TComponentEditorClass Editor;
};

// Registrations in the order they were made: lookups run newest first.
template <class Rec>
struct TRegistry {
  // Guards Items. A pointer to an element is good only while this is held, since a push_back or
  // erase may move the elements.
  std::mutex Lock;
  std::vector<Rec> Items;
};

TRegistry<TPropertyEditorRec>& PropertyEditors() {
  // Built on the first call, so a registration made during static initialisation already finds a
  // working list.
  static TRegistry<TPropertyEditorRec> registry;
  return registry;
}

TRegistry<TComponentEditorRec>& ComponentEditors() {
  static TRegistry<TComponentEditorRec> registry;
  return registry;
}

// The editor's own table, checked before it is ever used to create one.
const void* EditorMethods(TClass editorClass, TClass root, const char* what) {
  if (!editorClass) throw EInvalidOperation(Format("No %s class given", {what}));
  // Must precede the callers' casts: ClassMethods is an untyped pointer, and only descent from the
  // right root tells which table type it points to.
  if (!editorClass->InheritsFrom(root))
    throw EInvalidOperation(Format("%s is not a %s class", {editorClass->Name, what}));
  if (!editorClass->ClassMethods)
    throw EInvalidOperation(Format("%s has no class methods of its own", {editorClass->Name}));
  return editorClass->ClassMethods;
}

const TPropertyEditorClassMethods& PropertyEditorMethodsOf(TPropertyEditorClass editorClass) {
  return *static_cast<const TPropertyEditorClassMethods*>(
      EditorMethods(editorClass, DesignEditors::TPropertyEditor::StaticClass(), "property editor"));
}

const TComponentEditorClassMethods& ComponentEditorMethodsOf(TComponentEditorClass editorClass) {
  return *static_cast<const TComponentEditorClassMethods*>(
      EditorMethods(editorClass, DesignEditors::TComponentEditor::StaticClass(), "component editor"));
}

bool IsClassType(const TTypeInfo* t) { return t->Kind == TTypeKind::tkClass && t->ClassType; }

// Two distinct type records count as the same type when both describe one class; other kinds match
// by record address only.
bool SameType(const TTypeInfo* a, const TTypeInfo* b) {
  return a == b || (IsClassType(a) && IsClassType(b) && a->ClassType == b->ClassType);
}

// `a` is a class type that descends from class type `b` (or is it).
bool TypeInheritsFrom(const TTypeInfo* a, const TTypeInfo* b) {
  return IsClassType(a) && IsClassType(b) && a->ClassType->InheritsFrom(b->ClassType);
}

bool Applies(const TPropertyEditorRec& rec, const TTypeInfo* propType, const String& propName, TClass componentClass) {
  if (!SameType(rec.Type, propType) && !TypeInheritsFrom(propType, rec.Type)) return false;
  // With a null componentClass, only registrations that name no component class can apply.
  if (rec.ComponentClass && !(componentClass && componentClass->InheritsFrom(rec.ComponentClass))) return false;
  return rec.Name.empty() || SameText(rec.Name, propName);
}

// Whether the older registration `p` is to replace the newer `c`, both of
// which apply to the property. Having the property's exact type where the
// other has an ancestor needs no rule of its own: only class types apply
// without being the exact type, so the exact one descends from the other.
bool MoreSpecific(const TPropertyEditorRec& p, const TPropertyEditorRec& c) {
  // The rules are tried in turn and one is enough, so they don't form a strict ranking. If the
  // older names only a component class and the newer only a property name, this line picks the
  // older; with the roles swapped, the next line picks the older again.
  if (!c.ComponentClass && p.ComponentClass) return true;
  if (c.Name.empty() && !p.Name.empty()) return true;
  if (!SameType(p.Type, c.Type) && TypeInheritsFrom(p.Type, c.Type)) return true;
  // The inequality test matters because a class inherits from itself: without it, an older
  // registration for the same class would displace the newer one.
  return p.ComponentClass && c.ComponentClass && p.ComponentClass != c.ComponentClass &&
         p.ComponentClass->InheritsFrom(c.ComponentClass);
}

TPropertyEditorClass DefaultPropertyEditorClass(const System::TPropInfo* prop, TClass componentClass) {
  switch (prop->PropType()->Kind) {
    case TTypeKind::tkInteger:
      return DesignEditors::TIntegerProperty::StaticClass();
    case TTypeKind::tkString:
      // A "Name" property gets the special editor only on components; on any other class it is
      // edited as a plain string.
      if (componentClass && componentClass->InheritsFrom(Classes::TComponent::StaticClass()) &&
          SameText(prop->Name, "Name"))
        return DesignEditors::TComponentNameProperty::StaticClass();
      return DesignEditors::TStringProperty::StaticClass();
    case TTypeKind::tkEnumeration:
      return DesignEditors::TEnumProperty::StaticClass();
    case TTypeKind::tkClass:
      break;
  }
  return DesignEditors::TClassProperty::StaticClass();
}

bool InModule(const void* address, System::HMODULE module) {
  // The null test keeps a registration without a component class from being matched on that field.
  return address && System::InstanceOfAddress(address) == module;
}

}  // namespace

String AttributeNames(TPropertyAttributes attributes) {
  // By bit, as in TPropertyAttribute.
  static const char* const names[] = {"valuelist",     "subproperties",         "dialog",    "multiselect",
                                      "autoupdate",    "sortlist",              "readonly",  "revertable",
                                      "fullwidthname", "volatilesubproperties", "reference", "notnestable"};
  String text;
  // Bits beyond the table are ignored. For example, 12 is 4 + 8, so bits 2 and 3 are set and the
  // text is "dialog, multiselect".
  for (unsigned bit = 0; bit < std::size(names); ++bit) {
    if (!(attributes & (1u << bit))) continue;
    if (!text.empty()) text += ", ";
    text += names[bit];
  }
  return text;
}

IDesigner::~IDesigner() = default;

void RegisterPropertyEditor(const System::TTypeInfo* propertyType, TClass componentClass, const String& propertyName,
                            TPropertyEditorClass editorClass) {
  if (!propertyType) throw EInvalidOperation("No property type given");
  // Called only for its exceptions, so an unusable editor class is refused before the list is
  // touched.
  PropertyEditorMethodsOf(editorClass);
  auto& registry = PropertyEditors();
  std::lock_guard lock(registry.Lock);
  registry.Items.push_back({propertyType, componentClass, propertyName, editorClass});
}

void RegisterComponentEditor(TClass componentClass, TComponentEditorClass editorClass) {
  if (!componentClass) throw EInvalidOperation("No component class given");
  ComponentEditorMethodsOf(editorClass);
  auto& registry = ComponentEditors();
  std::lock_guard lock(registry.Lock);
  registry.Items.push_back({componentClass, editorClass});
}

TPropertyEditorClass GetPropertyEditorClass(const System::TPropInfo* prop, TClass componentClass) {
  const TTypeInfo* propType = prop->PropType();
  const TPropertyEditorRec* best = nullptr;
  {
    auto& registry = PropertyEditors();
    std::lock_guard lock(registry.Lock);
    for (auto it = registry.Items.rbegin(); it != registry.Items.rend(); ++it) {
      if (!Applies(*it, propType, prop->Name, componentClass)) continue;
      // An older record has to beat the current best, not every newer record, so the outcome
      // depends on the order of the walk.
      if (!best || MoreSpecific(*it, *best)) best = &*it;
    }
    // The editor class is copied out while the lock is still held; best points into the vector and
    // must not outlive this block.
    if (best) return best->Editor;
  }
  return DefaultPropertyEditorClass(prop, componentClass);
}

TComponentEditorClass GetComponentEditorClass(TClass componentClass) {
  const TComponentEditorRec* best = nullptr;
  if (componentClass) {
    auto& registry = ComponentEditors();
    std::lock_guard lock(registry.Lock);
    for (auto it = registry.Items.rbegin(); it != registry.Items.rend(); ++it) {
      if (!componentClass->InheritsFrom(it->ComponentClass)) continue;
      // Strictly more derived only: among equals the newest, met first, stays.
      if (!best || (it->ComponentClass != best->ComponentClass && it->ComponentClass->InheritsFrom(best->ComponentClass)))
        best = &*it;
    }
    if (best) return best->Editor;
  }
  return DesignEditors::TDefaultEditor::StaticClass();
}

std::unique_ptr<DesignEditors::TPropertyEditor> CreatePropertyEditor(TPropertyEditorClass editorClass,
                                                                    IDesigner* designer,
                                                                    const std::vector<Classes::TPersistent*>& components,
                                                                    const System::TPropInfo* prop) {
  const TPropertyEditorClassMethods& methods = PropertyEditorMethodsOf(editorClass);
  // Owned at once, so the editor is freed if a component in the loop below turns out not to have
  // the property.
  std::unique_ptr<DesignEditors::TPropertyEditor> editor(methods.Create(designer, static_cast<int>(components.size())));
  // Selections are mostly of one class or a few: the last class's record
  // answers the next component of that class.
  TClass lastClass = nullptr;
  const System::TPropInfo* lastProp = nullptr;
  for (size_t i = 0; i < components.size(); ++i) {
    TClass cls = components[i] ? components[i]->ClassType() : nullptr;
    if (cls && cls != lastClass) {
      const System::TPropInfo* own = cls->FindProp(prop->Name);
      // Types are compared by record address here, which is stricter than SameType: two records
      // for one class do not match.
      if (!own || own->PropType() != prop->PropType())
        throw DesignEditors::EPropertyError(
            Format("%s has no property %s", {String(cls->Name), SysUtils::Excerpt(prop->Name)}));
      lastClass = cls;
      lastProp = own;
    }
    // A null component is bound to the caller's prop. For classes A, A, B the look-up runs twice;
    // for A, B, A it runs three times, as only the last class is remembered.
    editor->SetPropEntry(static_cast<int>(i), components[i], cls ? lastProp : prop);
  }
  return editor;
}

std::unique_ptr<DesignEditors::TComponentEditor> GetComponentEditor(Classes::TComponent* component,
                                                                   IDesigner* designer) {
  // The component must not be null. The table check runs again here, which also covers the default
  // editor class, as that never passes through registration.
  const TComponentEditorClassMethods& methods = ComponentEditorMethodsOf(GetComponentEditorClass(component->ClassType()));
  return std::unique_ptr<DesignEditors::TComponentEditor>(methods.Create(component, designer));
}

void UnregisterModuleEditors(System::HMODULE module) {
  // A null module would otherwise match every address for which InstanceOfAddress returns null.
  if (!module) return;
  {
    // The inner block releases this lock before the other list's is taken, so the two are never
    // held together and no lock order arises.
    auto& registry = PropertyEditors();
    std::lock_guard lock(registry.Lock);
    std::erase_if(registry.Items, [module](const TPropertyEditorRec& rec) {
      // One address inside the module is enough to drop the record, even when its editor lives
      // elsewhere, since later look-ups dereference the component class and type too.
      return InModule(rec.Editor, module) || InModule(rec.ComponentClass, module) || InModule(rec.Type, module);
    });
  }
  auto& registry = ComponentEditors();
  std::lock_guard lock(registry.Lock);
  std::erase_if(registry.Items, [module](const TComponentEditorRec& rec) {
    return InModule(rec.Editor, module) || InModule(rec.ComponentClass, module);
  });
}

}  // namespace DesignIntf
