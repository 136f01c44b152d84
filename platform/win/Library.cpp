/*
 * Thin calls over the System module functions; an HRSRC already carries pointer and size, so
 * loading and sizing a resource only read its fields.
 */
#include "win/Library.h"

namespace Windows {

HMODULE LoadLibrary(const char* path) { return path ? System::LoadModule(path) : 0; }

bool FreeLibrary(HMODULE module) { return System::ReleaseModule(module); }

HRSRC FindResource(HMODULE module, const System::TResId& name, const System::TResId& type) {
  // FindModuleResource takes the type before the name, the reverse of this function.
  auto bytes = System::FindModuleResource(module, type, name);
  if (!bytes) return HRSRC{};
  // An empty resource still counts as found.
  static const std::uint8_t kEmpty = 0;
  return HRSRC{bytes->empty() ? &kEmpty : bytes->data(), static_cast<std::uint32_t>(bytes->size())};
}

const void* LoadResource(HMODULE, HRSRC res) { return res.Data; }

std::uint32_t SizeofResource(HMODULE, HRSRC res) { return res.Size; }

}  // namespace Windows
