// The protocol servers, X(Unit, Name, Parent, DefaultPort): TCP servers
// descend from TZvTCPServer and UDP ones from TZvUDPServer, so that every
// one carries Bindings and DefaultPort; each starts with its protocol's
// well-known port as DefaultPort (0 where there is none, as for the mapped
// ports, which take the port they are given).
#pragma once

#include "runtime/ZarvoProtocols/ZvProtocolBases.h"

// Order matters for the mapped ports: TZvMappedPOP3 descends from TZvMappedTelnet, which descends
// from TZvMappedPortTCP, so the three rows have to stay in that sequence, with 0, 23 and 110 as
// their own ports. SetDefaultPort just stores the number; it adds no binding, so a new
// TZvChargenServer has DefaultPort 19 and an empty Bindings collection. A TCP and a UDP server may
// carry the same number, as the two daytime servers do with 13, because the protocols have
// separate port spaces.
#define ZV_PROTOCOL_SERVERS(X)                                                       \
  X(ZvChargenServer, TZvChargenServer, ZvCustomTCPServer::TZvTCPServer, 19)          \
  X(ZvChargenUDPServer, TZvChargenUDPServer, ZvUDPServer::TZvUDPServer, 19)          \
  X(ZvDayTimeServer, TZvDayTimeServer, ZvCustomTCPServer::TZvTCPServer, 13)          \
  X(ZvDayTimeUDPServer, TZvDayTimeUDPServer, ZvUDPServer::TZvUDPServer, 13)          \
  X(ZvDICTServer, TZvDICTServer, ZvCustomTCPServer::TZvCmdTCPServer, 2628)           \
  X(ZvDISCARDServer, TZvDISCARDServer, ZvCustomTCPServer::TZvTCPServer, 9)           \
  X(ZvDiscardUDPServer, TZvDiscardUDPServer, ZvUDPServer::TZvUDPServer, 9)           \
  X(ZvDNSServer, TZvDNSServer, ZvUDPServer::TZvUDPServer, 53)                        \
  X(ZvECHOServer, TZvECHOServer, ZvCustomTCPServer::TZvTCPServer, 7)                 \
  X(ZvEchoUDPServer, TZvEchoUDPServer, ZvUDPServer::TZvUDPServer, 7)                 \
  X(ZvFingerServer, TZvFingerServer, ZvCustomTCPServer::TZvTCPServer, 79)            \
  X(ZvFTPServer, TZvFTPServer, ZvExplicitTLSServer::TZvExplicitTLSServer, 21)        \
  X(ZvGopherServer, TZvGopherServer, ZvCustomTCPServer::TZvTCPServer, 70)            \
  X(ZvHTTPProxyServer, TZvHTTPProxyServer, ZvCustomTCPServer::TZvCmdTCPServer, 8080) \
  X(ZvHTTPServer, TZvHTTPServer, ZvCustomHTTPServer::TZvCustomHTTPServer, 80)        \
  X(ZvIdentServer, TZvIdentServer, ZvCustomTCPServer::TZvTCPServer, 113)             \
  X(ZvIMAP4Server, TZvIMAP4Server, ZvExplicitTLSServer::TZvExplicitTLSServer, 143)   \
  X(ZvIPMCastServer, TZvIPMCastServer, ZvUDPServer::TZvUDPServer, 0)                 \
  X(ZvIRCServer, TZvIRCServer, ZvCustomTCPServer::TZvCmdTCPServer, 6667)             \
  X(ZvMappedPortTCP, TZvMappedPortTCP, ZvCustomTCPServer::TZvTCPServer, 0)           \
  X(ZvMappedTelnet, TZvMappedTelnet, ZvMappedPortTCP::TZvMappedPortTCP, 23)          \
  X(ZvMappedFTP, TZvMappedFTP, ZvMappedPortTCP::TZvMappedPortTCP, 21)                \
  X(ZvMappedPOP3, TZvMappedPOP3, ZvMappedTelnet::TZvMappedTelnet, 110)               \
  X(ZvMappedPortUDP, TZvMappedPortUDP, ZvUDPServer::TZvUDPServer, 0)                 \
  X(ZvNNTPServer, TZvNNTPServer, ZvExplicitTLSServer::TZvExplicitTLSServer, 119)     \
  X(ZvPOP3Server, TZvPOP3Server, ZvExplicitTLSServer::TZvExplicitTLSServer, 110)     \
  X(ZvQOTDServer, TZvQOTDServer, ZvCustomTCPServer::TZvTCPServer, 17)                \
  X(ZvQotdUDPServer, TZvQotdUDPServer, ZvUDPServer::TZvUDPServer, 17)                \
  X(ZvRexecServer, TZvRexecServer, ZvRemoteCMDServer::TZvRemoteCMDServer, 512)       \
  X(ZvRSHServer, TZvRSHServer, ZvRemoteCMDServer::TZvRemoteCMDServer, 514)           \
  X(ZvSMTPServer, TZvSMTPServer, ZvExplicitTLSServer::TZvExplicitTLSServer, 25)      \
  X(ZvSocksServer, TZvSocksServer, ZvCustomTCPServer::TZvCmdTCPServer, 1080)         \
  X(ZvSyslogServer, TZvSyslogServer, ZvUDPServer::TZvUDPServer, 514)                 \
  X(ZvSystatServer, TZvSystatServer, ZvCustomTCPServer::TZvTCPServer, 11)            \
  X(ZvSystatUDPServer, TZvSystatUDPServer, ZvUDPServer::TZvUDPServer, 11)            \
  X(ZvTelnetServer, TZvTelnetServer, ZvCustomTCPServer::TZvTCPServer, 23)            \
  X(ZvTimeServer, TZvTimeServer, ZvCustomTCPServer::TZvTCPServer, 37)                \
  X(ZvTimeUDPServer, TZvTimeUDPServer, ZvUDPServer::TZvUDPServer, 37)                \
  X(ZvTrivialFTPServer, TZvTrivialFTPServer, ZvUDPServer::TZvUDPServer, 69)          \
  X(ZvWhoIsServer, TZvWhoIsServer, ZvCustomTCPServer::TZvTCPServer, 43)

// Some TCP rows start with equal ports, such as TZvFTPServer and TZvMappedFTP with 21, or
// TZvPOP3Server and TZvMappedPOP3 with 110; two of them listening on the same address need
// different ports. The FTP, IMAP4, NNTP, POP3 and SMTP servers go through TZvExplicitTLSServer and
// TZvCmdTCPServer to TZvTCPServer, so a change to either of those two reaches all five. As with
// the clients, a new row also joins ZV_PROTOCOL_CLASSES.
ZV_PROTOCOL_SERVERS(ZV_DECLARE_UNIT)
