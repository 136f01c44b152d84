/*
 * Keeps the pointer GStack in step with the one stack object that Make creates, and fills the kept
 * address list through the virtual GetLocalAddresses.
 */
#include "runtime/ZarvoSystem/ZvStack.h"

#include "runtime/ZarvoSystem/ZvStackBSDBase.h"

namespace ZvStack {

TZvStack* GStack = nullptr;

System::TClass TZvStack::StaticClass() {
  static const System::TClassInfo info("TZvStack", System::TObject::StaticClass(), nullptr, {});
  return &info;
}

TZvStack::TZvStack() = default;

TZvStack::~TZvStack() {
  // A stack that is not the global one must not clear the pointer.
  if (GStack == this) GStack = nullptr;
}

std::unique_ptr<TZvStack> TZvStack::Make() {
  if (GStack) throw ZvGlobal::EZvException("The global stack exists already");
  auto stack = std::make_unique<ZvStackBSDBase::TZvStackBSDBase>();
  GStack = stack.get();
  return stack;
}

const Classes::TStringList& TZvStack::ListLocalAddresses() {
  GetLocalAddresses(FLocalAddresses);
  return FLocalAddresses;
}

}  // namespace ZvStack
