/*
 * Defines the two lowest component classes of the core and, on top of them, a component with a
 * host and a port. The first unit's initialization and finalization act on a list of its classes.
 */
#include "runtime/ZarvoCore/ZvComponent.h"

namespace ZvComponent {

// Name and base repeat the ZV_COMPONENT line in the header, so the two change together.
ZV_COMPONENT_IMPL(TZvInitializerComponent, ZvBaseComponent::TZvBaseComponent)
ZV_COMPONENT_IMPL(TZvComponent, TZvInitializerComponent)

namespace {
ZvBaseComponent::TUnitClasses gClasses{&TZvInitializerComponent::StaticClass, &TZvComponent::StaticClass};
}

void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvComponent

namespace ZvHostPort {

// Classes derived from this one inherit both properties through its class record.
System::TClass THostPortComponent::StaticClass() {
  static const System::TClassInfo info(
      "THostPortComponent", ZvComponent::TZvComponent::StaticClass(), nullptr,
      {System::Property<THostPortComponent>("Host", System::TypeInfoString, &THostPortComponent::Host,
                                            &THostPortComponent::SetHost),
       System::Property<THostPortComponent>("Port", System::TypeInfoInteger, &THostPortComponent::Port,
                                            &THostPortComponent::SetPort)});
  return &info;
}

THostPortComponent::THostPortComponent(Classes::TComponent* owner) : ZvComponent::TZvComponent(owner) {}

THostPortComponent::~THostPortComponent() = default;

}  // namespace ZvHostPort
