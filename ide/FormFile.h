// Form files: the placed components of a designed form as text.
//
//   object Form1: TForm
//     object ZvTCPServer1: TZvTCPServer
//       DefaultPort = 80
//       Host = 'name with ''quotes'''#13#10'next line'
//       Active = True
//       Bindings = <
//         item
//           IP = '0.0.0.0'
//           Port = 80
//           IPVersion = Id_IPv4
//         end>
//       Buddy = ZvTCPServer2
//     end
//   end
//
// Written: the root as "object NAME: TForm" (always TForm: the root is the
// designer's own form class), then every component that the root owns as
// "object NAME: CLASS" ("object CLASS" when it has no name) with every
// published, readable and writable property of it, in class-record order
// (ancestors' first), except Name (it heads the object): integers in
// decimal, enumerations and booleans by name, strings quoted (bytes 32 to
// 126 and UTF-8 bytes from 128 up between single quotes with '' for a
// quote, other bytes as #NN in decimal; the empty string as ''),
// collections (class properties holding a TCollection, even when read-only)
// as <item ... end> lists of their items' properties by the same rules,
// component references by the referenced component's name when the root
// owns it and it has one, nil when there is none. Other object properties
// and the root's own properties are not written. A component that has a
// design place (TComponent::HasDesignPlace) gets "Left = N" and "Top = N"
// after its properties, unless its class publishes Left or Top itself.
// Two blanks indent each
// level; lines end in LF. Items nest at most 16 collections deep; deeper
// ones raise EFormFileError, as they would when read.
//
// Read: the same text back into an empty root. The text is tokens separated
// by blanks, tabs and line ends (LF or CR LF): identifiers, integers with an
// optional sign, strings of '...' and #NN parts with nothing between them,
// and : = < >. Objects nest one level under the root, which holds no
// properties. The root's name is set from the first line; its class name is
// not checked. Each object's class is resolved by name and created owned by
// the root, designing, and named through SetName (an object without a name
// with the empty name, so that the root's ValidateRename judges every
// object's name, and a designed form can refuse one without a name); its
// properties are set through their published accessors in file order (a
// property given twice takes its last value); a collection is cleared,
// then filled item by item in one update; references are resolved after
// all objects exist, and a reference from an item that a later property
// setter removed is dropped with it. Keywords
// (object, end, item, nil), property, component and enumeration names ignore
// letter case. Left and Top in an object block set the component's design
// place when its class publishes no property of that name; a block without
// them leaves the component without a place. Anything malformed raises EFormFileError "line N: ..." naming
// the line: an unknown class or property (Name among them: it heads the
// object), a value of the wrong kind, an integer beyond 32 bits, a duplicate
// name, an object inside an object, a reference to an unknown component or
// one of the wrong class, items nested too deep, bad characters or a text
// that ends early; it quotes a name or token of the text as an excerpt
// (SysUtils::Excerpt), however long it is. An error that a class's
// constructor or setter raises (SysUtils::Exception) comes out as
// EFormFileError with the line too. The reader never crashes on any input
// and never reads past its end; on an error the components read so far stay
// with the root, which frees them.
#pragma once

#include <functional>
#include <vector>

#include "rtl/Classes.h"

namespace Ide {

using System::String;

using SysUtils::Exception;
ZV_DECLARE_EXCEPTION(EFormFileError, Exception)

String WriteFormFile(const Classes::TComponent& root);
void ReadFormFile(const String& text, Classes::TComponent& root,
                  const std::function<System::TClass(const String& className)>& resolveClass);

// Object blocks: the designer's clipboard and undo steps. WriteFormObjects
// writes the blocks of the given components of root as WriteFormFile does,
// without the root's block and unindented. ReadFormObjects reads such
// blocks, or a whole form file (then the components inside its root block;
// the root line is passed over, recognised by the class TForm or by an
// object that follows it), with every check of ReadFormFile, and returns
// the components of the blocks in text order. A block that Existing maps to
// a component (of the block's class, else an error) sets that component's
// properties again instead of making one; the others are made owned by
// root. A reference to a name that root does not own goes to
// ResolveReference (when given), whose answer, nil included, is taken
// as it is.
struct TObjectReading {
  std::function<System::TClass(const String& className)> ResolveClass;
  std::function<Classes::TComponent*(const String& name)> Existing;
  std::function<Classes::TComponent*(const String& name, System::TClass wanted)> ResolveReference;
};
String WriteFormObjects(const Classes::TComponent& root, const std::vector<const Classes::TComponent*>& components);
std::vector<Classes::TComponent*> ReadFormObjects(const String& text, Classes::TComponent& root,
                                                  const TObjectReading& how);

}  // namespace Ide
