// TStrings, the abstract list of strings with objects, and TStringList, the
// list that stores them.
//
// TStrings implements everything on five primitives (Get, Put, GetObject,
// PutObject, Count) and Insert, Delete, Clear; a control's rows are a TStrings
// subclass that stores into the control. BeginUpdate/EndUpdate nest;
// SetUpdateState(true) runs at the first BeginUpdate and (false) at the last
// EndUpdate. TStringList's OnChange runs after each change outside an update,
// and once at the last EndUpdate when something changed.
//
// CommaText:
// - Writing splits the text into items by the comma-text rule:
//   1. characters 1 to 32 in front of an item are skipped;
//   2. an item that begins with a double quote ends at the next lone double
//      quote; inside it "" stands for one double quote and commas and blanks
//      belong to the item; the enclosing quotes are not part of it; without a
//      closing quote the item takes the rest of the text;
//   3. any other item runs up to, not including, the next comma or the next
//      character 1 to 32 (a NUL byte is an ordinary character);
//   4. after an item, characters 1 to 32 are skipped; a comma there is
//      skipped with the characters 1 to 32 after it; a comma that is the last
//      character of the text yields one more, empty item.
// - Reading joins the items with commas; an item that contains a character
//   1 to 32, a comma or a double quote is enclosed in double quotes with its
//   inner double quotes doubled. A list of one empty item reads as "" (two
//   double quotes), so that it reads back as one item.
// Writing what reading gives yields the same items.
//
// Index errors raise EStringListError "List index out of bounds (N)".
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/Component.h"
#include "rtl/ListStorage.h"

namespace Classes {

class ZV_EXPORT TStrings : public TPersistent {
  ZV_CLASS(TStrings)
  TStrings() = default;
  ~TStrings() override;

  virtual int Count() const = 0;
  virtual String Get(int index) const = 0;
  virtual void Put(int index, const String& s) = 0;
  virtual System::TObject* GetObject(int index) const = 0;
  virtual void PutObject(int index, System::TObject* obj) = 0;
  virtual void Insert(int index, const String& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  String Strings(int index) const { return Get(index); }
  System::TObject* Objects(int index) const { return GetObject(index); }
  int Add(const String& s);
  int AddObject(const String& s, System::TObject* obj);
  void InsertObject(int index, const String& s, System::TObject* obj);
  // First index of s (letter case ignored unless CaseSensitive), or -1.
  virtual int IndexOf(const String& s) const;
  int IndexOfObject(const System::TObject* obj) const;
  void AddStrings(const TStrings& other);
  void Assign(TPersistent* source) override;

  String CommaText() const;
  void SetCommaText(std::string_view text);
  // The lines joined, each followed by CR LF; setting splits at CR LF, CR or LF.
  String Text() const;
  void SetText(std::string_view text);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value) { FCaseSensitive = value; }

 protected:
  virtual void SetUpdateState(bool updating);
  // Insert for a string that the caller gives up. The text readers
  // (SetCommaText, SetText) add their items through it, so that a list that
  // stores strings keeps them without a copy; the default inserts a copy.
  virtual void InsertOwned(int index, String&& s);
  // Room for `count` strings, asked for by the text readers before they add;
  // only a hint, that a list that stores strings uses to grow once.
  virtual void SetCapacity(int count);
  // Inline, as is TStringList's Changed: every item read or added runs them,
  // and calls into a shared library's exported functions cannot be inlined.
  void CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) RaiseIndexError(index);
  }
  [[noreturn]] void RaiseIndexError(int index) const;

 private:
  void AddOwned(String&& s) { InsertOwned(Count(), std::move(s)); }
  int FUpdateCount = 0;
  bool FCaseSensitive = false;
};

// The items of a comma text, by the rules that SetCommaText reads it with,
// each handed to `item` as a view that lasts for the call (a quoted item
// unquoted into a buffer of its own): for readers that use each item once
// and keep no list.
ZV_EXPORT void ForEachCommaTextItem(std::string_view text, const std::function<void(std::string_view)>& item);

class ZV_EXPORT TStringList : public TStrings {
  ZV_CLASS(TStringList)
  TStringList();
  ~TStringList() override;

  int Count() const override { return static_cast<int>(FItems.size()); }
  String Get(int index) const override;
  // The stored string itself, for readers that need no copy of it.
  const String& StringRef(int index) const {
    CheckIndex(index, Size());
    return FItems[static_cast<std::size_t>(index)].Text;
  }
  void Put(int index, const String& s) override;
  // Moves the string at `index` out of the list, leaving the empty string in
  // its place (a change, as Put is), for readers that use each item once.
  String TakeString(int index) {
    CheckIndex(index, Size());
    String s = std::move(FItems[static_cast<std::size_t>(index)].Text);
    FItems[static_cast<std::size_t>(index)].Text.clear();
    Changed();
    return s;
  }
  System::TObject* GetObject(int index) const override;
  void PutObject(int index, System::TObject* obj) override;
  void Insert(int index, const String& s) override;
  void Delete(int index) override;
  void Clear() override;

  TNotifyEvent OnChange;

 protected:
  void SetUpdateState(bool updating) override;
  void InsertOwned(int index, String&& s) override;
  void SetCapacity(int count) override;

 private:
  // Count without the virtual call, for this class's own members.
  int Size() const { return static_cast<int>(FItems.size()); }
  void Changed() {
    if (UpdateCount() > 0) {
      FChangedInUpdate = true;
      return;
    }
    if (OnChange) OnChange(this);
  }
  struct TItem {
    explicit TItem(String&& text) : Text(std::move(text)) {}
    String Text;
    System::TObject* Object = nullptr;
  };
  // Its array comes from ListStorage: a temporary list filled from a long
  // text takes the array that the last one left.
  std::vector<TItem, TListAllocator<TItem>> FItems;
  bool FChangedInUpdate = false;
};

}  // namespace Classes
