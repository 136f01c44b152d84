/*
 * Keeps both sides of the link between entries and mechanisms in step: Refer changes an entry's
 * FSASL together with its place in the mechanism's FEntries. SetSASL adds the change report, and
 * Assign goes through SetSASL, while the entry's destructor uses Refer alone. The collection adds
 * an owner pointer and a search by mechanism.
 */
#include "runtime/ZarvoProtocols/ZvSASLCollection.h"

#include <algorithm>

namespace ZvSASLCollection {

using ZvSASL::TZvSASL;

System::TClass TZvSASLListEntry::StaticClass() {
  static const System::TClassInfo info(
      "TZvSASLListEntry", Classes::TCollectionItem::StaticClass(), nullptr,
      {System::Property<TZvSASLListEntry>("SASL", System::ClassTypeInfo<TZvSASL>, &TZvSASLListEntry::SASL,
                                          &TZvSASLListEntry::SetSASL)});
  return &info;
}

TZvSASLListEntry::TZvSASLListEntry(Classes::TCollection* collection) : Classes::TCollectionItem(collection) {}

// Leaves quietly: a collection told of an item being destroyed could only
// look at a half-destroyed item.
TZvSASLListEntry::~TZvSASLListEntry() { Refer(nullptr); }

void TZvSASLListEntry::SetSASL(TZvSASL* mechanism) {
  // Setting the same mechanism again reports nothing, so assigning an entry to itself has no
  // effect.
  if (mechanism == FSASL) return;
  Refer(mechanism);
  Changed(false);
}

void TZvSASLListEntry::Refer(TZvSASL* mechanism) {
  if (FSASL) {
    std::vector<TZvSASLListEntry*>& entries = FSASL->FEntries;
    // Relies on the entry being listed exactly once while FSASL is set; erasing the end iterator
    // of a failed find would be undefined.
    entries.erase(std::find(entries.begin(), entries.end(), this));
  }
  if (mechanism) mechanism->FEntries.push_back(this);
  FSASL = mechanism;
}

void TZvSASLListEntry::Assign(Classes::TPersistent* source) {
  if (auto* other = System::As<TZvSASLListEntry>(source)) {
    SetSASL(other->FSASL);
    return;
  }
  Classes::TCollectionItem::Assign(source);
}

System::String TZvSASLListEntry::DisplayName() const { return FSASL ? FSASL->Name() : System::String("(none)"); }

System::TClass TZvSASLEntries::StaticClass() {
  static const System::TClassInfo info("TZvSASLEntries", Classes::TCollection::StaticClass(), nullptr, {});
  return &info;
}

// The factory makes the items TZvSASLListEntry objects, which the static_casts in Add and Items
// depend on.
TZvSASLEntries::TZvSASLEntries(Classes::TPersistent* owner)
    : Classes::TCollection(FactoryOf<TZvSASLListEntry>()), FOwner(owner) {}

TZvSASLEntries::~TZvSASLEntries() = default;

int TZvSASLEntries::IndexOfComp(const TZvSASL* mechanism) const {
  // Entries set to none hold null and would match: with {none, PLAIN} the loop would return 0.
  if (!mechanism) return -1;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->SASL() == mechanism) return i;
  return -1;
}

namespace {
ZvBaseComponent::TUnitClasses gClasses{&TZvSASLListEntry::StaticClass, &TZvSASLEntries::StaticClass};
}

void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvSASLCollection
