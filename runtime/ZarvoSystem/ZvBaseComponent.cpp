/*
 * Implements the component base and the counted class registration that units share.
 */
#include "runtime/ZarvoSystem/ZvBaseComponent.h"

namespace ZvBaseComponent {

System::TClass TZvBaseComponent::StaticClass() {
  static const System::TClassInfo info("TZvBaseComponent", Classes::TComponent::StaticClass(), nullptr, {});
  return &info;
}

TZvBaseComponent::TZvBaseComponent(Classes::TComponent* owner) : Classes::TComponent(owner) {}

TZvBaseComponent::~TZvBaseComponent() = default;

TUnitClasses::TUnitClasses(std::initializer_list<TClassFn> classes) : FClasses(classes) {}

TUnitClasses::~TUnitClasses() = default;

void TUnitClasses::Initialize() {
  // Two Initialize calls register once and take two Finalize calls to undo.
  if (FCount++ > 0) return;
  for (TClassFn c : FClasses) Classes::RegisterClass(c());
}

void TUnitClasses::Finalize() {
  // The zero test comes first so that a surplus Finalize cannot drive the count negative and make
  // a later Initialize skip registration.
  if (FCount == 0 || --FCount > 0) return;
  for (TClassFn c : FClasses) Classes::UnRegisterClass(c());
}

}  // namespace ZvBaseComponent
