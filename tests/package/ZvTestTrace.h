// The test run-time package: a trace that the test packages write to and the
// tests read, and one unit with initialization work.
#pragma once

#include <vector>

#include "rtl/System.h"

namespace ZvTestTrace {

ZV_EXPORT void Log(const System::String& event);
// Every event since the last Take, in order.
ZV_EXPORT std::vector<System::String> Take();
// Makes the next initialization of ZvTestRuntimeUnit raise.
ZV_EXPORT void FailNextInit();

}  // namespace ZvTestTrace

namespace ZvTestRuntimeUnit {

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvTestRuntimeUnit
