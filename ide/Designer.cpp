#include "ide/Designer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ide/FileStore.h"
#include "ide/FormDesign.h"
#include "ide/FormFile.h"
#include "rtl/Collection.h"
#include "rtl/Modules.h"
#include "vcl/Clipbrd.h"

namespace Ide {

using namespace SysUtils;
using Classes::TComponent;
using Classes::TPersistent;

namespace {

// Words that a form file reads as its own where a name may stand.
constexpr std::string_view kFormFileKeywords[] = {"nil", "end", "object", "item"};

bool IsFormFileKeyword(std::string_view name) {
  return std::any_of(std::begin(kFormFileKeywords), std::end(kFormFileKeywords), [&](std::string_view keyword) {
    return name.size() == keyword.size() && SameText(name, keyword);
  });
}

[[noreturn]] void NoProperty(const TComponent* component, const String& prop) {
  throw DesignEditors::EPropertyError(
      Format("%s has no property %s", {Excerpt(component->Name()), Excerpt(prop)}));
}

struct TTextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

TDesignPlace Clamped(TDesignPlace p) { return {std::clamp(p.Left, 0, kMaxPlace), std::clamp(p.Top, 0, kMaxPlace)}; }

std::uint64_t PlaceKey(int column, int row) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) | static_cast<std::uint32_t>(row);
}

// A name without its trailing digits: what a pasted copy is numbered after.
String Stem(const String& name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  return name.substr(0, end);
}

std::vector<String> NamesOf(const std::vector<TComponent*>& components) {
  std::vector<String> names;
  names.reserve(components.size());
  for (const TComponent* c : components) names.push_back(c->Name());
  return names;
}

// The slots of the form's grid that components' cells cover: how many cover
// each, and the first free one, found the way the numbering of names finds
// the first free number (a cursor that only moves on, and the slots freed
// behind it). Beside them, the cells in buckets of a slot's size by their
// top-left corner, so that whether a cell overlaps another looks only at
// the few buckets around it.
class TSlots {
 public:
  void Add(const TComponent* c, TDesignPlace p) {
    auto [it, added] = FPlaces.try_emplace(c, p);
    if (!added) {
      if (it->second.Left == p.Left && it->second.Top == p.Top) return;
      Cover(c, it->second, -1);
      it->second = p;
    }
    Cover(c, p, +1);
  }

  void Remove(const TComponent* c) {
    auto it = FPlaces.find(c);
    if (it == FPlaces.end()) return;
    Cover(c, it->second, -1);
    FPlaces.erase(it);
  }

  TDesignPlace FirstFree() {
    while (!FFree.empty()) {
      int slot = *FFree.begin();
      if (Count(slot) == 0) return PlaceOfSlot(slot);
      FFree.erase(FFree.begin());
    }
    while (Count(FNext) != 0) ++FNext;
    return PlaceOfSlot(FNext);
  }

  // The offset that lands the group (its members' places) where none of
  // its cells overlaps a cell here: none when it is clear where it is;
  // else its bounding box's top-left corner goes to the slots after the
  // one it is in, row by row (kSlotColumns a row, as FirstFree lays them),
  // trying only slots that no cell covers, until the group is clear. A
  // group that would leave the form below kMaxPlace stays where it is.
  TDesignPlace LandingOffset(const std::vector<TDesignPlace>& group) {
    if (group.empty() || Clear(group, {})) return {};
    TDesignPlace box = group.front(), far = group.front();
    for (TDesignPlace p : group) {
      box = {std::min(box.Left, p.Left), std::min(box.Top, p.Top)};
      far = {std::max(far.Left, p.Left), std::max(far.Top, p.Top)};
    }
    const int row = FloorDiv(box.Top - kSlotTop, kSlotHeight);
    const int column = std::clamp(FloorDiv(box.Left - kSlotLeft, kSlotWidth), -1, kSlotColumns - 1);
    std::int64_t slot = row < 0 ? 0 : static_cast<std::int64_t>(row) * kSlotColumns + column + 1;
    for (;; ++slot) {
      slot = NextFree(slot);
      const TDesignPlace to = PlaceOfSlot(slot);
      const TDesignPlace offset{to.Left - box.Left, to.Top - box.Top};
      if (to.Top > kMaxPlace || far.Top + offset.Top > kMaxPlace || far.Left + offset.Left > kMaxPlace) return {};
      if (Clear(group, offset)) return offset;
    }
  }

 private:
  static TDesignPlace PlaceOfSlot(std::int64_t slot) {
    return {kSlotLeft + kSlotWidth * static_cast<int>(slot % kSlotColumns),
            static_cast<int>(std::min<std::int64_t>(kSlotTop + kSlotHeight * (slot / kSlotColumns), kMaxPlace + 1))};
  }

  int Count(std::int64_t slot) const {
    return static_cast<std::uint64_t>(slot) < FCount.size() ? FCount[static_cast<std::size_t>(slot)] : 0;
  }

  // The first slot from `slot` on that no cell covers: those freed behind
  // the cursor are in FFree, and beyond it only the covered ones are passed.
  std::int64_t NextFree(std::int64_t slot) {
    if (slot < FNext) {
      for (auto it = FFree.lower_bound(static_cast<int>(slot)); it != FFree.end();) {
        if (Count(*it) == 0) return *it;
        it = FFree.erase(it);
      }
      slot = FNext;
    }
    while (Count(slot) != 0) ++slot;
    return slot;
  }

  // Whether no member's cell, moved by offset, overlaps a cell here.
  bool Clear(const std::vector<TDesignPlace>& group, TDesignPlace offset) const {
    return std::none_of(group.begin(), group.end(), [&](TDesignPlace p) {
      return Overlaps({p.Left + offset.Left, p.Top + offset.Top});
    });
  }

  // A cell whose corner is less than a cell's size away on both axes
  // overlaps: its corner is in one of the buckets from one cell before to
  // one cell after.
  bool Overlaps(TDesignPlace p) const {
    const int firstColumn = FloorDiv(p.Left - kCellWidth + 1, kSlotWidth);
    const int lastColumn = FloorDiv(p.Left + kCellWidth - 1, kSlotWidth);
    const int firstRow = FloorDiv(p.Top - kCellHeight + 1, kSlotHeight);
    const int lastRow = FloorDiv(p.Top + kCellHeight - 1, kSlotHeight);
    for (int row = firstRow; row <= lastRow; ++row)
      for (int column = firstColumn; column <= lastColumn; ++column) {
        auto it = FBuckets.find(PlaceKey(column, row));
        if (it == FBuckets.end()) continue;
        for (const TComponent* c : it->second) {
          const TDesignPlace q = FPlaces.at(c);
          if (std::abs(q.Left - p.Left) < kCellWidth && std::abs(q.Top - p.Top) < kCellHeight) return true;
        }
      }
    return false;
  }

  // The slots whose rectangles the cell at p overlaps, at most two by two,
  // and the cell's bucket.
  void Cover(const TComponent* c, TDesignPlace p, int by) {
    const std::uint64_t key = PlaceKey(FloorDiv(p.Left, kSlotWidth), FloorDiv(p.Top, kSlotHeight));
    if (by > 0) {
      FBuckets[key].push_back(c);
    } else if (auto it = FBuckets.find(key); it != FBuckets.end()) {
      std::vector<const TComponent*>& bucket = it->second;
      auto at = std::find(bucket.begin(), bucket.end(), c);
      if (at != bucket.end()) {
        *at = bucket.back();
        bucket.pop_back();
      }
      if (bucket.empty()) FBuckets.erase(it);
    }
    int firstColumn = std::max(0, FloorDiv(p.Left - kSlotLeft, kSlotWidth));
    int lastColumn = std::min(kSlotColumns - 1, FloorDiv(p.Left + kCellWidth - 1 - kSlotLeft, kSlotWidth));
    int firstRow = std::max(0, FloorDiv(p.Top - kSlotTop, kSlotHeight));
    int lastRow = FloorDiv(p.Top + kCellHeight - 1 - kSlotTop, kSlotHeight);
    for (int row = firstRow; row <= lastRow; ++row)
      for (int column = firstColumn; column <= lastColumn; ++column) {
        auto slot = static_cast<std::size_t>(row) * kSlotColumns + static_cast<std::size_t>(column);
        if (slot >= FCount.size()) FCount.resize(std::max(slot + 1, FCount.size() * 2), 0);
        FCount[slot] += by;
        if (FCount[slot] == 0 && static_cast<int>(slot) < FNext) FFree.insert(static_cast<int>(slot));
      }
  }

  std::unordered_map<const TComponent*, TDesignPlace> FPlaces;
  std::unordered_map<std::uint64_t, std::vector<const TComponent*>> FBuckets;
  std::vector<int> FCount;
  // Every slot below FNext is covered or in FFree; one in FFree may have
  // been covered again since.
  std::set<int> FFree;
  int FNext = 0;
};

}  // namespace

// The root of the designed form: owns the placed components and refuses the
// names that a placed component cannot have. It also keeps, for each base
// name that Place numbered, where the first free number may be, so that
// numbering costs no search through the taken ones.
class TDesigner::TForm : public TComponent {
 public:
  explicit TForm() : TComponent(nullptr) {
    SetName("Form1");
    SetDesigning(true);
  }

