// Global helpers of the library's run-time.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

#include "rtl/SysUtils.h"

namespace ZvGlobal {

using SysUtils::Exception;
using System::String;
ZV_DECLARE_EXCEPTION(EZvException, Exception)

enum class TZvIPVersion { Id_IPv4, Id_IPv6 };

// The enumeration's type information, names by ordinal: "Id_IPv4", "Id_IPv6".
ZV_EXPORT const System::TTypeInfo* TypeInfoIPVersion();

// The part of `text` before the first `delim`, or all of it when `delim`
// does not occur (an empty delimiter never occurs). With deleteFlag that part
// and the delimiter are removed from `text` (all of it without a delimiter);
// without it `text` stays as it is. caseSensitive false matches the
// delimiter ignoring ASCII letter case.
ZV_EXPORT String Fetch(String& text, const String& delim, bool deleteFlag = true, bool caseSensitive = true);

// '0' to '9'.
ZV_EXPORT bool IsNumeric(char c);
ZV_EXPORT int Min(int a, int b);

// The well-known ports, ascending, each once: a fixed list that every thread
// may read, by size() and index.
ZV_EXPORT std::span<const std::int32_t> ZvPorts();

// The thread that initialized this unit, the application's main thread; no
// thread before the first initialization and after the last finalization.
// Written only then, before any other thread can ask; read from every thread.
ZV_EXPORT extern std::atomic<std::thread::id> GMainThread;

// True only on the application's main thread. Safe to call from any thread.
// Inline: the bindings ask it for every binding made and freed.
inline bool InMainThread() { return std::this_thread::get_id() == GMainThread.load(std::memory_order_acquire); }

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvGlobal
