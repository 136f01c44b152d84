// The stack over the BSD socket interface of the C library, and the global
// view of GStack as one.
//
// ListPortServices(port) answers from the system's services database
// (getservbyport_r, /etc/services): a new list, which the caller owns, of the
// official names of the services on that port, those for tcp first, then
// those for udp that are not already in it; empty when the database knows
// none, and for a port outside 0 to 65535 (which no service can have). It
// keeps no state and may be called from any thread while the stack lives.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/ZarvoSystem/ZvStack.h"

namespace ZvStackBSDBase {

class ZV_EXPORT TZvStackBSDBase : public ZvStack::TZvStack {
  ZV_CLASS(TZvStackBSDBase)
  TZvStackBSDBase();
  ~TZvStackBSDBase() override;

  std::unique_ptr<Classes::TStringList> ListPortServices(std::int32_t port) const;

 protected:
  void GetLocalAddresses(Classes::TStrings& addresses) const override;
};

// GStack as the BSD stack that it is, or null when there is no GStack (or,
// set by hand, it is another kind of stack).
ZV_EXPORT TZvStackBSDBase* GBSDStack();

}  // namespace ZvStackBSDBase