 private:
  // Every number below Next is taken or in Free; a number in Free may have
  // been taken again since it was freed.
  struct TNumbering {
    int Next = 1;
    std::set<int> Free;
  };

 public:
  // The name Place gives a component of that class when given none: the
  // class name without the leading T followed by the first number from 1
  // that no component has (Name stays valid until the next call), and
  // where that number is kept.
  struct TOffer {
    const String& Name;
    TNumbering* Numbering;
    int Number;
  };
  TOffer FreeName(System::TClass cls) { return FreeName(std::string_view(cls->Name).substr(1)); }
  // The same for a name stem; alsoTaken names more names that are not free.
  TOffer FreeName(std::string_view stem, const TComponent* alsoTaken = nullptr);
  // A component was given the offered name.
  static void Took(const TOffer& offer) {
    if (offer.Number == offer.Numbering->Next)
      ++offer.Numbering->Next;
    else
      offer.Numbering->Free.erase(offer.Number);
  }
  // Raises what renaming a component to that name would raise.
  void CheckName(const String& name) {
    if (!IsValidIdent(name)) Refuse(name);
    ValidateRename(nullptr, String(), name);
  }

 protected:
  // Refuses the empty name (a placed component is named), one longer than
  // kMaxNameLength, the form file's keywords and the form's own name,
  // letter case ignored.
  void ValidateRename(TComponent* component, const String& curName, const String& newName) override {
    if (newName.empty() || newName.size() > kMaxNameLength || IsFormFileKeyword(newName)) Refuse(newName);
    if (SameText(newName, Name()))
      throw EComponentError(Format("A component named %s already exists", {Excerpt(newName)}));
    TComponent::ValidateRename(component, curName, newName);
    if (component && !curName.empty() && !SameText(curName, newName)) Released(curName);
  }

  void Notification(TComponent* component, Classes::TOperation operation) override {
    TComponent::Notification(component, operation);
    if (!component) return;
    Structure = true;
    // A removal is told while the component is still in the list; an
    // insertion once it is at the end.
    if (component->Owner() == this) {
      const auto at = static_cast<std::size_t>(component->ComponentIndex());
      Spliced(operation == Classes::TOperation::opRemove ? TListSplice{at, 1, 0} : TListSplice{at, 0, 1});
    }
    if (operation == Classes::TOperation::opRemove) {
      Released(component->Name());
      Slots.Remove(component);
      Touched.erase(component);
      if (Watching) Removed.insert(component);
    } else if (Watching) {
      Inserted.push_back(component);
    }
  }

 public:
  // The list changed by `splice` (a component moved in it is taken out and
  // put in again).
  void Spliced(const TListSplice& splice) {
    if (List) List = ListChanged ? Compose(*List, splice) : splice;
    ListChanged = true;
  }

  TSlots Slots;
  // What changed since the designer last told (TakeTouched): the
  // components, whether any were made, freed or moved, and where the list
  // changed (none: not known).
  std::unordered_set<TComponent*> Touched;
  bool Structure = true;
  std::optional<TListSplice> List;
  bool ListChanged = false;
  // While a change is recorded: the components it made and freed.
  bool Watching = false;
  std::vector<TComponent*> Inserted;
  std::unordered_set<TComponent*> Removed;

 private:
  [[noreturn]] static void Refuse(const String& name) {
    throw EComponentError(Format("'%s' is not a valid component name", {Excerpt(name)}));
  }

  // A name that is going or changing: the number it ends in may be free.
  void Released(const String& name);

  // Where a name tried for being free is built, without a new string each.
  bool TryName(const String& base, int number, const TComponent* alsoTaken) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    FCandidate.assign(base).append(digits, end);
    return !FindComponent(FCandidate) && !(alsoTaken && alsoTaken->FindComponent(FCandidate)) &&
           !SameText(FCandidate, Name());
  }

  std::map<String, TNumbering, TTextLess> FNumbering;
  // The numbering of the base placed last, found again without a look-up.
  std::map<String, TNumbering, TTextLess>::iterator FLastNumbering = FNumbering.end();
  String FCandidate;
};

TDesigner::TForm::TOffer TDesigner::TForm::FreeName(std::string_view wanted, const TComponent* alsoTaken) {
  if (FLastNumbering == FNumbering.end() || FLastNumbering->first != wanted)
    FLastNumbering = FNumbering.try_emplace(String(wanted)).first;
  const String& base = FLastNumbering->first;
  TNumbering& numbering = FLastNumbering->second;
  // A number stays where it is kept until a component is given it (Took):
  // a placement that fails leaves it free.
  while (!numbering.Free.empty()) {
    int number = *numbering.Free.begin();
    if (TryName(base, number, alsoTaken)) return {FCandidate, &numbering, number};
    numbering.Free.erase(numbering.Free.begin());
  }
  while (!TryName(base, numbering.Next, alsoTaken)) ++numbering.Next;
  return {FCandidate, &numbering, numbering.Next};
}

void TDesigner::TForm::Released(const String& name) {
  // The base is a prefix that ends where the trailing digits begin or
  // within them (a base may end in a digit); a number has no leading zero.
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  constexpr std::size_t kMaxDigits = 9;
  for (std::size_t at = digits; at < name.size(); ++at) {
    if (name[at] == '0' || name.size() - at > kMaxDigits) continue;
    auto it = FNumbering.find(std::string_view(name).substr(0, at));
    if (it == FNumbering.end()) continue;
    int number = static_cast<int>(StrToInt(name.substr(at)));
    if (number < it->second.Next) it->second.Free.insert(number);
  }
}

// One change to the form: the form-file text of the components it touched,
// before and after, with their names, where they stood in the form's list
// and the selection. An entry's name on a side is empty where the component
// does not exist on that side.
struct TDesigner::TStep {
  // A component's node in the document as one side has it (kept as it was,
  // so that undo and redo write its exact bytes again), and where among the
  // root's children a side that makes it again puts it.
  struct TNodeSide {
    std::unique_ptr<TFormNode> Node;
    std::size_t Index = SIZE_MAX;
  };
  struct TEntry {
    String Before, After;
    // Where a side that makes the component again puts it in the form's list.
    int IndexBefore = -1, IndexAfter = -1;
    TNodeSide NodeBefore, NodeAfter;
  };
  std::vector<TEntry> Entries;
  // Objects that the step added and the designer only carries (a paste's):
  // their nodes as added, where they went, and the node in the document
  // while the step is done.
  struct TCarriedEntry {
    std::unique_ptr<TFormNode> Node;
    std::size_t Index = 0;
    mutable TFormNode* Live = nullptr;
  };
  std::vector<TCarriedEntry> Carried;
  // The form's name and class on each side.
  String RootBefore, RootAfter, RootClassBefore, RootClassAfter;
  // The blocks of the entries that exist on that side, in entry order.
  // "After" is written when the step is first undone: the steps after it
  // are undone by then, so its components are as it left them.
  String Before, After;
  bool HasAfter = false;
  // An applied text's step: Before and After are the whole document's
  // bytes on each side, read again in place of the form.
  bool Whole = false;
  std::vector<String> SelectionBefore, SelectionAfter;
  // An uninstall's packages, put back before "before" and taken away after
  // "after".
  TPackageStep Packages;
  std::uint64_t Serial = 0;
  std::size_t Bytes = 0;

  void Measure() {
    // The nodes hold about as much as the text of their components.
    Bytes = 2 * (Before.size() + After.size());
    for (const TEntry& e : Entries) Bytes += sizeof e + e.Before.size() + e.After.size();
    for (const String& name : SelectionBefore) Bytes += sizeof name + name.size();
    for (const String& name : SelectionAfter) Bytes += sizeof name + name.size();
  }
};

// The undo stack: the steps done, then those undone that redo does again.
// A position is the serial of the last step done (of the last one dropped
// when none is left); the form is unmodified exactly at the saved one.
// Serials are never given twice, so a saved position that went (dropped as
// the oldest, or among the undone steps that a new one dropped) is never
// reached again.
class TDesigner::THistory {
 public:
  THistory() { Revise(); }
  bool CanUndo() const { return FDone > 0; }
  bool CanRedo() const { return FDone < FSteps.size(); }
  TStep& ToUndo() { return FSteps[FDone - 1]; }
  const TStep& ToRedo() const { return FSteps[FDone]; }
  void Undone() {
    --FDone;
    Revise();
  }
  void Redone() {
    ++FDone;
    Revise();
  }
  std::uint64_t Revision() const { return FRevision; }

  void Push(TStep step) {
    Revise();
    while (FSteps.size() > FDone) {
      FBytes -= FSteps.back().Bytes;
      FSteps.pop_back();
    }
    step.Serial = FNextSerial++;
    step.Measure();
    FBytes += step.Bytes;
    FSteps.push_back(std::move(step));
    ++FDone;
    while (FSteps.size() > 1 && (FSteps.size() > kMaxUndoSteps || FBytes > kMaxUndoBytes)) DropOldest();
  }

