/*
 * Builds the class records of the TCP and UDP servers, creates their bindings collections, and
 * ties each unit's classes to its initialization and Finalization. A StaticClass function makes
 * its record on the first call, asking the parent's StaticClass first, and returns the same
 * address from then on. The records name the accessors through which the published properties are
 * read and written.
 */
#include "runtime/ZarvoCore/ZvServers.h"

using ZvBaseComponent::TUnitClasses;

namespace ZvCustomTCPServer {

System::TClass TZvCustomTCPServer::StaticClass() {
  // The null creator means this record offers no way to construct the class, unlike that of
  // TZvUDPServer below. Bindings has a getter but no setter: the collection is edited in place and
  // cannot be swapped for another.
  static const System::TClassInfo info(
      "TZvCustomTCPServer", ZvComponent::TZvComponent::StaticClass(), nullptr,
      {System::Property<TZvCustomTCPServer>("Bindings", System::ClassTypeInfo<ZvSocketHandle::TZvSocketHandles>,
                                            &TZvCustomTCPServer::Bindings, nullptr),
       System::Property<TZvCustomTCPServer>("DefaultPort", System::TypeInfoInteger, &TZvCustomTCPServer::GetDefaultPort,
                                            &TZvCustomTCPServer::SetDefaultPort),
       System::Property<TZvCustomTCPServer>("MaxConnections", System::TypeInfoInteger,
                                            &TZvCustomTCPServer::MaxConnections,
                                            &TZvCustomTCPServer::SetMaxConnections)});
  return &info;
}

TZvCustomTCPServer::TZvCustomTCPServer(Classes::TComponent* owner)
    : ZvComponent::TZvComponent(owner), FBindings(std::make_unique<ZvSocketHandle::TZvSocketHandles>()) {}

// FBindings is freed here, before the base destructor runs.
TZvCustomTCPServer::~TZvCustomTCPServer() = default;

ZV_COMPONENT_IMPL(TZvTCPServer, TZvCustomTCPServer)
ZV_COMPONENT_IMPL(TZvCmdTCPServer, TZvTCPServer)

namespace {
// Takes the StaticClass functions, parent first; a class added to this unit needs its own entry.
TUnitClasses gClasses{&TZvCustomTCPServer::StaticClass, &TZvTCPServer::StaticClass, &TZvCmdTCPServer::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvCustomTCPServer

namespace ZvUDPServer {

System::TClass TZvUDPServer::StaticClass() {
  static const System::TClassInfo info(
      "TZvUDPServer", ZvUDPBase::TZvUDPBase::StaticClass(), System::CreatorOf<TZvUDPServer>(),
      {System::Property<TZvUDPServer>("Bindings", System::ClassTypeInfo<ZvSocketHandle::TZvSocketHandles>,
                                      &TZvUDPServer::Bindings, nullptr),
       System::Property<TZvUDPServer>("DefaultPort", System::TypeInfoInteger, &TZvUDPServer::GetDefaultPort,
                                      &TZvUDPServer::SetDefaultPort)});
  return &info;
}

TZvUDPServer::TZvUDPServer(Classes::TComponent* owner)
    : ZvUDPBase::TZvUDPBase(owner), FBindings(std::make_unique<ZvSocketHandle::TZvSocketHandles>()) {}

TZvUDPServer::~TZvUDPServer() = default;

namespace {
// Shares its name with the TCP unit's list, but lies in another namespace, so the two stay
// separate.
TUnitClasses gClasses{&TZvUDPServer::StaticClass};
}
void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvUDPServer
