// The SASL mechanisms, X(Unit, Name, Parent, ServiceName). The ones that
// send a user's name and password descend from TZvSASLUserPass.
#pragma once

#include "runtime/ZarvoProtocols/ZvSASL.h"

namespace ZvSASLUserPass {
// Declared by hand ahead of the table because rows there name it as Parent, and a base class must
// be complete before another derives from it. It does not override ServiceName, so it still
// answers "".
ZV_COMPONENT(TZvSASLUserPass, ZvSASL::TZvSASL)
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();
}  // namespace ZvSASLUserPass

// The same rows drive both the declarations and the definitions, so the two cannot drift apart. A
// Parent taken from this table would have to stand in an earlier row.
#define ZV_SASL_MECHANISMS(X)                                                   \
  X(ZvSASLAnonymous, TZvSASLAnonymous, ZvSASL::TZvSASL, "ANONYMOUS")            \
  X(ZvSASLCRAMMD5, TZvSASLCRAMMD5, ZvSASLUserPass::TZvSASLUserPass, "CRAM-MD5") \
  X(ZvSASLExternal, TZvSASLExternal, ZvSASL::TZvSASL, "EXTERNAL")               \
  X(ZvSASLLogin, TZvSASLLogin, ZvSASLUserPass::TZvSASLUserPass, "LOGIN")        \
  X(ZvSASLOTP, TZvSASLOTP, ZvSASLUserPass::TZvSASLUserPass, "OTP")              \
  X(ZvSASLPlain, TZvSASLPlain, ZvSASLUserPass::TZvSASLUserPass, "PLAIN")        \
  X(ZvSASLSKey, TZvSASLSKey, ZvSASLUserPass::TZvSASLUserPass, "SKEY")

// `service` is unused here; it is a parameter so that the same four-column rows fit this macro and
// the defining one.
#define ZV_DECLARE_SASL_MECHANISM(Unit, Name, Parent, service) \
  namespace Unit {                                             \
  class ZV_EXPORT Name : public Parent {                       \
    ZV_CLASS(Name)                                             \
    explicit Name(Classes::TComponent* owner);                 \
    ~Name() override;                                          \
    System::String ServiceName() const override;               \
  };                                                           \
  ZV_EXPORT void initialization();                             \
  ZV_EXPORT void Finalization();                               \
  }

ZV_SASL_MECHANISMS(ZV_DECLARE_SASL_MECHANISM)
