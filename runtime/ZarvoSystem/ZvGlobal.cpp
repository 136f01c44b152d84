#include "runtime/ZarvoSystem/ZvGlobal.h"

#include <atomic>
#include <thread>

namespace ZvGlobal {

EZvException::~EZvException() = default;
const char* EZvException::ClassName() const { return "EZvException"; }

namespace {
int gInitCount = 0;
// Written once, by the initializing thread, before any other thread can
// ask; read from every thread.
std::atomic<std::thread::id> gMainThread{};
}  // namespace

bool InMainThread() { return std::this_thread::get_id() == gMainThread.load(std::memory_order_acquire); }

void initialization() {
  if (gInitCount++ == 0) gMainThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void Finalization() {
  if (--gInitCount == 0) gMainThread.store(std::thread::id(), std::memory_order_release);
}

}  // namespace ZvGlobal
