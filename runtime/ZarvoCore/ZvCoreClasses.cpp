/*
 * Defines the core's component classes, one namespace for each unit: TCP, UDP, raw, I/O handlers,
 * intercepts, SOCKS and schedulers. The units follow one pattern: ZV_COMPONENT_IMPL names a class
 * and its base, gClasses lists the StaticClass functions of the unit's classes, and initialization
 * and Finalization pass the call on to that list. The units share no list, so each has to be
 * initialized and finalized on its own.
 */
#include "runtime/ZarvoCore/ZvCoreClasses.h"

using ZvBaseComponent::TUnitClasses;

namespace ZvTCPConnection {
// All five classes have Host and Port from THostPortComponent; TZvCmdTCPClient gets them through
// TZvTCPClient, TZvTCPClientCustom and TZvTCPConnection.
ZV_COMPONENT_IMPL(TZvTCPConnection, ZvHostPort::THostPortComponent)
ZV_COMPONENT_IMPL(TZvTCPClientCustom, TZvTCPConnection)
ZV_COMPONENT_IMPL(TZvTCPClient, TZvTCPClientCustom)
ZV_COMPONENT_IMPL(TZvCmdTCPClient, TZvTCPClient)
ZV_COMPONENT_IMPL(TZvSimpleServer, TZvTCPConnection)
namespace {
// A class added to the unit needs an entry here too, or Initialize and Finalize do not cover it.
// Bases stand before the classes derived from them.
TUnitClasses gClasses{&TZvTCPConnection::StaticClass, &TZvTCPClientCustom::StaticClass, &TZvTCPClient::StaticClass,
                      &TZvCmdTCPClient::StaticClass, &TZvSimpleServer::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvTCPConnection

namespace ZvUDPBase {
ZV_COMPONENT_IMPL(TZvUDPBase, ZvHostPort::THostPortComponent)
ZV_COMPONENT_IMPL(TZvUDPClient, TZvUDPBase)
namespace {
TUnitClasses gClasses{&TZvUDPBase::StaticClass, &TZvUDPClient::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvUDPBase

namespace ZvRawBase {
ZV_COMPONENT_IMPL(TZvRawBase, ZvHostPort::THostPortComponent)
ZV_COMPONENT_IMPL(TZvRawClient, TZvRawBase)
ZV_COMPONENT_IMPL(TZvIcmpClient, TZvRawClient)
namespace {
TUnitClasses gClasses{&TZvRawBase::StaticClass, &TZvRawClient::StaticClass, &TZvIcmpClient::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvRawBase

namespace ZvIOHandler {
// There are two separate families below TZvComponent: a TZvServerIOHandlerStack is not a
// TZvIOHandler, so neither can be cast to the other.
ZV_COMPONENT_IMPL(TZvIOHandler, ZvComponent::TZvComponent)
ZV_COMPONENT_IMPL(TZvIOHandlerSocket, TZvIOHandler)
ZV_COMPONENT_IMPL(TZvIOHandlerStack, TZvIOHandlerSocket)
ZV_COMPONENT_IMPL(TZvIOHandlerStream, TZvIOHandler)
ZV_COMPONENT_IMPL(TZvServerIOHandler, ZvComponent::TZvComponent)
ZV_COMPONENT_IMPL(TZvServerIOHandlerSocket, TZvServerIOHandler)
ZV_COMPONENT_IMPL(TZvServerIOHandlerStack, TZvServerIOHandlerSocket)
namespace {
TUnitClasses gClasses{&TZvIOHandler::StaticClass,       &TZvIOHandlerSocket::StaticClass,
                      &TZvIOHandlerStack::StaticClass,  &TZvIOHandlerStream::StaticClass,
                      &TZvServerIOHandler::StaticClass, &TZvServerIOHandlerSocket::StaticClass,
                      &TZvServerIOHandlerStack::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvIOHandler

namespace ZvIntercept {
// Only the debug, event, file and stream logs derive from TZvLogBase. TZvInterceptSimLog does not,
// so a test for TZvLogBase misses it.
ZV_COMPONENT_IMPL(TZvConnectionIntercept, ZvComponent::TZvComponent)
ZV_COMPONENT_IMPL(TZvInterceptSimLog, TZvConnectionIntercept)
ZV_COMPONENT_IMPL(TZvInterceptThrottler, TZvConnectionIntercept)
ZV_COMPONENT_IMPL(TZvLogBase, TZvConnectionIntercept)
ZV_COMPONENT_IMPL(TZvLogDebug, TZvLogBase)
ZV_COMPONENT_IMPL(TZvLogEvent, TZvLogBase)
ZV_COMPONENT_IMPL(TZvLogFile, TZvLogBase)
ZV_COMPONENT_IMPL(TZvLogStream, TZvLogBase)
namespace {
TUnitClasses gClasses{&TZvConnectionIntercept::StaticClass, &TZvInterceptSimLog::StaticClass,
                      &TZvInterceptThrottler::StaticClass,  &TZvLogBase::StaticClass,
                      &TZvLogDebug::StaticClass,            &TZvLogEvent::StaticClass,
                      &TZvLogFile::StaticClass,             &TZvLogStream::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvIntercept

namespace ZvSocks {
ZV_COMPONENT_IMPL(TZvSocksInfo, ZvHostPort::THostPortComponent)
namespace {
TUnitClasses gClasses{&TZvSocksInfo::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvSocks

namespace ZvScheduler {
// These classes skip TZvComponent and build on TZvBaseComponent. The pool derives from the default
// scheduler, so a test for TZvSchedulerOfThreadDefault matches both, while TZvThreadComponent is
// no scheduler at all.
ZV_COMPONENT_IMPL(TZvScheduler, ZvBaseComponent::TZvBaseComponent)
ZV_COMPONENT_IMPL(TZvSchedulerOfThread, TZvScheduler)
ZV_COMPONENT_IMPL(TZvSchedulerOfThreadDefault, TZvSchedulerOfThread)
ZV_COMPONENT_IMPL(TZvSchedulerOfThreadPool, TZvSchedulerOfThreadDefault)
ZV_COMPONENT_IMPL(TZvThreadComponent, ZvBaseComponent::TZvBaseComponent)
namespace {
TUnitClasses gClasses{&TZvScheduler::StaticClass, &TZvSchedulerOfThread::StaticClass,
                      &TZvSchedulerOfThreadDefault::StaticClass, &TZvSchedulerOfThreadPool::StaticClass,
                      &TZvThreadComponent::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }
}  // namespace ZvScheduler
