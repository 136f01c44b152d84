// A user's name and password that SASL mechanisms can be given.
#pragma once

#include "runtime/ZarvoSystem/ZvBaseComponent.h"

namespace ZvUserPassProvider {

class ZV_EXPORT TZvUserPassProvider : public ZvBaseComponent::TZvBaseComponent {
  ZV_CLASS(TZvUserPassProvider)
  explicit TZvUserPassProvider(Classes::TComponent* owner);
  ~TZvUserPassProvider() override;

  // Both getters return references to the members, so a caller that needs the old text after a
  // setter call must copy it first.
  const System::String& Username() const { return FUsername; }
  // Setters keep their own copy and notify nobody, so a user of the provider has to read the
  // current values itself.
  void SetUsername(const System::String& username) { FUsername = username; }
  const System::String& Password() const { return FPassword; }
  void SetPassword(const System::String& password) { FPassword = password; }

 private:
  System::String FUsername;
  System::String FPassword;
};

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvUserPassProvider
