// The protocols package's own copies of the SASL dialog's eight texts
// (declared in the generated ZvDsnResourceStrings.rs.h from
// ZvDsnResourceStrings.rsd). They are exported and read by nothing: the
// dialog shows the core package's records of the same names.
#pragma once

#include "ZvDsnResourceStrings.rs.h"

namespace ZvDsnResourceStrings {

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnResourceStrings
