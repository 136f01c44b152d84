// A client's SASL mechanisms, in the order they are tried.
//
// TZvSASLListEntry refers to one mechanism or none. It is listed with the
// mechanism while it refers to it, so a mechanism that is freed turns its
// entries to none (without a change report: the collection may be on its
// way out as well); an entry that is freed or re-pointed is struck off its
// old mechanism's list. SetSASL reports a change to the collection when
// the mechanism changes; an entry being freed leaves its mechanism quietly.
// Assign from another entry refers to the same mechanism.
//
// TZvSASLEntries is a collection of entries with an owner that it reports
// and that neither frees it nor is freed by it. Count, Clear, Delete,
// Assign and BeginUpdate/EndUpdate are TCollection's; an item's SetIndex
// moves it.
#pragma once

#include "rtl/Classes.h"
#include "runtime/ZarvoProtocols/ZvSASL.h"

namespace ZvSASLCollection {

class ZV_EXPORT TZvSASLListEntry : public Classes::TCollectionItem {
  ZV_CLASS(TZvSASLListEntry)
  explicit TZvSASLListEntry(Classes::TCollection* collection);
  ~TZvSASLListEntry() override;

  ZvSASL::TZvSASL* SASL() const { return FSASL; }
  // The mechanism's component name, "(none)" without one.
  System::String DisplayName() const override;
  // Null: none.
  void SetSASL(ZvSASL::TZvSASL* mechanism);

  void Assign(Classes::TPersistent* source) override;

 private:
  friend class ZvSASL::TZvSASL;
  // Moves the entry to the list of `mechanism` without telling the collection.
  void Refer(ZvSASL::TZvSASL* mechanism);

  ZvSASL::TZvSASL* FSASL = nullptr;
};

class ZV_EXPORT TZvSASLEntries : public Classes::TCollection {
  ZV_CLASS(TZvSASLEntries)
  explicit TZvSASLEntries(Classes::TPersistent* owner);
  ~TZvSASLEntries() override;

  Classes::TPersistent* Owner() const { return FOwner; }
  TZvSASLListEntry* Add() { return static_cast<TZvSASLListEntry*>(TCollection::Add()); }
  TZvSASLListEntry* Items(int index) const { return static_cast<TZvSASLListEntry*>(TCollection::Items(index)); }
  // The first entry that refers to the mechanism, or -1 (always for null:
  // no entry refers to "no mechanism").
  int IndexOfComp(const ZvSASL::TZvSASL* mechanism) const;

 private:
  Classes::TPersistent* FOwner;
};

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvSASLCollection
