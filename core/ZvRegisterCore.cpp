/*
 * Puts the library's components on the designer's palette, with one RegisterComponents call for
 * each of five pages: clients, servers, I/O handlers, intercepts and miscellaneous. Page names
 * come from resource strings, while the components are passed as class references, so nothing is
 * created here. Register has to be called on its own, because initialization only counts.
 */
#include "core/ZvRegisterCore.h"

#include <cstdint>

#include "core/ZvAntiFreeze.h"
#include "core/ZvDsnCoreResourceStrings.h"
#include "rtl/Classes.h"
#include "runtime/ZarvoCore/ZvServers.h"

namespace ZvRegisterCore {

using namespace ZvDsnCoreResourceStrings;

namespace {
std::int32_t gInitCount = 0;
}

// The pages are registered one after another; an exception from one call leaves the later pages
// unregistered.
void Register() {
  // Each page name is a new string of its own, gone when the call is done,
  // also when the palette raises.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoClients),
                              {ZvTCPConnection::TZvTCPClient::StaticClass(), ZvUDPBase::TZvUDPClient::StaticClass(),
                               ZvTCPConnection::TZvCmdTCPClient::StaticClass(), ZvRawBase::TZvIcmpClient::StaticClass()});
  // Pages follow a component's role, not its namespace: TZvSimpleServer comes from
  // ZvTCPConnection, as two of the clients above do, yet is listed with the servers.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoServers),
                              {ZvUDPServer::TZvUDPServer::StaticClass(), ZvCustomTCPServer::TZvCmdTCPServer::StaticClass(),
                               ZvTCPConnection::TZvSimpleServer::StaticClass(),
                               ZvCustomTCPServer::TZvTCPServer::StaticClass()});
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoIOHandlers),
                              {ZvIOHandler::TZvIOHandlerStack::StaticClass(), ZvIOHandler::TZvIOHandlerStream::StaticClass(),
                               ZvIOHandler::TZvServerIOHandlerStack::StaticClass()});
  // The logging classes share this page with the other intercepts and come from the same
  // namespace.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoIntercepts),
                              {ZvIntercept::TZvConnectionIntercept::StaticClass(),
                               ZvIntercept::TZvInterceptSimLog::StaticClass(),
                               ZvIntercept::TZvInterceptThrottler::StaticClass(), ZvIntercept::TZvLogDebug::StaticClass(),
                               ZvIntercept::TZvLogEvent::StaticClass(), ZvIntercept::TZvLogFile::StaticClass(),
                               ZvIntercept::TZvLogStream::StaticClass()});
  // Holds what fits none of the four pages above: proxy settings, the anti-freeze component,
  // schedulers and the thread component.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoMisc),
                              {ZvSocks::TZvSocksInfo::StaticClass(), ZvAntiFreeze::TZvAntiFreeze::StaticClass(),
                               ZvScheduler::TZvSchedulerOfThreadDefault::StaticClass(),
                               ZvScheduler::TZvSchedulerOfThreadPool::StaticClass(),
                               ZvScheduler::TZvThreadComponent::StaticClass()});
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvRegisterCore
