// The string lists' array storage: the last large array freed is handed to
// the next request that fits, from any thread, and nothing is lost or shared.
#include "rtl/ListStorage.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rtl/StringList.h"

namespace {

using namespace Classes::ListStorage;

// Holds whatever array the process keeps, so that a test starts with none
// kept; gives it back at the end.
class ListStorageTest : public testing::Test {
 protected:
  void SetUp() override { FHeld = Allocate(kMinKept); }
  void TearDown() override { Free(FHeld, kMinKept); }

 private:
  void* FHeld = nullptr;
};

TEST_F(ListStorageTest, TheLastLargeArrayFreedServesTheNextThatFits) {
  void* first = Allocate(4096);
  std::memset(first, 1, 4096);
  Free(first, 4096);
  // A smaller request takes it; its whole first size is still usable.
  void* again = Allocate(2048);
  EXPECT_EQ(again, first);
  std::memset(again, 2, 4096);
  Free(again, 2048);
  // A larger one does not, and leaves it kept for later.
  void* larger = Allocate(8192);
  EXPECT_NE(larger, first);
  std::memset(larger, 3, 8192);
  EXPECT_EQ(Allocate(4096), first);
  Free(first, 4096);
  // Freeing another replaces the kept one.
  Free(larger, 8192);
  EXPECT_EQ(Allocate(8192), larger);
  Free(larger, 8192);
}

TEST_F(ListStorageTest, SmallAndVeryLargeArraysDoNotDisplaceTheKeptOne) {
  void* kept = Allocate(kMinKept);
  Free(kept, kMinKept);
  for (std::size_t bytes : {std::size_t{16}, kMinKept - 1, kMaxKept + 1}) {
    SCOPED_TRACE(bytes);
    void* p = Allocate(bytes);
    EXPECT_NE(p, kept);
    std::memset(p, 0, bytes);
    Free(p, bytes);
  }
  void* again = Allocate(kMinKept);
  EXPECT_EQ(again, kept);
  Free(again, kMinKept);
}

TEST_F(ListStorageTest, ListsOnSeveralThreadsNeverShareAnArray) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int round = 0; round < 200; ++round) {
        Classes::TStringList list;
        const int count = 50 + (round * 7 + t * 13) % 150;
        for (int i = 0; i < count; ++i) list.Add(std::to_string(t) + ":" + std::to_string(i));
        for (int i = 0; i < count; ++i) ASSERT_EQ(list.Get(i), std::to_string(t) + ":" + std::to_string(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
