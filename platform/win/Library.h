// Modules and their resources, the Windows way: LoadLibrary and FreeLibrary
// count opens of a shared object; FindResource finds a resource of a module.
#pragma once

#include <cstdint>

#include "rtl/Modules.h"

namespace Windows {

using System::HINSTANCE;
using System::HMODULE;

// A found resource; empty when none was found. Valid while its module stays
// loaded.
struct HRSRC {
  const std::uint8_t* Data = nullptr;
  std::uint32_t Size = 0;
  explicit operator bool() const { return Data != nullptr; }
};

// 0 on failure.
ZV_EXPORT HMODULE LoadLibrary(const char* path);
// Closes one LoadLibrary open (or the resource module that the module list
// opened); false for a handle that nothing opened.
ZV_EXPORT bool FreeLibrary(HMODULE module);
ZV_EXPORT HRSRC FindResource(HMODULE module, const System::TResId& name, const System::TResId& type);
ZV_EXPORT const void* LoadResource(HMODULE module, HRSRC res);
ZV_EXPORT std::uint32_t SizeofResource(HMODULE module, HRSRC res);

}  // namespace Windows
