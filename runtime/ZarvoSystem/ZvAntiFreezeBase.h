// The anti-freeze machinery: the base class of anti-freeze components and
// the one active anti-freeze object.
//
// An anti-freeze created outside the designer becomes the active one
// (GAntiFreeze) and stops being it when freed; a second one raises
// EZvException. Inside the designer (csDesigning) none becomes active.
// GAntiFreeze and Enabled are read from any thread: both are atomic. Only
// the main thread follows GAntiFreeze to its object (DoProcess, ShouldUse),
// since the main thread may free that object at any moment.
//
// ShouldUse is a class-level virtual operation: it is found through the
// class record (TZvAntiFreezeClassMethods), so it needs no instance.
#pragma once

#include <atomic>

#include "runtime/ZarvoSystem/ZvBaseComponent.h"

namespace ZvAntiFreezeBase {

struct TZvAntiFreezeClassMethods {
  bool (*ShouldUse)();
};

class ZV_EXPORT TZvAntiFreezeBase : public ZvBaseComponent::TZvBaseComponent {
  ZV_CLASS(TZvAntiFreezeBase)
  explicit TZvAntiFreezeBase(Classes::TComponent* owner);
  ~TZvAntiFreezeBase() override;

  // Gives the GUI's message queue one turn of service; main thread only.
  virtual void Process() = 0;
  // The class-level ShouldUse of `cls` (false for a class without one).
  static bool ShouldUseOf(System::TClass cls);
  // What the library calls while it blocks, from any thread: on the main
  // thread, when the active anti-freeze's class says to, let it process; on
  // another thread nothing, without touching GAntiFreeze or its object.
  static void DoProcess();

  bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }
  void SetEnabled(bool value) { FEnabled.store(value, std::memory_order_release); }
  bool ProcessAllMessages() const { return FProcessAllMessages; }
  void SetProcessAllMessages(bool value) { FProcessAllMessages = value; }
  int IdleTimeOut() const { return FIdleTimeOut; }
  void SetIdleTimeOut(int value) { FIdleTimeOut = value; }

 protected:
  std::atomic<bool> FEnabled{true};
  bool FProcessAllMessages = true;

 private:
  int FIdleTimeOut = 250;
};

extern ZV_EXPORT std::atomic<TZvAntiFreezeBase*> GAntiFreeze;

}  // namespace ZvAntiFreezeBase
