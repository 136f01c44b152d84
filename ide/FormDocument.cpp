// The form-file document's tree and its edits (ide/FormDocument.h).
#include "ide/FormDocument.h"

#include <charconv>

#include "ide/FormSyntax.h"

namespace Ide {

using FormDoc::TAccess;

namespace {

// Used for edits made from code, which have no place in a text to name.
[[noreturn]] void Refuse(const String& message) { throw EFormFileError(message); }

String Quoted(std::string_view s) { return "'" + SysUtils::Excerpt(s) + "'"; }

// Dotted names such as Font.Style are accepted.
void CheckPropertyName(std::string_view name) {
  if (!FormDoc::IsDottedIdent(name)) Refuse("property name " + Quoted(name) + " is not an identifier");
  if (FormDoc::IsStructureKeyword(name)) Refuse("property name " + Quoted(name) + " is a keyword");
}

// Whether a value can be written in both forms: its identifiers, set
// elements and item property names as text holds them.
void CheckValue(const TFormValue& v) {
  // Goes down through lists and collections, so a bad name at any depth is refused before the node
  // is changed.
  switch (v.Kind()) {
    case TFormValueKind::Ident:
      if (!FormDoc::IsDottedIdent(v.IdentName())) Refuse("identifier " + Quoted(v.IdentName()) + " is not one");
      return;
    case TFormValueKind::Set:
      for (const String& e : v.Elements())
        if (!FormDoc::IsSetElement(e)) Refuse("set element " + Quoted(e) + " is neither an identifier nor a number");
      return;
    case TFormValueKind::List:
      for (const TFormValue& item : v.Items()) CheckValue(item);
      return;
    case TFormValueKind::Collection:
      for (const TFormItem& item : v.CollectionItems())
        for (const TFormItemProperty& p : item.Properties) {
          // Within an item only "end" is refused as a keyword, because there it closes the item.
          if (!FormDoc::IsDottedIdent(p.Name) || FormDoc::SameKeyword(p.Name, "end"))
            Refuse("item property name " + Quoted(p.Name) + " is not an identifier");
          CheckValue(p.Value);
        }
      return;
    // These hold no names, so there is nothing in them that could break the syntax.
    case TFormValueKind::Integer:
    case TFormValueKind::Float:
    case TFormValueKind::String:
    case TFormValueKind::Binary:
      return;
  }
}

// Measures by sending the value to a sink that only tracks nesting; nothing is built.
int DepthOf(const TFormValue& v) {
  FormDoc::TDepthSink sink;
  FormDoc::EmitValue(v, sink);
  return sink.Result();
}

int DepthOf(const TFormProperty& p) {
  // An edited value replaces the source, so the raw bytes count only when there is no edit.
  if (const TFormValue* edited = TAccess::Edited(p)) return DepthOf(*edited);
  FormDoc::TDepthSink sink;
  std::string_view raw = TAccess::RawOf(p);
  // The raw bytes are scanned straight into the depth sink, which spares building the value.
  if (TAccess::FormatOf(p) == TFormFormat::Text) {
    FormDoc::TTextScanner<FormDoc::TDepthSink>(raw.data(), raw.data() + raw.size(), sink).Value(raw.data(), 1);
  } else {
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    FormDoc::TBinaryScanner<FormDoc::TDepthSink>(b, b + raw.size(), sink).Value(b, 1);
  }
  return sink.Result();
}

// How many levels a subtree takes below the level of its root.
int Height(const TFormNode& n) {
  // The deepest value counts as well as the children. A node with a value of depth 1 and a child
  // holding a value of depth 2 has height max(1, 1 + 2) = 3.
  int height = 0;
  for (std::size_t i = 0; i < n.PropertyCount(); ++i) height = std::max(height, DepthOf(n.Property(i)));
  for (std::size_t i = 0; i < n.ChildCount(); ++i) height = std::max(height, 1 + Height(n.Child(i)));
  return height;
}

// Counts the ancestors, so a root has depth 0.
int DepthOf(const TFormNode& n) {
  int depth = 0;
  for (const TFormNode* p = n.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

[[noreturn]] void IndexError(std::size_t index) {
  throw SysUtils::EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// ---- TFormProperty -------------------------------------------------------------

struct TFormProperty::TEdit {
  std::string Name;  // a property added in code: its name
  // Takes the place of the source bytes from the first edit on. If the property came from a
  // source, Name stays empty and the property's name still views that source.
  TFormValue Value;
  bool New = false;
};

// Defined here, where TEdit is complete, as its unique_ptr requires.
TFormProperty::TFormProperty() = default;
// The name of a property added in code views the string inside its own edit. The edit is on the
// heap and changes owner without moving, so the view survives when the vector moves its elements.
TFormProperty::TFormProperty(TFormProperty&&) noexcept = default;
TFormProperty& TFormProperty::operator=(TFormProperty&&) noexcept = default;
TFormProperty::~TFormProperty() = default;

TFormValueKind TFormProperty::Kind() const { return FEdit ? FEdit->Value.Kind() : FKind; }

// Without an edit the value is parsed from the source on every call and is not kept. The readers
// below avoid that for the simple and frequent cases.
TFormValue TFormProperty::Value() const {
  if (FEdit) return FEdit->Value;
  FormDoc::TValueBuilder builder;
  if (FFormat == TFormFormat::Text) {
    FormDoc::TTextScanner<FormDoc::TValueBuilder>(FRaw.data(), FRaw.data() + FRaw.size(), builder)
        .Value(FRaw.data(), 1);
  } else {
    const auto* b = reinterpret_cast<const unsigned char*>(FRaw.data());
    FormDoc::TBinaryScanner<FormDoc::TValueBuilder>(b, b + FRaw.size(), builder).Value(b, 1);
  }
  return std::move(builder.Result);
}

// Answers false for anything but a signed integer; `value` has a meaning only when the answer is
// true.
bool TFormProperty::IntegerValue(std::int64_t& value) const {
  if (FEdit) {
    const TFormValue& v = FEdit->Value;
    if (v.Kind() != TFormValueKind::Integer || v.IsUnsigned()) return false;
    value = v.AsInteger();
    return true;
  }
  if (FKind != TFormValueKind::Integer) return false;
  if (FFormat == TFormFormat::Text) {
    std::string_view text = FRaw;
    // from_chars does not accept a leading plus sign, though the text may have one.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Decimal only; $hex and what does not fit go the long way.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to use up the whole text; a partial match goes on to the full parse below.
    if (ec == std::errc() && end == text.data() + text.size()) return true;
  } else if (!FRaw.empty()) {
    const auto* b = reinterpret_cast<const unsigned char*>(FRaw.data());
    std::size_t size = 0;
    switch (b[0]) {
      case 2: size = 1; break;   // vaInt8
      case 3: size = 2; break;   // vaInt16
      case 4: size = 4; break;   // vaInt32
      case 19: size = 8; break;  // vaInt64
      default: break;
    }
    // Data shorter than its type byte promises is not read here.
    if (size && FRaw.size() >= 1 + size) {
      std::uint64_t bits = 0;
      // The lowest byte comes first: 2C 01 after a vaInt16 byte gives 0x012C, which is 300.
      for (std::size_t i = 0; i < size; ++i) bits |= static_cast<std::uint64_t>(b[1 + i]) << (8 * i);
      // Extends the sign: the vaInt8 byte FE gives 254, bit 7 is set, and filling the bits from 8
      // up gives -2. Eight bytes are left out because they are complete and a shift by 64 is
      // undefined.
      if (size < 8 && (bits >> (8 * size - 1)) & 1) bits |= ~std::uint64_t{0} << (8 * size);
      value = static_cast<std::int64_t>(bits);
      return true;
    }
  }
  // The full parse takes $hex and the type bytes not listed above.
  TFormValue v = Value();
  if (v.Kind() != TFormValueKind::Integer || v.IsUnsigned()) return false;
  value = v.AsInteger();
  return true;
}

// The result views the edit or the source and makes no copy, so it must not be kept beyond a
// change of the property. It is empty for a value that is no identifier.
std::string_view TFormProperty::IdentValue() const {
  if (FEdit) return FEdit->Value.Kind() == TFormValueKind::Ident ? std::string_view(FEdit->Value.IdentName()) : "";
  if (FKind != TFormValueKind::Ident) return {};
  if (FFormat == TFormFormat::Text) return FRaw;
  if (FRaw.empty()) return {};
  // In the binary form these three constants are a type byte alone, so their names are supplied
  // here.
  switch (static_cast<unsigned char>(FRaw[0])) {
    case 8: return "False";   // vaFalse
    case 9: return "True";    // vaTrue
    case 13: return "nil";    // vaNil
    case 7:                   // vaIdent: a short string
      // The second byte is the length: 7, 2, 'O', 'K' needs 2 + 2 bytes and gives "OK". A length
      // that runs past the data gives an empty result.
      if (FRaw.size() >= 2 && FRaw.size() >= 2u + static_cast<unsigned char>(FRaw[1]))
        return FRaw.substr(2, static_cast<unsigned char>(FRaw[1]));
      break;
    default: break;
  }
  return {};
}

// False does not mean that the value is no string, only that it has to be had through Value().
bool TFormProperty::PlainStringValue(std::string_view& value) const {
  if (FEdit || FKind != TFormValueKind::String || FFormat != TFormFormat::Text) return false;
  // The size test matters for a single quote mark, which is both the first and the last character.
  if (FRaw.size() < 2 || FRaw.front() != '\'' || FRaw.back() != '\'') return false;
  std::string_view inside = FRaw.substr(1, FRaw.size() - 2);
  // Any quote inside means a doubled quote or several pieces, as in 'a''b' or 'a'#13'b', which
  // need decoding. An empty literal '' passes and gives an empty view.
  if (inside.find('\'') != std::string_view::npos) return false;
  value = inside;
  return true;
}

std::string_view TFormProperty::SourceText() const {
  return FEdit || FFormat != TFormFormat::Text ? std::string_view() : FRaw;
}

namespace FormDoc {

// Null means that the source bytes are still the property's value.
const TFormValue* TAccess::Edited(const TFormProperty& p) { return p.FEdit ? &p.FEdit->Value : nullptr; }

bool TAccess::IsNew(const TFormProperty& p) { return p.FEdit && p.FEdit->New; }

bool TAccess::HeaderEdited(const TFormNode& n) { return n.FEdit != nullptr; }

}  // namespace FormDoc

// ---- TFormNode -----------------------------------------------------------------

struct TFormNode::TEdit {
  // Holds both names even if only one was changed, so that the header can be written from the edit
  // alone.
  std::string Name, ClassName;
};

TFormNode::TFormNode() = default;
TFormNode::~TFormNode() = default;

std::unique_ptr<TFormNode> TFormNode::Create(TFormNodeKind kind, std::string_view name, std::string_view className,
                                             std::optional<std::int64_t> order) {
  // An object may be without a name, but not without a class.
  if (!name.empty() && !FormDoc::IsIdent(name)) Refuse("object name " + Quoted(name) + " is not an identifier");
  if (!FormDoc::IsIdent(className)) Refuse("class name " + Quoted(className) + " is not an identifier");
  std::unique_ptr<TFormNode> node(new TFormNode());
  node->FKind = kind;
  node->FOrder = order;
  node->FEdit = std::make_unique<TEdit>(TEdit{std::string(name), std::string(className)});
  // Both names view the strings in the edit, so they are set only once it is in its final place on
  // the heap.
  node->FName = node->FEdit->Name;
  node->FClassName = node->FEdit->ClassName;
  // There is no source text to copy for this node, so it has to be generated from the start.
  node->FDirty = true;
  return node;
}

std::optional<TFormFormat> TFormNode::SourceFormat() const {
  // A node made in code has no source and thus no format.
  if (!FSource) return std::nullopt;
  return FFormat;
}

const TFormProperty* TFormNode::FindProperty(std::string_view name) const {
  // Lengths are compared first, which rules out most names cheaply. The pointer returned is good
  // until the node's properties change.
  for (const TFormProperty& p : FProperties)
    if (p.Name().size() == name.size() && SysUtils::SameText(p.Name(), name)) return &p;
  return nullptr;
}

void TFormNode::Touch() {
  // Every writer's text up to the root is stale; a node dirty already has
  // dirty ancestors.
  for (TFormNode* n = this; n; n = n->FParent) n->FWritten.reset();
  // Stopping at the first dirty node is right only while the rule holds that its ancestors are
  // dirty too. InsertChild and Assign keep it by touching the parent, since the node they bring in
  // may be dirty itself.
  for (TFormNode* n = this; n && !n->FDirty; n = n->FParent) n->FDirty = true;
}

// All checks come before the first change, so a refused call leaves the node as it was.
void TFormNode::SetProperty(std::string_view name, const TFormValue& value) {
  CheckPropertyName(name);
  CheckValue(value);
  // The level of the node and the levels inside the value count together against the limit.
  if (DepthOf(*this) + DepthOf(value) > kFormMaxDepth) Refuse(FormDoc::TooDeepMessage());
  auto found = std::find_if(FProperties.begin(), FProperties.end(), [&](const TFormProperty& p) {
    return p.Name().size() == name.size() && SysUtils::SameText(p.Name(), name);
  });
  // The existing property keeps its place and the spelling of its name; `name` is stored only for
  // a new one.
  if (found != FProperties.end()) {
    if (found->FEdit)
      found->FEdit->Value = value;
    else
      found->FEdit = std::make_unique<TFormProperty::TEdit>(TFormProperty::TEdit{std::string(), value, false});
  } else {
    TFormProperty p;
    p.FEdit = std::make_unique<TFormProperty::TEdit>(TFormProperty::TEdit{std::string(name), value, true});
    // Set after the edit is on the heap, so that the view stays valid through the move into the
    // vector.
    p.FName = p.FEdit->Name;
    FProperties.push_back(std::move(p));
  }
  Touch();
}

bool TFormNode::RemoveProperty(std::string_view name) {
  for (auto it = FProperties.begin(); it != FProperties.end(); ++it)
    if (it->Name().size() == name.size() && SysUtils::SameText(it->Name(), name)) {
      FProperties.erase(it);
      // Only a real removal marks the node; if the name is not found, the source stays usable as
      // it is.
      Touch();
      return true;
    }
  return false;
}

// Takes ownership of the child; if the call is refused, the child is destroyed with the argument.
void TFormNode::InsertChild(std::size_t index, std::unique_ptr<TFormNode> child) {
  if (!child) Refuse("no node to insert");
  // An index equal to the number of children is allowed and appends.
  if (index > FChildren.Size()) IndexError(index);
  // Measured over the whole subtree: a child of height 3 under a node at depth 2 reaches 2 + 1 + 3
  // = 6.
  if (DepthOf(*this) + 1 + Height(*child) > kFormMaxDepth) Refuse(FormDoc::TooDeepMessage());
  child->FParent = this;
  FChildren.Insert(index, std::move(child));
  Touch();
}

std::unique_ptr<TFormNode> TFormNode::RemoveChild(std::size_t index) {
  if (index >= FChildren.Size()) IndexError(index);
  std::unique_ptr<TFormNode> child = FChildren.Take(index);
  // The child leaves as a root of its own, so later edits to it no longer mark this tree.
  child->FParent = nullptr;
  Touch();
  return child;
}

std::size_t TFormNode::IndexInParent() const {
  // A root answers SIZE_MAX, the same as a node that its parent does not list.
  if (!FParent) return SIZE_MAX;
  const std::size_t index = FParent->FChildren.IndexOf(this);
  return index == TChildren::npos ? SIZE_MAX : index;
}

void TFormNode::SetName(std::string_view name) {
  if (!name.empty() && !FormDoc::IsIdent(name)) Refuse("object name " + Quoted(name) + " is not an identifier");
  // Copied first, because FClassName may view the source or the edit that is about to be filled.
  std::string className(FClassName);
  if (!FEdit) FEdit = std::make_unique<TEdit>();
  FEdit->Name = name;
  FEdit->ClassName = std::move(className);
  // Both views are set again, since assigning to a string can move its characters.
  FName = FEdit->Name;
  FClassName = FEdit->ClassName;
  Touch();
}

void TFormNode::SetClassName(std::string_view className) {
  if (!FormDoc::IsIdent(className)) Refuse("class name " + Quoted(className) + " is not an identifier");
  // The mirror of SetName: the name that stays is saved before the edit is written.
  std::string name(FName);
  if (!FEdit) FEdit = std::make_unique<TEdit>();
  FEdit->ClassName = className;
  FEdit->Name = std::move(name);
  FName = FEdit->Name;
  FClassName = FEdit->ClassName;
  Touch();
}

namespace {

// A copy of a property, its views into its own edit kept pointing there.
TFormProperty CopyProperty(const TFormProperty& p) {
  TFormProperty copy = TAccess::NewProperty();
  TAccess::Name(copy) = p.Name();
  // The bytes are shared, not copied: the copy views the same source, which therefore has to
  // outlive it too.
  TAccess::Raw(copy) = TAccess::RawOf(p);
  TAccess::Begin(copy) = TAccess::BeginOf(p);
  TAccess::End(copy) = TAccess::EndOf(p);
  TAccess::Format(copy) = TAccess::FormatOf(p);
  TAccess::Kind(copy) = p.Kind();
  // Comes last, since it corrects the name and the kind set above for a property with an edit.
  TAccess::CopyEdit(p, copy);
  return copy;
}

}  // namespace

namespace FormDoc {

void TAccess::CopyEdit(const TFormProperty& from, TFormProperty& to) {
  if (!from.FEdit) return;
  to.FEdit = std::make_unique<TFormProperty::TEdit>(*from.FEdit);
  // Equal addresses mean that the name views the old edit, as for a property added in code; it has
  // to move to the new one or it would dangle. A name that views the source stays as it is.
  if (from.FName.data() == from.FEdit->Name.data()) to.FName = to.FEdit->Name;
  // Puts back the kind read from the source, where CopyProperty had stored the kind of the edited
  // value.
  to.FKind = from.FKind;
}

}  // namespace FormDoc

std::unique_ptr<TFormNode> TFormNode::Clone() const {
  std::unique_ptr<TFormNode> copy(new TFormNode());
  // FParent is not among the things assigned, so the copy is a root until it is inserted.
  copy->Assign(*this);
  return copy;
}

void TFormNode::Assign(const TFormNode& other) {
  // More than a shortcut: replacing the edit below would free the strings that the names of
  // `other` still view.
  if (&other == this) return;
  FWritten.reset();
  FKind = other.FKind;
  // A clean node gives a clean copy, which can still be written from the same source bytes.
  FDirty = other.FDirty;
  FOrder = other.FOrder;
  FReadParent = other.FReadParent;
  FSource = other.FSource;
  FFormat = other.FFormat;
  FBegin = other.FBegin, FHeaderLineStart = other.FHeaderLineStart, FHeaderStart = other.FHeaderStart;
  FHeaderEnd = other.FHeaderEnd, FBodyStart = other.FBodyStart, FEndBegin = other.FEndBegin;
  FEndKeyword = other.FEndKeyword, FEnd = other.FEnd;
  if (other.FEdit) {
    FEdit = std::make_unique<TEdit>(*other.FEdit);
    // The same test by address as in CopyEdit: a name in the old edit is pointed to the new one, a
    // name in the source is taken over.
    FName = other.FName.data() == other.FEdit->Name.data() ? std::string_view(FEdit->Name) : other.FName;
    FClassName =
        other.FClassName.data() == other.FEdit->ClassName.data() ? std::string_view(FEdit->ClassName) : other.FClassName;
  } else {
    FEdit.reset();
    FName = other.FName;
    FClassName = other.FClassName;
  }
  std::vector<TFormProperty> properties;
  properties.reserve(other.FProperties.size());
  for (const TFormProperty& p : other.FProperties) properties.push_back(CopyProperty(p));
  FProperties = std::move(properties);
  // Built aside and swapped in at the end, so the old children live until the copy is complete,
  // even if `other` is one of them.
  TChildren children;
  for (const auto& child : other.FChildren) {
    std::unique_ptr<TFormNode> copy = child->Clone();
    // Clone returns a node without a parent, so the link is made here.
    copy->FParent = this;
    children.PushBack(std::move(copy));
  }
  FChildren = std::move(children);
  // What the parent writes of this node is no longer what it read there.
  if (FParent) FParent->Touch();
}

// ---- TFormDocument ---------------------------------------------------------------

TFormDocument::TFormDocument() = default;
TFormDocument::TFormDocument(TFormDocument&&) noexcept = default;
TFormDocument& TFormDocument::operator=(TFormDocument&&) noexcept = default;
TFormDocument::~TFormDocument() = default;

namespace {

// Whatever does not start with this signature is read as text.
bool IsBinary(const std::string& source) { return source.size() >= 4 && source.compare(0, 4, "TPF0") == 0; }

}  // namespace

TFormDocument TFormDocument::Read(std::shared_ptr<const std::string> source) {
  if (!source) Refuse("no source to read");
  TFormDocument doc;
  std::uint32_t end = 0;
  if (IsBinary(*source)) {
    doc.FFormat = TFormFormat::Binary;
    doc.FRoot = FormDoc::ReadBinaryRoot(source, end);
  } else {
    doc.FFormat = TFormFormat::Text;
    doc.FRoot = FormDoc::ReadTextRoot(source, end);
    // The first line break sets the style for the whole document: a CR followed by LF gives CR LF,
    // a CR alone gives CR. With no break in the text the default remains.
    std::size_t lineEnd = source->find_first_of("\r\n");
    if (lineEnd != std::string::npos)
      doc.FLineBreak = (*source)[lineEnd] == '\n'                                            ? "\n"
                       : lineEnd + 1 < source->size() && (*source)[lineEnd + 1] == '\n' ? "\r\n"
                                                                                         : "\r";
  }
  // The document keeps the source because its nodes view into it. It is moved only here, after the
  // last use of `source` above.
  doc.FSource = std::move(source);
  return doc;
}

TFormDocument TFormDocument::Read(std::string source) {
  return Read(std::make_shared<const std::string>(std::move(source)));
}

TFormDocument TFormDocument::Create(std::unique_ptr<TFormNode> root, TFormFormat format) {
  if (!root) Refuse("no root node");
  // A node inside another tree would otherwise be owned twice.
  if (root->Parent()) Refuse("the root node has a parent");
  TFormDocument doc;
  doc.FFormat = format;
  doc.FRoot = std::move(root);
  return doc;
}

std::vector<std::unique_ptr<TFormNode>> TFormDocument::ReadNodes(std::shared_ptr<const std::string> source) {
  if (!source) Refuse("no source to read");
  // Text can hold several objects in a row, as pieces of a form do.
  if (!IsBinary(*source)) return FormDoc::ReadTextNodes(source);
  std::uint32_t end = 0;
  std::vector<std::unique_ptr<TFormNode>> nodes;
  nodes.push_back(FormDoc::ReadBinaryRoot(source, end));
  // The binary form holds one object here, so bytes left over after it are an error and not
  // another node.
  if (end != source->size()) FormDoc::FailOffset(end, "expected the end of the data after the object");
  return nodes;
}

std::string TFormDocument::Write() const { return Write(FFormat); }

std::string TFormDocument::Write(TFormFormat format) const {
  // An untouched document comes back byte for byte. Looking at the root is enough, because Touch
  // carries every change up to it.
  if (format == FFormat && FSource && !TAccess::Dirty(*FRoot)) return *FSource;
  // The source goes along for the parts that are unchanged; it is null for a document made by
  // Create.
  return FormDoc::WriteDocument(*FRoot, FSource.get(), format, FLineBreak);
}

void TFormDocument::SetLineBreak(std::string_view lineBreak) {
  // Checked before it is stored. The new break shows only when the document is generated: an
  // unchanged one in its own format is still returned as its source.
  if (lineBreak != "\n" && lineBreak != "\r\n" && lineBreak != "\r") Refuse("a line break is LF, CR LF or CR");
  FLineBreak = lineBreak;
}

}  // namespace Ide
