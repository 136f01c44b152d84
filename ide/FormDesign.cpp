/*
 * Carries property values between the nodes of a form document and live components, both ways. For
 * reading, TNodeReader::Apply sets one node's values on one component and queues the component
 * references it meets; Resolve sets those afterwards, so it has to follow the Apply calls for the
 * whole form. For writing, Written tells what would be stored for a property and Means compares
 * that with what the node holds, so that UpdateNode replaces only what differs and the rest keeps
 * its source bytes. NewNode fills an empty node through the same functions.
 */
#include "ide/FormDesign.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ide/FormItemPath.h"
#include "ide/FormNames.h"
#include "rtl/UpdateScope.h"

namespace Ide {

using Classes::TCollection;
using Classes::TCollectionItem;
using Classes::TComponent;
using System::TClass;
using System::TObject;
using System::TPropInfo;
using System::TTypeInfo;
using System::TTypeKind;
using SysUtils::Excerpt;
using SysUtils::Format;
using SysUtils::SameText;

namespace {

// Where in its document an element stands, said only when an error names it
// (counting lines costs a pass over the text before it).
struct TSite {
  // The pointers are borrowed. Fixups keep their sites until Resolve, so a node given to Apply
  // must stay alive with its properties in place until then.
  const TFormNode* Node = nullptr;
  const TFormProperty* Prop = nullptr;
  const TWhere* Where = nullptr;
  String Text() const { return Where && *Where && Node ? (*Where)(*Node, Prop) : String("line 1"); }
};

[[noreturn]] void Fail(const TSite& site, const String& message) { throw EFormFileError(site.Text() + ": " + message); }

// Runs a class's own code (constructor, setter, getter) so that the errors it
// raises name the line of the text that made it run.
template <class F>
void Guard(const TSite& line, F&& f) {
  // Guards nest: Object guards the filling of a whole collection, and the setters of its items are
  // guarded again inside.
  try {
    f();
  } catch (const EFormFileError&) {
    throw;
  } catch (const SysUtils::Exception& e) {
    Fail(line, e.Message());
  }
}


// The published properties that a form file holds for an object of the
// class, in class-record order: a descendant's record where it declares a
// property again, and no Name for a component (it heads the object).
std::vector<const TPropInfo*> Planned(TClass cls) {
  // Only a component loses its Name here. A collection item that publishes a Name keeps it, since
  // an item has no object line to hold it.
  bool component = IsComponentClass(cls);
  std::vector<const TPropInfo*> plan;
  for (const TPropInfo* p : cls->AllProps())
    if (cls->FindProp(p->Name) == p && !(component && SameIdent(p->Name, "Name"))) plan.push_back(p);
  return plan;
}

const char* KindName(TFormValueKind kind) {
  switch (kind) {
    case TFormValueKind::Integer: return "an integer";
    case TFormValueKind::Float: return "a float";
    case TFormValueKind::String: return "a string";
    case TFormValueKind::Ident: return "an identifier";
    case TFormValueKind::Set: return "a set";
    case TFormValueKind::List: return "a list";
    case TFormValueKind::Collection: return "a collection";
    case TFormValueKind::Binary: return "binary data";
  }
  return "a value";
}

// The class is the object's own, also where an ancestor declares the property.
String What(TClass cls, const TPropInfo& p) { return Format("%s.%s", {cls->Name, p.Name}); }

[[noreturn]] void Mismatch(const TSite& line, TClass cls, const TPropInfo& p, const String& needed, const TFormValue& v) {
  Fail(line, Format("%s needs %s, not %s", {What(cls, p), needed, KindName(v.Kind())}));
}

// The setter is part of the test: a component property that cannot be set is neither written nor
// read as a reference.
bool IsReference(const TPropInfo& p, const TTypeInfo& type) {
  return type.Kind == TTypeKind::tkClass && p.SetObj && IsComponentClass(type.ClassType);
}

// ---- What the platform's writer writes ----------------------------------------

std::optional<TFormValue> Written(const TObject& obj, const TPropInfo& p, const TComponent& root);

// Written and this function call each other, so a collection inside an item is written the same
// way at any depth.
TFormValue CollectionValue(const TCollection& collection, const TComponent& root) {
  std::vector<TFormItem> items;
  items.reserve(static_cast<std::size_t>(collection.Count()));
  for (int i = 0, n = collection.Count(); i < n; ++i) {
    const TCollectionItem& item = *collection.Items(i);
    TFormItem written;
    // Planned by the item's own class, and each property goes through the same omission rules as a
    // component's.
    for (const TPropInfo* p : Planned(item.ClassType()))
      if (std::optional<TFormValue> v = Written(item, *p, root)) written.Properties.push_back({p->Name, std::move(*v)});
    items.push_back(std::move(written));
  }
  return TFormValue::Collection(std::move(items));
}

// No value means that the writer leaves the property out. Means uses the same answer as its
// yardstick, so a change of an omission rule here also changes which properties UpdateNode leaves
// alone.
std::optional<TFormValue> Written(const TObject& obj, const TPropInfo& p, const TComponent& root) {
  const TTypeInfo& type = *p.PropType();
  switch (type.Kind) {
    case TTypeKind::tkInteger: {
      // A property without a setter is left out, because Set would refuse it when the file is read
      // back.
      if (!p.GetOrd || !p.SetOrd) return std::nullopt;
      std::int64_t value = p.GetOrd(&obj);
      // Only a declared default allows an omission: with a default of 0 a value of 0 is left out,
      // with no declared default the 0 is written.
      if (p.Default && *p.Default == value) return std::nullopt;
      return TFormValue::Integer(value);
    }
    case TTypeKind::tkEnumeration: {
      if (!p.GetOrd || !p.SetOrd) return std::nullopt;
      std::int64_t ord = p.GetOrd(&obj);
      if (p.Default && *p.Default == ord) return std::nullopt;
      // An ordinal beyond the names has no identifier to stand for it in a file.
      if (ord < 0 || ord >= static_cast<std::int64_t>(type.EnumNames.size())) return std::nullopt;
      return TFormValue::Ident(type.EnumNames[static_cast<std::size_t>(ord)]);
    }
    case TTypeKind::tkString: {
      if (!p.GetStr || !p.SetStr) return std::nullopt;
      String value = p.GetStr(&obj);
      if (value.empty()) return std::nullopt;
      return TFormValue::String(value);
    }
    case TTypeKind::tkClass: {
      if (!p.GetObj) return std::nullopt;
      TObject* value = p.GetObj(&obj);
      // Asked before the reference test and without regard to a setter, as reading fills the
      // collection that the getter returns and never assigns one.
      if (auto* collection = System::As<TCollection>(value)) return CollectionValue(*collection, root);
      if (!IsReference(p, type) || !value) return std::nullopt;
      auto* target = System::As<TComponent>(value);
      // A reference is stored as a bare name that Resolve looks up in the root, so a target that
      // the root does not own, or that has no name, gives nothing to write.
      if (!target || target->Owner() != &root || target->Name().empty()) return std::nullopt;
      return TFormValue::Ident(target->Name());
    }
  }
  return std::nullopt;
}

// The value itself, where the writer would leave it out.
std::optional<TFormValue> Explicit(const TObject& obj, const TPropInfo& p, const TComponent& root) {
  // Works like Written without the tests for a default and for an empty string. UpdateNode asks it
  // only after Written gave nothing.
  const TTypeInfo& type = *p.PropType();
  switch (type.Kind) {
    case TTypeKind::tkInteger:
      if (p.GetOrd && p.SetOrd) return TFormValue::Integer(p.GetOrd(&obj));
      break;
    case TTypeKind::tkEnumeration:
      if (p.GetOrd && p.SetOrd) {
        std::int64_t ord = p.GetOrd(&obj);
        // An ordinal without a name has no explicit form either; the caller then leaves the node
        // as it is.
        if (ord >= 0 && ord < static_cast<std::int64_t>(type.EnumNames.size()))
          return TFormValue::Ident(type.EnumNames[static_cast<std::size_t>(ord)]);
      }
      break;
    case TTypeKind::tkString:
      if (p.GetStr && p.SetStr) return TFormValue::String(p.GetStr(&obj));
      break;
    case TTypeKind::tkClass:
      // Writes out "nil", which undoes a target that the class's constructor sets.
      if (IsReference(p, type) && p.GetObj && !p.GetObj(&obj)) return TFormValue::Ident("nil");
      return Written(obj, p, root);
  }
  return std::nullopt;
}

// ---- Whether the node's text means what the writer would write ---------------

using TFind = std::function<std::optional<TFormValue>(std::string_view name)>;

// Declared ahead because the comparison is recursive: PropertiesMean asks Means, which asks
// CollectionMeans for a collection, which comes back here for each item.
bool PropertiesMean(const TFind& find, const TObject& obj, const TComponent& root, const TCarriedName& carried,
                    const TObject* fresh);

// `fresh` is the collection of a component just made, whose new item tells
// what an item's property left out means.
bool CollectionMeans(const TFormValue& v, const TCollection& collection, const TComponent& root,
                     const TCarriedName& carried, TCollection* fresh) {
  if (v.Kind() != TFormValueKind::Collection) return false;
  const std::vector<TFormItem>& items = v.CollectionItems();
  // Items are compared by position, so an item added, removed or moved makes the whole collection
  // differ.
  if (items.size() != static_cast<std::size_t>(collection.Count())) return false;
  std::unique_ptr<TCollectionItem> freshItem;
  if (fresh && !items.empty()) {
    try {
      // One probe item serves for all the items compared. It is added to the fresh component's
      // collection, not to the live one, and is destroyed when the function returns.
      freshItem.reset(fresh->Add());
    } catch (const SysUtils::Exception&) {
      // With no probe item, a property left out is judged by the writer's rules, as Means does
      // when it has no fresh object.
      freshItem.reset();
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TFormItem& item = items[i];
    TFind find = [&item](std::string_view name) -> std::optional<TFormValue> {
      for (const TFormItemProperty& prop : item.Properties)
        if (SameIdent(prop.Name, name)) return prop.Value;
      return std::nullopt;
    };
    if (!PropertiesMean(find, *collection.Items(static_cast<int>(i)), root, carried, freshItem.get())) return false;
  }
  return true;
}

// Whether the value the node holds means the property's value of obj. A
// property the node leaves out means what a reader leaves: the value of a
// component just made (`fresh`), or, without one (in a collection's item),
// what leaving it out means to the writer.
bool Means(const std::optional<TFormValue>& held, const TObject& obj, const TPropInfo& p, const TComponent& root,
           const TCarriedName& carried, const TObject* fresh = nullptr) {
  // `held` is empty when the node has no such property, and `wanted` is empty when the writer
  // would not store one; the two have to be told apart below.
  const TTypeInfo& type = *p.PropType();
  std::optional<TFormValue> wanted = Written(obj, p, root);
  if (!held) {
    // Both sides go through Written, so two values left out are equal. If the declared default is
    // 0 but the constructor sets 5, a component holding 0 gives no value against 5: the omission
    // does not mean 0, and UpdateNode writes the 0 out.
    if (fresh) return wanted == Written(*fresh, p, root);
    // The writer stores an empty collection as <>, but with nothing to compare against, leaving it
    // out counts as the same. NewNode therefore writes its values before it compares.
    if (wanted && wanted->Kind() == TFormValueKind::Collection) return wanted->CollectionItems().empty();
    return !wanted;
  }
  // The live object decides whether this is a collection, as in Written, since the declared type
  // alone may not tell.
  if (type.Kind == TTypeKind::tkClass && p.GetObj)
    if (auto* collection = System::As<TCollection>(p.GetObj(&obj)))
      return CollectionMeans(*held, *collection, root, carried,
                             fresh ? System::As<TCollection>(p.GetObj(fresh)) : nullptr);
  const TFormValue& v = *held;
  switch (type.Kind) {
    case TTypeKind::tkInteger: {
      if (v.Kind() != TFormValueKind::Integer) return false;
      std::int64_t value = p.GetOrd ? p.GetOrd(&obj) : 0;
      // An unsigned value never matches; Set refuses one as well.
      return v.AsInteger() == value && !v.IsUnsigned();
    }
    case TTypeKind::tkEnumeration: {
      if (v.Kind() != TFormValueKind::Ident || !p.GetOrd) return false;
      std::int64_t ord = p.GetOrd(&obj);
      // Letter case does not count, so a name spelled in another case in the file is kept as it
      // is.
      return ord >= 0 && ord < static_cast<std::int64_t>(type.EnumNames.size()) &&
             SameIdent(v.IdentName(), type.EnumNames[static_cast<std::size_t>(ord)]);
    }
    case TTypeKind::tkString:
      // Compares the decoded text, so the way the literal is split or escaped in the source does
      // not matter.
      return v.Kind() == TFormValueKind::String && p.GetStr && v.Utf8() == p.GetStr(&obj);
    case TTypeKind::tkClass: {
      if (!IsReference(p, type) || v.Kind() != TFormValueKind::Ident) return false;
      if (wanted) return SameIdent(v.IdentName(), wanted->IdentName());
      // A nil reference: nil, or the name of an object the designer
      // carries, which the reader left nil.
      return SameIdent(v.IdentName(), "nil") || (carried && carried(v.IdentName()));
    }
  }
  return false;
}

bool PropertiesMean(const TFind& find, const TObject& obj, const TComponent& root, const TCarriedName& carried,
                    const TObject* fresh) {
  // Asks only for names the class publishes; others in the node cannot make the answer false. If
  // something else in a collection does, the collection is replaced as a whole from the live
  // items, and such extra names go with it.
  for (const TPropInfo* p : Planned(obj.ClassType()))
    if (!Means(find(p->Name), obj, *p, root, carried, fresh)) return false;
  return true;
}

// ---- Reading ----------------------------------------------------------------

struct TFixup {
  // A reference waiting for Resolve. The object to set is kept as a component and a path of items,
  // not as a pointer, because a collection can be cleared and filled again before Resolve runs. An
  // empty path means the component itself.
  TComponent* Component;
  TItemPath Path;
  const TPropInfo* Prop;
  String Name;  // empty for nil
  TSite Where;
};

}  // namespace

// Component and Path say where reading stands at the moment: Apply sets the first, Item extends
// the second, and Object copies both into each fixup.
struct TNodeReader::TImpl {
  TImpl(TComponent& root, TWhere where) : Root(root), Where(std::move(where)) {}
  TComponent& Root;
  TWhere Where;
  // Grows over all Apply calls, since a node may refer to a component that a later node creates.
  std::vector<TFixup> Fixups;
  TItemPath Path;
  TComponent* Component = nullptr;
  // The published properties of each class met (class records do not
  // change while a reader lives), and the class looked up last.
  std::unordered_map<TClass, std::vector<const TPropInfo*>> Props;
  TClass LastClass = nullptr;
  // Points into Props. Elements of an unordered_map keep their address when others are added, so
  // it stays valid.
  const std::vector<const TPropInfo*>* LastProps = nullptr;

  // The class's property of that name, letter case ignored. Files give
  // them in class order mostly: `next`, after the last one found, is tried
  // first.
  const TPropInfo* Find(TClass cls, std::string_view name, std::size_t& next) {
    // Consecutive lookups mostly ask for the same class, which this answers without hashing.
    if (cls != LastClass) {
      auto [it, added] = Props.try_emplace(cls);
      if (added)
        for (const TPropInfo* p : cls->AllProps())
          if (cls->FindProp(p->Name) == p) it->second.push_back(p);
      LastClass = cls;
      LastProps = &it->second;
    }
    const std::vector<const TPropInfo*>& props = *LastProps;
    // After the property at index 1 was found, `next` is 2, and a file in class order hits with
    // one comparison. A name that is not found leaves `next` alone, so an unpublished property in
    // between does not break the run.
    if (next < props.size() && SameIdent(props[next]->Name, name)) return props[next++];
    for (std::size_t i = 0; i < props.size(); ++i)
      if (SameIdent(props[i]->Name, name)) {
        next = i + 1;
        return props[i];
      }
    return nullptr;
  }

  // The site points at this object's Where, which stays put because TImpl lives on the heap.
  TSite Line(const TFormNode& node, const TFormProperty* prop) const { return {&node, prop, &Where}; }

  // The full path for a value of any kind. Collection items come through here, and so does
  // whatever the shortcuts in Apply do not take, which is why the error messages are made here.
  void Set(TObject& obj, const TPropInfo& p, const TFormValue& v, const TSite& line) {
    TClass cls = obj.ClassType();
    const TTypeInfo& type = *p.PropType();
    switch (type.Kind) {
      case TTypeKind::tkInteger: {
        if (!p.SetOrd) Fail(line, What(cls, p) + " is read-only");
        if (v.Kind() != TFormValueKind::Integer) Mismatch(line, cls, p, "an integer", v);
        std::int64_t value = v.AsInteger();
        // Checked before the setter, which takes 64 bits: 2147483648 is refused here and does not
        // reach the class's code.
        if (v.IsUnsigned() || value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
          Fail(line, What(cls, p) + " needs an integer of 32 bits");
        Guard(line, [&] { p.SetOrd(&obj, value); });
        return;
      }
      case TTypeKind::tkEnumeration: {
        if (!p.SetOrd) Fail(line, What(cls, p) + " is read-only");
        // A value that is no identifier and a name that is not in the list end in the same error,
        // which lists the names allowed.
        if (v.Kind() == TFormValueKind::Ident)
          for (std::size_t i = 0; i < type.EnumNames.size(); ++i)
            if (SameIdent(v.IdentName(), type.EnumNames[i])) {
              // The place in EnumNames is the ordinal: the third name sets 2.
              Guard(line, [&] { p.SetOrd(&obj, static_cast<std::int64_t>(i)); });
              return;
            }
        String names;
        for (std::size_t i = 0; i < type.EnumNames.size(); ++i) names += (i ? ", " : "") + type.EnumNames[i];
        Fail(line, Format("%s needs one of %s", {What(cls, p), names}));
      }
      case TTypeKind::tkString:
        if (!p.SetStr) Fail(line, What(cls, p) + " is read-only");
        if (v.Kind() != TFormValueKind::String) Mismatch(line, cls, p, "a string", v);
        Guard(line, [&] { p.SetStr(&obj, v.Utf8()); });
        return;
      case TTypeKind::tkClass:
        Object(obj, p, type, v, line);
        return;
    }
  }

  void Object(TObject& obj, const TPropInfo& p, const TTypeInfo& type, const TFormValue& v, const TSite& line) {
    TClass cls = obj.ClassType();
    TObject* value = nullptr;
    // The getter is the class's own code and may raise. With no getter the value stays null, and
    // the property can still be a reference.
    if (p.GetObj) Guard(line, [&] { value = p.GetObj(&obj); });
    if (auto* collection = System::As<TCollection>(value)) {
      if (v.Kind() != TFormValueKind::Collection) Mismatch(line, cls, p, "a collection", v);
      Guard(line, [&] {
        // One update spans clearing and filling, so the owner does not react to each item.
        // Clearing comes first, since the constructor may have put items in.
        Classes::UnderUpdate(*collection, [&] {
          collection->Clear();
          // Errors in an item carry the site of the whole collection property; items have none of
          // their own.
          for (const TFormItem& item : v.CollectionItems()) Item(p, *collection, item, line);
        });
      });
      return;
    }
    // Other object properties are the text's alone, carried.
    if (!IsReference(p, type)) return;
    if (v.Kind() != TFormValueKind::Ident) Mismatch(line, cls, p, "a component name or nil", v);
    const std::string& name = v.IdentName();
    // Queued for nil too, as the constructor may have set a target that nil has to clear. Path is
    // copied because Item takes its entry off again.
    Fixups.push_back({Component, Path, &p, SameIdent(name, "nil") ? String() : String(name), line});
  }

  // Needs an update already begun by Object. A collection within an item leads back here through
  // Set and adds one more entry to Path.
  void Item(const TPropInfo& p, TCollection& collection, const TFormItem& item, const TSite& line) {
    TCollectionItem* made = collection.Add();
    // Pushed before the properties are set, so that a reference among them is queued with the path
    // to this item. The path records the item's ID and class and not its index.
    Path.push_back({&p, &collection, made->ID(), made->ClassType()});
    for (const TFormItemProperty& prop : item.Properties)
      if (const TPropInfo* own = made->ClassType()->FindProp(prop.Name)) Set(*made, *own, prop.Value, line);
    Path.pop_back();
  }

};

// The root is kept by reference and has to outlive the reader.
TNodeReader::TNodeReader(TComponent& root, TWhere where) : FImpl(new TImpl{root, std::move(where)}) {}

// Defined here because the unique_ptr needs the complete TImpl to delete it.
TNodeReader::~TNodeReader() = default;

void TNodeReader::Apply(const TFormNode& node, TComponent& component) {
  TImpl& impl = *FImpl;
  impl.Component = &component;
  TClass cls = component.ClassType();
  const bool places = !HasPlaceProperty(cls);
  std::size_t next = 0;
  for (std::size_t i = 0; i < node.PropertyCount(); ++i) {
    const TFormProperty& prop = node.Property(i);
    std::string_view name = prop.Name();
    // A dotted name belongs to an object inside the component, which is not designed; the document
    // keeps its text.
    if (name.find('.') != std::string_view::npos) continue;
    const TSite line = impl.Line(node, &prop);
    if (places && IsPlaceName(name)) {
      std::int64_t place = 0;
      // IntegerValue also answers false for a value that is no integer, so both cases give the
      // same message.
      if (!prop.IntegerValue(place) || place < std::numeric_limits<std::int32_t>::min() ||
          place > std::numeric_limits<std::int32_t>::max())
        Fail(line, Format("%s needs an integer of 32 bits", {String(name)}));
      bool left = SameIdent(name, "Left");
      int value = static_cast<int>(place);
      // The place is set as a pair, so the other half is read back: Left = 40 sets (40, old top),
      // then Top = 24 sets (40, 24).
      component.SetDesignPlace(left ? value : component.DesignLeft(), left ? component.DesignTop() : value);
      continue;
    }
    // Has to come before the lookup, since Find also knows a published Name.
    if (SameIdent(name, "Name")) Fail(line, "a component's name belongs on its object line");
    const TPropInfo* p = impl.Find(cls, name, next);
    if (!p) continue;
    // Integers and names, the most of a form, without a value made.
    const TTypeInfo& type = *p->PropType();
    // The shortcuts below take a value only if Set would do the same with it. Whatever is out of
    // range, unknown or of the wrong kind falls through to Set, which raises the error.
    std::int64_t integer = 0;
    if (type.Kind == TTypeKind::tkInteger && p->SetOrd && prop.Kind() == TFormValueKind::Integer &&
        prop.IntegerValue(integer) && integer >= std::numeric_limits<std::int32_t>::min() &&
        integer <= std::numeric_limits<std::int32_t>::max()) {
      Guard(line, [&] { p->SetOrd(&component, integer); });
      continue;
    }
    if (type.Kind == TTypeKind::tkEnumeration && p->SetOrd && prop.Kind() == TFormValueKind::Ident) {
      std::string_view ident = prop.IdentValue();
      auto it = std::find_if(type.EnumNames.begin(), type.EnumNames.end(),
                             [&](const String& e) { return SameIdent(e, ident); });
      if (it != type.EnumNames.end()) {
        Guard(line, [&] { p->SetOrd(&component, it - type.EnumNames.begin()); });
        continue;
      }
    }
    std::string_view plain;
    if (type.Kind == TTypeKind::tkString && p->SetStr && prop.PlainStringValue(plain)) {
      Guard(line, [&] { p->SetStr(&component, String(plain)); });
      continue;
    }
    // Collections, references, strings with escapes and faulty values arrive here, with the value
    // fully built.
    impl.Set(component, *p, prop.Value(), line);
  }
}

void TNodeReader::Resolve(const TOutside& outside) {
  for (const TFixup& f : FImpl->Fixups) {
    TComponent* target = nullptr;
    // The class that the property declares, not the class of the object that holds it.
    TClass wanted = f.Prop->PropType()->ClassType;
    // An empty name stands for nil; the target stays null and is set all the same.
    if (!f.Name.empty()) {
      target = FImpl->Root.FindComponent(f.Name);
      if (!target) {
        if (!outside) Fail(f.Where, Format("there is no component %s", {Excerpt(f.Name)}));
        // The answer may be null, which leaves the reference nil, or the function may raise, and
        // then the error gets the position of the reference.
        Guard(f.Where, [&] { target = outside(f.Name, wanted); });
      }
      // Applies to a component from `outside` as well; SetObj must not receive an object of
      // another class.
      if (target && !target->InheritsFrom(wanted))
        Fail(f.Where, Format("%s is a %s, not a %s", {Excerpt(target->Name()), target->ClassName(), wanted->Name}));
    }
    Guard(f.Where, [&] {
      // The holder is found again through the path. If there is none any more, the reference is
      // dropped without an error.
      if (TObject* holder = ItemHolder(f.Component, f.Path)) f.Prop->SetObj(holder, target);
    });
  }
  FImpl->Fixups.clear();
}

void UpdateNode(TFormNode& node, const TComponent& component, const TComponent& root, const TComponent* fresh,
                const TCarriedName& carried) {
  // SetName marks the node as changed even for the same name, so the header keeps its bytes only
  // if the call is avoided.
  if (node.Name() != component.Name()) node.SetName(component.Name());
  for (const TPropInfo* p : Planned(component.ClassType())) {
    // Looked up anew in each round, since SetProperty and RemoveProperty can move the stored
    // properties and leave an older pointer invalid.
    const TFormProperty* held = node.FindProperty(p->Name);
    std::optional<TFormValue> value;
    if (held) value = held->Value();
    // The step that keeps the source: a property whose meaning is unchanged is not touched,
    // however it is spelled.
    if (Means(value, component, *p, root, carried, fresh)) continue;
    std::optional<TFormValue> wanted = Written(component, *p, root);
    if (held && !wanted) {
      node.RemoveProperty(p->Name);
      continue;
    }
    // A value that the writer leaves out but a reader would not get from
    // the class (its constructor gives another) is written all the same.
    if (!wanted) wanted = Explicit(component, *p, root);
    // An existing property keeps its position in the node; one that was missing is appended.
    if (wanted) node.SetProperty(p->Name, *wanted);
  }
  // The place comes after the loop, so in a new node Left and Top follow the other properties.
  if (!component.HasDesignPlace() || HasPlaceProperty(component.ClassType())) return;
  for (auto [name, value] : {std::pair<const char*, int>{"Left", component.DesignLeft()}, {"Top", component.DesignTop()}}) {
    const TFormProperty* held = node.FindProperty(name);
    if (held) {
      TFormValue v = held->Value();
      // Compares the number and not its spelling, so Left = $28 stays while the component stands
      // at 40.
      if (v.Kind() == TFormValueKind::Integer && !v.IsUnsigned() && v.AsInteger() == value) continue;
    }
    node.SetProperty(name, TFormValue::Integer(value));
  }
}

std::unique_ptr<TFormNode> NewNode(const TComponent& component, const TComponent& root) {
  // Raises if the component's name is not an identifier; an empty name is accepted.
  auto node = TFormNode::Create(TFormNodeKind::Object, component.Name(), component.ClassName());
  // Everything the writer writes, empty collections too.
  for (const TPropInfo* p : Planned(component.ClassType()))
    if (std::optional<TFormValue> wanted = Written(component, *p, root)) node->SetProperty(p->Name, *wanted);
  // What was just written compares as equal, so in effect this adds the design place. With no
  // fresh component, a value equal to its declared default stays out even if the constructor gives
  // another.
  UpdateNode(*node, component, root, nullptr, nullptr);
  return node;
}

}  // namespace Ide
