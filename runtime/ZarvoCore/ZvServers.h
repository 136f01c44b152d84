// The TCP and UDP servers.
#pragma once

#include "runtime/ZarvoCore/ZvCoreClasses.h"

namespace ZvCustomTCPServer {

class ZV_EXPORT TZvCustomTCPServer : public ZvComponent::TZvComponent {
  ZV_CLASS(TZvCustomTCPServer)
  explicit TZvCustomTCPServer(Classes::TComponent* owner);
  ~TZvCustomTCPServer() override;

  int GetDefaultPort() const { return FDefaultPort; }
  void SetDefaultPort(int port) { FDefaultPort = port; }
  int MaxConnections() const { return FMaxConnections; }
  void SetMaxConnections(int n) { FMaxConnections = n; }

 private:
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

  int GetDefaultPort() const { return FDefaultPort; }
  void SetDefaultPort(int port) { FDefaultPort = port; }

 private:
  int FDefaultPort = 0;
};

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvUDPServer
