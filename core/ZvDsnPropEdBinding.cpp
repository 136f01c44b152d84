#include "core/ZvDsnPropEdBinding.h"

#include <cstdint>

namespace ZvDsnPropEdBinding {

namespace {
std::int32_t gInitCount = 0;
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnPropEdBinding
