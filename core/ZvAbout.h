// The About box.
#pragma once

#include "rtl/System.h"

namespace ZvAbout {

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvAbout
