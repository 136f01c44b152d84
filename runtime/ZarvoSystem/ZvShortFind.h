// Finding one character in a short text (an address, a binding item) without
// a call into the C library: its memchr pays a call, a check for the end of
// the page and a switch of vector state before it reads anything, which for
// twenty characters costs more than the search. Longer texts still go to
// memchr.
//
// Eight characters are tested at a time: each word XORed with the character
// spread over all eight bytes, then the has-a-zero-byte test. That test marks
// the first zero byte exactly (marks above it may be wrong, never below it),
// so the lowest mark is the first match. The last word overlaps the one
// before; its bytes that were already tested hold no match, so its lowest
// mark is still the first match. Every load is inside the text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace ZvGlobal {

constexpr std::size_t kShortFindMax = 64;

// Index of the first `c` among the `n` characters at `p`, or `n`.
inline std::size_t FindShort(const char* p, std::size_t n, char c) {
  if (std::endian::native != std::endian::little || n > kShortFindMax) {
    const void* at = std::memchr(p, c, n);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - p) : n;
  }
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] == c) return i;
    return n;
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t spread = kOnes * static_cast<unsigned char>(c);
  auto marks = [&](std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    w ^= spread;
    return (w - kOnes) & ~w & kHighs;
  };
  std::size_t i = 0;
  for (; i + 8 < n; i += 8)
    if (std::uint64_t m = marks(i)) return i + static_cast<std::size_t>(__builtin_ctzll(m)) / 8;
  i = n - 8;
  if (std::uint64_t m = marks(i)) return i + static_cast<std::size_t>(__builtin_ctzll(m)) / 8;
  return n;
}

}  // namespace ZvGlobal
