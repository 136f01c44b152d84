// The component editor of the About verb.
#pragma once

#include "rtl/System.h"

namespace ZvDsnBaseCmpEdt {

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnBaseCmpEdt
