// What the designer designs of a form document (FormDocument.h): the root's
// children whose class an installed package provides become live
// components; everything else (other objects, properties that a class does
// not publish, the form's own properties) stays in the document, carried as
// it was read.
//
// Reading (TNodeReader): a node's properties that its component's class
// publishes are set on the component through their accessors, in file
// order; Left and Top give its design place unless the class publishes
// them; a dotted name (Font.Style) or a property the class does not publish
// is carried. A value of the wrong kind for a published property, a
// read-only one, or Name raises EFormFileError "line N: ..." (a binary
// file's "offset N: ..."). Collections
// are cleared and filled in one update (an item's property that the item
// class does not publish is left out of the live item and stays in the
// node's text while the collection is not changed). References are
// resolved when every component exists (Resolve): to a live component of
// the property's class, else, when the name is an object the designer
// carries or none at all, left nil while the node keeps its text.
//
// Writing (UpdateNode, NewNode): what the platform's writer stores for a
// component. An ordinal property that declares a default is left out while
// it holds it, an empty string and a nil reference are left out, a
// collection is always written (<> when empty), a component reference by
// the name of a component of the form; other object properties are not
// written. The design place goes last as Left and Top. UpdateNode touches
// only the properties whose meaning differs from the node's: a property the
// node spells otherwise (Port = $50, a string split with +) keeps its bytes
// while it means the component's value, one the node holds at what leaving
// it out means (Tag = 0) stays, one it leaves out stays out while the
// component holds what its class gives it, and a reference the node names
// to an object the designer carries stays while the component's is nil.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ide/FormDocument.h"
#include "rtl/Classes.h"

namespace Ide {

// Where a node or one of its properties stands in its document, as an error
// names it: "line N" of a text, "offset N" of a binary file.
using TWhere = std::function<String(const TFormNode& node, const TFormProperty* prop)>;

class TNodeReader {
 public:
  explicit TNodeReader(Classes::TComponent& root, TWhere where = nullptr);
  ~TNodeReader();
  TNodeReader(const TNodeReader&) = delete;
  TNodeReader& operator=(const TNodeReader&) = delete;

  // Sets the node's designed properties on the component, which is owned by
  // the root and designing.
  void Apply(const TFormNode& node, Classes::TComponent& component);
  // Resolves the references that Apply met, to the root's components. A
  // name that the root does not own goes to `outside`, which answers the
  // component to take (nil included) or raises; without it such a name is
  // an error, as is a component of the wrong class.
  using TOutside = std::function<Classes::TComponent*(const String& name, System::TClass wanted)>;
  void Resolve(const TOutside& outside = nullptr);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Brings the node up to the component (see above). A property the node
// leaves out means what a reader leaves, the value of `fresh`: a component
// of the same class just made (without one, what leaving it out means to
// the writer).
// `carried` tells the names of the objects that the designer carries: a
// reference the node names that is one of them stays while the
// component's is nil.
using TCarriedName = std::function<bool(std::string_view name)>;
void UpdateNode(TFormNode& node, const Classes::TComponent& component, const Classes::TComponent& root,
                const Classes::TComponent* fresh, const TCarriedName& carried = nullptr);
// A new node for the component, written as the platform writes it.
std::unique_ptr<TFormNode> NewNode(const Classes::TComponent& component, const Classes::TComponent& root);

}  // namespace Ide
