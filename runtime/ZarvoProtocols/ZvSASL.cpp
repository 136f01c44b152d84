/*
 * Maintains one mutex-guarded list of SASL mechanisms, which each mechanism joins in the base
 * constructor and leaves in the base destructor. Readers reach it through LockList or TryLockList,
 * whose result carries the held lock with it. The mutex is not recursive, so a thread holding such
 * a result must not create or free a mechanism until it lets go.
 */
#include "runtime/ZarvoProtocols/ZvSASL.h"

#include <algorithm>

#include "runtime/ZarvoProtocols/ZvSASLCollection.h"

namespace ZvSASL {

System::TClass TZvSASL::StaticClass() {
  static const System::TClassInfo info("TZvSASL", ZvBaseComponent::TZvBaseComponent::StaticClass(),
                                       System::CreatorOf<TZvSASL>(), {});
  return &info;
}

TZvSASL::TZvSASL(Classes::TComponent* owner) : ZvBaseComponent::TZvBaseComponent(owner) {
  GlobalSASLList().Add(this);
}

TZvSASL::~TZvSASL() {
  // Written directly, since SetSASL would erase from FEntries during this loop and report a
  // change.
  for (ZvSASLCollection::TZvSASLListEntry* entry : FEntries) entry->FSASL = nullptr;
  GlobalSASLList().Remove(this);
}

System::String TZvSASL::ServiceName() const { return System::String(); }

TZvSASLList::TZvSASLList() = default;

TZvSASLList::~TZvSASLList() = default;

TZvSASLList::TLockedList TZvSASLList::LockList() { return TLockedList(std::unique_lock(FLock), FList); }

std::optional<TZvSASLList::TLockedList> TZvSASLList::TryLockList() {
  std::unique_lock lock(FLock, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return TLockedList(std::move(lock), FList);
}

void TZvSASLList::Add(TZvSASL* mechanism) {
  std::lock_guard lock(FLock);
  FList.push_back(mechanism);
}

void TZvSASLList::Remove(TZvSASL* mechanism) {
  std::lock_guard lock(FLock);
  // The newest go first as a rule (owners free theirs newest first).
  auto it = std::find(FList.rbegin(), FList.rend(), mechanism);
  // A reverse iterator's base() is one element further on: removing B from {A, B, C}, it.base() is
  // C and next(it).base() is B.
  if (it != FList.rend()) FList.erase(std::next(it).base());
}

TZvSASLList& GlobalSASLList() {
  static TZvSASLList list;
  return list;
}

namespace {
ZvBaseComponent::TUnitClasses gClasses{&TZvSASL::StaticClass};
}

void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvSASL
