/*
 * Supplies run-time type information: descriptors for simple types and, for classes, TClassInfo
 * objects linked through Parent. Ancestry tests and look-ups climb that chain from the class
 * itself, so the nearest entry wins over an inherited one. The descriptors built here are
 * function-local statics, made at first use and the same object on every call.
 */
#include "rtl/System.h"

#include <strings.h>

namespace System {

namespace {

TTypeInfo MakeSimpleType(TTypeKind kind, const char* name, std::vector<String> enumNames = {}) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  t.EnumNames = std::move(enumNames);
  return t;
}

bool SameName(const String& a, const String& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

const TTypeInfo* TypeInfoInteger() {
  static const TTypeInfo t = MakeSimpleType(TTypeKind::tkInteger, "Integer");
  return &t;
}

const TTypeInfo* TypeInfoBoolean() {
  static const TTypeInfo t = MakeSimpleType(TTypeKind::tkEnumeration, "Boolean", {"False", "True"});
  return &t;
}

const TTypeInfo* TypeInfoString() {
  static const TTypeInfo t = MakeSimpleType(TTypeKind::tkString, "string");
  return &t;
}

TClassInfo::TClassInfo(const char* name, TClass parent, TCreate create, std::vector<TPropInfo> props,
                       const void* classMethods)
    : Name(name), Parent(parent), Create(create), Props(std::move(props)), ClassMethods(classMethods) {
  TypeInfo.Kind = TTypeKind::tkClass;
  TypeInfo.Name = name;
  // Points back at this very object, so a class info must stay at its address.
  TypeInfo.ClassType = this;
}

bool TClassInfo::InheritsFrom(TClass other) const {
  // Starts at the class itself, so a class counts as inheriting from itself.
  for (TClass c = this; c; c = c->Parent)
    if (c == other) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProp(const String& name) const {
  for (TClass c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->Props)
      if (SameName(p.Name, name)) return &p;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProps() const {
  std::vector<TClass> chain;
  for (TClass c = this; c; c = c->Parent) chain.push_back(c);
  std::vector<const TPropInfo*> result;
  // Runs from the root down, so inherited properties come first. A name declared again in a
  // subclass appears twice, whereas FindProp returns the subclass's.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->Props) result.push_back(&p);
  return result;
}

const void* TClassInfo::FindClassMethods() const {
  for (TClass c = this; c; c = c->Parent)
    if (c->ClassMethods) return c->ClassMethods;
  return nullptr;
}

TObject::~TObject() = default;

TClass TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, nullptr, {});
  return &info;
}

}  // namespace System
