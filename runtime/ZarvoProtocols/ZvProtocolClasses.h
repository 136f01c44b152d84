// Every class of the protocols run-time package. ZV_PROTOCOL_CLASSES(X)
// lists the 109 that the design-time package registers on the palette, as
// X(Unit, Name, Parent, ...); their ancestors of this package are in
// ZV_PROTOCOL_BASES and ZvSASLUserPass.
#pragma once

#include "runtime/ZarvoProtocols/ZvProtocolBases.h"
#include "runtime/ZarvoProtocols/ZvProtocolClients.h"
#include "runtime/ZarvoProtocols/ZvProtocolMisc.h"
#include "runtime/ZarvoProtocols/ZvProtocolServers.h"
#include "runtime/ZarvoProtocols/ZvSASL.h"
#include "runtime/ZarvoProtocols/ZvSASLClients.h"
#include "runtime/ZarvoProtocols/ZvSASLCollection.h"
#include "runtime/ZarvoProtocols/ZvSASLMechanisms.h"
#include "runtime/ZarvoProtocols/ZvUserPassProvider.h"

#define ZV_PROTOCOL_CLASSES(X) \
  ZV_PROTOCOL_CLIENTS(X)       \
  ZV_SASL_CLIENTS(X)           \
  ZV_PROTOCOL_SERVERS(X)       \
  ZV_PROTOCOL_MISC(X)          \
  ZV_SASL_MECHANISMS(X)        \
  X(ZvUserPassProvider, TZvUserPassProvider, ZvBaseComponent::TZvBaseComponent)
