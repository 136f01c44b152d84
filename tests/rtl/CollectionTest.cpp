/*
 * Checks how a collection owns, orders, numbers and copies its items, and when it reports a
 * change. The watched collection stores the argument of each Update it gets, where null stands for
 * the collection as a whole and a pointer for one item; its items carry a name that can be copied.
 * A typical test fills a collection, calls ResetUpdates to drop the reports caused by the filling,
 * makes one change, and compares names and reports. A vector that logs freed items has to be
 * declared before the collection, because the items still write to it when the collection goes.
 */
#include "rtl/Collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Classes::TCollection;
using Classes::TCollectionItem;
using Classes::TPersistent;
using System::String;

// An item with a value to copy; copying the value "fail" fails.
class TNamedItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  // Destroyed is null unless a test sets it, so other items go without a trace. The item does not
  // own the vector, which must outlive it.
  ~TNamedItem() override {
    if (Destroyed) Destroyed->push_back(Name);
  }

  void Assign(TPersistent* source) override {
    // A null source or one of another class gives null here and is left to the inherited Assign.
    if (auto* other = dynamic_cast<TNamedItem*>(source)) {
      // Thrown before the name is copied, so the target keeps the blank name that the test of a
      // failing copy expects.
      if (other->Name == "fail") throw std::runtime_error("cannot copy");
      Name = other->Name;
      return;
    }
    TCollectionItem::Assign(source);
  }

  // Lets a test raise the item's change from outside: true reports the whole collection, false
  // this item alone.
  void Touch(bool allItems) { Changed(allItems); }

  String Name;
  std::vector<String>* Destroyed = nullptr;
};

// A collection that records every Update it is sent.
class TWatchedCollection : public TCollection {
 public:
  // The factory makes every item a TNamedItem. The static_casts here and in the tests rely on that
  // and check nothing at run time.
  TWatchedCollection() : TCollection(FactoryOf<TNamedItem>()) {}

  // Add has already reported when the name is set, so an Update caused by it sees a blank name,
  // and setting the name causes no report.
  TNamedItem* AddNamed(const String& name) {
    auto* item = static_cast<TNamedItem*>(Add());
    item->Name = name;
    return item;
  }
  TNamedItem* Item(int index) const { return static_cast<TNamedItem*>(Items(index)); }
  std::vector<String> Names() const {
    std::vector<String> names;
    for (int i = 0; i < Count(); ++i) names.push_back(Item(i)->Name);
    return names;
  }
  void ResetUpdates() { Updates.clear(); }

  // The pointers are only compared, never followed, since an item may have been freed after it was
  // reported.
  std::vector<TCollectionItem*> Updates;
  bool FailUpdates = false;

 protected:
  void Update(TCollectionItem* item) override {
    // Recorded before the throw, so that a failing update leaves its trace too.
    Updates.push_back(item);
    if (FailUpdates) throw std::logic_error("update failed");
  }
};

using Names = std::vector<String>;

// ---- Adding, inserting, deleting ------------------------------------------

TEST(CollectionTest, AddAppendsItemsThatKnowTheirCollection) {
  TWatchedCollection c;
  TNamedItem* a = c.AddNamed("a");
  TNamedItem* b = c.AddNamed("b");
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Items(0), a);
  EXPECT_EQ(c.Items(1), b);
  EXPECT_EQ(a->Collection(), &c);
  EXPECT_EQ(a->Index(), 0);
  EXPECT_EQ(b->Index(), 1);
}

TEST(CollectionTest, InsertPutsTheNewItemAtTheIndex) {
  TWatchedCollection c;
  c.AddNamed("a");
  c.AddNamed("b");
  // The indexes count the items present at each call: 0 gives first, a, b; then 2 gives first, a,
  // mid, b; then Count() is 4 and appends last.
  static_cast<TNamedItem*>(c.Insert(0))->Name = "first";
  static_cast<TNamedItem*>(c.Insert(2))->Name = "mid";
  static_cast<TNamedItem*>(c.Insert(c.Count()))->Name = "last";
  EXPECT_EQ(c.Names(), (Names{"first", "a", "mid", "b", "last"}));
}

TEST(CollectionTest, DeleteAndClearFreeTheItems) {
  std::vector<String> destroyed;
  TWatchedCollection c;
  for (const char* name : {"a", "b", "c", "d"}) c.AddNamed(name)->Destroyed = &destroyed;
  c.Delete(1);
  EXPECT_EQ(destroyed, (Names{"b"}));
  EXPECT_EQ(c.Names(), (Names{"a", "c", "d"}));
  c.Clear();
  // The log still holds b from the Delete above; Clear adds d, c and a.
  EXPECT_EQ(destroyed, (Names{"b", "d", "c", "a"})) << "Clear frees from last to first";
  EXPECT_EQ(c.Count(), 0);
}

TEST(CollectionTest, FreeingAnItemRemovesIt) {
  TWatchedCollection c;
  c.AddNamed("a");
  TNamedItem* b = c.AddNamed("b");
  c.AddNamed("c");
  // Freed directly and not through the collection. The item takes itself out, and the one after it
  // moves from index 2 to 1.
  delete b;
  EXPECT_EQ(c.Names(), (Names{"a", "c"}));
  EXPECT_EQ(c.Item(1)->Index(), 1);
}

TEST(CollectionTest, TheCollectionFreesItsItemsWhenFreed) {
  std::vector<String> destroyed;
  {
    // The inner block ends the collection's life while the log outside it can still be read.
    TWatchedCollection c;
    for (const char* name : {"a", "b", "c"}) c.AddNamed(name)->Destroyed = &destroyed;
  }
  EXPECT_EQ(destroyed, (Names{"c", "b", "a"}));
}

TEST(CollectionTest, ItemsMoveBetweenCollections) {
  TWatchedCollection first, second;
  TNamedItem* a = first.AddNamed("a");
  first.AddNamed("b");
  second.AddNamed("x");
  a->SetCollection(&second);
  EXPECT_EQ(first.Names(), (Names{"b"}));
  EXPECT_EQ(second.Names(), (Names{"x", "a"}));
  EXPECT_EQ(a->Collection(), &second);
  // The second collection has given one ID so far, to x, so a gets the next one, whatever number
  // it had in the first.
  EXPECT_EQ(a->ID(), second.Items(0)->ID() + 1) << "joining gives the item the new collection's next ID";
  // Leaving a collection does not free the item. From here on no collection owns it, so the test
  // has to delete it at the end.
  a->SetCollection(nullptr);
  EXPECT_EQ(a->Collection(), nullptr);
  EXPECT_EQ(a->Index(), -1);
  EXPECT_EQ(second.Names(), (Names{"x"}));
  a->SetIndex(3);  // without a collection there is nothing to move in
  EXPECT_EQ(a->Index(), -1);
  delete a;
}

TEST(CollectionTest, AnItemMadeWithoutACollectionStaysAlone) {
  // An item without a collection may live on the stack, because nothing else will free it.
  TNamedItem item(nullptr);
  EXPECT_EQ(item.Collection(), nullptr);
  EXPECT_EQ(item.Index(), -1);
}

TEST(CollectionTest, IdsCountUpPerJoiningItemAndAreNeverReused) {
  TWatchedCollection c;
  TNamedItem* a = c.AddNamed("a");
  TNamedItem* b = c.AddNamed("b");
  EXPECT_NE(a->ID(), b->ID());
  EXPECT_EQ(b->ID(), a->ID() + 1);
  // Kept as a number, because b itself is freed by the next call.
  int bId = b->ID();
  c.Delete(1);
  TNamedItem* d = static_cast<TNamedItem*>(c.Insert(0));
  // If a has ID n, b had n + 1 and d gets n + 2, although d stands at index 0: IDs follow the
  // order of joining, not the position.
  EXPECT_EQ(d->ID(), bId + 1);
  EXPECT_EQ(c.FindItemID(a->ID()), a);
  EXPECT_EQ(c.FindItemID(d->ID()), d);
  EXPECT_EQ(c.FindItemID(bId), nullptr);
  c.Clear();
  // Clear does not restart the count: e gets n + 3, which is bId + 2.
  EXPECT_EQ(c.AddNamed("e")->ID(), bId + 2);
}

// ---- Moving ---------------------------------------------------------------

struct MoveCase {
  // The target is the index that the item has once the move is done, not a gap counted in the old
  // order.
  int from;
  int to;
  Names expected;
};

class SetIndexTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SetIndexTest, MovesTheItemAndShiftsTheOthers) {
  TWatchedCollection c;
  for (const char* name : {"a", "b", "c", "d", "e"}) c.AddNamed(name);
  // Fetched before the move, since the same index may name another item afterwards.
  TNamedItem* moved = c.Item(GetParam().from);
  c.ResetUpdates();
  moved->SetIndex(GetParam().to);
  EXPECT_EQ(c.Names(), GetParam().expected);
  EXPECT_EQ(moved->Index(), GetParam().to);
  // Moving an item to the index it already has is no change and sends no report.
  EXPECT_EQ(c.Updates.size(), GetParam().from == GetParam().to ? 0u : 1u);
}

// For 1 to 3, taking out b leaves a, c, d, e, and putting it back at index 3 gives a, c, d, b, e.
// The cases cover both directions, both ends, direct neighbours and a move to the same place.
INSTANTIATE_TEST_SUITE_P(Moves, SetIndexTest,
                         ::testing::Values(MoveCase{0, 4, {"b", "c", "d", "e", "a"}},
                                           MoveCase{4, 0, {"e", "a", "b", "c", "d"}},
                                           MoveCase{1, 3, {"a", "c", "d", "b", "e"}},
                                           MoveCase{3, 1, {"a", "d", "b", "c", "e"}},
                                           MoveCase{2, 3, {"a", "b", "d", "c", "e"}},
                                           MoveCase{2, 2, {"a", "b", "c", "d", "e"}}));

// ---- Index errors ---------------------------------------------------------

struct BadIndexCase {
  const char* operation;
  std::function<void(TWatchedCollection&)> run;
  // The refused index, which the error message has to quote.
  int index;
};

class CollectionIndexTest : public ::testing::TestWithParam<BadIndexCase> {};

TEST_P(CollectionIndexTest, RaisesListErrorAndChangesNothing) {
  TWatchedCollection c;
  c.AddNamed("a");
  c.AddNamed("b");
  c.ResetUpdates();
  try {
    GetParam().run(c);
    // FAIL leaves the test at once. An exception of another type is not caught below and fails the
    // test as well.
    FAIL() << GetParam().operation << " did not raise";
  } catch (const SysUtils::EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(GetParam().index) + ")");
  }
  // Neither the items nor the reports show the refused call, so the index is checked before
  // anything is touched.
  EXPECT_EQ(c.Names(), (Names{"a", "b"}));
  EXPECT_TRUE(c.Updates.empty());
}

// With two items, Items, Delete and SetIndex accept 0 and 1, while Insert also accepts 2, which
// appends. The first index too high is therefore 2 for the former and 3 for Insert.
INSTANTIATE_TEST_SUITE_P(
    Operations, CollectionIndexTest,
    ::testing::Values(BadIndexCase{"Items", [](TWatchedCollection& c) { c.Items(2); }, 2},
                      BadIndexCase{"Items", [](TWatchedCollection& c) { c.Items(-1); }, -1},
                      BadIndexCase{"Delete", [](TWatchedCollection& c) { c.Delete(2); }, 2},
                      BadIndexCase{"Delete", [](TWatchedCollection& c) { c.Delete(-1); }, -1},
                      BadIndexCase{"Insert", [](TWatchedCollection& c) { c.Insert(3); }, 3},
                      BadIndexCase{"Insert", [](TWatchedCollection& c) { c.Insert(-1); }, -1},
                      BadIndexCase{"SetIndex", [](TWatchedCollection& c) { c.Item(0)->SetIndex(2); }, 2},
                      BadIndexCase{"SetIndex", [](TWatchedCollection& c) { c.Item(1)->SetIndex(-1); }, -1}));

// ---- Updates --------------------------------------------------------------

struct ChangeCase {
  const char* name;
  std::function<void(TWatchedCollection&)> change;
};

class CollectionChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CollectionChangeTest, EachChangeReportsOnce) {
  TWatchedCollection c;
  c.AddNamed("a");
  c.AddNamed("b");
  c.ResetUpdates();
  GetParam().change(c);
  // One null, however many items are touched: Clear frees two, and Assign frees two and adds one,
  // yet each counts as a single change.
  EXPECT_EQ(c.Updates, (std::vector<TCollectionItem*>{nullptr}));
}

