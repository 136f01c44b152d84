/*
 * Defines every listed client, passing each row's port to SetPort.
 */
#include "runtime/ZarvoProtocols/ZvProtocolClients.h"

#define ZV_DEFINE_CLIENT(Unit, Name, Parent, port) ZV_DEFINE_UNIT(Unit, Name, Parent, SetPort(port))
ZV_PROTOCOL_CLIENTS(ZV_DEFINE_CLIENT)
