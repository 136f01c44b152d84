// The TCP and UDP servers. Each owns its bindings collection for its whole
// life: the collection is created with the server and freed with it, so the
// Bindings pointer stays valid as long as the server exists.
#pragma once

#include <memory>

#include "runtime/ZarvoCore/ZvCoreClasses.h"
#include "runtime/ZarvoCore/ZvSocketHandle.h"

namespace ZvCustomTCPServer {

class ZV_EXPORT TZvCustomTCPServer : public ZvComponent::TZvComponent {
  ZV_CLASS(TZvCustomTCPServer)
  explicit TZvCustomTCPServer(Classes::TComponent* owner);
  ~TZvCustomTCPServer() override;

  ZvSocketHandle::TZvSocketHandles* Bindings() const { return FBindings.get(); }
  int GetDefaultPort() const { return FDefaultPort; }
  void SetDefaultPort(int port) { FDefaultPort = port; }
  int MaxConnections() const { return FMaxConnections; }
  void SetMaxConnections(int n) { FMaxConnections = n; }

 private:
  std::unique_ptr<ZvSocketHandle::TZvSocketHandles> FBindings;
  int FDefaultPort = 0;
  int FMaxConnections = 0;
};

ZV_COMPONENT(TZvTCPServer, TZvCustomTCPServer)
ZV_COMPONENT(TZvCmdTCPServer, TZvTCPServer)

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvCustomTCPServer

namespace ZvUDPServer {

class ZV_EXPORT TZvUDPServer : public ZvUDPBase::TZvUDPBase {
  ZV_CLASS(TZvUDPServer)
  explicit TZvUDPServer(Classes::TComponent* owner);
  ~TZvUDPServer() override;

  ZvSocketHandle::TZvSocketHandles* Bindings() const { return FBindings.get(); }
  int GetDefaultPort() const { return FDefaultPort; }
  void SetDefaultPort(int port) { FDefaultPort = port; }

 private:
  std::unique_ptr<ZvSocketHandle::TZvSocketHandles> FBindings;
  int FDefaultPort = 0;
};

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvUDPServer
