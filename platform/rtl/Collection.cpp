/*
 * Implements an ordered list that owns its items, with membership recorded on both sides: the
 * list's FItems and each item's FCollection. Items join in their constructor and leave in their
 * destructor, so adding and clearing amount to creating and deleting them. Changes are reported
 * through Changed, which stays silent while an update is open; operations of several steps run
 * inside UnderUpdate to report once.
 */
#include "rtl/Collection.h"

#include <algorithm>

#include "rtl/UpdateScope.h"

namespace Classes {

using namespace SysUtils;

System::TClass TCollectionItem::StaticClass() {
  static const System::TClassInfo info("TCollectionItem", TPersistent::StaticClass(), nullptr, {});
  return &info;
}

TCollectionItem::TCollectionItem(TCollection* collection) {
  // Runs before a derived item's constructor body, so a report made now would show an unfinished
  // item.
  if (collection) collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
  // Without this return the item would move to the end and get a new ID.
  if (collection == FCollection) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

String TCollectionItem::DisplayName() const { return ClassName(); }

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
  int current = Index();
  // An item without a collection ignores the call, whatever the index.
  if (current < 0) return;
  FCollection->CheckIndex(index);
  if (index != current) FCollection->MoveItem(current, index);
}

void TCollectionItem::Changed(bool allItems) {
  if (FCollection) FCollection->ItemChanged(allItems ? nullptr : this);
}

System::TClass TCollection::StaticClass() {
  static const System::TClassInfo info("TCollection", TPersistent::StaticClass(), nullptr, {});
  return &info;
}

TCollection::TCollection(TItemFactory factory) : FFactory(factory) {}

TCollection::~TCollection() {
  // The items are taken out first: an item's destructor then finds no
  // collection to leave and nothing reports to a collection being destroyed.
  std::vector<TCollectionItem*> items;
  items.swap(FItems);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    (*it)->FCollection = nullptr;
    delete *it;
  }
}

TCollectionItem* TCollection::Add() {
  // The report waits until the factory's item is complete.
  TCollectionItem* item = nullptr;
  // The result is not appended here: the item's constructor has already joined it to the list.
  UnderUpdate(*this, [&] { item = FFactory(this); });
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  // An index equal to Count is allowed and appends. With three items, Insert(1) adds the new one
  // at 3, then moves it to 1.
  if (index != Count()) CheckIndex(index);
  TCollectionItem* item = nullptr;
  UnderUpdate(*this, [&] {
    item = Add();
    item->SetIndex(index);
  });
  return item;
}

TCollectionItem* TCollection::Items(int index) const {
  CheckIndex(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TCollection::Clear() {
  // Clearing an empty collection reports nothing.
  if (FItems.empty()) return;
  // The loop ends because each deleted item's destructor removes it from FItems.
  UnderUpdate(*this, [this] {
    while (!FItems.empty()) delete FItems.back();
  });
}

void TCollection::Delete(int index) {
  CheckIndex(index);
  // The item's destructor takes it out of the list and reports the change.
  delete FItems[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

void TCollection::Assign(TPersistent* source) {
  if (TCollection* other = System::As<TCollection>(source)) {
    // Assigning to itself would otherwise clear the items about to be copied.
    if (other == this) return;
    UnderUpdate(*this, [&] {
      Clear();
      // This collection's own factory makes the copies, and they get fresh IDs.
      for (int i = 0, n = other->Count(); i < n; ++i) Add()->Assign(other->Items(i));
    });
    return;
  }
  TPersistent::Assign(source);
}

void TCollection::Update(TCollectionItem*) {}

// Inline, with RemoveItem: only this file calls them, once per item added or
// freed, and an exported function's calls would go through the PLT.
inline void TCollection::InsertItem(TCollectionItem* item) {
  FItems.push_back(item);
  item->FCollection = this;
  // The counter never goes back: after IDs 0, 1 and 2, deleting 2 makes the next one 3.
  item->FID = FNextID++;
  Changed();
}

inline void TCollection::RemoveItem(TCollectionItem* item) {
  // Clear frees from the back: that item needs no search.
  if (!FItems.empty() && FItems.back() == item) {
    FItems.pop_back();
  } else {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
  }
  item->FCollection = nullptr;
  Changed();
}

void TCollection::MoveItem(int from, int to) {
  auto first = FItems.begin();
  // Moving 0 to 2 turns a b c d into b c a d; the other branch, moving 3 to 1, gives a d b c.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
  Changed();
}

void TCollection::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
}

}  // namespace Classes