TEST_P(CollectionChangeTest, InsideAnUpdateReportsOnceAtTheLastEndUpdate) {
  TWatchedCollection c;
  c.AddNamed("a");
  c.AddNamed("b");
  c.ResetUpdates();
  // Updates nest, so two calls here need two EndUpdate calls. The first brings the count to 1 and
  // stays silent; the second brings it to 0 and sends the report.
  c.BeginUpdate();
  c.BeginUpdate();
  GetParam().change(c);
  // A second change in the same update shows that the changes are merged into one report and not
  // merely delayed.
  c.AddNamed("more");
  c.EndUpdate();
  EXPECT_TRUE(c.Updates.empty());
  EXPECT_EQ(c.UpdateCount(), 1);
  c.EndUpdate();
  EXPECT_EQ(c.Updates, (std::vector<TCollectionItem*>{nullptr}));
  EXPECT_EQ(c.UpdateCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CollectionChangeTest,
    ::testing::Values(ChangeCase{"Add", [](TWatchedCollection& c) { c.Add(); }},
                      ChangeCase{"Insert", [](TWatchedCollection& c) { c.Insert(0); }},
                      ChangeCase{"Delete", [](TWatchedCollection& c) { c.Delete(0); }},
                      ChangeCase{"Clear", [](TWatchedCollection& c) { c.Clear(); }},
                      ChangeCase{"FreeItem", [](TWatchedCollection& c) { delete c.Items(1); }},
                      ChangeCase{"Move", [](TWatchedCollection& c) { c.Items(0)->SetIndex(1); }},
                      ChangeCase{"AllItemsChanged", [](TWatchedCollection& c) { c.Item(0)->Touch(true); }},
                      ChangeCase{"Assign",
                                 [](TWatchedCollection& c) {
                                   // Filling this collection reports to its own list, so c still
                                   // shows only what its Assign causes.
                                   TWatchedCollection other;
                                   other.AddNamed("x");
                                   c.Assign(&other);
                                 }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return String(info.param.name); });

TEST(CollectionUpdateTest, AnItemChangeNamesTheItem) {
  TWatchedCollection c;
  TNamedItem* a = c.AddNamed("a");
  c.ResetUpdates();
  a->Touch(false);
  EXPECT_EQ(c.Updates, (std::vector<TCollectionItem*>{a}));
  // Inside an update the item is no longer named: what is held back comes out as one null, for the
  // collection as a whole.
  c.BeginUpdate();
  a->Touch(false);
  EXPECT_EQ(c.Updates.size(), 1u);
  c.EndUpdate();
  EXPECT_EQ(c.Updates, (std::vector<TCollectionItem*>{a, nullptr}));
}

TEST(CollectionUpdateTest, AddAndInsertReportOnlyOnceTheItemIsComplete) {
  // While the item's own constructor has not run yet, it is no TNamedItem.
  struct TCheckingCollection : TWatchedCollection {
    std::vector<bool> allComplete;
    // Looks at each item at the very moment of the report. A report sent from the base constructor
    // would make the cast give null and store false.
    void Update(TCollectionItem* item) override {
      bool complete = true;
      for (int i = 0; i < Count(); ++i) complete = complete && dynamic_cast<TNamedItem*>(Items(i)) != nullptr;
      allComplete.push_back(complete);
      TWatchedCollection::Update(item);
    }
  } c;
  c.Add();
  c.Insert(0);
  EXPECT_EQ(c.allComplete, (std::vector<bool>{true, true}));
}

TEST(CollectionUpdateTest, ClearingAnEmptyCollectionIsNoChange) {
  TWatchedCollection c;
  // Clear reports only when it had something to free; the same call on two items reports once in
  // the cases above.
  c.Clear();
  EXPECT_TRUE(c.Updates.empty());
}

// ---- Assign ---------------------------------------------------------------

TEST(CollectionAssignTest, CopiesEveryItemWithItsAssign) {
  TWatchedCollection source;
  for (const char* name : {"x", "y", "z"}) source.AddNamed(name);
  std::vector<String> destroyed;
  TWatchedCollection dest;
  dest.AddNamed("old")->Destroyed = &destroyed;
  dest.ResetUpdates();
  // Replaces and does not append. Freeing the old item and adding three new ones still make one
  // report.
  dest.Assign(&source);
  EXPECT_EQ(dest.Names(), (Names{"x", "y", "z"}));
  EXPECT_EQ(destroyed, (Names{"old"}));
  EXPECT_EQ(dest.Updates, (std::vector<TCollectionItem*>{nullptr}));
  EXPECT_EQ(source.Names(), (Names{"x", "y", "z"}));
  // The copies are objects of their own, so neither collection frees an item of the other.
  EXPECT_NE(dest.Items(0), source.Items(0));
}

TEST(CollectionAssignTest, AFailingItemKeepsTheItemsAddedBeforeIt) {
  TWatchedCollection source;
  for (const char* name : {"x", "fail", "z"}) source.AddNamed(name);
  TWatchedCollection dest;
  dest.AddNamed("old");
  dest.ResetUpdates();
  // The old item is freed, x is copied, the second copy throws, and z is never reached.
  EXPECT_THROW(dest.Assign(&source), std::runtime_error);
  // The item whose copy failed had been added already and stays, blank.
  EXPECT_EQ(dest.Names(), (Names{"x", ""}));
  // The count is back at zero and the report was sent, so the update was closed on the way out of
  // the failure.
  EXPECT_EQ(dest.UpdateCount(), 0);
  EXPECT_EQ(dest.Updates, (std::vector<TCollectionItem*>{nullptr}));
}

TEST(CollectionAssignTest, TheItemsErrorWinsOverAFailingUpdate) {
  TWatchedCollection source;
  source.AddNamed("fail");
  TWatchedCollection dest;
  // Now two things fail: the copy with a runtime_error and the closing report with a logic_error.
  // The different types tell which of them reaches the caller.
  dest.FailUpdates = true;
  EXPECT_THROW(dest.Assign(&source), std::runtime_error);
  EXPECT_EQ(dest.UpdateCount(), 0);
  // Without an error of its own, the update's failure reaches the caller.
  EXPECT_THROW(dest.Add(), std::logic_error);
  // The count returns to zero although the report itself threw. If it stayed up, later changes
  // would be held back for good.
  EXPECT_EQ(dest.UpdateCount(), 0);
}

TEST(CollectionAssignTest, AssignFromItselfKeepsTheItems) {
  TWatchedCollection c;
  c.AddNamed("a");
  // Assign gives up the old items in favour of copies, so a collection that is its own source has
  // to be handled apart, or its items would be lost.
  c.Assign(&c);
  EXPECT_EQ(c.Names(), (Names{"a"}));
}

TEST(CollectionAssignTest, AssignFromANonCollectionIsRefused) {
  TWatchedCollection c;
  c.AddNamed("kept");
  TPersistent other;
  // The source is refused before anything changes, so the kept item is still there.
  EXPECT_THROW(c.Assign(&other), SysUtils::EConvertError);
  EXPECT_EQ(c.Names(), (Names{"kept"}));
}

TEST(CollectionAssignTest, ItemsWithoutTheirOwnAssignCannotBeCopied) {
  TCollection source(TCollection::FactoryOf<TCollectionItem>());
  // The error arises from copying an item, so the source needs at least one.
  source.Add();
  TCollection dest(TCollection::FactoryOf<TCollectionItem>());
  EXPECT_THROW(dest.Assign(&source), SysUtils::EConvertError);
}

TEST(CollectionTest, ClassRecordsKnowTheirAncestry) {
  TWatchedCollection c;
  TCollectionItem* item = c.Add();
  EXPECT_STREQ(TCollection::StaticClass()->Name, "TCollection");
  // TNamedItem has no class record of its own, so it answers with the name of its ancestor that
  // has one.
  EXPECT_STREQ(item->ClassName(), "TCollectionItem");
  EXPECT_TRUE(c.Is<TPersistent>());
  EXPECT_TRUE(item->Is<TPersistent>());
  EXPECT_FALSE(item->Is<TCollection>());
}

}  // namespace
