/*
 * Answers two questions from the C library: which services use a port, and which IPv4 addresses
 * the host has. Both answers gather in string lists that take a text only when it is not there
 * yet, so the order of the first finds is kept.
 */
#include "runtime/ZarvoSystem/ZvStackBSDBase.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "rtl/UpdateScope.h"

namespace ZvStackBSDBase {

namespace {

struct TIfAddrsFree {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// The official name of the service on `port` (host order) for `protocol`, or
// the empty text. The buffer grows while the entry does not fit in it.
System::String ServiceName(std::uint16_t port, const char* protocol) {
  std::vector<char> buffer(1024);
  servent entry{};
  servent* found = nullptr;
  for (;;) {
    // ERANGE means that the entry did not fit, so the call is repeated with 2048 bytes, then 4096
    // and so on. Any other result ends the loop.
    const int rc = getservbyport_r(htons(port), protocol, &entry, buffer.data(), buffer.size(), &found);
    if (rc != ERANGE) break;
    buffer.resize(buffer.size() * 2);
  }
  return found && found->s_name ? System::String(found->s_name) : System::String();
}

}  // namespace

System::TClass TZvStackBSDBase::StaticClass() {
  static const System::TClassInfo info("TZvStackBSDBase", ZvStack::TZvStack::StaticClass(), nullptr, {});
  return &info;
}

TZvStackBSDBase::TZvStackBSDBase() = default;
TZvStackBSDBase::~TZvStackBSDBase() = default;

std::unique_ptr<Classes::TStringList> TZvStackBSDBase::ListPortServices(std::int32_t port) const {
  auto names = std::make_unique<Classes::TStringList>();
  if (port < 0 || port > 65535) return names;
  for (const char* protocol : {"tcp", "udp"}) {
    System::String name = ServiceName(static_cast<std::uint16_t>(port), protocol);
    if (!name.empty() && names->IndexOf(name) < 0) names->Add(name);
  }
  return names;
}

void TZvStackBSDBase::GetLocalAddresses(Classes::TStrings& addresses) const {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0)
    throw ZvGlobal::EZvException(System::String("Cannot list the local addresses: ") + std::strerror(errno));
  // Owned from here on, so the system's list is freed even when filling `addresses` throws.
  const std::unique_ptr<ifaddrs, TIfAddrsFree> list(raw);
  Classes::UnderUpdate(addresses, [&] {
    addresses.Clear();
    for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
      // An interface may have no address at all; the null test must come before the family is
      // read.
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN];
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
      if (addresses.IndexOf(text) < 0) addresses.Add(text);
    }
  });
}

TZvStackBSDBase* GBSDStack() {
  ZvStack::TZvStack* stack = ZvStack::GStack;
  // The class is checked before the cast, since GStack can be set to another kind of stack.
  return stack && stack->Is<TZvStackBSDBase>() ? static_cast<TZvStackBSDBase*>(stack) : nullptr;
}

}  // namespace ZvStackBSDBase
