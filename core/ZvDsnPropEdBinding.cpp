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
  for (int i = 0, n = items.Count(); i < n; ++i) {
    // Each item is used once: taken out of the list rather than copied.
    String rest = items.TakeString(i);
    if (rest.empty()) continue;
    // The brackets alone decide the version.
    const bool v6 = rest[0] == '[';
    if (v6) rest.erase(0, 1);
    String address = ZvGlobal::Fetch(rest, v6 ? kIPv6Delim : kIPv4Delim);
    std::int32_t port = SysUtils::StrToIntDef(rest, -1);
    if (!IsAddressValid(address) || port < 0 || port > kMaxPort) continue;
    TZvSocketHandle* handle = handles->Add();
    handle->SetIPVersion(v6 ? TZvIPVersion::Id_IPv6 : TZvIPVersion::Id_IPv4);
    handle->SetIP(std::move(address));
    handle->SetPort(port);
  }
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnPropEdBinding
