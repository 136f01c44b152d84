#include "rtl/Component.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Classes {

using namespace SysUtils;

TClass TPersistent::StaticClass() {
  static const System::TClassInfo info("TPersistent", System::TObject::StaticClass(), nullptr, {});
  return &info;
}

TPersistent::~TPersistent() = default;

void TPersistent::Assign(TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError(Format("Cannot assign a %s to a %s", {"nil", ClassName()}));
}

void TPersistent::AssignTo(TPersistent* dest) {
  throw EConvertError(Format("Cannot assign a %s to a %s", {ClassName(), dest ? dest->ClassName() : "nil"}));
}

TClass TComponent::StaticClass() {
  static const System::TClassInfo info(
      "TComponent", TPersistent::StaticClass(), nullptr,
      {System::Property<TComponent>("Name", System::TypeInfoString, &TComponent::Name, &TComponent::SetName),
       System::WithDefault(
           System::Property<TComponent>("Tag", System::TypeInfoInteger, &TComponent::Tag, &TComponent::SetTag), 0)});
  return &info;
}

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare by letters with case ignored, as SameText compares them.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Eight bytes with their ASCII letters in upper case.
std::uint64_t UpperAscii8(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  std::uint64_t low7 = x & (0x7F * kOnes);
  std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes;     // top bit set from 'a' up
  std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;  // top bit set past 'z'
  std::uint64_t lower = fromA & ~pastZ & ~x & (0x80 * kOnes);
  return x ^ (lower >> 2);
}

// A name's hash, letter case ignored: eight bytes at a time, since names
// are hashed on every look-up, rename and removal.
static_assert(std::endian::native == std::endian::little, "HashName reads words as little-endian");

std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

std::uint64_t HashName(std::string_view name) {
  const char* p = name.data();
  std::size_t n = name.size();
  std::uint64_t h = n * 0x9E3779B97F4A7C15u;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ UpperAscii8(Load8(p + i))) * 0xff51afd7ed558ccdu;
    h ^= h >> 29;
  }
  if (std::size_t rest = n - i) {
    // The last bytes: the end of an overlapping word (bytes are in memory
    // order from the low end), or one by one in a name under eight bytes.
    std::uint64_t word = 0;
    if (n >= 8) {
      word = Load8(p + n - 8) >> (8 * (8 - rest));
    } else {
      for (std::size_t k = 0; k < n; ++k) word |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
    }
    h = (h ^ UpperAscii8(word)) * 0xff51afd7ed558ccdu;
  }
  // Every bit of the name reaches the low bits that pick the slot.
  h ^= h >> 32;
  h *= 0xc4ceb9fe1a85ec53u;
  h ^= h >> 29;
  return h;
}

[[noreturn]] void DuplicateName(const String& name) {
  throw EComponentError(Format("A component named %s already exists", {Excerpt(name)}));
}

}  // namespace

// What an owner keeps of its owned components besides their list.
struct TComponent::TOwned {
  // The name index: open addressing with linear probing over a power of
  // two slots, at most half of them used, each with the hash of its
  // component's name, so that a probe reads the name only on a likely match.
  struct TSlot {
    std::uint64_t Hash = 0;
    TComponent* Component = nullptr;
  };
  std::vector<TSlot> Slots;
  std::size_t Named = 0;
  // The owned components that may hear the owner's notifications, in the
  // order they became listeners; a null is a gap left by one that went
  // while the owner was telling, or that went not from the end.
  std::vector<TComponent*> Listeners;
  std::size_t Gaps = 0;
  // How many broadcasts of this owner are under way (handlers may nest).
  int Telling = 0;

  TComponent* Find(std::string_view name) const {
    if (Slots.empty()) return nullptr;
    std::uint64_t hash = HashName(name);
    std::size_t mask = Slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const TSlot& slot = Slots[i];
      if (!slot.Component) return nullptr;
      if (slot.Hash == hash && SameName(slot.Component->FName, name)) return slot.Component;
    }
  }

  // Indexes the component under its name; false when another has it.
  bool Add(TComponent* component) {
    if ((Named + 1) * 2 > Slots.size()) Grow();
    std::uint64_t hash = HashName(component->FName);
    std::size_t mask = Slots.size() - 1;
    std::size_t i = hash & mask;
    for (; Slots[i].Component; i = (i + 1) & mask)
      if (Slots[i].Hash == hash && SameName(Slots[i].Component->FName, component->FName)) return false;
    Slots[i] = {hash, component};
    ++Named;
    return true;
  }

  void Drop(TComponent* component) {
    std::size_t mask = Slots.size() - 1;
    std::size_t i = HashName(component->FName) & mask;
    for (; Slots[i].Component != component; i = (i + 1) & mask)
      if (!Slots[i].Component) return;
    // Close the hole: a later slot of the run moves into it unless its own
    // place lies after the hole (cyclically), where a probe still finds it.
    for (std::size_t j = i;;) {
      j = (j + 1) & mask;
      if (!Slots[j].Component) break;
      std::size_t home = Slots[j].Hash & mask;
      bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (!stays) {
        Slots[i] = Slots[j];
        i = j;
      }
    }
    Slots[i] = {};
    --Named;
  }

  void DropIndex() {
    Slots = {};
    Named = 0;
  }

  void Grow() {
    std::vector<TSlot> old(std::max<std::size_t>(16, Slots.size() * 2));
    old.swap(Slots);
    std::size_t mask = Slots.size() - 1;
    for (const TSlot& slot : old)
      if (slot.Component) {
        std::size_t i = slot.Hash & mask;
        while (Slots[i].Component) i = (i + 1) & mask;
        Slots[i] = slot;
      }
  }

  void CompactIfSparse() {
    if (Telling > 0 || Gaps * 2 <= Listeners.size()) return;
    std::size_t n = 0;
    for (TComponent* c : Listeners)
      if (c) {
        c->FListenerSlot = static_cast<int>(n);
        Listeners[n++] = c;
      }
    Listeners.resize(n);
    Gaps = 0;
  }
};

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->Adopt(this);
}

TComponent::~TComponent() {
  FState |= csDestroying;
  // Those that asked to hear of our end may remove themselves while told.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    other->RemoveFreeNotification(this);
    other->Notification(this, TOperation::opRemove);
  }
  // Owned components leave quietly: the owner is going, nobody needs telling.
  if (FOwned) FOwned->DropIndex();
  while (!FComponents.Empty()) {
    TComponent* last = FComponents.Back();
    Remove(last);
    delete last;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return FComponents[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  const std::size_t index = FOwner->FComponents.IndexOf(this);
  return index == FOwner->FComponents.npos ? -1 : static_cast<int>(index);
}

void TComponent::SetComponentIndex(int index) {
  if (!FOwner) return;
  auto& list = FOwner->FComponents;
  const std::size_t from = list.IndexOf(this);
  if (from == list.npos) return;
  const auto last = static_cast<std::ptrdiff_t>(list.Size()) - 1;
  const auto to = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(index, 0, last));
  if (to == from) return;
  list.Insert(to, list.Take(from));
}

void TComponent::SetName(const String& name) {
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError(Format("'%s' is not a valid component name", {Excerpt(name)}));
  if (!FOwner) {
    FName = name;
    return;
  }
  FOwner->ValidateRename(this, FName, name);
  if (name != FName) FOwner->Rename(this, name);
}

void TComponent::ValidateRename(TComponent* component, const String& /*curName*/, const String& newName) {
  TComponent* other = FindComponent(newName);
  if (other && other != component) DuplicateName(newName);
}

TComponent* TComponent::FindComponent(const String& name) const {
  if (name.empty() || !FOwned) return nullptr;
  if (!IsDestroying()) return FOwned->Find(name);
  auto it = std::find_if(FComponents.begin(), FComponents.end(), [&](TComponent* c) { return SameName(c->FName, name); });
  return it == FComponents.end() ? nullptr : *it;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  ValidateRename(component, String(), component->FName);
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  Adopt(component);
}

