// The server intercepts, the SSL I/O handlers and the other components that
// talk to no host themselves, X(Unit, Name, Parent).
#pragma once

#include "runtime/ZarvoProtocols/ZvProtocolBases.h"

// No row is the parent of another: the parents come from ZvProtocolBases.h or the core, so C++
// sets no order among the rows. The encoders show how far a change to a base reaches.
// TZvEncoderMIME descends from TZvEncoder3to4 directly, and TZvEncoderUUE and TZvEncoderXXE do so
// through TZvEncoder00E, so an edit to TZvEncoder3to4 touches all three, while
// TZvEncoderQuotedPrintable hangs straight off TZvEncoder and is not affected. The decoders mirror
// this under TZvDecoder4to3.
#define ZV_PROTOCOL_MISC(X)                                                                                     \
  X(ZvServerInterceptLogEvent, TZvServerInterceptLogEvent, ZvServerInterceptLogBase::TZvServerInterceptLogBase) \
  X(ZvServerInterceptLogFile, TZvServerInterceptLogFile, ZvServerInterceptLogBase::TZvServerInterceptLogBase)   \
  X(ZvServerIOHandlerSSLOpenSSL, TZvServerIOHandlerSSLOpenSSL,                                                  \
    ZvServerIOHandlerSSLBase::TZvServerIOHandlerSSLBase)                                                        \
  X(ZvSSLIOHandlerSocketOpenSSL, TZvSSLIOHandlerSocketOpenSSL,                                                  \
    ZvSSLIOHandlerSocketBase::TZvSSLIOHandlerSocketBase)                                                        \
  X(ZvConnectThroughHttpProxy, TZvConnectThroughHttpProxy,                                                      \
    ZvCustomTransparentProxy::TZvCustomTransparentProxy)                                                        \
  X(ZvCompressorZLibEx, TZvCompressorZLibEx, ZvZLibCompressorBase::TZvZLibCompressorBase)                       \
  X(ZvCookieManager, TZvCookieManager, ZvComponent::TZvComponent)                                               \
  X(ZvEncoderMIME, TZvEncoderMIME, ZvEncoder3to4::TZvEncoder3to4)                                               \
  X(ZvEncoderUUE, TZvEncoderUUE, ZvEncoder00E::TZvEncoder00E)                                                   \
  X(ZvEncoderXXE, TZvEncoderXXE, ZvEncoder00E::TZvEncoder00E)                                                   \
  X(ZvEncoderQuotedPrintable, TZvEncoderQuotedPrintable, ZvEncoder::TZvEncoder)                                 \
  X(ZvDateTimeStamp, TZvDateTimeStamp, ZvComponent::TZvComponent)                                               \
  X(ZvDecoderMIME, TZvDecoderMIME, ZvDecoder4to3::TZvDecoder4to3)                                               \
  X(ZvDecoderUUE, TZvDecoderUUE, ZvDecoder00E::TZvDecoder00E)                                                   \
  X(ZvDecoderXXE, TZvDecoderXXE, ZvDecoder00E::TZvDecoder00E)                                                   \
  X(ZvDecoderQuotedPrintable, TZvDecoderQuotedPrintable, ZvDecoder::TZvDecoder)                                 \
  X(ZvIPWatch, TZvIPWatch, ZvComponent::TZvComponent)                                                           \
  X(ZvMailBox, TZvMailBox, ZvComponent::TZvComponent)                                                           \
  X(ZvMessage, TZvMessage, ZvComponent::TZvComponent)                                                           \
  X(ZvMessageDecoderMIME, TZvMessageDecoderMIME, ZvMessageDecoder::TZvMessageDecoder)                           \
  X(ZvMessageEncoderMIME, TZvMessageEncoderMIME, ZvMessageEncoder::TZvMessageEncoder)                           \
  X(ZvMessageDecoderYenc, TZvMessageDecoderYenc, ZvMessageDecoder::TZvMessageDecoder)                           \
  X(ZvMessageEncoderYenc, TZvMessageEncoderYenc, ZvMessageEncoder::TZvMessageEncoder)                           \
  X(ZvNetworkCalculator, TZvNetworkCalculator, ZvComponent::TZvComponent)                                       \
  X(ZvSysLogMessage, TZvSysLogMessage, ZvComponent::TZvComponent)                                               \
  X(ZvUserManager, TZvUserManager, ZvComponent::TZvComponent)                                                   \
  X(ZvVCard, TZvVCard, ZvComponent::TZvComponent)

// The two OpenSSL handlers declared here share no ancestor below TZvComponent: one descends from
// TZvServerIOHandlerStack, the other from TZvIOHandlerStack, so neither can be passed where the
// other is expected. A component that needs a new common ancestor should get it in
// ZV_PROTOCOL_BASES, whose classes are complete by this point.
ZV_PROTOCOL_MISC(ZV_DECLARE_UNIT)
