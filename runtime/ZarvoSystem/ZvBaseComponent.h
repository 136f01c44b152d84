// The common ancestor of every library component.
#pragma once

#include "rtl/Classes.h"

namespace ZvBaseComponent {

class ZV_EXPORT TZvBaseComponent : public Classes::TComponent {
  ZV_CLASS(TZvBaseComponent)
  explicit TZvBaseComponent(Classes::TComponent* owner);
  ~TZvBaseComponent() override;
};

// A unit's class registration, counted like every unit initialization:
// the first Initialize registers the classes for streaming, the last
// Finalize unregisters them.
class ZV_EXPORT TUnitClasses {
 public:
  using TClassFn = System::TClass (*)();
  TUnitClasses(std::initializer_list<TClassFn> classes);
  ~TUnitClasses();
  void Initialize();
  void Finalize();

 private:
  std::vector<TClassFn> FClasses;
  int FCount = 0;
};

}  // namespace ZvBaseComponent

// Declares and defines a component class that adds nothing but its place in
// the hierarchy (and, in the definition, its published properties).
#define ZV_COMPONENT(Name, Parent)                    \
  class ZV_EXPORT Name : public Parent {              \
    ZV_CLASS(Name)                                    \
    explicit Name(Classes::TComponent* owner);        \
    ~Name() override;                                 \
  };

#define ZV_COMPONENT_IMPL(Name, Parent, ...)                                                        \
  System::TClass Name::StaticClass() {                                                              \
    static const System::TClassInfo info(#Name, Parent::StaticClass(), System::CreatorOf<Name>(), \
                                         {__VA_ARGS__});                                            \
    return &info;                                                                                   \
  }                                                                                                 \
  Name::Name(Classes::TComponent* owner) : Parent(owner) {}                                         \
  Name::~Name() = default;
