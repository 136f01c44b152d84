// The clients that authenticate through SASL, X(Unit, Name, Parent, Port).
// Each owns its SASLMechanisms collection for its whole life (made with the
// client, freed with it; its owner is the client) and publishes it
// read-only, as the servers publish Bindings.
#pragma once

#include <memory>

#include "runtime/ZarvoProtocols/ZvProtocolBases.h"
#include "runtime/ZarvoProtocols/ZvSASLCollection.h"

#define ZV_SASL_CLIENTS(X)                                     \
  X(ZvDICT, TZvDICT, ZvTCPConnection::TZvCmdTCPClient, 2628)   \
  X(ZvIMAP4, TZvIMAP4, ZvMessageClient::TZvMessageClient, 143) \
  X(ZvPOP3, TZvPOP3, ZvMessageClient::TZvMessageClient, 110)   \
  X(ZvSMTP, TZvSMTP, ZvSMTPBase::TZvSMTPBase, 25)

#define ZV_DECLARE_SASL_CLIENT(Unit, Name, Parent, port)                                       \
  namespace Unit {                                                                             \
  class ZV_EXPORT Name : public Parent {                                                       \
    ZV_CLASS(Name)                                                                             \
    explicit Name(Classes::TComponent* owner);                                                 \
    ~Name() override;                                                                          \
    ZvSASLCollection::TZvSASLEntries* SASLMechanisms() const { return FSASLMechanisms.get(); } \
                                                                                               \
   private:                                                                                    \
    std::unique_ptr<ZvSASLCollection::TZvSASLEntries> FSASLMechanisms;                         \
  };                                                                                           \
  ZV_EXPORT void initialization();                                                             \
  ZV_EXPORT void Finalization();                                                               \
  }

ZV_SASL_CLIENTS(ZV_DECLARE_SASL_CLIENT)
