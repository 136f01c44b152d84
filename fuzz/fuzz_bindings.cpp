// The binding text reader on arbitrary bytes: what it reads, written and read
// again, must give the very same bindings. Items it drops are not checked
// here; what it keeps must survive the writer unchanged.
#include <cstddef>
#include <cstdint>

#include "core/ZvDsnPropEdBinding.h"

using ZvSocketHandle::TZvSocketHandles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TZvSocketHandles first;
  ZvDsnPropEdBinding::FillHandleList(System::String(reinterpret_cast<const char*>(data), size), &first);
  TZvSocketHandles second;
  ZvDsnPropEdBinding::FillHandleList(ZvDsnPropEdBinding::GetListValues(&first), &second);
  if (second.Count() != first.Count()) __builtin_trap();
  for (int i = 0; i < first.Count(); ++i) {
    const auto* a = first.Items(i);
    const auto* b = second.Items(i);
    if (a->IP() != b->IP() || a->Port() != b->Port() || a->IPVersion() != b->IPVersion()) __builtin_trap();
  }
  return 0;
}
