// The core component classes, by unit.
#pragma once

#include "runtime/ZarvoCore/ZvComponent.h"

namespace ZvTCPConnection {
// ZV_COMPONENT takes the class and then its parent, and a parent has to stand above its
// descendants, since C++ derives only from a complete class. TZvCmdTCPClient sits three steps
// below TZvTCPConnection, so a change to a class on that path reaches it too.
ZV_COMPONENT(TZvTCPConnection, ZvHostPort::THostPortComponent)
ZV_COMPONENT(TZvTCPClientCustom, TZvTCPConnection)
ZV_COMPONENT(TZvTCPClient, TZvTCPClientCustom)
ZV_COMPONENT(TZvCmdTCPClient, TZvTCPClient)
ZV_COMPONENT(TZvSimpleServer, TZvTCPConnection)
ZV_EXPORT void initialization();
// The units export the same two function names; the namespace alone keeps them apart, so a call
// has to name its unit.
ZV_EXPORT void Finalization();
}  // namespace ZvTCPConnection

namespace ZvUDPBase {
// Parent of the client below and also of TZvUDPServer in ZvServers.h, so a member added here shows
// up on both sides.
ZV_COMPONENT(TZvUDPBase, ZvHostPort::THostPortComponent)
ZV_COMPONENT(TZvUDPClient, TZvUDPBase)
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();
}  // namespace ZvUDPBase

namespace ZvRawBase {
ZV_COMPONENT(TZvRawBase, ZvHostPort::THostPortComponent)
ZV_COMPONENT(TZvRawClient, TZvRawBase)
ZV_COMPONENT(TZvIcmpClient, TZvRawClient)
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();
}  // namespace ZvRawBase

namespace ZvIOHandler {
// Two trees that meet only in TZvComponent: the classes under TZvIOHandler and those under
// TZvServerIOHandler. Neither kind can stand in for the other.
ZV_COMPONENT(TZvIOHandler, ZvComponent::TZvComponent)
ZV_COMPONENT(TZvIOHandlerSocket, TZvIOHandler)
ZV_COMPONENT(TZvIOHandlerStack, TZvIOHandlerSocket)
ZV_COMPONENT(TZvIOHandlerStream, TZvIOHandler)
ZV_COMPONENT(TZvServerIOHandler, ZvComponent::TZvComponent)
ZV_COMPONENT(TZvServerIOHandlerSocket, TZvServerIOHandler)
ZV_COMPONENT(TZvServerIOHandlerStack, TZvServerIOHandlerSocket)
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();
}  // namespace ZvIOHandler

namespace ZvIntercept {
ZV_COMPONENT(TZvConnectionIntercept, ZvComponent::TZvComponent)
ZV_COMPONENT(TZvInterceptSimLog, TZvConnectionIntercept)
ZV_COMPONENT(TZvInterceptThrottler, TZvConnectionIntercept)
ZV_COMPONENT(TZvLogBase, TZvConnectionIntercept)
ZV_COMPONENT(TZvLogDebug, TZvLogBase)
ZV_COMPONENT(TZvLogEvent, TZvLogBase)
ZV_COMPONENT(TZvLogFile, TZvLogBase)
ZV_COMPONENT(TZvLogStream, TZvLogBase)
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();
}  // namespace ZvIntercept

namespace ZvSocks {
ZV_COMPONENT(TZvSocksInfo, ZvHostPort::THostPortComponent)
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();
}  // namespace ZvSocks

namespace ZvScheduler {
// A TZvSchedulerOfThreadPool is also a TZvSchedulerOfThreadDefault, so code written for the latter
// takes both.
ZV_COMPONENT(TZvScheduler, ZvBaseComponent::TZvBaseComponent)
ZV_COMPONENT(TZvSchedulerOfThread, TZvScheduler)
ZV_COMPONENT(TZvSchedulerOfThreadDefault, TZvSchedulerOfThread)
ZV_COMPONENT(TZvSchedulerOfThreadPool, TZvSchedulerOfThreadDefault)
ZV_COMPONENT(TZvThreadComponent, ZvBaseComponent::TZvBaseComponent)
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();
}  // namespace ZvScheduler
