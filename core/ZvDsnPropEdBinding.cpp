#include "core/ZvDsnPropEdBinding.h"

#include <cstdint>
#include <utility>

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace ZvDsnPropEdBinding {

using ZvGlobal::TZvIPVersion;
using ZvSocketHandle::TZvIPAddress;
using ZvSocketHandle::TZvSocketHandle;
using ZvSocketHandle::TZvSocketHandles;

namespace {

std::int32_t gInitCount = 0;

constexpr std::int32_t kMaxPort = 65535;

bool IsAddressValid(const String& address) { return TZvIPAddress::MakeAddressObject(address) != nullptr; }

}  // namespace

String FormatBinding(const String& ip, int port, TZvIPVersion version) {
  switch (version) {
    case TZvIPVersion::Id_IPv4:
      return SysUtils::Format("%s:%d", {ip, port});
    case TZvIPVersion::Id_IPv6:
      return SysUtils::Format("[%s]:%d", {ip, port});
  }
  return String();
}

String GetListValues(const TZvSocketHandles* handles) {
  String result;
  for (int i = 0, n = handles->Count(); i < n; ++i) {
    const TZvSocketHandle* handle = handles->Items(i);
    result += ',';
    result += FormatBinding(handle->IP(), handle->Port(), handle->IPVersion());
  }
  if (!result.empty()) result.erase(0, 1);
  return result;
}

void FillHandleList(const String& text, TZvSocketHandles* handles) {
  static const String kIPv6Delim = "]:";
  static const String kIPv4Delim = ":";
  handles->Clear();
  Classes::TStringList items;
  items.SetCommaText(text);
  // One buffer for every item's remainder: assigning into it reuses its storage.
  String rest;
  for (int i = 0, n = items.Count(); i < n; ++i) {
    const String& item = items.StringRef(i);
    if (item.empty()) continue;
    String address;
    TZvIPVersion version;
    if (item[0] == '[') {
      rest.assign(item, 1);
      address = ZvGlobal::Fetch(rest, kIPv6Delim);
      version = TZvIPVersion::Id_IPv6;
    } else {
      rest.assign(item);
      address = ZvGlobal::Fetch(rest, kIPv4Delim);
      version = TZvIPVersion::Id_IPv4;
    }
    std::int32_t port = SysUtils::StrToIntDef(rest, -1);
    if (!IsAddressValid(address) || port < 0 || port > kMaxPort) continue;
    TZvSocketHandle* handle = handles->Add();
    handle->SetIPVersion(version);
    handle->SetIP(std::move(address));
    handle->SetPort(port);
  }
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnPropEdBinding
