// The protocol clients without SASL mechanisms, X(Unit, Name, Parent, Port):
// TCP clients descend from TZvTCPClientCustom, UDP ones from TZvUDPBase;
// each starts with its protocol's well-known port (0 where there is none).
#pragma once

#include "runtime/ZarvoProtocols/ZvProtocolBases.h"

// Rows follow their parents here as well: TZvSNTP descends from TZvTimeUDP and has to stay below
// it, with its own 123 in place of the parent's 37. The number 514 appears twice on purpose, for
// TZvRSH over TCP and TZvSysLog over UDP, whose port spaces are separate. TZvHTTP reaches
// TZvTCPClientCustom through TZvCustomHTTP, so it is not a TZvTCPClient. A row added here also
// enters ZV_PROTOCOL_CLASSES, and with it the count given in that header.
#define ZV_PROTOCOL_CLIENTS(X)                                     \
  X(ZvDayTime, TZvDayTime, ZvTCPConnection::TZvTCPClient, 13)      \
  X(ZvDayTimeUDP, TZvDayTimeUDP, ZvUDPBase::TZvUDPClient, 13)      \
  X(ZvDNSResolver, TZvDNSResolver, ZvUDPBase::TZvUDPClient, 53)    \
  X(ZvEcho, TZvEcho, ZvTCPConnection::TZvTCPClient, 7)             \
  X(ZvEchoUDP, TZvEchoUDP, ZvUDPBase::TZvUDPClient, 7)             \
  X(ZvFinger, TZvFinger, ZvTCPConnection::TZvTCPClient, 79)        \
  X(ZvFTP, TZvFTP, ZvExplicitTLSClient::TZvExplicitTLSClient, 21)  \
  X(ZvGopher, TZvGopher, ZvTCPConnection::TZvTCPClient, 70)        \
  X(ZvHTTP, TZvHTTP, ZvCustomHTTP::TZvCustomHTTP, 80)              \
  X(ZvIdent, TZvIdent, ZvTCPConnection::TZvTCPClient, 113)         \
  X(ZvIPMCastClient, TZvIPMCastClient, ZvUDPBase::TZvUDPClient, 0) \
  X(ZvIRC, TZvIRC, ZvTCPConnection::TZvCmdTCPClient, 6667)         \
  X(ZvLPR, TZvLPR, ZvTCPConnection::TZvTCPClient, 515)             \
  X(ZvNNTP, TZvNNTP, ZvMessageClient::TZvMessageClient, 119)       \
  X(ZvQOTD, TZvQOTD, ZvTCPConnection::TZvTCPClient, 17)            \
  X(ZvQOTDUDP, TZvQOTDUDP, ZvUDPBase::TZvUDPClient, 17)            \
  X(ZvRexec, TZvRexec, ZvRemoteCMDClient::TZvRemoteCMDClient, 512) \
  X(ZvRSH, TZvRSH, ZvRemoteCMDClient::TZvRemoteCMDClient, 514)     \
  X(ZvSMTPRelay, TZvSMTPRelay, ZvSMTPBase::TZvSMTPBase, 25)        \
  X(ZvSNMP, TZvSNMP, ZvUDPBase::TZvUDPClient, 161)                 \
  X(ZvSNPP, TZvSNPP, ZvTCPConnection::TZvCmdTCPClient, 444)        \
  X(ZvTimeUDP, TZvTimeUDP, ZvUDPBase::TZvUDPClient, 37)            \
  X(ZvSNTP, TZvSNTP, ZvTimeUDP::TZvTimeUDP, 123)                   \
  X(ZvSysLog, TZvSysLog, ZvUDPBase::TZvUDPClient, 514)             \
  X(ZvSystat, TZvSystat, ZvTCPConnection::TZvTCPClient, 11)        \
  X(ZvSystatUDP, TZvSystatUDP, ZvUDPBase::TZvUDPClient, 11)        \
  X(ZvTelnet, TZvTelnet, ZvTCPConnection::TZvTCPClient, 23)        \
  X(ZvTime, TZvTime, ZvTCPConnection::TZvTCPClient, 37)            \
  X(ZvTrivialFTP, TZvTrivialFTP, ZvUDPBase::TZvUDPClient, 69)      \
  X(ZvWhois, TZvWhois, ZvTCPConnection::TZvTCPClient, 43)

// Uses the same macro as the three-column lists; the port matters only to the definitions in the
// .cpp file.
ZV_PROTOCOL_CLIENTS(ZV_DECLARE_UNIT)
