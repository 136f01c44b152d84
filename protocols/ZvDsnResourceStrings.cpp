/*
 * Counts the unit's initialization down and its finalization up, touching no text.
 */
#include "protocols/ZvDsnResourceStrings.h"

#include <cstdint>

namespace ZvDsnResourceStrings {

namespace {
std::int32_t gInitCount = 0;
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnResourceStrings
