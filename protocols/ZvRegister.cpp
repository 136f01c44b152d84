/*
 * Puts the package's component classes on six palette pages, with one RegisterComponents call for
 * each page. Register loads the page name from a resource string, collects the class records
 * through StaticClass and hands both over together. The calls run in the order clients, servers,
 * intercepts, I/O handlers, SASL, miscellaneous. An exception from one of them leaves Register at
 * once: the pages before it have been handed over, and those after it have not.
 */
#include "protocols/ZvRegister.h"

#include <cstdint>

#include "core/ZvDsnCoreResourceStrings.h"
#include "rtl/Classes.h"
#include "runtime/ZarvoProtocols/ZvProtocolClasses.h"
#include "runtime/ZarvoProtocols/ZvResourceStringsProtocols.h"

namespace ZvRegister {

using namespace ZvDsnCoreResourceStrings;

namespace {
// Goes from 0 to -1 at initialization and back to 0 at finalization. Register neither reads nor
// changes it, so the palette calls do not depend on it.
std::int32_t gInitCount = 0;
}

// The shared pages are named by the core package's records, so the classes
// join the pages that the core package made; the SASL page is the run-time
// library's. Here the intercepts page comes before the I/O handlers page.
void Register() {
  // Each page name is a new string of its own, gone when the call is done,
  // also when the palette raises.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoClients), {
      ZvDayTime::TZvDayTime::StaticClass(),
      ZvDayTimeUDP::TZvDayTimeUDP::StaticClass(),
      ZvDICT::TZvDICT::StaticClass(),
      ZvDNSResolver::TZvDNSResolver::StaticClass(),
      ZvEcho::TZvEcho::StaticClass(),
      ZvEchoUDP::TZvEchoUDP::StaticClass(),
      ZvFinger::TZvFinger::StaticClass(),
      ZvFTP::TZvFTP::StaticClass(),
      ZvGopher::TZvGopher::StaticClass(),
      ZvHTTP::TZvHTTP::StaticClass(),
      ZvIdent::TZvIdent::StaticClass(),
      ZvIMAP4::TZvIMAP4::StaticClass(),
      ZvIPMCastClient::TZvIPMCastClient::StaticClass(),
      ZvIRC::TZvIRC::StaticClass(),
      ZvLPR::TZvLPR::StaticClass(),
      ZvNNTP::TZvNNTP::StaticClass(),
      ZvPOP3::TZvPOP3::StaticClass(),
      ZvQOTD::TZvQOTD::StaticClass(),
      ZvQOTDUDP::TZvQOTDUDP::StaticClass(),
      ZvRexec::TZvRexec::StaticClass(),
      ZvRSH::TZvRSH::StaticClass(),
      ZvSMTP::TZvSMTP::StaticClass(),
      ZvSMTPRelay::TZvSMTPRelay::StaticClass(),
      ZvSNMP::TZvSNMP::StaticClass(),
      ZvSNPP::TZvSNPP::StaticClass(),
      ZvSNTP::TZvSNTP::StaticClass(),
      ZvSysLog::TZvSysLog::StaticClass(),
      ZvSystat::TZvSystat::StaticClass(),
      ZvSystatUDP::TZvSystatUDP::StaticClass(),
      ZvTelnet::TZvTelnet::StaticClass(),
      ZvTime::TZvTime::StaticClass(),
      ZvTimeUDP::TZvTimeUDP::StaticClass(),
      ZvTrivialFTP::TZvTrivialFTP::StaticClass(),
      ZvWhois::TZvWhois::StaticClass()
  });
  // The class records of a list are all fetched before RegisterComponents starts, so a failing
  // StaticClass means that nothing of its page is handed over. The list is alphabetical without
  // regard to case, with the mapped port classes in their place among the servers. Spelling
  // differs between related units, as in ZvQOTDServer and ZvQotdUDPServer or ZvSysLog and
  // ZvSyslogServer, and C++ tells the cases apart, so a name cannot be derived from its neighbour.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoServers), {
      ZvChargenServer::TZvChargenServer::StaticClass(),
      ZvChargenUDPServer::TZvChargenUDPServer::StaticClass(),
      ZvDayTimeServer::TZvDayTimeServer::StaticClass(),
      ZvDayTimeUDPServer::TZvDayTimeUDPServer::StaticClass(),
      ZvDICTServer::TZvDICTServer::StaticClass(),
      ZvDISCARDServer::TZvDISCARDServer::StaticClass(),
      ZvDiscardUDPServer::TZvDiscardUDPServer::StaticClass(),
      ZvDNSServer::TZvDNSServer::StaticClass(),
      ZvECHOServer::TZvECHOServer::StaticClass(),
      ZvEchoUDPServer::TZvEchoUDPServer::StaticClass(),
      ZvFingerServer::TZvFingerServer::StaticClass(),
      ZvFTPServer::TZvFTPServer::StaticClass(),
      ZvGopherServer::TZvGopherServer::StaticClass(),
      ZvHTTPProxyServer::TZvHTTPProxyServer::StaticClass(),
      ZvHTTPServer::TZvHTTPServer::StaticClass(),
      ZvIdentServer::TZvIdentServer::StaticClass(),
      ZvIMAP4Server::TZvIMAP4Server::StaticClass(),
      ZvIPMCastServer::TZvIPMCastServer::StaticClass(),
      ZvIRCServer::TZvIRCServer::StaticClass(),
      ZvMappedFTP::TZvMappedFTP::StaticClass(),
      ZvMappedPOP3::TZvMappedPOP3::StaticClass(),
      ZvMappedPortTCP::TZvMappedPortTCP::StaticClass(),
      ZvMappedPortUDP::TZvMappedPortUDP::StaticClass(),
      ZvMappedTelnet::TZvMappedTelnet::StaticClass(),
      ZvNNTPServer::TZvNNTPServer::StaticClass(),
      ZvPOP3Server::TZvPOP3Server::StaticClass(),
      ZvQOTDServer::TZvQOTDServer::StaticClass(),
      ZvQotdUDPServer::TZvQotdUDPServer::StaticClass(),
      ZvRexecServer::TZvRexecServer::StaticClass(),
      ZvRSHServer::TZvRSHServer::StaticClass(),
      ZvSMTPServer::TZvSMTPServer::StaticClass(),
      ZvSocksServer::TZvSocksServer::StaticClass(),
      ZvSyslogServer::TZvSyslogServer::StaticClass(),
      ZvSystatServer::TZvSystatServer::StaticClass(),
      ZvSystatUDPServer::TZvSystatUDPServer::StaticClass(),
      ZvTelnetServer::TZvTelnetServer::StaticClass(),
      ZvTimeServer::TZvTimeServer::StaticClass(),
      ZvTimeUDPServer::TZvTimeUDPServer::StaticClass(),
      ZvTrivialFTPServer::TZvTrivialFTPServer::StaticClass(),
      ZvWhoIsServer::TZvWhoIsServer::StaticClass()
  });
  // This page gets only the two server intercepts that log, one to events and one to a file. The
  // connection intercepts, such as TZvInterceptThrottler, are classes of the core and do not
  // belong in this list.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoIntercepts), {
      ZvServerInterceptLogEvent::TZvServerInterceptLogEvent::StaticClass(),
      ZvServerInterceptLogFile::TZvServerInterceptLogFile::StaticClass()
  });
  // Both classes are the OpenSSL handlers, the server's first and the connection's second. The
  // plain handlers, such as TZvIOHandlerStack, are core classes and are not repeated here.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoIOHandlers), {
      ZvServerIOHandlerSSLOpenSSL::TZvServerIOHandlerSSLOpenSSL::StaticClass(),
      ZvSSLIOHandlerSocketOpenSSL::TZvSSLIOHandlerSocketOpenSSL::StaticClass()
  });
  // The name record is qualified in full because the using directive above brings in only the core
  // package's records. TZvUserPassProvider stands last and shares the page with the mechanism
  // classes.
  Classes::RegisterComponents(System::LoadResString(&ZvResourceStringsProtocols::RSRegSASL), {
      ZvSASLAnonymous::TZvSASLAnonymous::StaticClass(),
      ZvSASLCRAMMD5::TZvSASLCRAMMD5::StaticClass(),
      ZvSASLExternal::TZvSASLExternal::StaticClass(),
      ZvSASLLogin::TZvSASLLogin::StaticClass(),
      ZvSASLOTP::TZvSASLOTP::StaticClass(),
      ZvSASLPlain::TZvSASLPlain::StaticClass(),
      ZvSASLSKey::TZvSASLSKey::StaticClass(),
      ZvUserPassProvider::TZvUserPassProvider::StaticClass()
  });
  // Unlike the client and server lists, this one is not alphabetical: the encoders stand before
  // the date stamp and the decoders. The MIME, UUE, XXE and quoted-printable codings each appear
  // twice, as an encoder and as a decoder, and so do the MIME and Yenc message codings. A search
  // for one half of a pair has to look in both groups.
  Classes::RegisterComponents(System::LoadResString(&RSRegZarvoMisc), {
      ZvConnectThroughHttpProxy::TZvConnectThroughHttpProxy::StaticClass(),
      ZvCompressorZLibEx::TZvCompressorZLibEx::StaticClass(),
      ZvCookieManager::TZvCookieManager::StaticClass(),
      ZvEncoderMIME::TZvEncoderMIME::StaticClass(),
      ZvEncoderUUE::TZvEncoderUUE::StaticClass(),
      ZvEncoderXXE::TZvEncoderXXE::StaticClass(),
      ZvEncoderQuotedPrintable::TZvEncoderQuotedPrintable::StaticClass(),
      ZvDateTimeStamp::TZvDateTimeStamp::StaticClass(),
      ZvDecoderMIME::TZvDecoderMIME::StaticClass(),
      ZvDecoderUUE::TZvDecoderUUE::StaticClass(),
      ZvDecoderXXE::TZvDecoderXXE::StaticClass(),
      ZvDecoderQuotedPrintable::TZvDecoderQuotedPrintable::StaticClass(),
      ZvIPWatch::TZvIPWatch::StaticClass(),
      ZvMailBox::TZvMailBox::StaticClass(),
      ZvMessage::TZvMessage::StaticClass(),
      ZvMessageDecoderMIME::TZvMessageDecoderMIME::StaticClass(),
      ZvMessageEncoderMIME::TZvMessageEncoderMIME::StaticClass(),
      ZvMessageDecoderYenc::TZvMessageDecoderYenc::StaticClass(),
      ZvMessageEncoderYenc::TZvMessageEncoderYenc::StaticClass(),
      ZvNetworkCalculator::TZvNetworkCalculator::StaticClass(),
      ZvSysLogMessage::TZvSysLogMessage::StaticClass(),
      ZvUserManager::TZvUserManager::StaticClass(),
      ZvVCard::TZvVCard::StaticClass()
  });
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvRegister
