// Form-file documents: a form file of any visual IDE of the platform (its
// text form, as in .dfm and .lfm files, and its binary form, "TPF0") as a
// tree of nodes and properties, knowing no component class, that writes back
// the very bytes it read and, after an edit, changes only what the edit
// touched.
//
// The tree. A document has one root node. A node is an `object`, `inherited`
// or `inline` block: a name (empty for "object TFoo"), a class name, an
// optional order index ("object A: TA [2]"), its properties in file order,
// then its children, to any depth. A property is a name (dotted, as
// "Font.Style") and a value:
//   Integer     decimal with an optional sign, or $hex; up to 64 bits
//               (beyond the signed range up to 2^64-1 as an unsigned one)
//   Float       1.5, 1E-5, -1.5E+10; suffix s (Single), d (Date),
//               c (Currency, written as ten thousand times the amount);
//               none is Extended, and Double comes only from binary files
//   String      'quoted runs' with '' for a quote and #N characters,
//               directly joined and split over lines with +; a #N beyond
//               #127 makes the string wide (UTF-16), as the platform's
//               converter reads it; else it is the bytes as written
//   Ident       True, False, nil, clBtnFace, Form1.Button1
//   Set         [akLeft, akTop], []
//   List        ( value value ... ), over any number of lines
//   Collection  < item ... end item [3] ... end >, each item a list of
//               properties with an optional order index
//   Binary      { hex digits }, whitespace anywhere between them
// Names are identifiers (letters, digits, _ and bytes from 128 up); keywords
// (object, inherited, inline, end, item) ignore letter case. A text may
// start with a UTF-8 byte order mark, may end its lines in LF, CR LF or CR,
// mixed, and may carry anything after the root's final `end`.
//
// The binary form is the platform's stream: "TPF0", then the root object: an
// optional flag byte $F0|flags (1 inherited, 2 order index follows as an
// integer value, 4 inline), class and name as short strings (a length byte,
// the bytes), properties as short-string name and value until a zero byte,
// children until a zero byte. Values start with their type byte: 0 vaNull
// (ends lists), 1 vaList, 2 vaInt8, 3 vaInt16, 4 vaInt32, 5 vaExtended (80
// bits), 6 vaString (short), 7 vaIdent, 8 vaFalse, 9 vaTrue, 10 vaBinary,
// 11 vaSet, 12 vaLString, 13 vaNil, 14 vaCollection, 15 vaSingle,
// 16 vaCurrency, 17 vaDate, 18 vaWString (UTF-16), 19 vaInt64,
// 20 vaUTF8String, 21 vaDouble (the platform's; Free Pascal's streams use 21
// for a UTF-16 string, which this reads as a Double), 22 vaQWord; numbers
// little-endian. A header written anew keeps the flag bits it does not know,
// and starts with the flag byte whenever the class name's length byte alone
// would be misread (0, or $F0 and up).
//
// Byte for byte. A document keeps its source and each node and property the
// range of bytes it came from (for text: from the end of the element before
// it, blank lines and indentation included, to the end of its last line).
// Write() of an unchanged document returns the source itself, whatever its
// line ends, indentation, escapes, splits, number spellings and trailing text.
// A node taken out of a document keeps its source alive and its ranges; put
// back where it was it writes its exact bytes again. Put into another place,
// it keeps its bytes but is re-indented to its new depth; one read from other
// text (a clipboard's) also takes the line ends of the place it goes to.
//
// What is written new is written as the platform's writer writes it: two
// blanks a level, "object NAME: CLASS", "NAME = VALUE"; strings as quoted
// runs of printable ASCII (a quote as #39) with every other character as #N
// (UTF-16 code units; bytes of a non-wide string), longer than 64 characters
// begun on a new line and split every 64 characters with " +"; sets
// "[a, b]"; lists "(" with an item a line and ")" after the last; collections
// "<", "item" ... "end" a line each, ">" after the last "end" ("<>" when
// empty); binary data inline when under 32 bytes, else 32 bytes a line and
// "}" after the last; floats in the shortest digits that give the same
// number back, as "0.5", "1500.0", "1E-5", "1.5E20", so that a float reads
// back as a float. A new line ends as its neighbour's line does; where there
// is none (a document from binary or built in code), as LineBreak() says.
//
// Converting is reading one form and writing the other. Text to binary picks
// the value types as the platform's converter does: the smallest of vaInt8,
// vaInt16, vaInt32 and vaInt64 that holds an integer (vaQWord beyond), True,
// False and nil as vaTrue, vaFalse and vaNil, other identifiers as vaIdent, a
// float by its suffix (vaExtended without one), a wide string as vaWString,
// another as vaString up to 255 bytes and vaLString beyond. Binary to text
// writes every value new. What one form cannot hold is an error on writing
// it, never a silent change: a name, identifier or set element over 255
// bytes in binary; in text, a name that is not an identifier, a NaN or an
// infinity.
//
// Errors raise EFormFileError: "line N: MESSAGE" for text (lines counted from
// 1, each LF, CR LF or lone CR ending one), "offset N: MESSAGE" for binary
// (the byte offset in the source). A message quotes input as an excerpt
// (SysUtils::Excerpt). Reading never crashes and never reads past the end on
// any input; nesting (nodes, lists, collections and their items together) is
// bounded at kFormMaxDepth levels; a length prefix is checked against what is
// left before anything is read or allocated. An edit with a value that no
// form could hold (a name that is not an identifier, a keyword as a property
// name, nesting too deep) raises EFormFileError and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/FormFile.h"
#include "rtl/BlockList.h"

namespace Ide {

using System::String;

constexpr int kFormMaxDepth = 1000;

enum class TFormFormat : std::uint8_t { Text, Binary };
enum class TFormValueKind : std::uint8_t { Integer, Float, String, Ident, Set, List, Collection, Binary };
enum class TFormFloatType : std::uint8_t { Extended, Single, Currency, Date, Double };
// Ansi: bytes as written (vaString, vaLString, or text without a #N beyond
// #127); Wide: UTF-16 code units (vaWString, or text with such a #N); Utf8:
// vaUTF8String's bytes.
enum class TFormStringType : std::uint8_t { Ansi, Wide, Utf8 };
enum class TFormNodeKind : std::uint8_t { Object, Inherited, Inline };

struct TFormItem;
namespace FormDoc {
struct TAccess;
}

// A value by its meaning, owning what it holds; what TFormProperty::Value
// returns and what edits take. Accessors of another kind return their
// type's empty value.
class TFormValue {
 public:
  TFormValue();  // Integer 0
  static TFormValue Integer(std::int64_t value);
  // Beyond INT64_MAX an unsigned 64-bit value (vaQWord); else as Integer.
  static TFormValue Unsigned(std::uint64_t value);
  // A Currency is given as its text: ten thousand times the amount.
  static TFormValue Float(long double value, TFormFloatType type = TFormFloatType::Extended);
  // UTF-8 text as the platform's text would hold it: Ansi when all ASCII,
  // else Wide (invalid UTF-8 becomes U+FFFD).
  static TFormValue String(std::string_view utf8);
  static TFormValue AnsiString(std::string_view bytes);
  static TFormValue WideString(std::u16string_view units);
  static TFormValue Utf8String(std::string_view bytes);
  static TFormValue Ident(std::string_view name);
  static TFormValue Set(std::vector<System::String> elements);
  static TFormValue List(std::vector<TFormValue> items);
  static TFormValue Collection(std::vector<TFormItem> items);
  static TFormValue Binary(std::string bytes);

  TFormValueKind Kind() const { return FKind; }
  // Integer: the value (an unsigned one beyond INT64_MAX wraps; see IsUnsigned).
  std::int64_t AsInteger() const { return static_cast<std::int64_t>(FInt); }
  std::uint64_t AsUnsigned() const { return FInt; }
  bool IsUnsigned() const { return FUnsigned; }
  long double AsFloat() const { return FFloat; }
  TFormFloatType FloatType() const { return FFloatType; }
  TFormStringType StringType() const { return FStringType; }
  // Ansi and Utf8 strings, identifiers and binary data: the bytes.
  const std::string& Bytes() const { return FBytes; }
  // Wide strings: the UTF-16 code units.
  const std::u16string& Wide() const { return FWide; }
  // A string as UTF-8: Ansi and Utf8 bytes as they are, Wide converted.
  System::String Utf8() const;
  const std::string& IdentName() const { return FBytes; }
  const std::vector<System::String>& Elements() const { return FElements; }
  const std::vector<TFormValue>& Items() const { return FItems; }
  const std::vector<TFormItem>& CollectionItems() const { return FCollection; }
  // How an integer or float was spelled in the text it was read from
  // ("$FF", "66.1458333333333", "0s"), written again as it was; empty for a
  // value from binary or built in code.
  const std::string& Text() const { return FText; }

  // Same kind and meaning (the spelling of numbers aside).
  bool operator==(const TFormValue& other) const;

