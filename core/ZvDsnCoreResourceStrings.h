// The core package's texts: 42 resource-string records (declared in the
// generated ZvDsnCoreResourceStrings.rs.h from ZvDsnCoreResourceStrings.rsd).
#pragma once

#include "ZvDsnCoreResourceStrings.rs.h"

namespace ZvDsnCoreResourceStrings {

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnCoreResourceStrings
