// TCollection and TCollectionItem: an ordered list of items that the
// collection owns.
//
// Contract:
// - Add appends a new item made by the collection's item factory; Insert puts
//   one at an index. Freeing an item (delete) removes it from its collection.
// - SetIndex on an item moves it; the items in between shift by one.
// - Every change (add, insert, delete, clear, move, Assign, an item's
//   Changed) ends in Changed(), which calls the virtual Update(nullptr) when
//   no update is in progress. Between BeginUpdate and the matching EndUpdate
//   nothing is reported; the last EndUpdate reports one change.
// - Assign from another collection clears this one and adds one item per
//   source item, copying it with the item's Assign, in one update.
// - Index errors raise EListError "List index out of bounds (N)".
#pragma once

#include <vector>

#include "rtl/Component.h"

namespace Classes {

class TCollection;

class ZV_EXPORT TCollectionItem : public TPersistent {
  ZV_CLASS(TCollectionItem)
  // Joins `collection` at the end when it is not null.
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item into `collection` (leaving its old one); null leaves only.
  void SetCollection(TCollection* collection);
  // Position in the collection, -1 without one.
  int Index() const;
  void SetIndex(int index);
  // A number unique within the collection, given when the item joins it.
  int ID() const { return FID; }
  // How the item shows in a list of its collection's items: its class name
  // unless the item's class tells more.
  virtual String DisplayName() const;

 protected:
  // Tells the collection that this item (or, with allItems, more) changed.
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class ZV_EXPORT TCollection : public TPersistent {
  ZV_CLASS(TCollection)
  using TItemFactory = TCollectionItem* (*)(TCollection* collection);

  // The factory makes one new item (the item's constructor joins it).
  explicit TCollection(TItemFactory factory);
  ~TCollection() override;

  template <class Item>
  static TItemFactory FactoryOf() {
    return [](TCollection* c) -> TCollectionItem* { return new Item(c); };
  }

  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  TCollectionItem* Items(int index) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear();
  void Delete(int index);
  TCollectionItem* FindItemID(int id) const;

  // Inline, as are Changed and ItemChanged: every Add and every item freed
  // runs them, and calls into a shared library's exported functions cannot be
  // inlined otherwise.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    Changed();
  }
  int UpdateCount() const { return FUpdateCount; }

  void Assign(TPersistent* source) override;

 protected:
  // Runs after a change when no update is in progress; item is the changed
  // item, or nullptr when more than one may have changed.
  virtual void Update(TCollectionItem* item);
  void Changed() {
    if (FUpdateCount == 0) Update(nullptr);
  }

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void MoveItem(int from, int to);
  void ItemChanged(TCollectionItem* item) {
    if (FUpdateCount == 0) Update(item);
  }
  void CheckIndex(int index) const;

  TItemFactory FFactory;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
};

}  // namespace Classes
