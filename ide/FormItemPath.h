// Where a reference read from a form file is set when it stands in an item
// of a collection: the path from the component down through the items. The
// collection and the item's ID, not a pointer to the item, say where to go:
// a setter read later may have cleared the collection, and the item with it,
// or replaced the collection. The item's class guards the accessors against
// a new collection that took the address of the old one.
#pragma once

#include <vector>

#include "rtl/Collection.h"
#include "rtl/Component.h"

namespace Ide {

struct TItemStep {
  const System::TPropInfo* Prop;
  const Classes::TCollection* Collection;
  int ID;
  System::TClass ItemClass;
};

using TItemPath = std::vector<TItemStep>;

// The object at the end of the path from the component, or null when an
// item on it is gone.
inline System::TObject* ItemHolder(Classes::TComponent* component, const TItemPath& path) {
  System::TObject* obj = component;
  for (const TItemStep& step : path) {
    if (step.Prop->GetObj(obj) != step.Collection) return nullptr;
    Classes::TCollectionItem* item = step.Collection->FindItemID(step.ID);
    if (!item || item->ClassType() != step.ItemClass) return nullptr;
    obj = item;
  }
  return obj;
}

}  // namespace Ide
