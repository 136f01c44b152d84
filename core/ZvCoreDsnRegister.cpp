#include "core/ZvCoreDsnRegister.h"

#include <cstdint>

namespace ZvCoreDsnRegister {

namespace {
std::int32_t gInitCount = 0;
}

// The editors register here as they are built.
void Register() {}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvCoreDsnRegister
