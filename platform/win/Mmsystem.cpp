/*
 * Plays a WAVE resource through one process-wide service pointer. PlaySoundA checks the flags,
 * needs a service to be set, finds the resource and lets IsWaveFile walk its chunks before it
 * calls the service. A failed check or an exception comes back as false.
 */
#include "win/Mmsystem.h"

#include <atomic>
#include <cstring>

#include "win/Library.h"

namespace Windows {

TSoundService::~TSoundService() = default;

namespace {

std::atomic<TSoundService*> gService = nullptr;

constexpr DWORD kResourceModifiers = SND_ASYNC | SND_NODEFAULT | SND_NOSTOP | SND_NOWAIT;

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsTag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

void SetSoundService(TSoundService* service) { gService.store(service, std::memory_order_release); }

TSoundService* SoundService() { return gService.load(std::memory_order_acquire); }

bool IsWaveFile(System::TByteSpan bytes) {
  if (bytes.size() < 12 || !IsTag(bytes.data(), "RIFF") || !IsTag(bytes.data() + 8, "WAVE")) return false;
  // The stored size leaves out the 8 bytes of tag and length before it. The sum is 64-bit so that
  // a huge size cannot wrap; bytes after riffEnd are ignored.
  const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(ReadU32(bytes.data() + 4));
  if (riffEnd > bytes.size()) return false;
  bool format = false, data = false;
  // Chunks are padded to an even length.
  for (std::uint64_t at = 12; at < riffEnd;) {
    if (riffEnd - at < 8) return false;
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint64_t size = ReadU32(chunk + 4);
    if (size > riffEnd - at - 8) return false;
    if (IsTag(chunk, "fmt ")) format = size >= 16;
    if (IsTag(chunk, "data")) data = true;
    // A 5-byte chunk at 12 leads to 12 + 8 + 5 + 1 = 26. A last odd chunk may lack its pad byte,
    // since the loop then just ends.
    at += 8 + size + (size & 1);
  }
  return format && data;
}

BOOL PlaySoundA(const char* name, HMODULE module, DWORD flags) {
  // Every bit of SND_RESOURCE must be set, and a flag outside the listed modifiers is refused.
  if (!name || (flags & SND_RESOURCE) != SND_RESOURCE || (flags & ~(SND_RESOURCE | kResourceModifiers)) != 0)
    return false;
  try {
    TSoundService* service = SoundService();
    if (!service) return false;
    HRSRC res = FindResource(module, name, "WAVE");
    if (!res) return false;
    System::TByteSpan bytes(static_cast<const std::uint8_t*>(LoadResource(module, res)), SizeofResource(module, res));
    if (!IsWaveFile(bytes)) return false;
    return service->Play(TSoundRequest{name, bytes, flags});
  } catch (...) {
    return false;
  }
}

}  // namespace Windows
