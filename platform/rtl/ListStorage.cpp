#include "rtl/ListStorage.h"

#include <atomic>
#include <limits>

namespace Classes::ListStorage {

namespace {

// In front of every array of kMinKept bytes or more: how many bytes follow,
// which may be more than the list asked for when it got the kept array.
struct alignas(std::max_align_t) THeader {
  std::size_t Size;
};

std::atomic<THeader*> gKept{nullptr};

// The kept array goes back to the heap when the library unloads.
struct TKeptRelease {
  ~TKeptRelease() { ::operator delete(gKept.exchange(nullptr)); }
} gKeptRelease;

}  // namespace

void* Allocate(std::size_t bytes) {
  if (bytes < kMinKept) return ::operator new(bytes);
  if (THeader* kept = gKept.exchange(nullptr, std::memory_order_acq_rel)) {
    if (kept->Size >= bytes) return kept + 1;
    // Too small for this list: kept for a later one, unless another array
    // was kept meanwhile.
    THeader* none = nullptr;
    if (!gKept.compare_exchange_strong(none, kept, std::memory_order_acq_rel)) ::operator delete(kept);
  }
  if (bytes > std::numeric_limits<std::size_t>::max() - sizeof(THeader)) throw std::bad_alloc();
  auto* block = static_cast<THeader*>(::operator new(sizeof(THeader) + bytes));
  block->Size = bytes;
  return block + 1;
}

void Free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kMinKept) {
    ::operator delete(p);
    return;
  }
  THeader* block = static_cast<THeader*>(p) - 1;
  if (block->Size > kMaxKept) {
    ::operator delete(block);
    return;
  }
  ::operator delete(gKept.exchange(block, std::memory_order_acq_rel));
}

}  // namespace Classes::ListStorage
