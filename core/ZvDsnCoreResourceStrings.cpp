/*
 * Counts this unit's initialization and finalization calls and does nothing else.
 */
#include "core/ZvDsnCoreResourceStrings.h"

#include <cstdint>

namespace ZvDsnCoreResourceStrings {

namespace {
std::int32_t gInitCount = 0;
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnCoreResourceStrings
