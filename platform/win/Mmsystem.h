// Sounds, the Windows way: PlaySoundA plays a WAVE resource of a module.
//
// Contract:
// - PlaySoundA(name, module, SND_RESOURCE | modifiers) finds the resource
//   NAME of the custom type "WAVE" in the module (FindResource), checks that
//   it is a RIFF WAVE file (a "RIFF" header whose length fits the resource,
//   form type "WAVE", chunks that fit, a "fmt " and a "data" chunk) and hands
//   it to the installed sound service. The modifiers taken are SND_ASYNC,
//   SND_NODEFAULT, SND_NOSTOP and SND_NOWAIT.
// - It is asynchronous whatever the flags say: the service starts the sound
//   and the call returns at once, without SND_ASYNC too. The stand-in never
//   plays a default sound, so SND_NODEFAULT changes nothing.
// - Failure is reported by the result only: false when the resource is
//   missing, is not a WAVE file, no service is installed or the service
//   cannot play it; true once the service has taken it. Nothing is thrown,
//   nothing is played on failure.
// - What the stand-in does not play returns false and plays nothing: a null
//   name (stopping the sound that plays), SND_FILENAME, SND_ALIAS,
//   SND_MEMORY without SND_RESOURCE, SND_PURGE, SND_LOOP (nothing could stop
//   it) and any flag not listed here.
// - Threads: call it on the GUI thread (the one that runs the forms); the
//   service is the front end's, runs on the calling thread, and is installed
//   and removed on that thread while no call is under way.
#pragma once

#include "rtl/Resources.h"
#include "win/Messages.h"

namespace Windows {

using System::HMODULE;

enum : DWORD {
  SND_SYNC = 0x0,
  SND_ASYNC = 0x1,
  SND_NODEFAULT = 0x2,
  SND_MEMORY = 0x4,
  SND_LOOP = 0x8,
  SND_NOSTOP = 0x10,
  SND_PURGE = 0x40,
  SND_NOWAIT = 0x2000,
  SND_ALIAS = 0x10000,
  SND_FILENAME = 0x20000,
  SND_RESOURCE = 0x40004,
};

// A sound to play. Bytes is the whole WAVE file, valid only during the
// service's call: a service that plays later keeps a copy.
struct TSoundRequest {
  System::String Name;
  System::TByteSpan Bytes;
  DWORD Flags = 0;
};

// What plays sounds; a front end installs one. Play starts the sound and
// returns at once: false when it cannot play it. It may throw; PlaySoundA
// takes that as false.
class ZV_EXPORT TSoundService {
 public:
  virtual ~TSoundService();
  virtual bool Play(const TSoundRequest& request) = 0;
};

// The caller keeps ownership; nullptr removes the service (every sound then
// fails).
ZV_EXPORT void SetSoundService(TSoundService* service);
ZV_EXPORT TSoundService* SoundService();

// Whether the bytes are a RIFF WAVE file as PlaySoundA checks it.
ZV_EXPORT bool IsWaveFile(System::TByteSpan bytes);

ZV_EXPORT BOOL PlaySoundA(const char* name, HMODULE module, DWORD flags);

}  // namespace Windows
