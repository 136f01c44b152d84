// Global helpers of the library's run-time.
#pragma once

#include "rtl/SysUtils.h"

namespace ZvGlobal {

using SysUtils::Exception;
ZV_DECLARE_EXCEPTION(EZvException, Exception)

// True only on the thread that initialized this unit: the application's
// main thread. Safe to call from any thread.
ZV_EXPORT bool InMainThread();

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvGlobal
