/*
 * Describes and registers a component that holds a user name and a password. The class record ties
 * each published property to its getter and setter, so streaming code can reach both values by
 * name. Initialization registers the class and the matching last finalization takes it out again.
 */
#include "runtime/ZarvoProtocols/ZvUserPassProvider.h"

namespace ZvUserPassProvider {

System::TClass TZvUserPassProvider::StaticClass() {
  // Built once, on the first call; the parent's record is completed before this one.
  static const System::TClassInfo info(
      "TZvUserPassProvider", ZvBaseComponent::TZvBaseComponent::StaticClass(),
      System::CreatorOf<TZvUserPassProvider>(),
      {System::Property<TZvUserPassProvider>("Username", System::TypeInfoString, &TZvUserPassProvider::Username,
                                             &TZvUserPassProvider::SetUsername),
       System::Property<TZvUserPassProvider>("Password", System::TypeInfoString, &TZvUserPassProvider::Password,
                                             &TZvUserPassProvider::SetPassword)});
  return &info;
}

TZvUserPassProvider::TZvUserPassProvider(Classes::TComponent* owner) : ZvBaseComponent::TZvBaseComponent(owner) {}

TZvUserPassProvider::~TZvUserPassProvider() = default;

namespace {
ZvBaseComponent::TUnitClasses gClasses{&TZvUserPassProvider::StaticClass};
}

void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvUserPassProvider
