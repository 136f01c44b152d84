// The PACKAGEINFO reader on arbitrary bytes: it either raises
// EInvalidManifest or returns a manifest that writes back to the very same
// bytes (the layout leaves no freedom).
#include <cstdint>
#include <cstdlib>

#include "rtl/Packages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SysUtils::TPackageInfo info;
  try {
    info = SysUtils::ReadPackageInfo(System::TByteSpan(data, size));
  } catch (const SysUtils::EInvalidManifest&) {
    return 0;
  }
  System::TBytes again = SysUtils::WritePackageInfo(info);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  return 0;
}
