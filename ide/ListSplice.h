// Where a list changed, as one splice: the Delete entries from Start of the
// list before replaced by the Insert entries from Start of the list after;
// the entries outside are the same, in the same order. The designer tells
// so how its form's list of components changed; the browser host how the
// components' part did.
#pragma once

#include <algorithm>
#include <cstddef>

namespace Ide {

struct TListSplice {
  std::size_t Start = 0, Delete = 0, Insert = 0;
  bool operator==(const TListSplice&) const = default;
};

// `first` (list A to B) then `second` (B to C) as one splice from A to C.
// It covers both and whatever lies between them, so two changes far apart
// make a long one; one that changes nothing leaves the other as it is.
inline TListSplice Compose(const TListSplice& first, const TListSplice& second) {
  // A splice that changes nothing is no place.
  if (first.Delete == 0 && first.Insert == 0) return second;
  if (second.Delete == 0 && second.Insert == 0) return first;
  // [start, end) of the list between them covers what either changed;
  // beyond it, the first shifted the entries by Insert - Delete, and so did
  // the second.
  const std::size_t start = std::min(first.Start, second.Start);
  const std::size_t end = std::max(first.Start + first.Insert, second.Start + second.Delete);
  return {start, end - first.Insert + first.Delete - start, end - second.Delete + second.Insert - start};
}

}  // namespace Ide