 private:
  friend struct FormDoc::TAccess;
  TFormValueKind FKind = TFormValueKind::Integer;
  TFormFloatType FFloatType = TFormFloatType::Extended;
  TFormStringType FStringType = TFormStringType::Ansi;
  bool FUnsigned = false;
  std::uint64_t FInt = 0;
  long double FFloat = 0;
  std::string FBytes;
  std::u16string FWide;
  std::string FText;
  std::vector<System::String> FElements;
  std::vector<TFormValue> FItems;
  std::vector<TFormItem> FCollection;
};

struct TFormItemProperty {
  System::String Name;
  TFormValue Value;
  bool operator==(const TFormItemProperty& other) const = default;
};

struct TFormItem {
  std::optional<std::int64_t> Index;
  std::vector<TFormItemProperty> Properties;
  bool operator==(const TFormItem& other) const = default;
};

class TFormNode;
class TFormDocument;

// A property of a node. Its views stay valid while the node lives and the
// property is not edited.
class TFormProperty {
 public:
  TFormProperty(TFormProperty&&) noexcept;
  TFormProperty& operator=(TFormProperty&&) noexcept;
  ~TFormProperty();

  std::string_view Name() const { return FName; }
  TFormValueKind Kind() const;
  // The value by its meaning.
  TFormValue Value() const;
  // Shortcuts for the many integer and identifier values, without a
  // TFormValue made: false, or empty, where Value() is not an integer of 64
  // bits, or an identifier (True, False and nil of a binary file included).
  bool IntegerValue(std::int64_t& value) const;
  std::string_view IdentValue() const;
  // A string written as one quoted run of the text ('abc'), its bytes as
  // Value().Utf8() gives them; false for any other value or spelling.
  bool PlainStringValue(std::string_view& value) const;
  // The value's exact text as read (from its first byte to its last, line
  // breaks and continuation lines included); empty when it came from binary
  // or was set in code.
  std::string_view SourceText() const;

 private:
  friend struct FormDoc::TAccess;
  friend class TFormNode;
  TFormProperty();
  struct TEdit;
  std::string_view FName;
  std::string_view FRaw;  // the value's text, or its binary encoding from the type byte
  std::uint32_t FBegin = 0, FEnd = 0;
  TFormFormat FFormat = TFormFormat::Text;
  TFormValueKind FKind = TFormValueKind::Integer;
  std::unique_ptr<TEdit> FEdit;
};

class TFormNode {
 public:
  ~TFormNode();
  TFormNode(const TFormNode&) = delete;
  TFormNode& operator=(const TFormNode&) = delete;

  // A node built in code: no properties, no children, written new.
  static std::unique_ptr<TFormNode> Create(TFormNodeKind kind, std::string_view name, std::string_view className,
                                           std::optional<std::int64_t> order = std::nullopt);

  TFormNodeKind Kind() const { return FKind; }
  std::string_view Name() const { return FName; }
  std::string_view ClassName() const { return FClassName; }
  std::optional<std::int64_t> Order() const { return FOrder; }
  TFormNode* Parent() const { return FParent; }
  // The format of the bytes it was read from; nullopt for a node built in code.
  std::optional<TFormFormat> SourceFormat() const;

  std::size_t PropertyCount() const { return FProperties.size(); }
  const TFormProperty& Property(std::size_t index) const { return FProperties[index]; }
  // The property of that name, letter case ignored, or null.
  const TFormProperty* FindProperty(std::string_view name) const;
  std::size_t ChildCount() const { return FChildren.Size(); }
  TFormNode& Child(std::size_t index) { return *FChildren[index]; }
  const TFormNode& Child(std::size_t index) const { return *FChildren[index]; }
  // Where the node stands among its parent's children, or SIZE_MAX without
  // a parent; like InsertChild and RemoveChild it looks at one block of
  // the parent's children, however many it has (Classes::TBlockList).
  std::size_t IndexInParent() const;

  // Edits. SetProperty replaces the value of the property of that name
  // (letter case ignored; its name and place stay) or adds the property
  // after the last one, before the children. RemoveProperty answers whether
  // there was one. InsertChild puts a node (built in code, taken out of a
  // document, or read by TFormDocument::ReadNodes) before the child at
  // `index` (ChildCount() appends); RemoveChild takes one out and hands it
  // over, parentless, for InsertChild later.
  void SetProperty(std::string_view name, const TFormValue& value);
  bool RemoveProperty(std::string_view name);
  void InsertChild(std::size_t index, std::unique_ptr<TFormNode> child);
  std::unique_ptr<TFormNode> RemoveChild(std::size_t index);
  void SetName(std::string_view name);  // an identifier, or empty
  void SetClassName(std::string_view className);
  // A copy of the subtree that writes what this one writes, parentless; put
  // where this one was read, it writes its exact bytes too (the source is
  // shared). Assign makes this node such a copy of another, in its place.
  std::unique_ptr<TFormNode> Clone() const;
  void Assign(const TFormNode& other);

 private:
  friend struct FormDoc::TAccess;
  TFormNode();
  struct TEdit;
  void Touch();

  TFormNodeKind FKind = TFormNodeKind::Object;
  bool FDirty = false;  // something in this subtree differs from its source
  // What the text writer last wrote of this node written anew, with the
  // key of what it was written at (indentation and line ends); dropped on
  // every change in the subtree.
  struct TWritten {
    std::string Key, Text;
  };
  mutable std::unique_ptr<TWritten> FWritten;
  // A binary header's flag bits that say neither inherited, inline nor an
  // order index: kept when the header is written anew.
  std::uint8_t FOtherFlags = 0;
  std::optional<std::int64_t> FOrder;
  std::string_view FName, FClassName;
  TFormNode* FParent = nullptr;
  const TFormNode* FReadParent = nullptr;  // the parent it was read under
  std::shared_ptr<const std::string> FSource;
  TFormFormat FFormat = TFormFormat::Text;
  // Ranges in FSource. Text: [FBegin, FHeaderStart) the blank lines and
  // indentation before the keyword, [FHeaderStart, FHeaderEnd) the header's
  // tokens, up to FBodyStart its line's end; FHeaderLineStart where that line
  // starts (the keyword's own when it does not start the line); the `end`
  // line from FEndBegin (its indentation) through FEndKeyword to FEnd.
  // Binary: the header [FBegin, FHeaderEnd), properties up to FBodyStart (the
  // zero byte that ends them), children up to FEndBegin (the last zero byte),
  // FEnd after it.
  std::uint32_t FBegin = 0, FHeaderLineStart = 0, FHeaderStart = 0, FHeaderEnd = 0, FBodyStart = 0;
  std::uint32_t FEndBegin = 0, FEndKeyword = 0, FEnd = 0;
  std::vector<TFormProperty> FProperties;
  struct TChildHook {
    static Classes::TBlockListSlot& Slot(const TFormNode* n) { return n->FListSlot; }
  };
  using TChildren = Classes::TBlockList<std::unique_ptr<TFormNode>, TChildHook>;
  TChildren FChildren;
  // Where the parent's children hold this node.
  mutable Classes::TBlockListSlot FListSlot;
  std::unique_ptr<TEdit> FEdit;
};

class TFormDocument {
 public:
  TFormDocument(TFormDocument&&) noexcept;
  TFormDocument& operator=(TFormDocument&&) noexcept;
  ~TFormDocument();

  // A form file: binary when it starts with "TPF0", else text.
  static TFormDocument Read(std::shared_ptr<const std::string> source);
  static TFormDocument Read(std::string source);
  // A document built in code around a root, written new in `format`.
  static TFormDocument Create(std::unique_ptr<TFormNode> root, TFormFormat format = TFormFormat::Text);
  // Object blocks one after the other (text, blanks between them and around
  // them), or one binary object: a clipboard's text, for InsertChild.
  static std::vector<std::unique_ptr<TFormNode>> ReadNodes(std::shared_ptr<const std::string> source);

  TFormFormat Format() const { return FFormat; }
  TFormNode& Root() { return *FRoot; }
  const TFormNode& Root() const { return *FRoot; }
  // The document in its own format; the source itself when nothing changed.
  // A node that text writes anew (one built in code, or read from binary)
  // keeps the text it was last written as until something in its subtree
  // changes, so writing a document again costs what changed in it. Being
  // const, it is still not to be written from two threads at once.
  std::string Write() const;
  // In the given format: the same as Write() for its own, else converted.
  std::string Write(TFormFormat format) const;

  // Where a node (or one of its properties) was read, as an error names it:
  // "line N" of a text, "offset N" of a binary source; "line 1" for one
  // built in code.
  static String Where(const TFormNode& node, const TFormProperty* prop);
  // A value's text as the platform's writer writes it, on one line where it
  // fits (continuation lines unindented).
  static std::string ValueText(const TFormValue& value);

  // How a line written new ends where no neighbouring line says: "\n" unless
  // set, or the first line end of a text source.
  std::string_view LineBreak() const { return FLineBreak; }
  void SetLineBreak(std::string_view lineBreak);

 private:
  friend struct FormDoc::TAccess;
  TFormDocument();
  TFormFormat FFormat = TFormFormat::Text;
  std::shared_ptr<const std::string> FSource;  // null for a document built in code
  std::unique_ptr<TFormNode> FRoot;
  std::string FLineBreak = "\n";
};

}  // namespace Ide
