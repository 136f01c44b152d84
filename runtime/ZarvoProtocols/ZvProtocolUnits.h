// How the package declares its many one-class units compactly. A unit is a
// namespace holding one component class that adds nothing but its place in
// the hierarchy (and what its constructor sets), and the unit's
// initialization pair, which registers the class for streaming (counted, as
// every unit initialization is).
//
// The group headers list their units in tables, X(Unit, Name, Parent, ...):
// expanding a table with ZV_DECLARE_UNIT declares every unit of it; the
// group's source expands it with ZV_DEFINE_UNIT. A parent from the same
// table must come before its children.
#pragma once

#include "runtime/ZarvoSystem/ZvBaseComponent.h"

#define ZV_DECLARE_UNIT(Unit, Name, Parent, ...) \
  namespace Unit {                               \
  ZV_COMPONENT(Name, Parent)                     \
  ZV_EXPORT void initialization();               \
  ZV_EXPORT void Finalization();                 \
  }

// `init` is the constructor's body (it may be empty).
#define ZV_DEFINE_UNIT(Unit, Name, Parent, init)                                                  \
  namespace Unit {                                                                                \
  System::TClass Name::StaticClass() {                                                            \
    static const System::TClassInfo info(#Name, Parent::StaticClass(), System::CreatorOf<Name>(), \
                                         {});                                                     \
    return &info;                                                                                 \
  }                                                                                               \
  Name::Name(Classes::TComponent* owner) : Parent(owner) { init; }                                \
  Name::~Name() = default;                                                                        \
  namespace {                                                                                     \
  ZvBaseComponent::TUnitClasses gClasses{&Name::StaticClass};                                     \
  }                                                                                               \
  void initialization() { gClasses.Initialize(); }                                                \
  void Finalization() { gClasses.Finalize(); }                                                    \
  }