void TComponent::Adopt(TComponent* component) {
  Insert(component);
  if (IsDesigning()) component->SetDesigning(true);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  Notification(component, TOperation::opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* component) {
  if (!FOwned) FOwned = std::make_unique<TOwned>();
  bool named = !component->FName.empty();
  // The index holds one component a name even when a ValidateRename
  // override left out the inherited check.
  if (named && !Index(component)) DuplicateName(component->FName);
  try {
    if (component->Hears()) AddListener(component);
    FComponents.PushBack(component);
  } catch (...) {
    DropListener(component);
    if (named) Unindex(component);
    throw;
  }
  component->FOwner = this;
  if (FComponents.Size() == 1) Listen();
}

void TComponent::Remove(TComponent* component) {
  if (const std::size_t index = FComponents.IndexOf(component); index != FComponents.npos) FComponents.Take(index);
  if (!component->FName.empty()) Unindex(component);
  DropListener(component);
  component->FOwner = nullptr;
}

void TComponent::Rename(TComponent* component, String name) {
  if (!component->FName.empty()) Unindex(component);
  String oldName = std::exchange(component->FName, std::move(name));
  if (component->FName.empty() || Index(component)) return;
  name = std::exchange(component->FName, std::move(oldName));
  if (!component->FName.empty()) Index(component);
  DuplicateName(name);
}

// While the owner is destroyed its index is gone (freeing a component costs
// no look-up then) and FindComponent looks through the list instead.
bool TComponent::Index(TComponent* component) {
  if (!IsDestroying()) return FOwned->Add(component);
  TComponent* other = FindComponent(component->FName);
  return !other || other == component;
}

void TComponent::Unindex(TComponent* component) {
  if (!IsDestroying()) FOwned->Drop(component);
}

bool TComponent::Hears() const {
  // Not yet classified: it may override Notification.
  return !FClassified || !FBaseNotification || !FComponents.Empty() || !FFreeNotifies.empty();
}

void TComponent::Listen() {
  if (FOwner && FListenerSlot < 0 && Hears()) FOwner->AddListener(this);
}

void TComponent::AddListener(TComponent* component) {
  auto& listeners = FOwned->Listeners;
  listeners.push_back(component);
  component->FListenerSlot = static_cast<int>(listeners.size() - 1);
}

void TComponent::DropListener(TComponent* component) {
  int slot = component->FListenerSlot;
  if (slot < 0) return;
  component->FListenerSlot = -1;
  TOwned& owned = *FOwned;
  auto& listeners = owned.Listeners;
  auto index = static_cast<std::size_t>(slot);
  if (owned.Telling == 0 && index + 1 == listeners.size()) {
    listeners.pop_back();
    while (!listeners.empty() && !listeners.back()) {
      listeners.pop_back();
      --owned.Gaps;
    }
    return;
  }
  listeners[index] = nullptr;
  ++owned.Gaps;
  owned.CompactIfSparse();
}

void TComponent::Broadcast(TComponent* component, TOperation operation) {
  TOwned& owned = *FOwned;
  struct TTelling {
    TOwned& Owned;
    explicit TTelling(TOwned& owned) : Owned(owned) { ++Owned.Telling; }
    ~TTelling() {
      --Owned.Telling;
      Owned.CompactIfSparse();
    }
  } telling(owned);
  // Those inserted while told are beyond the end; the gone leave gaps.
  for (std::size_t i = 0, end = owned.Listeners.size(); i < end; ++i) {
    TComponent* c = owned.Listeners[i];
    if (!c) continue;
    // The one told of may still be under construction, looking like its
    // base: it is called, and looked at another time.
    if (!c->FClassified && c != component) {
      c->FBaseNotification = c->UsesBaseNotification();
      c->FClassified = true;
    }
    if (!c->Hears()) {
      DropListener(c);
      continue;
    }
    c->Notification(component, operation);
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(component);
    Listen();
    component->FreeNotification(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
  if (it == FFreeNotifies.end()) return;
  FFreeNotifies.erase(it);
  component->RemoveFreeNotification(this);
}

void TComponent::SetDesigning(bool value) {
  if (value)
    FState |= csDesigning;
  else
    FState &= ~static_cast<unsigned>(csDesigning);
  for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) RemoveFreeNotification(component);
  if (FOwned) Broadcast(component, operation);
}

namespace {
TRegisterComponentsProc& PaletteProc() {
  static TRegisterComponentsProc proc;
  return proc;
}
}  // namespace

void SetRegisterComponentsProc(TRegisterComponentsProc proc) { PaletteProc() = std::move(proc); }

void RegisterComponents(const String& page, std::initializer_list<TComponentClass> classes) {
  const TRegisterComponentsProc& proc = PaletteProc();
  if (!proc) throw EComponentError("Unable to register components: no component palette is installed");
  std::vector<TComponentClass> list(classes);
  for (TComponentClass c : list)
    if (!c || !c->InheritsFrom(TComponent::StaticClass()))
      throw EComponentError(Format("Cannot register %s on page %s: not a component class", {c ? c->Name : "nil", page}));
  proc(page, list);
}

namespace {
// The classes by name, letter case ignored: a package registers a hundred
// at a time.
struct TClassNameHash {
  std::size_t operator()(std::string_view name) const { return static_cast<std::size_t>(HashName(name)); }
};
struct TClassNameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};
struct TClassRegistry {
  std::mutex Lock;
  std::unordered_map<std::string_view, TClass, TClassNameHash, TClassNameEqual> Classes;
};
TClassRegistry& Registry() {
  static TClassRegistry registry;
  return registry;
}
}  // namespace

void RegisterClass(TClass cls) {
  if (!cls) return;
  auto& r = Registry();
  std::lock_guard lock(r.Lock);
  auto [it, inserted] = r.Classes.try_emplace(cls->Name, cls);
  if (!inserted && it->second != cls)
    throw EComponentError(Format("A class named %s has already been registered", {cls->Name}));
}

void UnRegisterClass(TClass cls) {
  if (!cls) return;
  auto& r = Registry();
  std::lock_guard lock(r.Lock);
  auto it = r.Classes.find(cls->Name);
  if (it != r.Classes.end() && it->second == cls) r.Classes.erase(it);
}

TClass GetClass(const String& name) {
  auto& r = Registry();
  std::lock_guard lock(r.Lock);
  auto it = r.Classes.find(name);
  return it == r.Classes.end() ? nullptr : it->second;
}

}  // namespace Classes
