/*
 * Defines every listed server, passing each row's port to SetDefaultPort.
 */
#include "runtime/ZarvoProtocols/ZvProtocolServers.h"

#define ZV_DEFINE_SERVER(Unit, Name, Parent, port) ZV_DEFINE_UNIT(Unit, Name, Parent, SetDefaultPort(port))
ZV_PROTOCOL_SERVERS(ZV_DEFINE_SERVER)