  // The step to undo got its "after": the oldest steps go when that takes
  // the text past the limit.
  void Grew(TStep& step, std::size_t bytes) {
    step.Bytes += bytes;
    FBytes += bytes;
    while (FDone > 1 && FBytes > kMaxUndoBytes) DropOldest();
  }

  bool Modified() const { return !FSaved || *FSaved != Position(); }
  void Saved() { FSaved = Position(); }
  // A change that no step holds: only a save makes the form unmodified again.
  void Unsaved() {
    FSaved.reset();
    Revise();
  }
  void Clear() {
    Revise();
    FSteps.clear();
    FDone = 0;
    FBytes = 0;
    FBottom = FNextSerial++;
    FSaved = FBottom;
  }

 private:
  void DropOldest() {
    FBottom = FSteps.front().Serial;
    FBytes -= FSteps.front().Bytes;
    FSteps.pop_front();
    --FDone;
  }

  std::uint64_t Position() const { return FDone ? FSteps[FDone - 1].Serial : FBottom; }
  // Designers of one process count together (GUI thread only).
  void Revise() {
    static std::uint64_t next = 0;
    FRevision = ++next;
  }

  std::uint64_t FRevision = 0;
  std::deque<TStep> FSteps;
  std::size_t FDone = 0;
  std::size_t FBytes = 0;
  std::uint64_t FNextSerial = 1;
  std::uint64_t FBottom = 0;
  std::optional<std::uint64_t> FSaved = 0;
};

namespace {

// The components a reader would leave a property of, which a node leaves
// out: one of each class asked for, just made and designing.
class TFresh {
 public:
  const TComponent* Of(const TComponent* component) {
    System::TClass cls = component->ClassType();
    if (!cls->Create) return nullptr;
    auto [it, added] = FMade.try_emplace(cls, nullptr);
    if (added) {
      try {
        it->second = cls->Create(&FRoot);
      } catch (const Exception&) {
        it->second = nullptr;
      }
    }
    return it->second;
  }

 private:
  class TRoot : public TComponent {
   public:
    TRoot() : TComponent(nullptr) { SetDesigning(true); }
  };
  TRoot FRoot;
  std::unordered_map<System::TClass, TComponent*> FMade;
};

// Where a child stands among its parent's, or SIZE_MAX.
std::size_t IndexOfChild(const TFormNode& parent, const TFormNode* child) {
  return child && child->Parent() == &parent ? child->IndexInParent() : SIZE_MAX;
}

}  // namespace

// Which components refer to which, through their object-valued properties
// (their collections' items' too), so that a delete or a rename finds the
// components that refer to its own without a pass over the form. Each
// component's references are read again when a step touches it; the whole
// form's when a change that no step recorded may have changed any, or a
// form was read (Invalidate), the next time they are asked for.
class TDesigner::TReferences {
 public:
  void Invalidate() { FStale = true; }
  // The component's references read again.
  void Update(TComponent* component) {
    TClassProps props;
    Update(component, props);
  }
  // The component is gone: it refers to nothing, and nothing to it.
  void Forget(const TComponent* component) {
    if (FStale) return;
    Drop(component);
    FReferrers.erase(component);
  }
  // Those of the form's components that refer to one of the targets, the
  // targets left out, in the form's order.
  std::vector<TComponent*> To(const std::unordered_set<TComponent*>& targets, const TComponent& form) {
    if (FStale) {
      FTargets.clear();
      FReferrers.clear();
      FStale = false;
      TClassProps props;
      for (int i = 0, n = form.ComponentCount(); i < n; ++i) Update(form.Components(i), props);
    }
    std::unordered_set<TComponent*> found;
    for (TComponent* t : targets)
      if (auto it = FReferrers.find(t); it != FReferrers.end())
        for (TComponent* c : it->second)
          if (!targets.count(c)) found.insert(c);
    std::vector<std::pair<int, TComponent*>> ordered;
    for (TComponent* c : found) ordered.emplace_back(c->ComponentIndex(), c);
    std::sort(ordered.begin(), ordered.end());
    std::vector<TComponent*> referrers;
    for (const auto& [index, c] : ordered) referrers.push_back(c);
    return referrers;
  }

 private:
  // The object-valued properties of each class met, worked out once a
  // call: a class's record goes when its package is uninstalled, and
  // another may take its address.
  using TClassProps = std::unordered_map<System::TClass, std::vector<const System::TPropInfo*>>;

  void Update(TComponent* component, TClassProps& props) {
    if (FStale) return;
    Drop(component);
    std::vector<TComponent*> targets;
    Read(*component, targets, props);
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (TComponent* t : targets) FReferrers[t].insert(component);
    if (!targets.empty()) FTargets[component] = std::move(targets);
  }

  void Drop(const TComponent* component) {
    auto it = FTargets.find(component);
    if (it == FTargets.end()) return;
    for (TComponent* t : it->second)
      if (auto r = FReferrers.find(t); r != FReferrers.end()) {
        r->second.erase(const_cast<TComponent*>(component));
        if (r->second.empty()) FReferrers.erase(r);
      }
    FTargets.erase(it);
  }

  static void Read(const System::TObject& object, std::vector<TComponent*>& targets, TClassProps& props) {
    auto [it, added] = props.try_emplace(object.ClassType());
    // Its elements stay where they are when the items' classes join.
    std::vector<const System::TPropInfo*>& own = it->second;
    if (added)
      for (const System::TPropInfo* p : object.ClassType()->AllProps())
        if (p->GetObj && p->PropType()->Kind == System::TTypeKind::tkClass) own.push_back(p);
    for (const System::TPropInfo* p : own) {
      System::TObject* value = p->GetObj(&object);
      if (auto* collection = System::As<Classes::TCollection>(value)) {
        for (int i = 0; i < collection->Count(); ++i) Read(*collection->Items(i), targets, props);
      } else if (auto* target = System::As<TComponent>(value)) {
        targets.push_back(target);
      }
    }
  }

  bool FStale = true;
  // What each component refers to (only those that refer to any), and
  // what refers to each.
  std::unordered_map<const TComponent*, std::vector<TComponent*>> FTargets;
  std::unordered_map<const TComponent*, std::unordered_set<TComponent*>> FReferrers;
};

// Records a change as one step: the blocks of the components it is about to
// touch when it begins; when it ends, the blocks of those left and of those
// it made, if anything reported a change (Modified) meanwhile. A change
// inside a change belongs to the outer one.
class TDesigner::TChange {
 public:
  TChange(TDesigner& designer, const std::vector<TComponent*>& touched, bool indexes)
      : FDesigner(designer), FNested(designer.FScope != nullptr) {
    if (FNested) return;
    TForm& form = *designer.FForm;
    FTouched = touched;
    FStep.Entries.resize(touched.size());
    // Only a change that may free components needs their places in the list.
    for (std::size_t i = 0; i < touched.size(); ++i) {
      FStep.Entries[i].Before = touched[i]->Name();
      if (indexes && touched[i]->Owner() == &form) FStep.Entries[i].IndexBefore = touched[i]->ComponentIndex();
    }
    if (!touched.empty()) FStep.Before = WriteFormObjects(form, {touched.begin(), touched.end()});
    FStep.SelectionBefore = NamesOf(designer.FSelection);
    // Their nodes as they are, and where they stand when the change may
    // free them.
    TFormNode& root = designer.FDocument->Root();
    for (std::size_t i = 0; i < touched.size(); ++i)
      if (TFormNode* node = designer.NodeOf(touched[i])) {
        FStep.Entries[i].NodeBefore.Node = node->Clone();
        if (indexes) FStep.Entries[i].NodeBefore.Index = IndexOfChild(root, node);
      }
    FStep.RootBefore = form.Name();
    FStep.RootClassBefore = String(root.ClassName());
    form.Watching = true;
    // Made afresh: clearing a set that once held many costs its buckets.
    if (!form.Inserted.empty()) form.Inserted = {};
    if (!form.Removed.empty()) form.Removed = {};
    designer.FScope = &FScope;
  }

  ~TChange() {
    if (FNested || FDesigner.FScope != &FScope) return;
    FDesigner.FScope = nullptr;
    FDesigner.FForm->Watching = false;
  }

  TChange(const TChange&) = delete;
  TChange& operator=(const TChange&) = delete;

  void Commit() {
    if (FNested || FDesigner.FScope != &FScope) return;
    TForm& form = *FDesigner.FForm;
    FDesigner.FScope = nullptr;
    form.Watching = false;
    if (!FScope.Modified) return;
    for (std::size_t i = 0; i < FTouched.size(); ++i) {
      TComponent* c = FTouched[i];
      if (form.Removed.count(c)) continue;
      FStep.Entries[i].After = c->Name();
      form.Touched.insert(c);
    }
    std::vector<TComponent*> made;
    for (TComponent* c : form.Inserted)
      if (!form.Removed.count(c) && c->Owner() == &form) made.push_back(c);
    // What a change makes is at the end of the list, found without a search.
    int count = form.ComponentCount();
    int first = count - static_cast<int>(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      TComponent* c = made[i];
      int at = first + static_cast<int>(i);
      int index = at >= 0 && form.Components(at) == c ? at : c->ComponentIndex();
      FStep.Entries.push_back({String(), c->Name(), -1, index, {}, {}});
      form.Touched.insert(c);
    }
    FStep.SelectionAfter = NamesOf(FDesigner.FSelection);
    // What they refer to now, before the nodes that refer to the renamed
    // ones are looked for.
    TReferences& references = *FDesigner.FReferences;
    for (TComponent* c : form.Removed) references.Forget(c);
    for (TComponent* c : FTouched)
      if (!form.Removed.count(c)) references.Update(c);
    for (TComponent* c : made) references.Update(c);
    CommitNodes(made);
    FDesigner.FHistory->Push(std::move(FStep));
  }

 private:
  // The document follows the change: the nodes of the components it freed
  // go, those it touched are brought up to date, those it made (a paste's
  // own nodes, else new ones) and the objects it added that the designer
  // only carries go after the root's last child; the step keeps each as
  // the change left it.
  void CommitNodes(const std::vector<TComponent*>& made) {
    TDesigner& d = FDesigner;
    TForm& form = *d.FForm;
    TFormNode& root = d.FDocument->Root();
    TFresh fresh;
    std::unordered_map<const TComponent*, std::size_t> hint;
    for (std::size_t i = 0; i < FTouched.size(); ++i) {
      TComponent* c = FTouched[i];
      if (form.Removed.count(c)) {
        hint[c] = FStep.Entries[i].NodeBefore.Index;
        continue;
      }
      if (TFormNode* node = d.NodeOf(c)) {
        UpdateNode(*node, *c, form, fresh.Of(c), d.CarriedName());
        FStep.Entries[i].NodeAfter.Node = node->Clone();
      }
    }
    // Components renamed: the references to them read otherwise now.
    std::unordered_set<TComponent*> renamed;
    for (std::size_t i = 0; i < FTouched.size(); ++i) {
      const TStep::TEntry& e = FStep.Entries[i];
      if (!e.After.empty() && e.After != e.Before) renamed.insert(FTouched[i]);
    }
    d.SyncReferrers(renamed);
    std::vector<std::size_t> gone;
    for (TComponent* c : form.Removed) {
      auto it = d.FNodes.find(c);
      if (it == d.FNodes.end()) continue;
      auto at = hint.find(c);
      std::size_t index = at == hint.end() ? SIZE_MAX : at->second;
      if (index >= root.ChildCount() || &root.Child(index) != it->second) index = IndexOfChild(root, it->second);
      if (index != SIZE_MAX) gone.push_back(index);
      // The objects inside it went with it.
      if (it->second->ChildCount() > 0) ++d.FCarriedRevision;
      d.FNodes.erase(it);
    }
    std::sort(gone.rbegin(), gone.rend());
    for (std::size_t index : gone) root.RemoveChild(index);
    std::size_t first = FStep.Entries.size() - made.size();
    for (std::size_t k = 0; k < made.size(); ++k) {
      TComponent* c = made[k];
      std::unique_ptr<TFormNode> node;
      if (auto pending = d.FPending.find(c); pending != d.FPending.end()) {
        node = std::move(pending->second);
        d.FPending.erase(pending);
        UpdateNode(*node, *c, form, fresh.Of(c), d.CarriedName());
      } else {
        node = NewNode(*c, form);
      }
      TFormNode* live = node.get();
      if (live->ChildCount() > 0) ++d.FCarriedRevision;
      std::size_t index = root.ChildCount();
      root.InsertChild(index, std::move(node));
      d.FNodes[c] = live;
      FStep.Entries[first + k].NodeAfter = {live->Clone(), index};
    }
    if (!d.FPendingCarried.empty()) ++d.FCarriedRevision;
    for (std::unique_ptr<TFormNode>& node : d.FPendingCarried) {
      TFormNode* live = node.get();
      std::size_t index = root.ChildCount();
      root.InsertChild(index, std::move(node));
      FStep.Carried.push_back({live->Clone(), index, live});
    }
    d.FPendingCarried.clear();
    FStep.RootAfter = form.Name();
    FStep.RootClassAfter = String(root.ClassName());
  }

  TDesigner& FDesigner;
  bool FNested;
  TScope FScope;
  std::vector<TComponent*> FTouched;
  TStep FStep;
};

TDesigner::TDesigner(const TPalette& palette)
    : FPalette(palette),
      FForm(std::make_unique<TForm>()),
      FDocument(std::make_unique<TFormDocument>(
          TFormDocument::Create(TFormNode::Create(TFormNodeKind::Object, FForm->Name(), "TForm")))),
      FHistory(std::make_unique<THistory>()),
      FReferences(std::make_unique<TReferences>()) {}

TDesigner::~TDesigner() = default;

void TDesigner::Modified() {
  if (FScope) {
    FScope->Modified = true;
  } else {
    FHistory->Unsaved();
    FNodesStale = true;
    FReferences->Invalidate();
  }
}

TFormNode* TDesigner::NodeOf(const TComponent* component) const {
  auto it = FNodes.find(component);
  return it == FNodes.end() ? nullptr : it->second;
}

TCarriedName TDesigner::CarriedName() const {
  return [this](std::string_view name) {
    if (!FCarriedNames || FCarriedNamesRevision != FCarriedRevision) {
      std::unordered_set<const TFormNode*> live;
      for (const auto& [c, node] : FNodes) live.insert(node);
      FCarriedNames.emplace();
      FCarriedNamesRevision = FCarriedRevision;
      std::function<void(const TFormNode&)> gather = [&](const TFormNode& parent) {
        for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
          const TFormNode& node = parent.Child(i);
          if (!live.count(&node) && !node.Name().empty()) FCarriedNames->insert(LowerCase(node.Name()));
          gather(node);
        }
      };
      gather(FDocument->Root());
    }
    return FCarriedNames->count(LowerCase(name)) != 0;
  };
}

void TDesigner::SyncReferrers(const std::unordered_set<TComponent*>& renamed) {
  if (renamed.empty()) return;
  TFresh fresh;
  for (TComponent* c : Referrers(renamed))
    if (TFormNode* node = NodeOf(c)) UpdateNode(*node, *c, *FForm, fresh.Of(c), CarriedName());
}

void TDesigner::SyncAll() {
  if (!FNodesStale) return;
  TFresh fresh;
  for (const auto& [c, node] : FNodes) UpdateNode(*node, *c, *FForm, fresh.Of(c), CarriedName());
  FNodesStale = false;
}

const TFormDocument& TDesigner::Document() {
  SyncAll();
  return *FDocument;
}

TFormFormat TDesigner::FileFormat() const { return FDocument->Format(); }

String TDesigner::FormName() const { return FForm->Name(); }

String TDesigner::FormClassName() const { return String(FDocument->Root().ClassName()); }

std::vector<std::pair<String, String>> TDesigner::FormProperties() const {
  const TFormNode& root = FDocument->Root();
  std::vector<std::pair<String, String>> props;
  for (std::size_t i = 0; i < root.PropertyCount(); ++i) {
    const TFormProperty& p = root.Property(i);
    std::string_view text = p.SourceText();
    props.emplace_back(String(p.Name()), text.empty() ? TFormDocument::ValueText(p.Value()) : String(text));
  }
  return props;
}

void TDesigner::RenameForm(const String& name) {
  if (!IsValidIdent(name) || name.size() > kMaxNameLength || IsFormFileKeyword(name))
    throw EComponentError(Format("'%s' is not a valid component name", {Excerpt(name)}));
  if (SameText(name, FForm->Name()) && name == FForm->Name()) return;
  if (TComponent* other = FForm->FindComponent(name))
    throw EComponentError(Format("A component named %s already exists", {Excerpt(other->Name())}));
  Recorded({}, false, [&] {
    FForm->SetName(name);
    FDocument->Root().SetName(name);
    FDocument->Root().SetClassName("T" + name);
    Modified();
  });
}

std::vector<TDesigner::TCarriedObject> TDesigner::Carried() const {
  std::unordered_map<const TFormNode*, const TComponent*> live;
  live.reserve(FNodes.size());
  for (const auto& [c, node] : FNodes) live.emplace(node, c);
  std::vector<TCarriedObject> carried;
  auto integer = [](const TFormNode& node, const char* name, int& out) {
    const TFormProperty* p = node.FindProperty(name);
    if (!p || p->Kind() != TFormValueKind::Integer) return false;
    TFormValue v = p->Value();
    if (v.IsUnsigned() || v.AsInteger() < INT32_MIN || v.AsInteger() > INT32_MAX) return false;
    out = static_cast<int>(v.AsInteger());
    return true;
  };
  std::size_t designed = 0;
  std::function<void(const TFormNode&, const String&, int, int, const TComponent*)> walk =
      [&](const TFormNode& parent, const String& path, int depth, int parentIndex, const TComponent* component) {
        for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
          const TFormNode& node = parent.Child(i);
          String name(node.Name());
          String here =
              (path.empty() ? "" : path + ".") + (name.empty() ? "<" + String(node.ClassName()) + ">" : name);
          if (auto it = live.find(&node); it != live.end()) {
            walk(node, here, depth + 1, -1, it->second);
            if (depth == 1) ++designed;
            continue;
          }
          TCarriedObject object{here, name, String(node.ClassName()), depth};
          object.HasPlace = integer(node, "Left", object.Left) && integer(node, "Top", object.Top);
          object.HasBounds =
              object.HasPlace && integer(node, "Width", object.Width) && integer(node, "Height", object.Height);
          object.Parent = parentIndex;
          object.Component = component;
          object.Before = designed;
          const int index = static_cast<int>(carried.size());
          carried.push_back(std::move(object));
          walk(node, here, depth + 1, index, component);
        }
      };
  walk(FDocument->Root(), String(), 1, -1, nullptr);
  return carried;
}

