/*
 * Implements socket bindings, their collection and parsed IP addresses, with storage reuse for the
 * two kinds of object that come and go most. Bindings freed on the main thread go onto a linked
 * list that later main-thread allocations draw from, while addresses share one static slot guarded
 * by an atomic flag. In both cases operator new falls back to the heap, and operator delete has to
 * work out where the block belongs. Address text passes through inet_pton on the way in and
 * inet_ntop on the way out.
 */
#include "runtime/ZarvoCore/ZvSocketHandle.h"

#include <arpa/inet.h>

#include <atomic>
#include <new>

#include "runtime/ZarvoSystem/ZvBaseComponent.h"
#include "runtime/ZarvoSystem/ZvShortFind.h"

namespace ZvSocketHandle {

System::TClass TZvSocketHandle::StaticClass() {
  // SetIP is overloaded, so the cast is needed to pick the const reference version; a bare &SetIP
  // would be ambiguous.
  static const System::TClassInfo info(
      "TZvSocketHandle", Classes::TCollectionItem::StaticClass(), nullptr,
      {System::Property<TZvSocketHandle>("IP", System::TypeInfoString, &TZvSocketHandle::IP,
                                         static_cast<void (TZvSocketHandle::*)(const String&)>(&TZvSocketHandle::SetIP)),
       System::Property<TZvSocketHandle>("Port", System::TypeInfoInteger, &TZvSocketHandle::Port,
                                         &TZvSocketHandle::SetPort),
       System::Property<TZvSocketHandle>("IPVersion", ZvGlobal::TypeInfoIPVersion, &TZvSocketHandle::IPVersion,
                                         &TZvSocketHandle::SetIPVersion)});
  return &info;
}

TZvSocketHandle::TZvSocketHandle(Classes::TCollection* collection) : Classes::TCollectionItem(collection) {}

TZvSocketHandle::~TZvSocketHandle() = default;

namespace {

// Freed blocks of one size, kept for the next allocations; only the main
// thread uses it, so it needs no lock. At most kMaxKept blocks are kept (about
// ten megabytes of bindings); the rest go back to the heap.
class TKeptBlocks {
 public:
  TKeptBlocks() = default;
  // A copy would hold the same chain, and both lists would hand out and free the same blocks.
  TKeptBlocks(const TKeptBlocks&) = delete;
  TKeptBlocks& operator=(const TKeptBlocks&) = delete;
  ~TKeptBlocks() {
    while (FFirst) ::operator delete(Take());
  }

  // A kept block, or null when there is none.
  void* Take() {
    TBlock* block = FFirst;
    if (block) {
      // The link lies inside the block itself, so it has to be read before the caller builds an
      // object over it.
      FFirst = block->Next;
      --FCount;
    }
    return block;
  }
  // Keeps `p`, or answers false when enough are kept already.
  bool Keep(void* p) {
    if (FCount == kMaxKept) return false;
    // Writes the link into the dead object's own storage, so keeping a block allocates nothing.
    // The newest block comes out first: after keeping A and then B, Take returns B, then A.
    FFirst = new (p) TBlock{FFirst};
    ++FCount;
    return true;
  }

 private:
  struct TBlock {
    TBlock* Next;
  };
  // 131,072 blocks.
  static constexpr std::size_t kMaxKept = std::size_t{1} << 17;
  TBlock* FFirst = nullptr;
  std::size_t FCount = 0;
};

TKeptBlocks gFreedHandles;

}  // namespace

void* TZvSocketHandle::operator new(std::size_t size) {
  // The size test sends a derived class of another size to the heap, since kept blocks fit exactly
  // one size.
  if (size == sizeof(TZvSocketHandle) && ZvGlobal::InMainThread())
    if (void* p = gFreedHandles.Take()) return p;
  return ::operator new(size);
}

void TZvSocketHandle::operator delete(void* p, std::size_t size) {
  // A block made on another thread may be kept here, and a kept one freed elsewhere, because they
  // all come from ::operator new in the first place.
  if (size == sizeof(TZvSocketHandle) && ZvGlobal::InMainThread() && gFreedHandles.Keep(p)) return;
  ::operator delete(p);
}


void TZvSocketHandle::Assign(Classes::TPersistent* source) {
  if (auto* other = System::As<TZvSocketHandle>(source)) {
    // Only the values are copied; this binding stays in its own collection.
    FIP = other->FIP;
    FPort = other->FPort;
    FIPVersion = other->FIPVersion;
    return;
  }
  Classes::TCollectionItem::Assign(source);
}

String TZvSocketHandle::DisplayName() const {
  const String port = std::to_string(FPort);
  // The version field decides on the brackets, not the text: "::1" with port 80 gives "[::1]:80"
  // as IPv6 but "::1:80" as IPv4. A new binding shows as ":0".
  return FIPVersion == TZvIPVersion::Id_IPv6 ? "[" + FIP + "]:" + port : FIP + ":" + port;
}

System::TClass TZvSocketHandles::StaticClass() {
  static const System::TClassInfo info("TZvSocketHandles", Classes::TCollection::StaticClass(), nullptr, {});
  return &info;
}

// The factory lets the base collection's Add create TZvSocketHandle items, which the casts in Add
// and Items rely on.
TZvSocketHandles::TZvSocketHandles() : Classes::TCollection(FactoryOf<TZvSocketHandle>()) {}

TZvSocketHandles::~TZvSocketHandles() = default;

System::TClass TZvIPAddress::StaticClass() {
  static const System::TClassInfo info("TZvIPAddress", System::TObject::StaticClass(), nullptr, {});
  return &info;
}

namespace {

alignas(TZvIPAddress) unsigned char gAddressSlot[sizeof(TZvIPAddress)];
std::atomic<bool> gAddressSlotTaken{false};

}  // namespace

void* TZvIPAddress::operator new(std::size_t size) {
  // The size is tested first, so a request that cannot use the slot never marks it taken. exchange
  // returns the old value, so of several threads only the one that sees false gets the slot.
  // Acquire pairs with the release in operator delete, making the previous user's last writes
  // visible.
  if (size == sizeof gAddressSlot && !gAddressSlotTaken.exchange(true, std::memory_order_acquire))
    return gAddressSlot;
  return ::operator new(size);
}

void TZvIPAddress::operator delete(void* p) {
  if (p == gAddressSlot) {
    // Runs after the destructor has finished, so the next taker cannot overlap the old object.
    gAddressSlotTaken.store(false, std::memory_order_release);
    return;
  }
  ::operator delete(p);
}

TZvIPAddress::TZvIPAddress(TZvIPVersion version, const TBytes& bytes) : FVersion(version), FBytes(bytes) {}

TZvIPAddress::~TZvIPAddress() = default;

std::unique_ptr<TZvIPAddress> TZvIPAddress::MakeAddressObject(const String& text) {
  if (ZvGlobal::FindShort(text.data(), text.size(), '\0') != text.size()) return nullptr;
  // Zeroed because an IPv4 parse fills just four bytes, leaving the other twelve at zero.
  TBytes bytes{};
  // inet_pton answers 1 only on success. The constructor is private, so the object is made with
  // new here and not by make_unique.
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1)
    return std::unique_ptr<TZvIPAddress>(new TZvIPAddress(TZvIPVersion::Id_IPv4, bytes));
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1)
    return std::unique_ptr<TZvIPAddress>(new TZvIPAddress(TZvIPVersion::Id_IPv6, bytes));
  return nullptr;
}

String TZvIPAddress::IPAsString() const {
  // Large enough for the longest IPv6 text with its terminating NUL, and so for IPv4 too.
  char buf[INET6_ADDRSTRLEN];
  int family = FVersion == TZvIPVersion::Id_IPv4 ? AF_INET : AF_INET6;
  return inet_ntop(family, FBytes.data(), buf, sizeof buf);
}

namespace {
ZvBaseComponent::TUnitClasses gClasses{&TZvSocketHandle::StaticClass, &TZvSocketHandles::StaticClass};
}

void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvSocketHandle
