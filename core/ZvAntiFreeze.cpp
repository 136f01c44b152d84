/*
 * Lets a busy main thread keep handling window messages: ShouldUse tells whether that applies to
 * the calling thread, and Process does one round of it.
 */
#include "core/ZvAntiFreeze.h"

#include <cstdint>

#include "runtime/ZarvoSystem/ZvGlobal.h"
#include "vcl/Forms.h"
#include "win/Messages.h"

namespace ZvAntiFreeze {

using ZvAntiFreezeBase::GAntiFreeze;

namespace {
std::int32_t gInitCount = 0;
const ZvAntiFreezeBase::TZvAntiFreezeClassMethods kClassMethods{&TZvAntiFreeze::ShouldUse};
}  // namespace

System::TClass TZvAntiFreeze::StaticClass() {
  static const System::TClassInfo info("TZvAntiFreeze", ZvAntiFreezeBase::TZvAntiFreezeBase::StaticClass(),
                                       System::CreatorOf<TZvAntiFreeze>(), {}, &kClassMethods);
  return &info;
}

TZvAntiFreeze::TZvAntiFreeze(Classes::TComponent* owner) : ZvAntiFreezeBase::TZvAntiFreezeBase(owner) {}

TZvAntiFreeze::~TZvAntiFreeze() = default;

bool TZvAntiFreeze::ShouldUse() {
  // Read once into a local, so the null test and Enabled use the same object. Other threads return
  // before touching it.
  ZvAntiFreezeBase::TZvAntiFreezeBase* active = GAntiFreeze.load(std::memory_order_acquire);
  if (!active) return false;
  if (!ZvGlobal::InMainThread()) return false;
  return active->Enabled();
}

void TZvAntiFreeze::Process() {
  if (ProcessAllMessages()) {
    Forms::Application()->ProcessMessages();
    return;
  }
  Windows::MSG msg;
  // HandleMessage can wait when the queue is empty, so peek first; PM_NOREMOVE leaves the message
  // for it to take.
  if (Windows::PeekMessageA(&msg, 0, 0, 0, Windows::PM_NOREMOVE)) Forms::Application()->HandleMessage();
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvAntiFreeze
