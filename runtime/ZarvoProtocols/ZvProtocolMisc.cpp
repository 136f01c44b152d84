/*
 * Defines the components listed without a port, one per row.
 */
#include "runtime/ZarvoProtocols/ZvProtocolMisc.h"

#define ZV_DEFINE_MISC(Unit, Name, Parent) ZV_DEFINE_UNIT(Unit, Name, Parent, )
ZV_PROTOCOL_MISC(ZV_DEFINE_MISC)
