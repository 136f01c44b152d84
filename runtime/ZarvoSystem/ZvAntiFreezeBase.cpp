/*
 * Enforces a single active anti-freeze object and gives it a turn when DoProcess is called. The
 * constructor claims GAntiFreeze and the destructor releases it, both by compare-and-exchange, so
 * the check and the write are one step. DoProcess then asks the active object's class whether to
 * act before calling Process.
 */
#include "runtime/ZarvoSystem/ZvAntiFreezeBase.h"

#include "runtime/ZarvoSystem/ZvGlobal.h"

namespace ZvAntiFreezeBase {

std::atomic<TZvAntiFreezeBase*> GAntiFreeze{nullptr};

System::TClass TZvAntiFreezeBase::StaticClass() {
  // No creator is given: Process is pure virtual, so this class cannot be instantiated itself.
  static const System::TClassInfo info(
      "TZvAntiFreezeBase", ZvBaseComponent::TZvBaseComponent::StaticClass(), nullptr,
      {System::Property<TZvAntiFreezeBase>("Enabled", System::TypeInfoBoolean, &TZvAntiFreezeBase::Enabled,
                                           &TZvAntiFreezeBase::SetEnabled),
       System::Property<TZvAntiFreezeBase>("ProcessAllMessages", System::TypeInfoBoolean,
                                           &TZvAntiFreezeBase::ProcessAllMessages,
                                           &TZvAntiFreezeBase::SetProcessAllMessages),
       System::Property<TZvAntiFreezeBase>("IdleTimeOut", System::TypeInfoInteger, &TZvAntiFreezeBase::IdleTimeOut,
                                           &TZvAntiFreezeBase::SetIdleTimeOut)});
  return &info;
}

TZvAntiFreezeBase::TZvAntiFreezeBase(Classes::TComponent* owner) : ZvBaseComponent::TZvBaseComponent(owner) {
  // Returning before the claim lets several exist in the designer.
  if (IsDesigning()) return;
  TZvAntiFreezeBase* none = nullptr;
  // Succeeds just when the slot is empty. When it throws, this class's destructor does not run,
  // and the first object stays active.
  if (!GAntiFreeze.compare_exchange_strong(none, this))
    throw ZvGlobal::EZvException("Only one TZvAntiFreeze can exist per application");
}

TZvAntiFreezeBase::~TZvAntiFreezeBase() {
  TZvAntiFreezeBase* self = this;
  // Clears the slot if it holds this object; freeing a designer instance leaves another active one
  // in place.
  GAntiFreeze.compare_exchange_strong(self, nullptr);
}

bool TZvAntiFreezeBase::ShouldUseOf(System::TClass cls) {
  // The record is cast unchecked, so a descendant that supplies class methods must supply a
  // TZvAntiFreezeClassMethods.
  auto* methods = cls ? static_cast<const TZvAntiFreezeClassMethods*>(cls->FindClassMethods()) : nullptr;
  return methods && methods->ShouldUse && methods->ShouldUse();
}

void TZvAntiFreezeBase::DoProcess() {
  // The main thread may free the active object at any moment; another
  // thread must not even read the pointer it would follow.
  if (!ZvGlobal::InMainThread()) return;
  TZvAntiFreezeBase* active = GAntiFreeze.load(std::memory_order_acquire);
  // ClassType gives the object's actual class, so a descendant's own ShouldUse decides.
  if (active && ShouldUseOf(active->ClassType())) active->Process();
}

}  // namespace ZvAntiFreezeBase
