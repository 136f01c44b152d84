// SASL mechanism components and the run-time library's list of them.
//
// Every TZvSASL joins GlobalSASLList when it is made and leaves it when it is
// freed, on whatever thread that happens. A mechanism also knows the
// collection entries that refer to it (ZvSASLCollection.h) and turns them to
// "none" when it is freed, so that no entry ever points at a freed mechanism,
// whoever owns the two. Mechanisms and entries live on the GUI thread; only
// the global list may be touched from other threads.
//
// The list's lock is a real std::mutex held by a TLockedList for as long as
// that lives. The pointers read under the lock are valid while it is held;
// a mechanism may be read through them only on the thread that frees it
// (one being freed elsewhere is still listed until its destruction ends).
#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/ZarvoCore/ZvComponent.h"

namespace ZvSASLCollection {
class TZvSASLListEntry;
}

namespace ZvSASL {

class ZV_EXPORT TZvSASL : public ZvBaseComponent::TZvBaseComponent {
  ZV_CLASS(TZvSASL)
  explicit TZvSASL(Classes::TComponent* owner);
  ~TZvSASL() override;

  // The SASL service name of the mechanism's class ("PLAIN"); depends on
  // the class only. The base gives "".
  virtual System::String ServiceName() const;

 private:
  friend class ZvSASLCollection::TZvSASLListEntry;
  // The entries that refer to this mechanism, each once.
  std::vector<ZvSASLCollection::TZvSASLListEntry*> FEntries;
};

// Every mechanism component, in the order they were made.
class ZV_EXPORT TZvSASLList {
 public:
  // Holds the list's lock while it lives; movable, not copyable.
  class ZV_EXPORT TLockedList {
   public:
    TLockedList(TLockedList&&) noexcept = default;
    TLockedList& operator=(TLockedList&&) noexcept = default;
    ~TLockedList() = default;

    const std::vector<TZvSASL*>& List() const { return *FList; }

   private:
    friend class TZvSASLList;
    TLockedList(std::unique_lock<std::mutex> lock, const std::vector<TZvSASL*>& list)
        : FLock(std::move(lock)), FList(&list) {}

    std::unique_lock<std::mutex> FLock;
    const std::vector<TZvSASL*>* FList;
  };

  TZvSASLList();
  TZvSASLList(const TZvSASLList&) = delete;
  TZvSASLList& operator=(const TZvSASLList&) = delete;
  ~TZvSASLList();

  // Blocks until the lock is free.
  TLockedList LockList();
  // Without waiting: nothing when another holds the lock.
  std::optional<TLockedList> TryLockList();

 private:
  friend class TZvSASL;
  void Add(TZvSASL* mechanism);
  void Remove(TZvSASL* mechanism);

  std::mutex FLock;
  std::vector<TZvSASL*> FList;
};

ZV_EXPORT TZvSASLList& GlobalSASLList();

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvSASL
