// The anti-freeze component: keeps a GUI application's main thread
// servicing its messages while library calls block that thread.
//
// ShouldUse (class-level, any thread): true only on the main thread, while an
// active anti-freeze exists and that object's Enabled is set. Process (main
// thread only): with ProcessAllMessages, every waiting message; otherwise
// exactly one, and only when one is waiting: it never waits for a message.
#pragma once

#include "runtime/ZarvoSystem/ZvAntiFreezeBase.h"

namespace ZvAntiFreeze {

class ZV_EXPORT TZvAntiFreeze : public ZvAntiFreezeBase::TZvAntiFreezeBase {
  ZV_CLASS(TZvAntiFreeze)
  explicit TZvAntiFreeze(Classes::TComponent* owner);
  ~TZvAntiFreeze() override;

  void Process() override;
  static bool ShouldUse();
};

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvAntiFreeze
