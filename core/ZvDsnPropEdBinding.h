// The binding text and the Binding Editor dialog.
#pragma once

#include "rtl/System.h"

namespace ZvDsnPropEdBinding {

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnPropEdBinding
