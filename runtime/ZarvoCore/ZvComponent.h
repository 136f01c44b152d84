// The component bases of the library's core, and the core component classes
// that the designer places. Each unit registers its classes for streaming
// when it is initialized.
#pragma once

#include "runtime/ZarvoSystem/ZvBaseComponent.h"

namespace ZvComponent {

ZV_COMPONENT(TZvInitializerComponent, ZvBaseComponent::TZvBaseComponent)
ZV_COMPONENT(TZvComponent, TZvInitializerComponent)

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvComponent

namespace ZvHostPort {

// A component that talks to one host and port.
class ZV_EXPORT THostPortComponent : public ZvComponent::TZvComponent {
  ZV_CLASS(THostPortComponent)
  explicit THostPortComponent(Classes::TComponent* owner);
  ~THostPortComponent() override;

  System::String Host() const { return FHost; }
  void SetHost(const System::String& host) { FHost = host; }
  int Port() const { return FPort; }
  void SetPort(int port) { FPort = port; }

 private:
  System::String FHost;
  int FPort = 0;
};

}  // namespace ZvHostPort
