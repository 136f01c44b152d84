// The base of the run-time library: strings, handles, TObject and class
// records with published-property type information.
//
// A class record (TClassInfo) names a class, links to its parent, says how to
// create an instance (component classes only) and lists the published
// properties that the class adds. TClass is a pointer to a record; "is it a
// ..." questions go through InheritsFrom. A class gets its record with
// ZV_CLASS(Self) in its declaration and a StaticClass() definition in its
// source that builds the record once (a function-local static), so records of
// one shared object never depend on another object's static initialisation.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Marks what a shared object exports. Everything else is hidden: every
// library builds with -fvisibility=hidden -fvisibility-inlines-hidden.
#define ZV_EXPORT __attribute__((visibility("default")))

namespace System {

using String = std::string;
// Instance and module handles are load addresses; 0 is "none".
using HINSTANCE = std::uintptr_t;
using HMODULE = HINSTANCE;

class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;

enum class TTypeKind { tkInteger, tkEnumeration, tkString, tkClass };

// Type information of a published property's type. Booleans are the
// enumeration {False, True}.
struct ZV_EXPORT TTypeInfo {
  TTypeKind Kind = TTypeKind::tkInteger;
  String Name;
  TClass ClassType = nullptr;     // tkClass: the class
  std::vector<String> EnumNames;  // tkEnumeration: names by ordinal
};

ZV_EXPORT const TTypeInfo* TypeInfoInteger();
ZV_EXPORT const TTypeInfo* TypeInfoBoolean();
ZV_EXPORT const TTypeInfo* TypeInfoString();

// The type information of a property's type, asked for when needed: a class
// may publish a property of its own type, whose record is not built yet
// while its class record is being built.
using TTypeInfoFn = const TTypeInfo* (*)();

// One published property. Exactly the accessors that fit the type's kind are
// set: ordinal ones for integers and enumerations, string ones for strings,
// object ones for classes. A read-only property has no setter.
struct ZV_EXPORT TPropInfo {
  String Name;
  TTypeInfoFn TypeFn = nullptr;
  const TTypeInfo* PropType() const { return TypeFn(); }
  std::function<std::int64_t(const TObject*)> GetOrd;
  std::function<void(TObject*, std::int64_t)> SetOrd;
  std::function<String(const TObject*)> GetStr;
  std::function<void(TObject*, const String&)> SetStr;
  std::function<TObject*(const TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;
  // The ordinal value that the class declares as the property's default
  // (the platform's `default N`): a form file leaves the property out while
  // it holds it. Without one, an ordinal property is always written.
  std::optional<std::int64_t> Default;

  bool IsWritable() const { return SetOrd || SetStr || SetObj; }
};

// The property with a declared default (see TPropInfo::Default).
inline TPropInfo WithDefault(TPropInfo prop, std::int64_t value) {
  prop.Default = value;
  return prop;
}

}  // namespace System

namespace Classes {
class TComponent;
}

namespace System {

// The record of one class. Not copyable: its address is the class reference,
// and its type information points back at it.
struct ZV_EXPORT TClassInfo {
  using TCreate = Classes::TComponent* (*)(Classes::TComponent* owner);

  TClassInfo(const char* name, TClass parent, TCreate create, std::vector<TPropInfo> props,
             const void* classMethods = nullptr);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const char* Name;
  TClass Parent;
  TCreate Create;  // component classes that can be created; else null
  std::vector<TPropInfo> Props;  // published properties this class adds
  TTypeInfo TypeInfo;            // kind tkClass, ClassType == this
  // The class-level virtual operations of a class hierarchy: a table whose
  // layout the hierarchy's root defines, or null to inherit the parent's.
  const void* ClassMethods;

  bool InheritsFrom(TClass other) const;
  // A published property of this class or an ancestor (letter case ignored).
  const TPropInfo* FindProp(const String& name) const;
  // Every published property, ancestors' first.
  std::vector<const TPropInfo*> AllProps() const;
  // The nearest class-methods table up the ancestry, or null.
  const void* FindClassMethods() const;
};

// The root of every class that has a class record.
class ZV_EXPORT TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  const char* ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }

 protected:
  // True when the class's Notification is TComponent's own (not overridden
  // by it or an ancestor below TComponent). ZV_CLASS answers it for each
  // class; false, "cannot tell", anywhere else. TComponent asks it to know
  // which owned components must hear their owner (Component.h).
  virtual bool UsesBaseNotification() const { return false; }
};

// The class in which the member that a pointer to member of type M points
// to is declared.
template <class M>
struct TMemberClass;
template <class C, class F>
struct TMemberClass<F C::*> {
  using Type = C;
};

template <class T>
T* As(TObject* obj) {
  return obj && obj->Is<T>() ? static_cast<T*>(obj) : nullptr;
}

// Builds a published property from member functions. The getter's result
// decides the kind: integral, bool and enum results are ordinals, String
// results strings, pointer results objects. `set` may be nullptr (read-only).
template <class C, class Get, class Set>
TPropInfo Property(const char* name, TTypeInfoFn type, Get get, Set set) {
  TPropInfo p;
  p.Name = name;
  p.TypeFn = type;
  using R = std::decay_t<std::invoke_result_t<Get, const C&>>;
  if constexpr (std::is_pointer_v<R>) {
    p.GetObj = [get](const TObject* o) -> TObject* { return (static_cast<const C*>(o)->*get)(); };
    if constexpr (!std::is_null_pointer_v<Set>) {
      using V = std::remove_pointer_t<R>;
      p.SetObj = [set](TObject* o, TObject* v) { (static_cast<C*>(o)->*set)(static_cast<V*>(v)); };
    }
  } else if constexpr (std::is_same_v<R, String>) {
    p.GetStr = [get](const TObject* o) { return String((static_cast<const C*>(o)->*get)()); };
    if constexpr (!std::is_null_pointer_v<Set>)
      p.SetStr = [set](TObject* o, const String& v) { (static_cast<C*>(o)->*set)(v); };
  } else {
    static_assert(std::is_integral_v<R> || std::is_enum_v<R>, "unsupported property type");
    p.GetOrd = [get](const TObject* o) { return static_cast<std::int64_t>((static_cast<const C*>(o)->*get)()); };
    if constexpr (!std::is_null_pointer_v<Set>)
      p.SetOrd = [set](TObject* o, std::int64_t v) { (static_cast<C*>(o)->*set)(static_cast<R>(v)); };
  }
  return p;
}

// The type information of class T, for a property of that class type.
template <class T>
const TTypeInfo* ClassTypeInfo() {
  return &T::StaticClass()->TypeInfo;
}

// The creation function of a component class C, or null when C cannot be
// created with just an owner.
template <class C>
constexpr TClassInfo::TCreate CreatorOf() {
  if constexpr (!std::is_abstract_v<C> && std::is_constructible_v<C, Classes::TComponent*>)
    return [](Classes::TComponent* owner) -> Classes::TComponent* { return new C(owner); };
  else
    return nullptr;
}

}  // namespace System

// Gives a class its record: declares StaticClass() (defined in the class's
// source) and overrides ClassType() and UsesBaseNotification(). Leaves the
// declaration in public access.
//
// In a member of Self, &Self::Notification has the type of a pointer to a
// member of the class that declares the Notification that Self has; the
// generic lambda keeps that valid for classes without one (which answer
// false, as does an overloaded Notification).
#define ZV_CLASS(Self)                                                                                   \
 protected:                                                                                              \
  bool UsesBaseNotification() const override {                                                          \
    return []<class S>(const S*) {                                                                       \
      if constexpr (requires { typename ::System::TMemberClass<decltype(&S::Notification)>::Type; })     \
        return std::is_same_v<typename ::System::TMemberClass<decltype(&S::Notification)>::Type,         \
                              ::Classes::TComponent>;                                                    \
      else                                                                                               \
        return false;                                                                                    \
    }(this);                                                                                             \
  }                                                                                                      \
                                                                                                         \
 public:                                                                                                 \
  static ::System::TClass StaticClass();                                                                 \
  ::System::TClass ClassType() const override { return StaticClass(); }
