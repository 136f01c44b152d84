// The ancestors that the package's components share beyond the core's:
// one unit each, X(Unit, Name, Parent).
#pragma once

#include "runtime/ZarvoCore/ZvServers.h"
#include "runtime/ZarvoProtocols/ZvProtocolUnits.h"

// The list takes a macro name and applies it to each row, so the declarations below and the
// definitions in the .cpp file cannot drift apart. A row whose parent is another row has to follow
// it: ZvEncoder, then ZvEncoder3to4, then ZvEncoder00E. Do not put a // comment inside the list:
// the backslash joins lines before comments are removed, so it would swallow the rows after it.
#define ZV_PROTOCOL_BASES(X)                                                                   \
  X(ZvExplicitTLSClient, TZvExplicitTLSClient, ZvTCPConnection::TZvCmdTCPClient)               \
  X(ZvMessageClient, TZvMessageClient, ZvExplicitTLSClient::TZvExplicitTLSClient)              \
  X(ZvSMTPBase, TZvSMTPBase, ZvMessageClient::TZvMessageClient)                                \
  X(ZvCustomHTTP, TZvCustomHTTP, ZvTCPConnection::TZvTCPClientCustom)                          \
  X(ZvRemoteCMDClient, TZvRemoteCMDClient, ZvTCPConnection::TZvTCPClient)                      \
  X(ZvExplicitTLSServer, TZvExplicitTLSServer, ZvCustomTCPServer::TZvCmdTCPServer)             \
  X(ZvCustomHTTPServer, TZvCustomHTTPServer, ZvCustomTCPServer::TZvTCPServer)                  \
  X(ZvRemoteCMDServer, TZvRemoteCMDServer, ZvCustomTCPServer::TZvTCPServer)                    \
  X(ZvServerInterceptLogBase, TZvServerInterceptLogBase, ZvComponent::TZvComponent)            \
  X(ZvSSLIOHandlerSocketBase, TZvSSLIOHandlerSocketBase, ZvIOHandler::TZvIOHandlerStack)       \
  X(ZvServerIOHandlerSSLBase, TZvServerIOHandlerSSLBase, ZvIOHandler::TZvServerIOHandlerStack) \
  X(ZvCustomTransparentProxy, TZvCustomTransparentProxy, ZvComponent::TZvComponent)            \
  X(ZvZLibCompressorBase, TZvZLibCompressorBase, ZvBaseComponent::TZvBaseComponent)            \
  X(ZvEncoder, TZvEncoder, ZvBaseComponent::TZvBaseComponent)                                  \
  X(ZvDecoder, TZvDecoder, ZvBaseComponent::TZvBaseComponent)                                  \
  X(ZvEncoder3to4, TZvEncoder3to4, ZvEncoder::TZvEncoder)                                      \
  X(ZvDecoder4to3, TZvDecoder4to3, ZvDecoder::TZvDecoder)                                      \
  X(ZvEncoder00E, TZvEncoder00E, ZvEncoder3to4::TZvEncoder3to4)                                \
  X(ZvDecoder00E, TZvDecoder00E, ZvDecoder4to3::TZvDecoder4to3)                                \
  X(ZvMessageDecoder, TZvMessageDecoder, ZvComponent::TZvComponent)                            \
  X(ZvMessageEncoder, TZvMessageEncoder, ZvComponent::TZvComponent)

// Declares one class per row, each in a namespace named after its unit, which is why a later row
// can write its parent as ZvMessageClient::TZvMessageClient. ZvServers.h has to come first, as it
// supplies the core parents.
ZV_PROTOCOL_BASES(ZV_DECLARE_UNIT)
