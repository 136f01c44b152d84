// Reading form files into the document's tree: every node and property is
// a range of the source and views of it; values are checked here and
// decoded only when asked for.
#include "ide/FormSyntax.h"

namespace Ide::FormDoc {

namespace {

// Must run before a reader makes any node: Offset narrows pointer differences to 32 bits without a
// check of its own, so a longer source would give wrapped ranges. The limit itself is refused too,
// which keeps even the end offset below 0xFFFFFFFF.
void CheckSize(const std::string& source) {
  // Ranges are 32-bit offsets.
  if (source.size() >= 0xFFFFFFFFu) throw EFormFileError("a form file of 4 GiB or more cannot be read");
}

// Recursive descent over the text: Node reads one header, then its properties, then calls itself
// for each child. A finished node's End offset is also how the caller learns where to go on
// reading. Errors leave by exception, so no half-read node is returned.
class TTextReader {
 public:
  // FSource is a reference to the caller's shared_ptr, which must therefore outlive the reader.
  // FBase and FEnd must stay declared before FScanner, because members are initialised in
  // declaration order and its initialiser reads them.
  explicit TTextReader(const std::shared_ptr<const std::string>& source)
      : FSource(source),
        FBase(source->data()),
        FEnd(source->data() + source->size()),
        FScanner(FBase, FEnd, FNull) {}

  // The first byte after a UTF-8 byte order mark, if any.
  const char* Start() const {
    if (FEnd - FBase >= 3 && std::memcmp(FBase, "\xEF\xBB\xBF", 3) == 0) return FBase + 3;
    return FBase;
  }

  const char* End() const { return FEnd; }
  const char* At(std::uint32_t offset) const { return FBase + offset; }

  // At p an object, inherited or inline keyword, or an error saying what
  // was expected instead.
  std::size_t NodeKeyword(const char* p, TFormNodeKind& kind) const {
    if (AtKeyword(p, FEnd, "object")) {
      kind = TFormNodeKind::Object;
      return 6;
    }
    if (AtKeyword(p, FEnd, "inherited")) {
      kind = TFormNodeKind::Inherited;
      return 9;
    }
    if (AtKeyword(p, FEnd, "inline")) {
      kind = TFormNodeKind::Inline;
      return 6;
    }
    // Zero means that no keyword stands at p; kind is then left unset, so callers must test the
    // length before they use kind.
    return 0;
  }

  [[noreturn]] void Expected(const char* p, const char* what) const {
    FScanner.Fail(p, String("expected ") + what + ", found " + DescribeText(p, FEnd));
  }

  // The node whose keyword is at p; its bytes start at `begin`.
  std::unique_ptr<TFormNode> Node(const char* begin, const char* p, TFormNodeKind kind, std::size_t keywordLength,
                                   int depth, const TFormNode* readParent) {
    // A root has depth 0 and each child one more than its parent. Testing before the recursion
    // goes further keeps hostile or broken nesting from exhausting the call stack.
    if (depth > kFormMaxDepth) FScanner.Fail(p, TooDeepMessage());
    std::unique_ptr<TFormNode> node = TAccess::NewNode();
    TFormNode& n = *node;
    TAccess::Kind(n) = kind;
    TAccess::Source(n) = FSource;
    TAccess::Format(n) = TFormFormat::Text;
    TAccess::ReadParent(n) = readParent;
    TAccess::TRanges r = TAccess::Ranges(n);
    *r.Begin = Offset(begin);
    *r.HeaderStart = Offset(p);
    *r.HeaderLineStart = Offset(LineStart(p));

    p = SkipBlanks(p + keywordLength, FEnd);
    if (p == FEnd || !IsIdentStart(*p)) Expected(p, "a name or a class name");
    const char* e = IdentEnd(p, FEnd);
    const char* q = SkipBlanks(e, FEnd);
    // The first identifier is a name only if a colon follows. "object A: TB" gives name A and
    // class TB, while "object TB" gives class TB and sets no name.
    if (q != FEnd && *q == ':') {
      q = SkipBlanks(q + 1, FEnd);
      if (q == FEnd || !IsIdentStart(*q)) Expected(q, "a class name");
      TAccess::Name(n) = View(p, e);
      e = IdentEnd(q, FEnd);
      TAccess::ClassName(n) = View(q, e);
    } else {
      TAccess::ClassName(n) = View(p, e);
    }
    q = SkipBlanks(e, FEnd);
    // An optional order index, as in "object A: TB [2]", which sets Order to 2. Moving e past the
    // bracket makes the header's range include it.
    if (q != FEnd && *q == '[') {
      std::int64_t order = 0;
      q = SkipBlanks(FScanner.OrderIndex(SkipBlanks(q + 1, FEnd), order), FEnd);
      if (q == FEnd || *q != ']') Expected(q, "']'");
      TAccess::Order(n) = order;
      e = q + 1;
    }
    *r.HeaderEnd = Offset(e);
    p = LineTail(e);
    *r.BodyStart = Offset(p);

    std::size_t firstProperty = FProperties.size();
    bool children = false;
    const char* elementBegin = p;
    // Each element begins where the one before it ended, with its leading blanks included, so the
    // ranges cover the body without gaps. "end" is tested before a property is tried, since it
    // would pass as an identifier too.
    for (;;) {
      elementBegin = p;
      p = SkipBlanks(p, FEnd);
      if (p == FEnd) Expected(p, children ? "object or end" : "a property, object or end");
      if (AtKeyword(p, FEnd, "end")) break;
      TFormNodeKind childKind;
      if (std::size_t length = NodeKeyword(p, childKind)) {
        // No property may follow a child, so the list is complete here and leaves the shared stack
        // before the child pushes its own properties.
        if (!children) TakeProperties(n, firstProperty);
        children = true;
        std::unique_ptr<TFormNode> child = Node(elementBegin, p, childKind, length, depth + 1, &n);
        TAccess::Parent(*child) = &n;
        p = At(*TAccess::Ranges(*child).End);
        TAccess::Children(n).PushBack(std::move(child));
        continue;
      }
      if (children) Expected(p, "object or end");
      p = Property(elementBegin, p, depth);
    }
    // A node without children hands over its properties only now. EndBegin then takes in the
    // blanks before "end", EndKeyword marks the word itself, and End lies past its three letters
    // and the line end, if nothing else follows on the line.
    if (!children) TakeProperties(n, firstProperty);
    *r.EndBegin = Offset(elementBegin);
    *r.EndKeyword = Offset(p);
    *r.End = Offset(LineTail(p + 3));
    return node;
  }

 private:
  std::uint32_t Offset(const char* p) const { return static_cast<std::uint32_t>(p - FBase); }
  static std::string_view View(const char* b, const char* e) {
    return std::string_view(b, static_cast<std::size_t>(e - b));
  }

  // Where the line of p starts, when only blanks come before p on it; else p.
  const char* LineStart(const char* p) const {
    const char* s = p;
    while (s != FBase && (s[-1] == ' ' || s[-1] == '\t')) --s;
    // The start of the source counts as a line start. Directly after a byte order mark neither
    // test holds, so p itself is returned.
    return s == FBase || s[-1] == '\n' || s[-1] == '\r' ? s : p;
  }

  // After the last token of an element: its line's end when only blanks
  // follow on the line (all of them at the end of the text), else p.
  const char* LineTail(const char* p) const {
    const char* q = p;
    while (q != FEnd && (*q == ' ' || *q == '\t')) ++q;
    if (q == FEnd) return q;
    if (*q == '\n') return q + 1;
    if (*q == '\r') return q + 1 != FEnd && q[1] == '\n' ? q + 2 : q + 1;
    // Other text follows on the line, so the blanks before it go to the next element: in "A = 1 B
    // = 2" the first property ends right after the 1.
    return p;
  }

  // Reads "name = value" and returns where the next element begins. The value is only scanned for
  // its end and its form; Raw keeps the source bytes. The entry is pushed after the scan, so a
  // malformed value leaves none behind.
  const char* Property(const char* begin, const char* p, int depth) {
    if (!IsIdentStart(*p)) Expected(p, "a property, object or end");
    const char* nameEnd = DottedIdentEnd(p, FEnd);
    const char* q = SkipBlanks(nameEnd, FEnd);
    if (q == FEnd || *q != '=') Expected(q, "'='");
    const char* value = SkipBlanks(q + 1, FEnd);
    const char* valueEnd = FScanner.Value(value, depth + 1);
    TFormProperty& prop = FProperties.emplace_back(TAccess::NewProperty());
    TAccess::Name(prop) = View(p, nameEnd);
    TAccess::Raw(prop) = View(value, valueEnd);
    TAccess::Begin(prop) = Offset(begin);
    const char* end = LineTail(valueEnd);
    TAccess::End(prop) = Offset(end);
    TAccess::Format(prop) = TFormFormat::Text;
    TAccess::Kind(prop) = KindOfText(TAccess::Raw(prop));
    return end;
  }

  // The properties read for a node, from the stack shared by all nodes.
  void TakeProperties(TFormNode& n, std::size_t first) {
    std::vector<TFormProperty>& props = TAccess::Properties(n);
    // Reserving the known count avoids regrowth of the node's own list. The erase below keeps the
    // stack's capacity for the next node.
    props.reserve(FProperties.size() - first);
    for (std::size_t i = first; i < FProperties.size(); ++i) props.push_back(std::move(FProperties[i]));
    FProperties.erase(FProperties.begin() + static_cast<std::ptrdiff_t>(first), FProperties.end());
  }

  const std::shared_ptr<const std::string>& FSource;
  const char* FBase;
  const char* FEnd;
  TNullSink FNull;
  TTextScanner<TNullSink> FScanner;
  std::vector<TFormProperty> FProperties;
};

// Builds the same kind of tree from the binary form: an optional flag byte, class name, object
// name, a property list and a child list, each list closed by vaNull. There are no keywords or
// line ends, so several of the ranges coincide.
class TBinaryReader {
 public:
  using Byte = unsigned char;
  explicit TBinaryReader(const std::shared_ptr<const std::string>& source)
      : FSource(source),
        FBase(reinterpret_cast<const Byte*>(source->data())),
        FEnd(FBase + source->size()),
        FScanner(FBase, FEnd, FNull) {}

  std::unique_ptr<TFormNode> Node(const Byte* p, int depth, const TFormNode* readParent) {
    if (depth > kFormMaxDepth) FScanner.Fail(p, TooDeepMessage());
    std::unique_ptr<TFormNode> node = TAccess::NewNode();
    TFormNode& n = *node;
    TAccess::Source(n) = FSource;
    TAccess::Format(n) = TFormFormat::Binary;
    TAccess::ReadParent(n) = readParent;
    TAccess::TRanges r = TAccess::Ranges(n);
    *r.Begin = *r.HeaderLineStart = *r.HeaderStart = Offset(p);
    FScanner.Need(p, 1, "an object");
    // A high nibble of F marks a flag byte; any other byte is left in place and read as the start
    // of the class name. For example, 0xF2 has flag 2, so an order index follows.
    if ((*p & 0xF0) == 0xF0) {
      unsigned flags = *p++ & 0x0F;
      // Bits outside the three known flags are kept: 0xF9 stores 8 here and still counts as
      // inherited.
      TAccess::OtherFlags(n) = static_cast<std::uint8_t>(flags & ~7u);
      if (flags & 2) {
        std::int64_t order = 0;
        p = FScanner.Integer(p, order, "an object's order index");
        TAccess::Order(n) = order;
      }
      // Flag 1 wins over flag 4, so 0xF5 becomes Inherited, not Inline.
      TAccess::Kind(n) = flags & 1 ? TFormNodeKind::Inherited : flags & 4 ? TFormNodeKind::Inline : TFormNodeKind::Object;
    }
    p = FScanner.ShortString(p, TAccess::ClassName(n), "a class name");
    p = FScanner.ShortString(p, TAccess::Name(n), "an object name");
    *r.HeaderEnd = Offset(p);
    std::size_t first = FProperties.size();
    for (;;) {
      FScanner.Need(p, 1, "an object's property list");
      if (*p == vaNull) break;
      // The reference stays valid for the whole pass, as nothing else is appended to FProperties
      // before the next one.
      TFormProperty& prop = FProperties.emplace_back(TAccess::NewProperty());
      TAccess::Begin(prop) = Offset(p);
      p = FScanner.ShortString(p, TAccess::Name(prop), "a property name");
      const Byte* value = p;
      FScanner.Need(p, 1, "a value");
      // Judged from the value's first byte, before Value moves p on. Raw starts at that same byte,
      // so it includes the type marker.
      TAccess::Kind(prop) = KindOfBinary(*p);
      p = FScanner.Value(p, depth + 1);
      TAccess::Raw(prop) = std::string_view(reinterpret_cast<const char*>(value), static_cast<std::size_t>(p - value));
      TAccess::End(prop) = Offset(p);
      TAccess::Format(prop) = TFormFormat::Binary;
    }
    // Handed over before any child is read, so that each child finds the stack empty.
    std::vector<TFormProperty>& props = TAccess::Properties(n);
    props.reserve(FProperties.size() - first);
    for (std::size_t i = first; i < FProperties.size(); ++i) props.push_back(std::move(FProperties[i]));
    FProperties.erase(FProperties.begin() + static_cast<std::ptrdiff_t>(first), FProperties.end());
    *r.BodyStart = Offset(p++);
    // BodyStart marks the vaNull that closed the property list; the first child, if any, starts
    // one byte later.
    for (;;) {
      FScanner.Need(p, 1, "an object's child list");
      // EndBegin and EndKeyword both mark this closing byte, and End the byte after it.
      if (*p == vaNull) break;
      std::unique_ptr<TFormNode> child = Node(p, depth + 1, &n);
      TAccess::Parent(*child) = &n;
      p = FBase + *TAccess::Ranges(*child).End;
      TAccess::Children(n).PushBack(std::move(child));
    }
    *r.EndBegin = *r.EndKeyword = Offset(p++);
    *r.End = Offset(p);
    return node;
  }

  const Byte* At(std::uint32_t offset) const { return FBase + offset; }

 private:
  std::uint32_t Offset(const Byte* p) const { return static_cast<std::uint32_t>(p - FBase); }

  const std::shared_ptr<const std::string>& FSource;
  const Byte* FBase;
  const Byte* FEnd;
  TNullSink FNull;
  TBinaryScanner<TNullSink> FScanner;
  // The properties read for a node, from a stack shared by all nodes: each
  // node's own list is allocated once, at its size.
  std::vector<TFormProperty> FProperties;
};

}  // namespace

// Reads one root and reports in end where it stopped; what follows is left to the caller. The
// root's range starts at offset 0, so it includes a byte order mark and leading blanks.
std::unique_ptr<TFormNode> ReadTextRoot(const std::shared_ptr<const std::string>& source, std::uint32_t& end) {
  CheckSize(*source);
  TTextReader reader(source);
  const char* p = SkipBlanks(reader.Start(), reader.End());
  TFormNodeKind kind;
  std::size_t length = reader.NodeKeyword(p, kind);
  if (!length) reader.Expected(p, "object, inherited or inline");
  std::unique_ptr<TFormNode> root = reader.Node(reader.At(0), p, kind, length, 0, nullptr);
  end = *TAccess::Ranges(*root).End;
  return root;
}

// Reads any number of roots in a row; a text of blanks alone gives an empty list. Anything between
// nodes other than blanks is an error.
std::vector<std::unique_ptr<TFormNode>> ReadTextNodes(const std::shared_ptr<const std::string>& source) {
  CheckSize(*source);
  TTextReader reader(source);
  std::vector<std::unique_ptr<TFormNode>> nodes;
  const char* begin = reader.At(0);
  const char* p = reader.Start();
  for (;;) {
    p = SkipBlanks(p, reader.End());
    if (p == reader.End()) break;
    TFormNodeKind kind;
    std::size_t length = reader.NodeKeyword(p, kind);
    if (!length) reader.Expected(p, "object, inherited or inline");
    nodes.push_back(reader.Node(begin, p, kind, length, 0, nullptr));
    // Blanks between two nodes belong to the later one, because begin is set before they are
    // skipped.
    begin = p = reader.At(*TAccess::Ranges(*nodes.back()).End);
  }
  return nodes;
}

// Node starts at offset 4, so the source must hold at least the four bytes before it, which are
// not looked at here. Offsets still count from the start of the source, so the root's Begin is 4.
std::unique_ptr<TFormNode> ReadBinaryRoot(const std::shared_ptr<const std::string>& source, std::uint32_t& end) {
  CheckSize(*source);
  TBinaryReader reader(source);
  std::unique_ptr<TFormNode> root = reader.Node(reader.At(4), 0, nullptr);
  end = *TAccess::Ranges(*root).End;
  return root;
}

}  // namespace Ide::FormDoc