void TDesigner::Changed() {
  if (FScope) {
    Modified();
    return;
  }
  TScope scope;
  FScope = &scope;
  Modified();
  FScope = nullptr;
}

template <class F>
void TDesigner::Recorded(const std::vector<TComponent*>& touched, bool indexes, F&& change) {
  TChange recording(*this, touched, indexes);
  try {
    change();
  } catch (...) {
    // What an editor changed before it raised stays changed: undo takes it back.
    recording.Commit();
    throw;
  }
  recording.Commit();
}

TComponent* TDesigner::GetRoot() { return FForm.get(); }

std::vector<TComponent*> TDesigner::GetSelections() { return FSelection; }

void TDesigner::SelectComponent(TComponent* component) {
  FSelection.clear();
  if (component) FSelection.push_back(component);
}

TComponent* TDesigner::Find(const String& name) const { return FForm->FindComponent(name); }

System::TClass TDesigner::ResolveClass(const String& className) const {
  const TPaletteEntry* entry = FPalette.Find(className);
  return entry ? entry->Class : nullptr;
}

void TDesigner::Settle(TForm& form, TComponent* component) {
  TDesignPlace place = component->HasDesignPlace()
                           ? Clamped({component->DesignLeft(), component->DesignTop()})
                           : form.Slots.FirstFree();
  component->SetDesignPlace(place.Left, place.Top);
  form.Slots.Add(component, place);
}

void TDesigner::Land(TForm& form, const std::vector<TComponent*>& group) {
  std::vector<TDesignPlace> places;
  places.reserve(group.size());
  for (const TComponent* c : group) places.push_back(Clamped({c->DesignLeft(), c->DesignTop()}));
  const TDesignPlace offset = form.Slots.LandingOffset(places);
  for (std::size_t i = 0; i < group.size(); ++i) {
    group[i]->SetDesignPlace(places[i].Left + offset.Left, places[i].Top + offset.Top);
    Settle(form, group[i]);
  }
}

TDesignPlace TDesigner::PlaceOf(const TComponent* component) const {
  return {component->DesignLeft(), component->DesignTop()};
}

TComponent* TDesigner::Place(const String& className, const String& name, std::optional<TDesignPlace> at) {
  const TPaletteEntry* entry = FPalette.Find(className);
  if (!entry) throw EComponentError(Format("Class %s is not on the palette", {Excerpt(className)}));
  if (!entry->Class->Create) throw EComponentError(Format("Class %s cannot be placed", {Excerpt(entry->Class->Name)}));
  // A refused name is refused before anything is made.
  std::optional<TForm::TOffer> offer;
  if (name.empty())
    offer.emplace(FForm->FreeName(entry->Class));
  else
    FForm->CheckName(name);
  TComponent* placed = nullptr;
  Recorded({}, false, [&] {
    // Made with the form as its owner, the component is designing from its
    // construction on, as on the platform: its constructor sees csDesigning.
    std::unique_ptr<TComponent> component(entry->Class->Create(FForm.get()));
    component->SetName(offer ? offer->Name : name);
    if (offer) TForm::Took(*offer);
    placed = component.release();
    if (at) {
      // Snapped down to the grid, as a drag moves.
      const TDesignPlace p = Clamped(*at);
      placed->SetDesignPlace(p.Left - p.Left % kGridStep, p.Top - p.Top % kGridStep);
      Land(*FForm, {placed});
    } else {
      Settle(*FForm, placed);
    }
    FSelection = {placed};
    Modified();
  });
  return placed;
}

void TDesigner::Delete(TComponent* component) { Delete(std::vector<TComponent*>{component}); }

void TDesigner::Delete(const std::vector<TComponent*>& components) {
  std::vector<TComponent*> gone;
  std::unordered_set<TComponent*> going;
  for (TComponent* c : components)
    if (c && c->Owner() == FForm.get() && going.insert(c).second) gone.push_back(c);
  if (gone.empty()) return;
  // Those that refer to the deleted ones lose the references: undo gives
  // them back.
  std::vector<TComponent*> touched = gone;
  for (TComponent* c : Referrers(going)) touched.push_back(c);
  Recorded(touched, true, [&] {
    std::erase_if(FSelection, [&](TComponent* c) { return going.count(c) != 0; });
    FreeNewestFirst(going);
    Modified();
  });
}

void TDesigner::FreeNewestFirst(const std::unordered_set<TComponent*>& components) {
  std::vector<std::pair<int, TComponent*>> ordered;
  for (TComponent* c : components)
    if (c->Owner() == FForm.get()) ordered.emplace_back(c->ComponentIndex(), c);
  std::sort(ordered.rbegin(), ordered.rend());
  for (const auto& [index, c] : ordered) {
    FReferences->Forget(c);
    delete c;
  }
}

std::vector<TComponent*> TDesigner::Referrers(const std::unordered_set<TComponent*>& targets) {
  return FReferences->To(targets, *FForm);
}

std::vector<TComponent*> TDesigner::PackageComponents(const std::vector<System::HMODULE>& packages) const {
  auto going = [&](System::HMODULE m) { return std::find(packages.begin(), packages.end(), m) != packages.end(); };
  std::vector<TComponent*> found;
  for (int i = 0, n = FForm->ComponentCount(); i < n; ++i) {
    TComponent* c = FForm->Components(i);
    // Its class is the package's: on the palette by it, or defined in it
    // (a class of a run-time package goes with the design package that
    // registered it, since unloading the one unloads the other).
    const TPaletteEntry* entry = FPalette.Find(c->ClassName());
    if ((entry && going(entry->Package)) || going(System::InstanceOfAddress(c->ClassType()))) found.push_back(c);
  }
  return found;
}

void TDesigner::DeletePackageComponents(const std::vector<System::HMODULE>& packages, TPackageStep packageStep) {
  std::vector<TComponent*> gone = PackageComponents(packages);
  if (gone.empty()) return;
  // Newest first, as the form would free them.
  std::reverse(gone.begin(), gone.end());
  Delete(gone);
  FHistory->ToUndo().Packages = std::move(packageStep);
}

void TDesigner::Select(const std::vector<TComponent*>& components) {
  // A component named twice is selected once, where first named.
  std::vector<TComponent*> selection;
  std::unordered_set<TComponent*> seen;
  for (TComponent* c : components)
    if (seen.insert(c).second) selection.push_back(c);
  FSelection = std::move(selection);
}

void TDesigner::Move(const std::vector<std::pair<TComponent*, TDesignPlace>>& moves) {
  // The last place given for a component is where it goes.
  std::unordered_map<TComponent*, TDesignPlace> to;
  std::vector<TComponent*> moved;
  for (const auto& [c, place] : moves) {
    auto [it, added] = to.insert_or_assign(c, Clamped(place));
    if (added) moved.push_back(c);
  }
  // Where they land, found with them out of their own way; a group that
  // lands where it is makes no step.
  std::vector<TDesignPlace> places;
  places.reserve(moved.size());
  for (TComponent* c : moved) {
    FForm->Slots.Remove(c);
    places.push_back(to[c]);
  }
  const TDesignPlace offset = FForm->Slots.LandingOffset(places);
  for (TComponent* c : moved) {
    Settle(*FForm, c);
    to[c] = {to[c].Left + offset.Left, to[c].Top + offset.Top};
  }
  std::erase_if(moved, [&](TComponent* c) {
    TDesignPlace p = to[c];
    return c->HasDesignPlace() && c->DesignLeft() == p.Left && c->DesignTop() == p.Top;
  });
  if (moved.empty()) return;
  Recorded(moved, false, [&] {
    for (TComponent* c : moved) {
      TDesignPlace p = to[c];
      c->SetDesignPlace(p.Left, p.Top);
      Settle(*FForm, c);
    }
    Modified();
  });
}

const System::TPropInfo* TDesigner::PropOf(TComponent* component, const String& prop) const {
  return component->ClassType()->FindProp(prop);
}

bool TDesigner::HasProperty(TComponent* component, const String& prop) const { return PropOf(component, prop) != nullptr; }

namespace {

// The editor class that the row of that property has for every one of the
// components: each class's own record of the property, of one type, and
// one editor class for all of them (as the platform's inspector shares a
// row); null when they differ. Classes are judged once each.
DesignIntf::TPropertyEditorClass SharedEditorClass(const std::vector<TComponent*>& components,
                                                   const System::TPropInfo& prop) {
  struct TSeen {
    System::TClass Class;
    DesignIntf::TPropertyEditorClass Editor;
  };
  std::vector<TSeen> seen;
  DesignIntf::TPropertyEditorClass shared = nullptr;
  for (TComponent* c : components) {
    System::TClass cls = c->ClassType();
    if (std::any_of(seen.begin(), seen.end(), [&](const TSeen& s) { return s.Class == cls; })) continue;
    const System::TPropInfo* own = cls->FindProp(prop.Name);
    if (!own || own->PropType() != prop.PropType()) return nullptr;
    DesignIntf::TPropertyEditorClass editor = DesignIntf::GetPropertyEditorClass(own, cls);
    if (shared && editor != shared) return nullptr;
    shared = editor;
    seen.push_back({cls, editor});
  }
  return shared;
}

}  // namespace

std::unique_ptr<DesignEditors::TPropertyEditor> TDesigner::EditorFor(const std::vector<TComponent*>& components,
                                                                     const System::TPropInfo& prop) {
  DesignIntf::TPropertyEditorClass cls = SharedEditorClass(components, prop);
  if (!cls) return nullptr;
  return DesignIntf::CreatePropertyEditor(cls, this, {components.begin(), components.end()}, &prop);
}

std::vector<TInspectorRow> TDesigner::Inspector() {
  std::vector<TInspectorRow> rows;
  if (FSelection.empty()) return rows;
  for (const System::TPropInfo* prop : FSelection.front()->ClassType()->AllProps()) {
    auto editor = EditorFor(FSelection, *prop);
    if (!editor) continue;
    DesignIntf::TPropertyAttributes attributes = editor->GetAttributes();
    if (FSelection.size() > 1 && !(attributes & DesignIntf::paMultiSelect)) continue;
    TInspectorRow row{prop->Name, {}, attributes, {}, !editor->AllEqual()};
    if (!row.Mixed) row.Value = editor->GetValue();
    if (attributes & DesignIntf::paValueList) row.Values = editor->GetValues();
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(), [](const TInspectorRow& a, const TInspectorRow& b) { return CompareText(a.Name, b.Name) < 0; });
  return rows;
}

std::unique_ptr<DesignEditors::TPropertyEditor> TDesigner::EditorOf(TComponent* component, const String& prop) {
  const System::TPropInfo* info = PropOf(component, prop);
  if (!info) NoProperty(component, prop);
  return EditorFor({component}, *info);
}

String TDesigner::GetValue(TComponent* component, const String& prop) { return EditorOf(component, prop)->GetValue(); }

void TDesigner::SetValue(TComponent* component, const String& prop, const String& text) {
  SetValue(std::vector<TComponent*>{component}, prop, text);
}

void TDesigner::SetValue(const std::vector<TComponent*>& components, const String& prop, const String& text) {
  if (components.empty()) return;
  const System::TPropInfo* info = nullptr;
  for (TComponent* c : components) {
    const System::TPropInfo* own = PropOf(c, prop);
    if (!own) NoProperty(c, prop);
    if (!info) info = own;
  }
  // Only a row that the inspector shows for all of them takes the text.
  auto editor = EditorFor(components, *info);
  if (!editor || (components.size() > 1 && !(editor->GetAttributes() & DesignIntf::paMultiSelect)))
    throw DesignEditors::EPropertyError(
        Format("The selected components do not share the property %s", {Excerpt(info->Name)}));
  Recorded(components, false, [&] { editor->SetValue(text); });
}

std::vector<String> TDesigner::Values(TComponent* component, const String& prop) {
  auto editor = EditorOf(component, prop);
  if (!(editor->GetAttributes() & DesignIntf::paValueList)) return {};
  return editor->GetValues();
}

void TDesigner::Edit(TComponent* component, const String& prop) {
  auto editor = EditorOf(component, prop);
  Recorded({component}, false, [&] { editor->Edit(); });
}

std::vector<String> TDesigner::Verbs(TComponent* component) {
  auto editor = DesignIntf::GetComponentEditor(component, this);
  std::vector<String> verbs;
  for (int i = 0, n = editor->GetVerbCount(); i < n; ++i) verbs.push_back(editor->GetVerb(i));
  return verbs;
}

void TDesigner::ExecuteVerb(TComponent* component, int index) {
  Recorded({component}, false, [&] { DesignIntf::GetComponentEditor(component, this)->ExecuteVerb(index); });
}

void TDesigner::DoubleClick(TComponent* component) {
  Recorded({component}, false, [&] { DesignIntf::GetComponentEditor(component, this)->Edit(); });
}

bool TDesigner::CanUndo() const { return FHistory->CanUndo(); }

bool TDesigner::CanRedo() const { return FHistory->CanRedo(); }

namespace {

// An undo or a redo that the form reader refuses, said as the command's:
// the line is one of a text the user never saw.
[[noreturn]] void RefuseStep(const char* what, const EFormFileError& e) {
  std::string_view message = e.Message();
  if (message.starts_with("line "))
    if (std::size_t colon = message.find(": "); colon != std::string_view::npos) message.remove_prefix(colon + 2);
  throw EFormFileError(Format("Cannot %s: %s", {what, String(message)}));
}

}  // namespace

void TDesigner::Undo() {
  if (!FHistory->CanUndo()) return;
  TStep& step = FHistory->ToUndo();
  if (step.Whole) {
    try {
      ApplyWhole(step, true);
    } catch (const EFormFileError& e) {
      RefuseStep("undo", e);
    }
    FHistory->Undone();
    return;
  }
  if (!step.HasAfter) {
    std::vector<const TComponent*> after;
    for (const TStep::TEntry& e : step.Entries) {
      if (e.After.empty()) continue;
      const TComponent* c = FForm->FindComponent(e.After);
      if (!c) throw EComponentError(Format("The form has no component %s", {Excerpt(e.After)}));
      after.push_back(c);
    }
    step.After = WriteFormObjects(*FForm, after);
    step.HasAfter = true;
    // The nodes hold about as much again (TStep::Measure).
    FHistory->Grew(step, 2 * step.After.size());
  }
  // The packages first: the components' classes come with them.
  if (step.Packages.Reinstall) step.Packages.Reinstall();
  try {
    Apply(step, true);
  } catch (const EFormFileError& e) {
    if (step.Packages.Uninstall) step.Packages.Uninstall();
    RefuseStep("undo", e);
  } catch (...) {
    if (step.Packages.Uninstall) step.Packages.Uninstall();
    throw;
  }
  FHistory->Undone();
}

void TDesigner::Redo() {
  if (!FHistory->CanRedo()) return;
  const TStep& step = FHistory->ToRedo();
  try {
    if (step.Whole) {
      ApplyWhole(step, false);
      FHistory->Redone();
      return;
    }
    Apply(step, false);
  } catch (const EFormFileError& e) {
    RefuseStep("redo", e);
  }
  if (step.Packages.Uninstall) {
    try {
      step.Packages.Uninstall();
    } catch (...) {
      // The packages stay: so do their components.
      Apply(step, true);
      throw;
    }
  }
  FHistory->Redone();
}

void TDesigner::Apply(const TStep& step, bool before) {
  const String& text = before ? step.Before : step.After;
  auto target = [&](const TStep::TEntry& e) -> const String& { return before ? e.Before : e.After; };
  auto current = [&](const TStep::TEntry& e) -> const String& { return before ? e.After : e.Before; };
  std::vector<TComponent*> now(step.Entries.size(), nullptr);
  for (std::size_t i = 0; i < step.Entries.size(); ++i) {
    const String& name = current(step.Entries[i]);
    if (name.empty()) continue;
    now[i] = FForm->FindComponent(name);
    if (!now[i]) throw EComponentError(Format("The form has no component %s", {Excerpt(name)}));
  }
  auto lenient = [this](const String& name, System::TClass wanted) -> TComponent* {
    TComponent* c = FForm->FindComponent(name);
    return c && c->InheritsFrom(wanted) ? c : nullptr;
  };
  auto resolve = [this](const String& className) { return ResolveClass(className); };
  // A side without components has no text to read.
  if (!text.empty()) {
    // Read once aside first: whatever the form reader refuses (a class gone
    // from the palette) is refused before anything changes.
    TForm scratch;
    scratch.SetName(FForm->Name());
    ReadFormObjects(text, scratch, {resolve, nullptr, lenient});
  }
  const std::unordered_set<TComponent*> going(now.begin(), now.end());
  std::erase_if(FSelection, [&](TComponent* c) { return going.count(c) != 0; });
  std::unordered_set<TComponent*> freeing;
  for (std::size_t i = 0; i < step.Entries.size(); ++i)
    if (now[i] && target(step.Entries[i]).empty()) {
      freeing.insert(now[i]);
      now[i] = nullptr;
    }
  TFormNode& root = FDocument->Root();
  std::vector<TFormNode*> freedNodes;
  for (TComponent* c : freeing)
    if (auto it = FNodes.find(c); it != FNodes.end()) {
      freedNodes.push_back(it->second);
      FNodes.erase(it);
    }
  FreeNewestFirst(freeing);
  // The objects the step added that the designer carries go with it.
  if (before)
    for (const TStep::TCarriedEntry& carried : step.Carried) freedNodes.push_back(std::exchange(carried.Live, nullptr));
  for (TFormNode* node : freedNodes) {
    if (node && node->ChildCount() > 0) ++FCarriedRevision;
    if (std::size_t index = IndexOfChild(root, node); index != SIZE_MAX) root.RemoveChild(index);
  }
  std::map<String, TComponent*, TTextLess> kept;
  std::unordered_set<TComponent*> renamed;
  for (std::size_t i = 0; i < step.Entries.size(); ++i) {
    if (!now[i]) continue;
    const String& name = target(step.Entries[i]);
    if (name != now[i]->Name()) {
      now[i]->SetName(name);
      renamed.insert(now[i]);
    }
    kept[name] = now[i];
  }
  const std::optional<TListSplice> listBefore = FForm->List;
  const bool listChangedBefore = FForm->ListChanged;
  std::vector<TComponent*> read;
  if (!text.empty())
    read = ReadFormObjects(text, *FForm, {resolve, [&](const String& name) -> TComponent* {
      auto it = kept.find(name);
      return it == kept.end() ? nullptr : it->second;
    }, lenient});
  // Those made again go back where they were in the list, lowest first.
  std::vector<std::pair<int, TComponent*>> made;
  std::size_t next = 0;
  for (std::size_t i = 0; i < step.Entries.size() && next < read.size(); ++i) {
    const TStep::TEntry& e = step.Entries[i];
    if (target(e).empty()) continue;
    TComponent* c = read[next++];
    if (!now[i]) made.emplace_back(before ? e.IndexBefore : e.IndexAfter, c);
  }
  std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, c] : made)
    if (index >= 0) c->SetComponentIndex(index);
  // Where the list changed: each one made again put in where it stands now,
  // lowest first, not made at the end and moved (which would reach to the
  // list's end).
  FForm->List = listBefore;
  FForm->ListChanged = listChangedBefore;
  std::vector<std::size_t> places;
  for (const auto& [index, c] : made) places.push_back(static_cast<std::size_t>(c->ComponentIndex()));
  std::sort(places.begin(), places.end());
  for (std::size_t at : places) FForm->Spliced({at, 0, 1});
  for (TComponent* c : read) {
    Settle(*FForm, c);
    FForm->Touched.insert(c);
  }
  // The nodes as the side had them: those of the components kept take it
  // back, those made again go back where they stood, lowest first.
  std::vector<std::pair<std::size_t, std::pair<TComponent*, const TFormNode*>>> remade;
  for (std::size_t i = 0; i < step.Entries.size(); ++i) {
    const TStep::TEntry& e = step.Entries[i];
    const String& name = target(e);
    if (name.empty()) continue;
    TComponent* c = now[i] ? now[i] : FForm->FindComponent(name);
    if (!c) continue;
    const TStep::TNodeSide& side = before ? e.NodeBefore : e.NodeAfter;
    if (now[i]) {
      TFormNode* node = NodeOf(c);
      if (node && side.Node)
        node->Assign(*side.Node);
      else if (node)
        UpdateNode(*node, *c, *FForm, nullptr, CarriedName());
      continue;
    }
    remade.push_back({side.Index, {c, side.Node.get()}});
  }
  std::sort(remade.begin(), remade.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, made] : remade) {
    std::unique_ptr<TFormNode> node = made.second ? made.second->Clone() : NewNode(*made.first, *FForm);
    TFormNode* live = node.get();
    if (live->ChildCount() > 0) ++FCarriedRevision;
    root.InsertChild(std::min(index, root.ChildCount()), std::move(node));
    FNodes[made.first] = live;
  }
  if (!before)
    for (const TStep::TCarriedEntry& carried : step.Carried) {
      std::unique_ptr<TFormNode> node = carried.Node->Clone();
      carried.Live = node.get();
      root.InsertChild(std::min(carried.Index, root.ChildCount()), std::move(node));
    }
  if (!step.Carried.empty()) ++FCarriedRevision;
  for (TComponent* c : now)
    if (c) FReferences->Update(c);
  for (TComponent* c : read) FReferences->Update(c);
  SyncReferrers(renamed);
  const String& rootName = before ? step.RootBefore : step.RootAfter;
  const String& rootClass = before ? step.RootClassBefore : step.RootClassAfter;
  if (!rootName.empty() && rootName != FForm->Name()) FForm->SetName(rootName);
  if (!rootName.empty()) root.SetName(rootName);
  if (!rootClass.empty()) root.SetClassName(rootClass);
  std::vector<TComponent*> selection;
  for (const String& name : before ? step.SelectionBefore : step.SelectionAfter)
    if (TComponent* c = FForm->FindComponent(name)) selection.push_back(c);
  Select(selection);
  Changed();
}

String TDesigner::CopyText() const {
  String text;
  TFresh fresh;
  for (const TComponent* c : FSelection) {
    TFormNode* node = NodeOf(c);
    if (!node) continue;
    if (FNodesStale) UpdateNode(*node, *c, *FForm, fresh.Of(c), CarriedName());
    text += TFormDocument::Create(node->Clone(), TFormFormat::Text).Write(TFormFormat::Text);
  }
  return text;
}

void TDesigner::Copy() {
  if (FSelection.empty()) return;
  Clipbrd::Clipboard()->SetAsText(CopyText());
}

void TDesigner::Cut() {
  if (FSelection.empty()) return;
  Copy();
  Delete(std::vector<TComponent*>(FSelection));
}

std::vector<TComponent*> TDesigner::PasteClipboard() { return Paste(Clipbrd::Clipboard()->AsText()); }

std::vector<TComponent*> TDesigner::Duplicate() {
  if (FSelection.empty()) return {};
  return Paste(CopyText());
}

namespace {

// Whether a single block pasted is a whole form's text, whose components
// are pasted: a form's, frame's or data module's class, or the platform's
// name for the class of a form of that name (TForm1 for Form1), or a block
// that holds nothing but objects.
bool IsWholeForm(const TFormNode& node) {
  std::string_view cls = node.ClassName();
  for (std::string_view root : {"TForm", "TFrame", "TDataModule"})
    if (SameText(cls, root)) return true;
  if (cls.size() == node.Name().size() + 1 && SameText(cls.substr(1), node.Name())) return true;
  return node.ChildCount() > 0 && node.PropertyCount() == 0;
}

}  // namespace

std::vector<TComponent*> TDesigner::Paste(const String& text) {
  // Read aside, so that text the reader refuses changes nothing; references
  // to names that the text does not hold go to the form's components.
  auto refused = [](const String& message) { return EFormFileError("The clipboard does not hold components: " + message); };
  std::vector<std::unique_ptr<TFormNode>> nodes;
  try {
    nodes = TFormDocument::ReadNodes(std::make_shared<const std::string>(text));
  } catch (const EFormFileError& e) {
    throw refused(e.Message());
  }
  if (nodes.size() == 1 && IsWholeForm(*nodes.front())) {
    std::unique_ptr<TFormNode> form = std::move(nodes.front());
    nodes.clear();
    while (form->ChildCount() > 0) nodes.push_back(form->RemoveChild(0));
  }
  TForm scratch;
  scratch.SetName(FForm->Name());
  std::vector<TComponent*> read;
  std::unordered_map<const TComponent*, std::unique_ptr<TFormNode>> pending;
  std::vector<std::unique_ptr<TFormNode>> carried;
  try {
    TNodeReader reader(scratch, [](const TFormNode& node, const TFormProperty* prop) {
      return TFormDocument::Where(node, prop);
    });
    for (std::unique_ptr<TFormNode>& node : nodes) {
      System::TClass cls = node->Kind() == TFormNodeKind::Inline ? nullptr : ResolveClass(String(node->ClassName()));
      if (!cls || !cls->Create) {
        carried.push_back(std::move(node));
        continue;
      }
      TComponent* c = nullptr;
      try {
        c = cls->Create(&scratch);
        c->SetDesigning(true);
        c->SetName(String(node->Name()));
      } catch (const EFormFileError&) {
        throw;
      } catch (const Exception& e) {
        throw EFormFileError(TFormDocument::Where(*node, nullptr) + ": " + e.Message());
      }
      reader.Apply(*node, *c);
      read.push_back(c);
      pending[c] = std::move(node);
    }
    reader.Resolve([this](const String& name, System::TClass wanted) -> TComponent* {
      TComponent* c = FForm->FindComponent(name);
      return c && c->InheritsFrom(wanted) ? c : nullptr;
    });
  } catch (const EFormFileError& e) {
    throw refused(e.Message());
  }
  // A form's block of its own, without components in it, is no components either.
  if (read.empty() && carried.empty()) throw EFormFileError("The clipboard does not hold components");
  for (TComponent* c : read) {
    if (!FForm->FindComponent(c->Name()) && !SameText(c->Name(), FForm->Name())) continue;
    TForm::TOffer offer = FForm->FreeName(Stem(c->Name()), &scratch);
    c->SetName(String(offer.Name));
    TForm::Took(offer);
  }
  if (!carried.empty()) {
    // An object carried takes the first free number of its stem when its
    // name is taken by a component or another of the form's objects, at
    // any depth (the form owns them all: their names are one namespace).
    std::unordered_set<String> taken;
    std::function<void(const TFormNode&)> gather = [&](const TFormNode& parent) {
      for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
        taken.insert(LowerCase(String(parent.Child(i).Name())));
        gather(parent.Child(i));
      }
    };
    gather(FDocument->Root());
    for (TComponent* c : read) taken.insert(LowerCase(c->Name()));
    taken.insert(LowerCase(FForm->Name()));
    for (std::unique_ptr<TFormNode>& node : carried) {
      String name(node->Name());
      if (name.empty()) continue;
      if (taken.count(LowerCase(name)) || FForm->FindComponent(name)) {
        String stem = Stem(name);
        for (int number = 1;; ++number) {
          String candidate = stem + IntToStr(number);
          if (!taken.count(LowerCase(candidate)) && !FForm->FindComponent(candidate)) {
            name = candidate;
            break;
          }
        }
        node->SetName(name);
      }
      taken.insert(LowerCase(name));
    }
  }
  std::vector<TComponent*> placed;
  for (TComponent* c : read)
    if (c->HasDesignPlace()) placed.push_back(c);
  // The step takes the nodes; a paste that fails leaves none behind.
  struct TPendingScope {
    TDesigner& Designer;
    ~TPendingScope() {
      Designer.FPending.clear();
      Designer.FPendingCarried.clear();
    }
  } pendingScope{*this};
  Recorded({}, false, [&] {
    // Out of the scratch form newest first, where its list finds each at
    // once (oldest first would search the whole list each time), then onto
    // the form in the text's order; what the form does not take goes back
    // to the scratch form, which frees it.
    for (auto it = read.rbegin(); it != read.rend(); ++it) scratch.RemoveComponent(*it);
    std::size_t moved = 0;
    try {
      for (; moved < read.size(); ++moved) FForm->InsertComponent(read[moved]);
    } catch (...) {
      for (std::size_t i = moved; i < read.size(); ++i) scratch.InsertComponent(read[i]);
      read.resize(moved);
      throw;
    }
    Land(*FForm, placed);
    for (TComponent* c : read)
      if (!c->HasDesignPlace()) Settle(*FForm, c);
    FSelection = read;
    FPending = std::move(pending);
    FPendingCarried = std::move(carried);
    Modified();
  });
  return read;
}

