// Registers the core package's designer editors.
#pragma once

#include "rtl/System.h"

namespace ZvCoreDsnRegister {

ZV_EXPORT void Register();

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvCoreDsnRegister
