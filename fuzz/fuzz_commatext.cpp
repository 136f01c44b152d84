// Any bytes written as comma text must give a list whose comma text reads
// back as the same items.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtl/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Classes::TStringList list;
  list.SetCommaText(std::string_view(reinterpret_cast<const char*>(data), size));
  Classes::TStringList back;
  back.SetCommaText(list.CommaText());
  if (back.Count() != list.Count()) __builtin_trap();
  for (int i = 0; i < list.Count(); ++i)
    if (back.Strings(i) != list.Strings(i)) __builtin_trap();
  return 0;
}