TDesigner::TTouched TDesigner::TakeTouched() {
  TTouched touched;
  touched.Structure = std::exchange(FForm->Structure, false);
  if (touched.Structure && FForm->List) touched.List = FForm->ListChanged ? *FForm->List : TListSplice{};
  // Known from here on, until a form is read.
  FForm->List = TListSplice{};
  FForm->ListChanged = false;
  // Taken whole, so that the next change starts with a small set.
  std::unordered_set<TComponent*> taken = std::exchange(FForm->Touched, {});
  touched.Components.assign(taken.begin(), taken.end());
  return touched;
}

bool TDesigner::IsModified() const { return FHistory->Modified(); }

void TDesigner::Save(const String& file) {
  // A file without places for some components gets those they were laid
  // out at, once the form is changed: unchanged, it is written as it was.
  if (!FUnplaced.empty() && IsModified()) {
    TFresh fresh;
    // Those freed since have no node (one made at a freed one's address
    // has its own, which this brings up to date again, changing nothing).
    for (const TComponent* c : FUnplaced)
      if (TFormNode* node = NodeOf(c)) UpdateNode(*node, *c, *FForm, fresh.Of(c), CarriedName());
    FUnplaced.clear();
  }
  WriteTextFile(file, Document().Write());
  FHistory->Saved();
}

struct TDesigner::TLoaded {
  std::unique_ptr<TForm> Form;
  std::unique_ptr<TFormDocument> Document;
  std::unordered_map<const TComponent*, TFormNode*> Nodes;
  std::vector<const TComponent*> Unplaced;
};

TDesigner::TLoaded TDesigner::Read(TFormDocument document) const {
  TLoaded loaded{std::make_unique<TForm>(), std::make_unique<TFormDocument>(std::move(document)), {}, {}};
  TForm& form = *loaded.Form;
  TFormNode& root = loaded.Document->Root();
  auto where = [](const TFormNode& node, const TFormProperty* prop) { return TFormDocument::Where(node, prop); };
  auto fail = [&](const TFormNode& node, const String& message) -> void {
    throw EFormFileError(where(node, nullptr) + ": " + message);
  };
  try {
    form.SetName(String(root.Name()));
  } catch (const Exception& e) {
    fail(root, e.Message());
  }
  TNodeReader reader(form, where);
  loaded.Nodes.reserve(root.ChildCount());
  // The root's children of installed classes are designed; an inline frame
  // and everything else is carried.
  for (std::size_t i = 0; i < root.ChildCount(); ++i) {
    TFormNode& child = root.Child(i);
    if (child.Kind() == TFormNodeKind::Inline) continue;
    System::TClass cls = ResolveClass(String(child.ClassName()));
    if (!cls || !cls->Create) continue;
    TComponent* c = nullptr;
    try {
      c = cls->Create(&form);
      c->SetDesigning(true);
      c->SetName(String(child.Name()));
    } catch (const EFormFileError&) {
      throw;
    } catch (const Exception& e) {
      fail(child, e.Message());
    }
    reader.Apply(child, *c);
    loaded.Nodes[c] = &child;
  }
  // A reference to an object that the designer carries stays in the text
  // and is nil in the component.
  std::unordered_set<String> carried;
  bool gathered = false;
  reader.Resolve([&](const String& name, System::TClass) -> TComponent* {
    if (!gathered) {
      std::function<void(const TFormNode&)> gather = [&](const TFormNode& node) {
        for (std::size_t i = 0; i < node.ChildCount(); ++i) {
          carried.insert(LowerCase(String(node.Child(i).Name())));
          gather(node.Child(i));
        }
      };
      gather(root);
      gathered = true;
    }
    if (!carried.count(LowerCase(name))) throw Exception(Format("there is no component %s", {Excerpt(name)}));
    return nullptr;
  });
  // Those with a place take it first; the others go to the slots left free.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0, n = form.ComponentCount(); i < n; ++i) {
      TComponent* c = form.Components(i);
      if (c->HasDesignPlace() != (pass == 0)) continue;
      if (pass == 1) loaded.Unplaced.push_back(c);
      Settle(form, c);
    }
  return loaded;
}

void TDesigner::Load(const String& file) { LoadBytes(ReadTextFile(file, kMaxFormFileSize)); }

std::uint64_t TDesigner::Revision() const { return FHistory->Revision(); }

void TDesigner::LoadBytes(const String& bytes) {
  Replace(Read(TFormDocument::Read(bytes)));
  FHistory->Clear();
  Changed();
}

void TDesigner::Replace(TLoaded loaded) {
  FSelection.clear();
  FPending.clear();
  FPendingCarried.clear();
  FNodes = std::move(loaded.Nodes);
  FDocument = std::move(loaded.Document);
  FForm = std::move(loaded.Form);
  FUnplaced = std::move(loaded.Unplaced);
  ++FCarriedRevision;
  FNodesStale = false;
  FReferences->Invalidate();
  FForm->Structure = true;
  ++FFormSerial;
}

String TDesigner::FormText() { return Document().Write(TFormFormat::Text); }

bool TDesigner::ApplyFormText(const String& text) {
  // The limit of a file, so that whatever Load refuses this refuses too.
  if (text.size() > kMaxFormFileSize)
    throw EFormFileError("The form's text is larger than " + std::to_string(kMaxFormFileSize) + " bytes");
  // A text starting as a binary file does would be read as one: its errors
  // would name offsets of bytes the editor never showed.
  if (text.starts_with("TPF0")) throw EFormFileError("line 1: 'object' expected, found 'TPF0'");
  const TFormFormat format = FileFormat();
  TFormDocument read = TFormDocument::Read(text);
  String before = Document().Write();
  if (format == TFormFormat::Text && text == before) return false;
  // Read as text first, so that every check names its line; a binary form
  // then reads what it will write (twice the cost of reading, once more).
  TLoaded loaded = Read(std::move(read));
  String after = text;
  if (format == TFormFormat::Binary) {
    after = loaded.Document->Write(TFormFormat::Binary);
    if (after == before) return false;
    loaded = Read(TFormDocument::Read(after));
  }
  TStep step;
  step.Whole = true;
  step.HasAfter = true;
  step.SelectionBefore = NamesOf(FSelection);
  step.Before = std::move(before);
  step.After = std::move(after);
  const std::vector<String> selection = step.SelectionBefore;
  Replace(std::move(loaded));
  for (const String& name : selection)
    if (TComponent* c = Find(name)) FSelection.push_back(c);
  step.SelectionAfter = NamesOf(FSelection);
  FHistory->Push(std::move(step));
  Changed();
  return true;
}

void TDesigner::ApplyWhole(const TStep& step, bool before) {
  // Read before anything changes: a class gone from the palette since only
  // makes its objects carried, but a reader's check may still refuse.
  TLoaded loaded = Read(TFormDocument::Read(before ? step.Before : step.After));
  Replace(std::move(loaded));
  for (const String& name : before ? step.SelectionBefore : step.SelectionAfter)
    if (TComponent* c = Find(name)) FSelection.push_back(c);
  Changed();
}

}  // namespace Ide
