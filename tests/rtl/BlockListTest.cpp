// The block list against a plain vector doing the same: after every change
// the same elements in the same order, read by index and in order, each
// found at its index, and those taken out found nowhere; over sequences
// that fill many blocks, split them and join them again.
#include "rtl/BlockList.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "rtl/Component.h"

namespace {

using Classes::TBlockList;
using Classes::TBlockListSlot;

struct TItem {
  int Id = 0;
  // Mutable because the hook is handed a const item and still has to return a slot the list can
  // write to.
  mutable TBlockListSlot Slot;
};
struct THook {
  static TBlockListSlot& Slot(const TItem* item) { return item->Slot; }
};
using TList = TBlockList<std::unique_ptr<TItem>, THook>;

constexpr std::size_t kBlock = TList::kBlock;

// A list and its model, changed together.
class TModel {
 public:
  // An index equal to the size appends. The model records the raw pointer before the move, since
  // the moved-from unique_ptr is null.
  void Insert(std::size_t index, int id) {
    auto item = std::make_unique<TItem>();
    item->Id = id;
    FModel.insert(FModel.begin() + static_cast<std::ptrdiff_t>(index), item.get());
    FList.Insert(index, std::move(item));
  }
  void PushBack(int id) {
    auto item = std::make_unique<TItem>();
    item->Id = id;
    FModel.push_back(item.get());
    FList.PushBack(std::move(item));
  }
  // Compares what the list gives back with the model's entry at that index before erasing the
  // entry, so both sides lose the same item.
  void Take(std::size_t index) {
    std::unique_ptr<TItem> taken = FList.Take(index);
    ASSERT_EQ(taken.get(), FModel[index]);
    FModel.erase(FModel.begin() + static_cast<std::ptrdiff_t>(index));
    // The item is still alive here, which the lookup needs because the hook reaches the slot
    // inside it.
    EXPECT_EQ(FList.IndexOf(taken.get()), TList::npos) << "taken out";
    // Kept until the model dies, so no later item can be allocated at the address of one taken out
    // and be mistaken for it.
    FTaken.push_back(std::move(taken));
  }
  std::size_t Size() const { return FModel.size(); }
  int IdAt(std::size_t index) const { return FModel[index]->Id; }

  void Check() const {
    ASSERT_EQ(FList.Size(), FModel.size());
    EXPECT_EQ(FList.Empty(), FModel.empty());
    std::size_t i = 0;
    for (const auto& item : FList) {
      ASSERT_LT(i, FModel.size());
      ASSERT_EQ(item.get(), FModel[i]) << "in order, at " << i;
      ++i;
    }
    // Catches an iteration that ends early; the bound inside the loop catches one that runs too
    // long.
    EXPECT_EQ(i, FModel.size());
    for (std::size_t k = 0; k < FModel.size(); ++k) {
      ASSERT_EQ(FList.IndexOf(FModel[k]), k) << "found where it is";
      ASSERT_EQ(FList[k].get(), FModel[k]) << "by index, in order";
    }
    // By index, out of order.
    for (std::size_t k = FModel.size(); k-- > 0;) {
      // Jumps about the list: with 100 items it reads 81, 62, 43 and so on. As 7919 is prime,
      // every index is read once unless the size is a multiple of it.
      const std::size_t at = (k * 7919) % FModel.size();
      ASSERT_EQ(FList[at].get(), FModel[at]);
    }
    if (!FModel.empty()) {
      EXPECT_EQ(FList.Back().get(), FModel.back());
    }
  }

  TList& List() { return FList; }

 private:
  TList FList;
  // Pointers only: the items belong to FList, or to FTaken once taken out.
  std::vector<TItem*> FModel;
  std::vector<std::unique_ptr<TItem>> FTaken;
};

struct TCase {
  const char* Name;
  // The changes, with the whole list checked halfway.
  std::function<void(TModel&, std::mt19937&)> Run;
};

// A change at a random place: in or out, growing while `grow` says so.
void RandomChange(TModel& m, std::mt19937& random, bool grow, int id) {
  // An empty list always inserts, as there is nothing to take and the modulo below would divide by
  // zero. Otherwise 70 in 100 changes insert while growing and 30 in 100 while shrinking.
  const bool insert = m.Size() == 0 || (random() % 100) < (grow ? 70u : 30u);
  if (insert)
    m.Insert(random() % (m.Size() + 1), id);
  else
    m.Take(random() % m.Size());
}

TEST(BlockList, HoldsWhatAVectorHoldsThroughEveryChange) {
  const std::vector<TCase> cases = {
      {"appended, then taken from the front",
       [](TModel& m, std::mt19937&) {
         for (int i = 0; i < static_cast<int>(3 * kBlock + 5); ++i) m.PushBack(i);
         m.Check();
         while (m.Size() > 0) m.Take(0);
       }},
      {"inserted at the front, then taken from the back",
       [](TModel& m, std::mt19937&) {
         for (int i = 0; i < static_cast<int>(3 * kBlock); ++i) m.Insert(0, i);
         m.Check();
         while (m.Size() > 0) m.Take(m.Size() - 1);
       }},
      {"inserted and taken in the middle",
       [](TModel& m, std::mt19937&) {
         // The middle moves as the list grows: ids 0 to 3 end up as 1, 3, 2, 0.
         for (int i = 0; i < static_cast<int>(4 * kBlock); ++i) m.Insert(m.Size() / 2, i);
         m.Check();
         for (int i = 0; i < static_cast<int>(3 * kBlock); ++i) m.Take(m.Size() / 2);
       }},
      {"taken every other one, so that blocks get small and join",
       [](TModel& m, std::mt19937&) {
         for (int i = 0; i < static_cast<int>(6 * kBlock); ++i) m.PushBack(i);
         // Each take shifts the rest down while k still advances, so one item is skipped: from 0
         // to 5 it takes 0, 2 and 4 and leaves 1, 3 and 5.
         for (std::size_t k = 0; k < m.Size(); ++k) m.Take(k);
         m.Check();
         for (std::size_t k = 0; k < m.Size(); ++k) m.Take(k);
       }},
      {"thinned to a few in each block, so that blocks join",
       [](TModel& m, std::mt19937&) {
         for (int i = 0; i < static_cast<int>(6 * kBlock); ++i) m.PushBack(i);
         // Advances only past a kept item, because a take moves the next one into k. At most 40 of
         // each kBlock consecutive ids stay.
         for (std::size_t k = 0; k < m.Size();)
           if (m.IdAt(k) % static_cast<int>(kBlock) >= 40)
             m.Take(k);
           else
             ++k;
         m.Check();
         while (m.Size() > 0) m.Take(m.Size() / 3);
       }},
      {"at random, growing, then shrinking",
       [](TModel& m, std::mt19937& random) {
         // Gains about 2400 items on average (70% in less 30% out, over 6000 changes), which the
         // shrinking run then takes back.
         for (int i = 0; i < 6000; ++i) RandomChange(m, random, true, i);
         m.Check();
         for (int i = 0; i < 6000; ++i) RandomChange(m, random, false, i);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TModel model;
    // The same seed for every case, so a case behaves alike whichever cases run before it.
    std::mt19937 random(12345);
    c.Run(model, random);
    model.Check();
  }
}

// Checked after each change, on a smaller list: a fault that a later change
// would hide shows where it happens.
TEST(BlockList, EachChangeLeavesItRight) {
  TModel model;
  std::mt19937 random(777);
  for (int i = 0; i < 3 * static_cast<int>(kBlock); ++i) {
    RandomChange(model, random, i < 2 * static_cast<int>(kBlock), i);
    model.Check();
    // A failed ASSERT returns only from Check itself, so the loop has to stop here to report the
    // first bad change.
    if (HasFatalFailure()) return;
  }
}

TEST(BlockList, FindsNothingOfAnotherListAndKeepsWorkingWhenMoved) {
  TModel a, b;
  for (int i = 0; i < static_cast<int>(2 * kBlock); ++i) {
    a.PushBack(i);
    b.PushBack(i);
  }
  // Both lists have an item at index 3, so a lookup going by position alone would wrongly find
  // this one.
  EXPECT_EQ(a.List().IndexOf(b.List()[3].get()), TList::npos);
  // The items now belong to the new list, while a's model still points at them; a.Check() would no
  // longer match.
  TList moved = std::move(a.List());
  ASSERT_EQ(moved.Size(), 2 * kBlock);
  for (std::size_t k = 0; k < moved.Size(); k += 37) EXPECT_EQ(moved.IndexOf(moved[k].get()), k);
  EXPECT_EQ(a.List().Size(), 0u);
  EXPECT_EQ(a.List().IndexOf(moved[0].get()), TList::npos);
  // Index kBlock is halfway through the 2 * kBlock items, so this inserts in the middle of the
  // moved list.
  moved.Insert(kBlock, std::make_unique<TItem>());
  EXPECT_EQ(moved.IndexOf(moved[kBlock].get()), kBlock);
}

// An owner's components, many more than a block: their indexes, moves
// within the list and freeing from its middle.
TEST(BlockList, AnOwnersComponentsKeepTheirIndexes) {
  Classes::TComponent owner(nullptr);
  std::vector<Classes::TComponent*> model;
  // The owner frees the components that are left when it goes out of scope; the vector only points
  // at them.
  for (int i = 0; i < static_cast<int>(3 * kBlock); ++i) model.push_back(new Classes::TComponent(&owner));
  auto check = [&] {
    ASSERT_EQ(owner.ComponentCount(), static_cast<int>(model.size()));
    for (std::size_t k = 0; k < model.size(); ++k) {
      ASSERT_EQ(owner.Components(static_cast<int>(k)), model[k]);
      ASSERT_EQ(model[k]->ComponentIndex(), static_cast<int>(k));
    }
  };
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    // Each round frees one component and the modulo needs a size above zero, so 3 * kBlock must be
    // at least 200.
    const std::size_t from = random() % model.size(), to = random() % model.size();
    Classes::TComponent* c = model[from];
    c->SetComponentIndex(static_cast<int>(to));
    // The target index counts after the removal: moving A from 0 to 2 in A, B, C, D gives B, C, A,
    // D.
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), c);
    const std::size_t gone = random() % model.size();
    // Deleted directly, not through the owner, so the owner's list has to drop it and renumber
    // those after it.
    delete model[gone];
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(gone));
  }
  check();
}

}  // namespace
