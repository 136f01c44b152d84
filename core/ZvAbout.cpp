#include "core/ZvAbout.h"

#include <cstdint>

namespace ZvAbout {

namespace {
std::int32_t gInitCount = 0;
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvAbout
