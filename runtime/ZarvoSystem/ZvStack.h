// The socket stack: the one global stack object and what it tells of the
// host.
//
// TZvStack::Make creates the global stack and stores it in GStack; it raises
// EZvException when GStack already holds one, since the global has one owner:
// whoever called Make, through the returned pointer. Freeing that stack
// clears GStack. The stack made is a TZvStackBSDBase (ZvStackBSDBase.h), so
// GBSDStack() is live whenever GStack is.
//
// ListLocalAddresses asks the system afresh on every call (getifaddrs) and
// keeps the answer in a list of the stack's own, which the caller reads and
// must not free: the host's IPv4 addresses in dotted-quad form (the loopback
// 127.0.0.1 among them), in the order the system lists its interfaces, each
// once. A failing query raises EZvException with the system's reason.
//
// Threads: Make, freeing the stack, GStack and ListLocalAddresses (which
// rewrites the kept list) belong to one thread at a time, the main thread in
// practice; nothing else here is mutable state.
#pragma once

#include <memory>

#include "rtl/Classes.h"
#include "runtime/ZarvoSystem/ZvGlobal.h"

namespace ZvStack {

class ZV_EXPORT TZvStack : public System::TObject {
  ZV_CLASS(TZvStack)
  ~TZvStack() override;

  // The new global stack, also stored in GStack.
  static std::unique_ptr<TZvStack> Make();

  const Classes::TStringList& ListLocalAddresses();

 protected:
  TZvStack();
  // Replaces `addresses` by the host's IPv4 addresses.
  virtual void GetLocalAddresses(Classes::TStrings& addresses) const = 0;

 private:
  Classes::TStringList FLocalAddresses;
};

// The global stack, or null.
ZV_EXPORT extern TZvStack* GStack;

}  // namespace ZvStack
