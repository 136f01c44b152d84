#include "core/ZvDsnBaseCmpEdt.h"

#include <cstdint>

namespace ZvDsnBaseCmpEdt {

namespace {
std::int32_t gInitCount = 0;
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnBaseCmpEdt
