#include "ZvTestTrace.h"

#include <mutex>
#include <utility>

#include "rtl/SysUtils.h"

namespace ZvTestTrace {

namespace {
std::mutex gLock;
std::vector<System::String> gEvents;
bool gFailNextInit = false;
}  // namespace

void Log(const System::String& event) {
  std::lock_guard lock(gLock);
  gEvents.push_back(event);
}

std::vector<System::String> Take() {
  std::lock_guard lock(gLock);
  return std::exchange(gEvents, {});
}

void FailNextInit() {
  std::lock_guard lock(gLock);
  gFailNextInit = true;
}

}  // namespace ZvTestTrace

namespace ZvTestRuntimeUnit {

namespace {
int gInitCount = 0;
}

// Counted like every run-time unit: the body runs for the first package
// that initializes the unit and the last one that finalizes it.
void initialization() {
  {
    std::lock_guard lock(ZvTestTrace::gLock);
    if (std::exchange(ZvTestTrace::gFailNextInit, false)) throw SysUtils::Exception("ZvTestRuntimeUnit failed to initialize");
  }
  if (gInitCount++ == 0) ZvTestTrace::Log("initialization ZvTestRuntimeUnit");
}

void Finalization() {
  if (--gInitCount == 0) ZvTestTrace::Log("Finalization ZvTestRuntimeUnit");
}

}  // namespace ZvTestRuntimeUnit
