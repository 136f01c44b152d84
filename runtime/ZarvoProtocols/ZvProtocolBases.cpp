/*
 * Defines the shared ancestors, one per row, with no constructor setting.
 */
#include "runtime/ZarvoProtocols/ZvProtocolBases.h"

#define ZV_DEFINE_BASE(Unit, Name, Parent) ZV_DEFINE_UNIT(Unit, Name, Parent, )
ZV_PROTOCOL_BASES(ZV_DEFINE_BASE)
