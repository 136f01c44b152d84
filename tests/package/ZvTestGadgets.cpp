/*
 * Describes the gadget to the run-time class system: its parent class, a creator, and three
 * properties bound to their getters and setters. The record is a function-local static, built on
 * the first StaticClass call and returned by address from then on.
 */
#include "ZvTestGadgets.h"

namespace ZvTestGadgets {

System::TClass TZvTestGadget::StaticClass() {
  static const System::TClassInfo info(
      "TZvTestGadget", Classes::TComponent::StaticClass(), System::CreatorOf<TZvTestGadget>(),
      {System::Property<TZvTestGadget>("Title", System::TypeInfoString, &TZvTestGadget::Title, &TZvTestGadget::SetTitle),
       System::Property<TZvTestGadget>("Count", System::TypeInfoInteger, &TZvTestGadget::Count, &TZvTestGadget::SetCount),
       System::Property<TZvTestGadget>("Active", System::TypeInfoBoolean, &TZvTestGadget::Active,
                                       &TZvTestGadget::SetActive)});
  return &info;
}

TZvTestGadget::TZvTestGadget(Classes::TComponent* owner) : Classes::TComponent(owner) {}

TZvTestGadget::~TZvTestGadget() = default;

}  // namespace ZvTestGadgets
