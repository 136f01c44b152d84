// A list of pointers, plain or owning, kept in blocks, for the lists that
// must find an element, take it out or put one in anywhere without a pass
// over the whole list: an owner's components, a form node's children.
//
// - Each element's object keeps which block of which list holds it and
//   where it was put in it (the TBlockListSlot that THook::Slot(object)
//   names, a mutable member of the object's), so IndexOf looks in one block
//   only, from that place outwards: as far as the elements moved since,
//   put in or taken out before it in its block.
// - Insert and Take move at most one block's elements and renumber the
//   blocks after it: a block holds at most kBlock elements, a split leaves
//   two halves, and a block that gets small joins a neighbour.
// - Reading the elements in order costs constant time each (the list
//   remembers the block it read last); an index read at random costs a
//   binary search over the blocks.
// - Not safe to change from two threads, like the objects it lists; reads
//   of one list from several threads are (the remembered block is atomic).
//   The objects' slots are written only by changes.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace Classes {

// What an object listed in a TBlockList keeps of where it is.
struct TBlockListSlot {
  void* Block = nullptr;
  std::size_t Hint = 0;
};

template <class T, class THook>
class TBlockList {
  using TObject = typename std::pointer_traits<T>::element_type;

 public:
  static constexpr std::size_t kBlock = 512;
  static constexpr std::size_t npos = SIZE_MAX;

  TBlockList() = default;
  TBlockList(TBlockList&& other) noexcept { *this = std::move(other); }
  TBlockList& operator=(TBlockList&& other) noexcept {
    FBlocks = std::move(other.FBlocks);
    FStarts = std::move(other.FStarts);
    FSize = std::exchange(other.FSize, 0);
    FCursor.store(0, std::memory_order_relaxed);
    other.FCursor.store(0, std::memory_order_relaxed);
    for (auto& block : FBlocks) block->Owner = this;
    return *this;
  }
  ~TBlockList() = default;

  std::size_t Size() const { return FSize; }
  bool Empty() const { return FSize == 0; }
  const T& operator[](std::size_t i) const {
    const std::size_t b = Find(i);
    return FBlocks[b]->Items[i - FStarts[b]];
  }
  const T& Back() const { return FBlocks.back()->Items.back(); }

  void PushBack(T value) {
    if (FBlocks.empty() || FBlocks.back()->Items.size() >= kBlock) AddBlock(FBlocks.size());
    TBlock& block = *FBlocks.back();
    Slot(value) = {&block, block.Items.size()};
    block.Items.push_back(std::move(value));
    ++FSize;
  }

  // Before the element at `index` (Size() appends).
  void Insert(std::size_t index, T value) {
    if (index >= FSize) {
      PushBack(std::move(value));
      return;
    }
    std::size_t b = Find(index);
    if (FBlocks[b]->Items.size() >= kBlock) {
      Split(b);
      if (index - FStarts[b] > FBlocks[b]->Items.size()) ++b;
    }
    TBlock& block = *FBlocks[b];
    Slot(value) = {&block, index - FStarts[b]};
    block.Items.insert(block.Items.begin() + static_cast<std::ptrdiff_t>(index - FStarts[b]), std::move(value));
    ++FSize;
    Shift(b + 1, 1);
  }

  // The element at `index`, out of the list.
  T Take(std::size_t index) {
    const std::size_t b = Find(index);
    TBlock& block = *FBlocks[b];
    auto at = block.Items.begin() + static_cast<std::ptrdiff_t>(index - FStarts[b]);
    T value = std::move(*at);
    block.Items.erase(at);
    Slot(value) = {};
    --FSize;
    if (block.Items.empty()) {
      FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
      FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(b));
      Renumber(b);
    } else if (block.Items.size() < kBlock / 8) {
      Join(b);
    } else {
      Shift(b + 1, -1);
    }
    return value;
  }

  // Where the object is in this list, or npos.
  std::size_t IndexOf(const TObject* object) const {
    const TBlockListSlot& slot = THook::Slot(object);
    const auto* block = static_cast<const TBlock*>(slot.Block);
    if (!block || block->Owner != this) return npos;
    const auto& items = block->Items;
    const std::size_t n = items.size();
    const std::size_t hint = std::min(slot.Hint, n ? n - 1 : 0);
    for (std::size_t d = 0; d <= hint || hint + d < n; ++d) {
      if (d <= hint && std::to_address(items[hint - d]) == object) return FStarts[block->Index] + hint - d;
      if (d && hint + d < n && std::to_address(items[hint + d]) == object) return FStarts[block->Index] + hint + d;
    }
    return npos;
  }

  class TIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    TIterator() = default;
    TIterator(const TBlockList* list, std::size_t block, std::size_t at) : FList(list), FBlock(block), FAt(at) {}
    const T& operator*() const { return FList->FBlocks[FBlock]->Items[FAt]; }
    TIterator& operator++() {
      if (++FAt == FList->FBlocks[FBlock]->Items.size()) {
        ++FBlock;
        FAt = 0;
      }
      return *this;
    }
    TIterator operator++(int) {
      TIterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const TIterator& other) const { return FBlock == other.FBlock && FAt == other.FAt; }

   private:
    const TBlockList* FList = nullptr;
    std::size_t FBlock = 0, FAt = 0;
  };
  TIterator begin() const { return {this, 0, 0}; }
  TIterator end() const { return {this, FBlocks.size(), 0}; }

 private:
  struct TBlock {
    const TBlockList* Owner = nullptr;
    std::size_t Index = 0;
    std::vector<T> Items;
  };

  static TBlockListSlot& Slot(const T& value) { return THook::Slot(std::to_address(value)); }

  // The block that holds index i (< Size()).
  std::size_t Find(std::size_t i) const {
    auto holds = [&](std::size_t b) {
      return b < FBlocks.size() && i >= FStarts[b] && i - FStarts[b] < FBlocks[b]->Items.size();
    };
    std::size_t b = FCursor.load(std::memory_order_relaxed);
    if (!holds(b)) {
      b = holds(b + 1) ? b + 1
                       : static_cast<std::size_t>(std::upper_bound(FStarts.begin(), FStarts.end(), i) -
                                                  FStarts.begin()) - 1;
      FCursor.store(b, std::memory_order_relaxed);
    }
    return b;
  }

  void AddBlock(std::size_t at) {
    auto block = std::make_unique<TBlock>();
    block->Owner = this;
    block->Items.reserve(at == FBlocks.size() ? kBlock : kBlock / 2 + 1);
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(at), std::move(block));
    FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(at), 0);
    Renumber(at);
  }

  // Block b's second half into a block of its own after it.
  void Split(std::size_t b) {
    AddBlock(b + 1);
    auto& from = FBlocks[b]->Items;
    auto& to = FBlocks[b + 1]->Items;
    const auto half = from.begin() + static_cast<std::ptrdiff_t>(from.size() / 2);
    for (auto it = half; it != from.end(); ++it) {
      Slot(*it) = {FBlocks[b + 1].get(), to.size()};
      to.push_back(std::move(*it));
    }
    from.erase(half, from.end());
    Renumber(b + 1);
  }

  // A small block b and a neighbour as one, when they fit in half a block.
  void Join(std::size_t b) {
    auto fits = [&](std::size_t a) {
      return a + 1 < FBlocks.size() && FBlocks[a]->Items.size() + FBlocks[a + 1]->Items.size() <= kBlock / 2;
    };
    const std::size_t first = fits(b) ? b : b > 0 && fits(b - 1) ? b - 1 : npos;
    if (first == npos) {
      Shift(b + 1, -1);
      return;
    }
    auto& into = FBlocks[first]->Items;
    for (T& value : FBlocks[first + 1]->Items) {
      Slot(value) = {FBlocks[first].get(), into.size()};
      into.push_back(std::move(value));
    }
    FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(first + 1));
    FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(first + 1));
    Renumber(first + 1);
  }

  // The starts of the blocks from `from` on moved by `by` (one element in
  // or out before them).
  void Shift(std::size_t from, std::ptrdiff_t by) {
    const auto step = static_cast<std::size_t>(by);
    for (std::size_t b = from; b < FStarts.size(); ++b) FStarts[b] += step;
  }

  // Each block's start and number from block `from` on.
  void Renumber(std::size_t from) {
    for (std::size_t b = from; b < FBlocks.size(); ++b) {
      FStarts[b] = b ? FStarts[b - 1] + FBlocks[b - 1]->Items.size() : 0;
      FBlocks[b]->Index = b;
    }
  }

  std::vector<std::unique_ptr<TBlock>> FBlocks;
  std::vector<std::size_t> FStarts;
  std::size_t FSize = 0;
  // The block read last.
  mutable std::atomic<std::size_t> FCursor{0};
};

}  // namespace Classes
