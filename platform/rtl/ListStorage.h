// Storage for the arrays of string lists, with the last large array freed
// kept for the next one.
//
// A text reader fills a fresh temporary list with thousands of items right
// after other code freed as many small strings (a collection replaced by what
// the text holds). The C library's allocator answers a large request at that
// moment by first merging all those small freed blocks, and then carves every
// new item out of the merged space instead of handing back the blocks it just
// had. The next temporary list of about that size takes the kept array
// instead, so the heap sees no large request and the items reuse the freed
// blocks directly.
//
// - Arrays under kMinKept bytes go to the heap as they are.
// - One array at a time is kept, for the whole process, at most kMaxKept
//   bytes; freeing another replaces it. Any thread may take or give it (an
//   atomic exchange).
// - A request takes the kept array only when it is large enough; otherwise
//   the kept one stays for a later request.
#pragma once

#include <cstddef>
#include <new>

#include "rtl/System.h"

namespace Classes {

namespace ListStorage {

constexpr std::size_t kMinKept = 1024;
constexpr std::size_t kMaxKept = std::size_t{1} << 20;

// At least `bytes` bytes, aligned for any object; std::bad_alloc when there
// is no memory.
ZV_EXPORT void* Allocate(std::size_t bytes);
// Frees what Allocate(bytes) gave, with the same `bytes`.
ZV_EXPORT void Free(void* p, std::size_t bytes) noexcept;

}  // namespace ListStorage

// The allocator of a list's array.
template <class T>
struct TListAllocator {
  using value_type = T;
  TListAllocator() = default;
  template <class U>
  TListAllocator(const TListAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(ListStorage::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { ListStorage::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TListAllocator<U>&) const {
    return true;
  }
};

}  // namespace Classes
