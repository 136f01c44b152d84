// Writing form-file documents: the bytes of what did not change copied from
// its source, what did written in the platform's style, and either form
// converted to the other.
#include <cfloat>
#include <cmath>

#include "ide/FormSyntax.h"

namespace Ide::FormDoc {

namespace {

// Lowest byte first: 0x1234 with size 2 goes out as 34 12. Signed callers cast to 64 bits before,
// so the low bytes are those of two's complement, and -2 with size 1 gives FE.
void AppendLE(std::string& out, std::uint64_t v, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

const char* const kHexDigits = "0123456789ABCDEF";

void AppendHex(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    // Without the cast a byte from 80 up could be negative where char is signed, and the shift
    // below would index before the table.
    auto b = static_cast<unsigned char>(c);
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
}

String Quoted(std::string_view s) { return "'" + SysUtils::Excerpt(s) + "'"; }

}  // namespace

// ---- TTextValueWriter ----------------------------------------------------------

void TTextValueWriter::Reset(std::string_view indent, std::string_view lineBreak) {
  // Also drops frames left open by a value whose writing threw halfway, so the writer can be used
  // again. The text already in FOut stays.
  FIndent = indent;
  FLineBreak = lineBreak;
  FLevel = 0;
  FStack.clear();
}

void TTextValueWriter::NewLine(int level) {
  FOut += FLineBreak;
  FOut += FIndent;
  FOut.append(static_cast<std::size_t>(2 * level), ' ');
}

// Elements of a list start on lines of their own; any other value stays where its property name or
// opening bracket left the output. Just the innermost frame counts, so a property value inside an
// item is not broken off even when the collection itself stands in a list.
void TTextValueWriter::BeforeValue() {
  if (!FStack.empty() && FStack.back().Kind == TFrameKind::List) NewLine(FLevel);
}

// A given text is written as it stands, keeping its spelling. With beyond set, v holds the bits of
// an unsigned number too big for int64: v of -1 comes out as 18446744073709551615.
void TTextValueWriter::Integer(std::int64_t v, bool beyond, std::string_view text) {
  BeforeValue();
  if (!text.empty())
    FOut += text;
  else if (beyond)
    AppendDecimal(FOut, static_cast<std::uint64_t>(v));
  else
    AppendDecimal(FOut, v);
}

void TTextValueWriter::Float(long double v, TFormFloatType type, std::string_view text) {
  BeforeValue();
  if (!text.empty())
    FOut += text;
  else
    AppendFloat(FOut, v, type);
}

// Writes characters as quoted runs and the rest as #code, both counted in source units and not in
// output characters: #255 counts as one towards the 64. 70 letters give a new line, 64 quoted
// letters and " +", then another line with the other 6. Exactly 64 stay on the value's line, with
// no " +".
template <class Unit>
void TTextValueWriter::Units(const Unit* units, std::size_t count) {
  if (count == 0) {
    FOut += "''";
    return;
  }
  // As the platform splits them: 64 characters a line, the first line
  // begun anew when there will be more than one.
  constexpr std::size_t kLineLength = 64;
  // The quote is left out so that it need not be doubled inside a run: it's comes out as
  // 'it'#39's'.
  auto printable = [](std::uint32_t c) { return c >= 32 && c <= 126 && c != '\''; };
  int level = FLevel + 1;
  if (count > kLineLength) NewLine(level);
  std::size_t i = 0, lineStart = 0;
  while (i < count) {
    bool lineBreak = false;
    if (printable(static_cast<std::uint32_t>(units[i]))) {
      std::size_t j = i;
      // The first unit was tested by the if above, so the loop takes at least one and i moves on
      // in either branch.
      do ++i;
      while (i < count && printable(static_cast<std::uint32_t>(units[i])) && i - lineStart < kLineLength);
      lineBreak = i - lineStart >= kLineLength;
      FOut += '\'';
      for (; j < i; ++j) FOut += static_cast<char>(units[j]);
      FOut += '\'';
    } else {
      FOut += '#';
      AppendDecimal(FOut, static_cast<std::uint64_t>(units[i]));
      ++i;
      lineBreak = i - lineStart >= kLineLength;
    }
    // With i at count the string is done; a " +" here would promise a piece that does not follow.
    if (lineBreak && i < count) {
      FOut += " +";
      NewLine(level);
      lineStart = i;
    }
  }
}

// The type decides what a #code stands for: a byte of an Ansi string, a 16-bit unit of the others.
// Data already in that shape is written straight from the source; otherwise it is first converted
// into a buffer kept between calls.
void TTextValueWriter::String(const TStringRef& s) {
  BeforeValue();
  if (s.Type() == TFormStringType::Ansi) {
    if (s.Source == TStringSource::Ansi) {
      Units(reinterpret_cast<const unsigned char*>(s.Data.data()), s.Data.size());
    } else {
      StringBytes(s, FBytes);
      Units(reinterpret_cast<const unsigned char*>(FBytes.data()), FBytes.size());
    }
    return;
  }
  if (s.Source == TStringSource::WideUnits) {
    Units(s.Units.data(), s.Units.size());
    return;
  }
  StringUnits(s, FUnits);
  Units(FUnits.data(), FUnits.size());
}

void TTextValueWriter::Ident(std::string_view name) {
  // Checked before anything is put out, since a name of another shape would be read back as
  // something else or not at all.
  if (!IsDottedIdent(name)) throw TConvertError{"identifier " + Quoted(name) + " cannot be written in text"};
  BeforeValue();
  FOut += name;
}

// A set pushes no frame, and its elements do not go through BeforeValue, so they stay on one line
// inside a list too. FSetFirst is a single flag and would not survive a set begun within a set.
void TTextValueWriter::BeginSet() {
  BeforeValue();
  FOut += '[';
  FSetFirst = true;
}

void TTextValueWriter::SetElement(std::string_view e) {
  if (!IsSetElement(e)) throw TConvertError{"set element " + Quoted(e) + " cannot be written in text"};
  if (!FSetFirst) FOut += ", ";
  FSetFirst = false;
  FOut += e;
}

void TTextValueWriter::BeginList() {
  BeforeValue();
  FOut += '(';
  // The frame holds the level from before the increment, and EndList puts that back. This is how
  // nested lists return to the right depth; each End call therefore needs its own Begin before it.
  FStack.push_back({TFrameKind::List, FLevel});
  ++FLevel;
}

void TTextValueWriter::EndList() {
  FOut += ')';
  FLevel = FStack.back().Level;
  FStack.pop_back();
}

void TTextValueWriter::BeginCollection() {
  BeforeValue();
  FOut += '<';
  FStack.push_back({TFrameKind::Collection, FLevel});
}

// Items stand one level deeper than their collection and their properties two. For a collection at
// level 0 with no base indentation, "item" and "end" get 2 blanks and the properties 4. The frame
// keeps the collection's level, from which EndItem works out the place of "end".
void TTextValueWriter::BeginItem(bool hasIndex, std::int64_t index) {
  NewLine(FLevel + 1);
  FOut += "item";
  if (hasIndex) {
    FOut += " [";
    AppendDecimal(FOut, index);
    FOut += ']';
  }
  FStack.push_back({TFrameKind::Item, FLevel});
  FLevel += 2;
}

void TTextValueWriter::ItemProperty(std::string_view name) {
  // A property called "end" would be taken for the end of its item.
  if (!IsDottedIdent(name) || SameKeyword(name, "end"))
    throw TConvertError{"property name " + Quoted(name) + " cannot be written in text"};
  NewLine(FLevel);
  FOut += name;
  FOut += " = ";
}

void TTextValueWriter::EndItem() {
  FLevel = FStack.back().Level;
  FStack.pop_back();
  NewLine(FLevel + 1);
  FOut += "end";
}

void TTextValueWriter::EndCollection() {
  FOut += '>';
  FLevel = FStack.back().Level;
  FStack.pop_back();
}

// Up to 31 bytes stay between the braces on the value's line. From 32 on they go on lines of their
// own, 64 digits each: 40 bytes make a line of 32 and one of 8, as substr stops at the end of the
// data.
void TTextValueWriter::Binary(std::string_view bytes) {
  BeforeValue();
  FOut += '{';
  constexpr std::size_t kBytesPerLine = 32;
  if (bytes.size() < kBytesPerLine) {
    AppendHex(FOut, bytes);
  } else {
    for (std::size_t i = 0; i < bytes.size(); i += kBytesPerLine) {
      NewLine(FLevel + 1);
      AppendHex(FOut, bytes.substr(i, kBytesPerLine));
    }
  }
  FOut += '}';
}

// ---- TBinaryValueWriter --------------------------------------------------------

void TBinaryValueWriter::IntegerValue(std::int64_t v) {
  if (v >= INT8_MIN && v <= INT8_MAX) {
    FOut += static_cast<char>(vaInt8);
    AppendLE(FOut, static_cast<std::uint64_t>(v), 1);
  } else if (v >= INT16_MIN && v <= INT16_MAX) {
    FOut += static_cast<char>(vaInt16);
    AppendLE(FOut, static_cast<std::uint64_t>(v), 2);
  } else if (v >= INT32_MIN && v <= INT32_MAX) {
    FOut += static_cast<char>(vaInt32);
    AppendLE(FOut, static_cast<std::uint64_t>(v), 4);
  } else {
    FOut += static_cast<char>(vaInt64);
    AppendLE(FOut, static_cast<std::uint64_t>(v), 8);
  }
}

// The spelling has no place in binary and is ignored. Numbers beyond int64 need vaQWord, as
// IntegerValue would take their bits for a negative number.
void TBinaryValueWriter::Integer(std::int64_t v, bool beyond, std::string_view) {
  if (beyond) {
    FOut += static_cast<char>(vaQWord);
    AppendLE(FOut, static_cast<std::uint64_t>(v), 8);
  } else {
    IntegerValue(v);
  }
}

void TBinaryValueWriter::Float(long double v, TFormFloatType type, std::string_view) {
  bool finite = std::isfinite(v);
  switch (type) {
    case TFormFloatType::Extended:
      FOut += static_cast<char>(vaExtended);
      AppendExtendedBytes(FOut, v);
      return;
    case TFormFloatType::Single: {
      // Tested before the cast, because converting a value outside the target's range is
      // undefined. Infinities and NaN have a form in Single and Double and pass through.
      if (finite && std::fabs(v) > FLT_MAX) throw TConvertError{"a float beyond the range of Single"};
      float f = static_cast<float>(v);
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      FOut += static_cast<char>(vaSingle);
      AppendLE(FOut, bits, 4);
      return;
    }
    case TFormFloatType::Currency: {
      // An integer can hold neither infinity nor NaN, so here they are refused. No scaling is done
      // below: v is rounded to a whole number just as it comes.
      if (!finite || !InCurrencyRange(v)) throw TConvertError{"a currency beyond its range"};
      FOut += static_cast<char>(vaCurrency);
      AppendLE(FOut, static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llrint(v))), 8);
      return;
    }
    case TFormFloatType::Date:
    case TFormFloatType::Double: {
      if (finite && std::fabs(v) > DBL_MAX) throw TConvertError{"a float beyond the range of Double"};
      double d = static_cast<double>(v);
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      FOut += static_cast<char>(type == TFormFloatType::Date ? vaDate : vaDouble);
      AppendLE(FOut, bits, 8);
      return;
    }
  }
}

// Lengths take four bytes; a longer one would be cut by AppendLE and leave the reader in the
// middle of the data. `what` opens the error message.
void TBinaryValueWriter::UInt32(std::uint64_t v, const char* what) {
  if (v > UINT32_MAX) throw TConvertError{System::String(what) + " longer than a binary form file holds"};
  AppendLE(FOut, v, 4);
}

// One length byte, then the bytes, so 255 is the limit. No type byte is written here: class,
// object and property names go without one, and Ident puts vaIdent first itself.
void TBinaryValueWriter::ShortString(std::string_view s, const char* what) {
  if (s.size() > 255)
    throw TConvertError{System::String(what) + " " + Quoted(s) + " of " + std::to_string(s.size()) +
                        " bytes is longer than a binary form file holds (255)"};
  FOut += static_cast<char>(s.size());
  FOut += s;
}

void TBinaryValueWriter::String(const TStringRef& s) {
  switch (s.Type()) {
    case TFormStringType::Ansi: {
      std::string_view bytes = s.Data;
      if (s.Source == TStringSource::Text) {
        StringBytes(s, FBytes);
        bytes = FBytes;
      }
      // 255 bytes still fit the one-byte length of vaString; from 256 on vaLString with four
      // length bytes is needed.
      if (bytes.size() <= 255) {
        FOut += static_cast<char>(vaString);
        FOut += static_cast<char>(bytes.size());
      } else {
        FOut += static_cast<char>(vaLString);
        UInt32(bytes.size(), "a string");
      }
      FOut += bytes;
      return;
    }
    case TFormStringType::Utf8:
      FOut += static_cast<char>(vaUTF8String);
      UInt32(s.Data.size(), "a string");
      FOut += s.Data;
      return;
    case TFormStringType::Wide: {
      std::u16string_view units = s.Units;
      if (s.Source != TStringSource::WideUnits) {
        StringUnits(s, FUnits);
        units = FUnits;
      }
      FOut += static_cast<char>(vaWString);
      // The length counts 16-bit units, not bytes: three units give 03 00 00 00 and then six
      // bytes.
      UInt32(units.size(), "a string");
      for (char16_t u : units) AppendLE(FOut, u, 2);
      return;
    }
  }
}

// These three words are values with type bytes of their own and no text behind them. Other names
// are stored as vaIdent with their spelling.
void TBinaryValueWriter::Ident(std::string_view name) {
  if (SameKeyword(name, "true"))
    FOut += static_cast<char>(vaTrue);
  else if (SameKeyword(name, "false"))
    FOut += static_cast<char>(vaFalse);
  else if (SameKeyword(name, "nil"))
    FOut += static_cast<char>(vaNil);
  else {
    FOut += static_cast<char>(vaIdent);
    ShortString(name, "an identifier");
  }
}

void TBinaryValueWriter::Binary(std::string_view bytes) {
  FOut += static_cast<char>(vaBinary);
  UInt32(bytes.size(), "binary data");
  FOut += bytes;
}

// ---- Documents -------------------------------------------------------------------

namespace {

// A view into source, not a copy: it must not outlive the string. begin must not be past end, or
// the length would wrap round and the view run to the end of source.
std::string_view View(const std::string& source, std::uint32_t begin, std::uint32_t end) {
  return std::string_view(source).substr(begin, end - begin);
}

// Where an element was read, as its errors say it: "line N: " or "offset N: ".
String Where(const std::string* source, TFormFormat format, std::uint32_t at) {
  // Nodes built in code have no source, so their errors carry no place.
  if (!source) return String();
  if (format == TFormFormat::Binary) return "offset " + std::to_string(at) + ": ";
  return "line " + std::to_string(LineOf(*source, at)) + ": ";
}

String WhereNode(const TFormNode& n) {
  return Where(TAccess::SourceOf(n), TAccess::FormatOf(n), TAccess::RangesOf(n).HeaderStart);
}

String WhereProperty(const TFormNode& n, const TFormProperty& p) {
  // Must come first: the name of a new property does not lie in the source, so the pointer
  // difference below would mean nothing.
  if (TAccess::IsNew(p)) return String();
  std::uint32_t at = TAccess::BeginOf(p);
  // A text property is reported on its name's line, not on a blank one before it.
  if (TAccess::FormatOf(p) == TFormFormat::Text)
    at = static_cast<std::uint32_t>(p.Name().data() - TAccess::SourceOf(n)->data());
  return Where(TAccess::SourceOf(n), TAccess::FormatOf(n), at);
}

}  // namespace

}  // namespace Ide::FormDoc

namespace Ide {

String TFormDocument::Where(const TFormNode& node, const TFormProperty* prop) {
  String where = prop ? FormDoc::WhereProperty(node, *prop) : FormDoc::WhereNode(node);
  if (where.size() < 2) return "line 1";
  where.resize(where.size() - 2);
  return where;
}

std::string TFormDocument::ValueText(const TFormValue& value) {
  std::string out;
  FormDoc::TTextValueWriter writer(out);
  writer.Reset("", "\n");
  FormDoc::EmitValue(value, writer);
  return out;
}

}  // namespace Ide

namespace Ide::FormDoc {

namespace {

[[noreturn]] void FailProperty(const TFormNode& n, const TFormProperty& p, const TConvertError& e) {
  throw EFormFileError(WhereProperty(n, p) + SysUtils::Excerpt(p.Name()) + ": " + e.Message);
}

[[noreturn]] void FailNode(const TFormNode& n, const TConvertError& e) {
  throw EFormFileError(WhereNode(n) + e.Message);
}

const char* Keyword(TFormNodeKind kind) {
  switch (kind) {
    case TFormNodeKind::Inherited:
      return "inherited";
    case TFormNodeKind::Inline:
      return "inline";
    case TFormNodeKind::Object:
      break;
  }
  return "object";
}

// An empty object name is fine, as AppendHeader then leaves out the name and its colon. A class
// name cannot be left out, so it is checked in any case.
void CheckTextHeader(const TFormNode& n) {
  if (!IsIdent(n.ClassName())) throw TConvertError{"class name " + Quoted(n.ClassName()) + " cannot be written in text"};
  if (!n.Name().empty() && !IsIdent(n.Name()))
    throw TConvertError{"object name " + Quoted(n.Name()) + " cannot be written in text"};
}

// "object NAME: CLASS [N]"
void AppendHeader(std::string& out, const TFormNode& n) {
  out += Keyword(n.Kind());
  out += ' ';
  if (!n.Name().empty()) {
    out += n.Name();
    out += ": ";
  }
  out += n.ClassName();
  if (n.Order()) {
    out += " [";
    AppendDecimal(out, *n.Order());
    out += ']';
  }
}

// A byte that an identifier or a number goes on with.
bool IsWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' ||
         c == '+' || c == '-' || static_cast<unsigned char>(c) >= 128;
}

// The first line break in s, or empty when there is none. CR LF counts as one break. The results
// are literals, so they may be kept after s is gone.
std::string_view LineBreakIn(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') return "\n";
    if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? "\r\n" : "\r";
  }
  return {};
}

// Two ways of writing meet here. Nodes read from text go through Copy, which applies FT; other
// nodes are written straight to FOut at their final indentation. Code that writes to FOut directly
// must set FAtLineStart itself before Copy is used again.
class TTextDocWriter {
 public:
  TTextDocWriter(std::string& out, std::string_view lineBreak)
      : FOut(out), FDirect(out), FIndirect(FScratch), FDocLineBreak(lineBreak) {}

  void Document(const TFormNode& root, const std::string* docSource) {
    const std::string* source = TAccess::SourceOf(root);
    // The document's own text is kept whole, including what stands after the root's end.
    if (source && source == docSource && TAccess::FormatOf(root) == TFormFormat::Text) {
      SourceNode(root, TAccess::RangesOf(root).Begin);
      Copy(View(*source, TAccess::RangesOf(root).End, static_cast<std::uint32_t>(source->size())));
    } else if (source && TAccess::FormatOf(root) == TFormFormat::Text) {
      // A node of other text as the root of a document built in code: its
      // lines from its header's, at no indentation.
      FT.Active = true;
      // A root that stood at 4 blanks comes out at 0, and its children at 6 come out at 2. Line
      // ends stay as they are, since FT.LineBreak is left empty.
      FT.From = std::string(Indent(root));
      FT.To.clear();
      SourceNode(root, TAccess::RangesOf(root).HeaderLineStart);
      FT = TTransform();
    } else {
      NewNode(root, std::string(), std::string(FDocLineBreak));
    }
  }

 private:
  struct TTransform {
    bool Active = false;
    std::string From, To;
    std::string LineBreak;  // empty: line ends as they are
  };

  // ---- Output through the transform of the node being copied: its lines
  // re-indented from From to To and, for a node from other text, their ends
  // made the place's.

  void PutLineBreak(std::string_view original) {
    if (FT.LineBreak.empty())
      FOut += original;
    else
      FOut += FT.LineBreak;
  }

  // A node arrives in many pieces that may begin and end anywhere in a line, so FAtLineStart and
  // FPendingCR carry the state from one call to the next. Indentation is replaced just where a
  // line really begins.
  void Copy(std::string_view s) {
    if (s.empty()) return;
    if (!FT.Active) {
      FOut += s;
      FAtLineStart = s.back() == '\n' || s.back() == '\r';
      return;
    }
    std::size_t i = 0;
    if (FPendingCR) {
      FPendingCR = false;
      // The CR that ended the last piece and this LF are one line break. If breaks are being
      // replaced, the new one was written for the CR already, and the LF is dropped.
      if (s[0] == '\n') {
        if (FT.LineBreak.empty()) FOut += '\n';
        i = 1;
      }
    }
    while (i < s.size()) {
      std::size_t lineEnd = i;
      while (lineEnd < s.size() && s[lineEnd] != '\n' && s[lineEnd] != '\r') ++lineEnd;
      // An empty line gets no indentation, so no trailing blanks arise.
      if (FAtLineStart && lineEnd > i) {
        std::string_view line = s.substr(i, lineEnd - i);
        // From "    " to "  ", a line with 6 blanks keeps its 2 extra and comes out with 4. A line
        // indented by less than From, or with other blanks, loses them and starts at To.
        if (line.substr(0, FT.From.size()) == FT.From) {
          i += FT.From.size();
        } else {
          while (i < lineEnd && (s[i] == ' ' || s[i] == '\t')) ++i;
        }
        FOut += FT.To;
        FAtLineStart = false;
      }
      FOut.append(s, i, lineEnd - i);
      if (lineEnd > i) FAtLineStart = false;
      i = lineEnd;
      if (i == s.size()) break;
      if (s[i] == '\r') {
        if (i + 1 < s.size() && s[i + 1] == '\n') {
          PutLineBreak("\r\n");
          i += 2;
        } else {
          PutLineBreak("\r");
          // Whether an LF belongs to this CR is seen when the next piece arrives.
          FPendingCR = i + 1 == s.size();
          i += 1;
        }
      } else {
        PutLineBreak("\n");
        i += 1;
      }
      FAtLineStart = true;
    }
  }

  // Text read from a source may end or go on without a line break; what is added next must not run
  // on from it. The break goes through Copy, so FT can replace it.
  void EnsureLineStart(std::string_view lineBreak) {
    if (!FAtLineStart) Copy(lineBreak);
  }

  // An indentation of the current node's source as it comes out.
  std::string MapIndent(std::string_view indent) const {
    if (!FT.Active) return std::string(indent);
    if (indent.substr(0, FT.From.size()) == FT.From) return FT.To + std::string(indent.substr(FT.From.size()));
    return FT.To;
  }

  // ---- What a node of text says about its lines

  static std::string_view Indent(const TFormNode& n) {
    TAccess::TConstRanges r = TAccess::RangesOf(n);
    return View(*TAccess::SourceOf(n), r.HeaderLineStart, r.HeaderStart);
  }

  // The indentation of a text property's line, when the property starts it.
  static bool PropertyIndent(const TFormNode& n, const TFormProperty& p, std::string_view& indent) {
    const std::string& source = *TAccess::SourceOf(n);
    std::size_t name = static_cast<std::size_t>(p.Name().data() - source.data());
    std::size_t s = name;
    while (s > 0 && (source[s - 1] == ' ' || source[s - 1] == '\t')) --s;
    // Something else stands before the name on its line, such as the header, so the blanks tell
    // nothing about indentation. The start of the text counts as the start of a line.
    if (s > 0 && source[s - 1] != '\n' && source[s - 1] != '\r') return false;
    indent = std::string_view(source).substr(s, name - s);
    return true;
  }

  // Looks from the end of the value to the end of the property's range. Empty when the next
  // element follows on the same line.
  static std::string_view PropertyLineBreak(const TFormNode& n, const TFormProperty& p) {
    std::string_view raw = TAccess::RawOf(p);
    std::size_t valueEnd = static_cast<std::size_t>(raw.data() + raw.size() - TAccess::SourceOf(n)->data());
    return LineBreakIn(View(*TAccess::SourceOf(n), static_cast<std::uint32_t>(valueEnd), TAccess::EndOf(p)));
  }

  // Where the children and properties of a node of text are indented in
  // its source: as its first property or child read with it, else two
  // blanks more than the node.
  static std::string ChildIndent(const TFormNode& n) {
    for (const TFormProperty& p : TAccess::Properties(n)) {
      std::string_view indent;
      if (!TAccess::IsNew(p) && PropertyIndent(n, p, indent)) return std::string(indent);
    }
    for (const auto& c : TAccess::Children(n)) {
      // A child moved here from another node, or from other text, would show the indentation of
      // its old place.
      if (TAccess::ReadParentOf(*c) == &n && TAccess::SourceOf(*c) == TAccess::SourceOf(n)) {
        TAccess::TConstRanges r = TAccess::RangesOf(*c);
        // With no blanks before it, a header shows its indentation just when it starts a line: at
        // the very start of the text or right after a line break.
        if (r.HeaderLineStart != r.HeaderStart || r.HeaderLineStart == 0 ||
            (*TAccess::SourceOf(n))[r.HeaderLineStart - 1] == '\n' || (*TAccess::SourceOf(n))[r.HeaderLineStart - 1] == '\r')
          return std::string(Indent(*c));
      }
    }
    return std::string(Indent(n)) + "  ";
  }

  // How the lines of a node of text end: as its last property's line, else
  // its header's, else as the document says.
  std::string_view LineBreakOf(const TFormNode& n) const {
    const std::vector<TFormProperty>& props = TAccess::Properties(n);
    for (std::size_t i = props.size(); i-- > 0;)
      if (!TAccess::IsNew(props[i])) {
        std::string_view lineBreak = PropertyLineBreak(n, props[i]);
        if (!lineBreak.empty()) return lineBreak;
      }
    TAccess::TConstRanges r = TAccess::RangesOf(n);
    std::string_view lineBreak = LineBreakIn(View(*TAccess::SourceOf(n), r.HeaderEnd, r.BodyStart));
    return lineBreak.empty() ? FDocLineBreak : lineBreak;
  }

  // A value into FScratch, then out through the transform.
  void IndirectValue(const TFormNode& n, const TFormProperty& p, const TFormValue& v, std::string_view indent,
                     std::string_view lineBreak) {
    // FScratch is added to, not cleared: the callers have put "NAME = " or " = " there first.
    // Indentation and line break are those of the source, as the later Copy maps them to the
    // place's.
    FIndirect.Reset(indent, lineBreak);
    try {
      EmitValue(v, FIndirect);
    } catch (const TConvertError& e) {
      FailProperty(n, p, e);
    }
  }

  // ---- Nodes read from text: their bytes, with what changed written anew.

  void SourceNode(const TFormNode& n, std::uint32_t from) {
    const std::string& source = *TAccess::SourceOf(n);
    TAccess::TConstRanges r = TAccess::RangesOf(n);
    // An undirtied node is copied with its whole subtree and its children are not looked at, so a
    // change anywhere below must mark the nodes above it dirty too.
    if (!TAccess::Dirty(n)) {
      Copy(View(source, from, r.End));
      return;
    }
    if (TAccess::HeaderEdited(n)) {
      // The indentation before the header and whatever follows it up to the body are kept; just
      // the header's own words are replaced.
      Copy(View(source, from, r.HeaderStart));
      FScratch.clear();
      try {
        CheckTextHeader(n);
      } catch (const TConvertError& e) {
        FailNode(n, e);
      }
      AppendHeader(FScratch, n);
      Copy(FScratch);
      Copy(View(source, r.HeaderEnd, r.BodyStart));
    } else {
      Copy(View(source, from, r.BodyStart));
    }
    for (const TFormProperty& p : TAccess::Properties(n)) {
      const TFormValue* edited = TAccess::Edited(p);
      if (TAccess::IsNew(p)) {
        // Built in the source's terms, indentation included, and then sent through Copy as one
        // piece, so a moved node's new properties shift together with its old ones.
        std::string indent = ChildIndent(n);
        std::string_view lineBreak = LineBreakOf(n);
        EnsureLineStart(lineBreak);
        FScratch.assign(indent);
        FScratch += p.Name();
        FScratch += " = ";
        IndirectValue(n, p, *edited, indent, lineBreak);
        FScratch += lineBreak;
        Copy(FScratch);
      } else if (edited) {
        // From its name on, "NAME = VALUE" anew: the old value may have
        // begun on a line of its own.
        std::string_view raw = TAccess::RawOf(p);
        auto nameEnd = static_cast<std::uint32_t>(p.Name().data() + p.Name().size() - source.data());
        auto valueEnd = static_cast<std::uint32_t>(raw.data() + raw.size() - source.data());
        Copy(View(source, TAccess::BeginOf(p), nameEnd));
        std::string_view indent;
        // Holds the string that the view `indent` points to when the property does not start its
        // line; it must live until IndirectValue is done.
        std::string childIndent;
        if (!PropertyIndent(n, p, indent)) indent = childIndent = ChildIndent(n);
        std::string_view lineBreak = PropertyLineBreak(n, p);
        if (lineBreak.empty()) lineBreak = LineBreakOf(n);
        FScratch.assign(" = ");
        IndirectValue(n, p, *edited, indent, lineBreak);
        // Text that followed the old value with nothing between them (''der)
        // must not run on from the new one (-7der would read as -7d, er).
        if (valueEnd < source.size() && IsWordByte(source[valueEnd]) && !FScratch.empty() && IsWordByte(FScratch.back()))
          FScratch += ' ';
        Copy(FScratch);
        Copy(View(source, valueEnd, TAccess::EndOf(p)));
      } else {
        Copy(View(source, TAccess::BeginOf(p), TAccess::EndOf(p)));
      }
    }
    TPlace place(n);
    for (const auto& c : TAccess::Children(n)) Child(place, *c);
    Copy(View(source, r.EndBegin, r.End));
  }

  // Where a node of text puts its children: worked out once, when a child
  // needs it.
  struct TPlace {
    explicit TPlace(const TFormNode& parent) : Parent(parent) {}
    const TFormNode& Parent;
    bool Known = false;
    std::string Indent;
    std::string_view LineBreak;
  };

  void Know(TPlace& place) const {
    if (place.Known) return;
    place.Indent = ChildIndent(place.Parent);
    place.LineBreak = LineBreakOf(place.Parent);
    place.Known = true;
  }

  // Four cases: a child still in its place is copied with what precedes it; one moved within the
  // same text to an equal indentation is copied from its header's line; other text gets a
  // transform of its own; binary nodes and those built in code are written anew.
  void Child(TPlace& place, const TFormNode& c) {
    const TFormNode& n = place.Parent;
    const std::string* source = TAccess::SourceOf(c);
    TAccess::TConstRanges r = TAccess::RangesOf(c);
    // As read, where it was read: its bytes, blank lines before it included.
    if (source == TAccess::SourceOf(n) && TAccess::ReadParentOf(c) == &n && TAccess::FormatOf(c) == TFormFormat::Text) {
      SourceNode(c, r.Begin);
      return;
    }
    Know(place);
    const std::string& want = place.Indent;
    std::string_view lineBreak = place.LineBreak;
    if (source && TAccess::FormatOf(c) == TFormFormat::Text) {
      bool sameSource = source == TAccess::SourceOf(n);
      std::string_view indent = Indent(c);
      if (sameSource && indent == want) {
        EnsureLineStart(lineBreak);
        SourceNode(c, r.HeaderLineStart);
        return;
      }
      EnsureLineStart(lineBreak);
      TTransform saved = FT;
      FT.Active = true;
      // Must be worked out before From is replaced, as MapIndent reads the outer From and To. With
      // no outer transform both are empty, and `want` comes out unchanged.
      FT.To = MapIndent(want);
      FT.From = std::string(indent);
      // An outer replacement wins, so text nested in other text ends its lines as the outermost
      // place does. A node moved within one text keeps the outer setting.
      if (!sameSource) FT.LineBreak = saved.LineBreak.empty() ? std::string(lineBreak) : saved.LineBreak;
      SourceNode(c, r.HeaderLineStart);
      FT = saved;
      return;
    }
    EnsureLineStart(lineBreak);
    std::string to = MapIndent(want);
    std::string outLineBreak = FT.LineBreak.empty() ? std::string(lineBreak) : FT.LineBreak;
    TTransform saved = FT;
    // NewNode writes to FOut directly, with the indentation and line break already mapped above.
    // The transform is cleared so that text nodes further down start from none, and put back
    // afterwards.
    FT = TTransform();
    NewNode(c, to, outLineBreak);
    FT = saved;
  }

  // ---- Nodes from binary or built in code: written anew at `indent`.

  // The text of each node is kept (TAccess::KeepWritten) and reused while
  // its subtree is unchanged, when no lone CR of a copied line is pending
  // on either side of it (that one would join what follows).
  void NewNode(const TFormNode& n, const std::string& indent, const std::string& lineBreak) {
    std::string key;
    if (!FPendingCR) {
      key.reserve(indent.size() + lineBreak.size() + FDocLineBreak.size() + 2);
      // The kept text depends on these three, the document's line break included because text
      // nodes further down may fall back on it. The zero bytes keep the parts from running
      // together: a longer indentation cannot pass for part of a line break.
      key.append(indent).append(1, '\0').append(lineBreak).append(1, '\0').append(FDocLineBreak);
      if (const std::string* kept = TAccess::WrittenText(n, key)) {
        FOut += *kept;
        // Kept text ends with the line break after "end", just as if the node had been written
        // now.
        FAtLineStart = true;
        return;
      }
    }
    // (Not the root: every change is below it, and it is the whole text.)
    const bool keep = !FPendingCR && n.Parent();
    const std::size_t start = FOut.size();
    WriteNewNode(n, indent, lineBreak);
    // Everything added since `start` is this node's text. A subtree that threw does not get here,
    // so no half-written text is kept.
    if (keep && !FPendingCR) TAccess::KeepWritten(n, std::move(key), FOut.substr(start));
  }

  void WriteNewNode(const TFormNode& n, const std::string& indent, const std::string& lineBreak) {
    try {
      CheckTextHeader(n);
    } catch (const TConvertError& e) {
      FailNode(n, e);
    }
    FOut += indent;
    AppendHeader(FOut, n);
    FOut += lineBreak;
    std::string inner = indent + "  ";
    const std::string* source = TAccess::SourceOf(n);
    for (const TFormProperty& p : TAccess::Properties(n)) {
      // A structure keyword as a property name would be read as the start or end of a node.
      if (!IsDottedIdent(p.Name()) || IsStructureKeyword(p.Name()))
        FailProperty(n, p, {"the name cannot be written in text"});
      FOut += inner;
      FOut += p.Name();
      FOut += " = ";
      FDirect.Reset(inner, lineBreak);
      try {
        if (const TFormValue* edited = TAccess::Edited(p)) {
          EmitValue(*edited, FDirect);
        } else {
          const auto* base = reinterpret_cast<const unsigned char*>(source->data());
          std::string_view raw = TAccess::RawOf(p);
          const auto* value = reinterpret_cast<const unsigned char*>(raw.data());
          // An unedited value still lies in the node's binary source. The scanner reads it and
          // calls FDirect as it goes, so no TFormValue is built in between. The bounds given are
          // those of the whole source, not just of the value.
          TBinaryScanner<TTextValueWriter>(base, base + source->size(), FDirect).Value(value, 1);
        }
      } catch (const TConvertError& e) {
        FailProperty(n, p, e);
      }
      FOut += lineBreak;
    }
    for (const auto& c : TAccess::Children(n)) {
      if (TAccess::SourceOf(*c) && TAccess::FormatOf(*c) == TFormFormat::Text) {
        FT.Active = true;
        FT.From = std::string(Indent(*c));
        FT.To = inner;
        FT.LineBreak = lineBreak;
        // The lines before were written to FOut without Copy, which would otherwise not know that
        // a line starts here and would leave the old indentation.
        FAtLineStart = true;
        SourceNode(*c, TAccess::RangesOf(*c).HeaderLineStart);
        // The child may have been the last thing in its text, with no line break after its "end";
        // the next node or this node's "end" needs one.
        EnsureLineStart(lineBreak);
        FT = TTransform();
      } else {
        NewNode(*c, inner, lineBreak);
      }
    }
    FOut += indent;
    FOut += "end";
    FOut += lineBreak;
    FAtLineStart = true;
  }

  std::string& FOut;
  // Declared before FIndirect, which writes into it: members are built in this order.
  std::string FScratch;
  TTextValueWriter FDirect;
  TTextValueWriter FIndirect;
  std::string_view FDocLineBreak;
  TTransform FT;
  bool FAtLineStart = true;
  bool FPendingCR = false;
};

// Unchanged binary nodes are copied whole; for the others the header, properties and children are
// decided one by one. Nothing in the format gives a node's size, so a changed child needs no
// correction in its parents.
class TBinaryDocWriter {
 public:
  explicit TBinaryDocWriter(std::string& out) : FOut(out), FValues(out) {}

  void Document(const TFormNode& root, const std::string* docSource) {
    const std::string* source = TAccess::SourceOf(root);
    // Bytes before and after the root are kept only if they belong to this document; a root from
    // elsewhere gets the plain signature.
    bool ownSource = source && source == docSource && TAccess::FormatOf(root) == TFormFormat::Binary;
    if (ownSource)
      FOut += View(*source, 0, TAccess::RangesOf(root).Begin);
    else
      FOut += "TPF0";
    Node(root);
    if (ownSource) FOut += View(*source, TAccess::RangesOf(root).End, static_cast<std::uint32_t>(source->size()));
  }

 private:
  void Header(const TFormNode& n) {
    // Inherited is 1, an order present 2, inline 4, and bits the node has no other field for are
    // added from OtherFlagsOf. An inherited node with order 3 starts with F3, then the 3 as
    // vaInt8, then the names. A plain object of class TButton starts right with its length byte,
    // 07.
    unsigned flags = n.Kind() == TFormNodeKind::Inherited ? 1 : n.Kind() == TFormNodeKind::Inline ? 4 : 0;
    if (n.Order()) flags |= 2;
    flags |= TAccess::OtherFlagsOf(n);
    // A class name's length byte of 0 would end the list of children, one
    // from $F0 up would be taken for the flag byte: the flag byte goes
    // first then, even when it says nothing.
    std::size_t classLength = n.ClassName().size();
    try {
      if (flags || classLength == 0 || classLength >= 0xF0) {
        FOut += static_cast<char>(0xF0 | flags);
        if (n.Order()) FValues.IntegerValue(*n.Order());
      }
      FValues.ShortString(n.ClassName(), "the class name");
      FValues.ShortString(n.Name(), "the object name");
    } catch (const TConvertError& e) {
      FailNode(n, e);
    }
  }

  void Property(const TFormNode& n, const TFormProperty& p) {
    const std::string* source = TAccess::SourceOf(n);
    try {
      const TFormValue* edited = TAccess::Edited(p);
      // A new property has no bytes in the source even when its node has, so it is written from
      // its name on like one from text.
      if (source && TAccess::FormatOf(n) == TFormFormat::Binary && !TAccess::IsNew(p)) {
        std::string_view raw = TAccess::RawOf(p);
        auto valueStart = static_cast<std::uint32_t>(raw.data() - source->data());
        if (!edited) {
          FOut += View(*source, TAccess::BeginOf(p), TAccess::EndOf(p));
          return;
        }
        // The name is copied as it was read and just the value is written anew.
        FOut += View(*source, TAccess::BeginOf(p), valueStart);
        EmitValue(*edited, FValues);
        return;
      }
      FValues.ShortString(p.Name(), "the property name");
      if (edited) {
        EmitValue(*edited, FValues);
      } else {
        std::string_view raw = TAccess::RawOf(p);
        // The value is still text: the scanner parses it and calls FValues directly, the
        // counterpart of what WriteNewNode does for binary values.
        TTextScanner<TBinaryValueWriter>(source->data(), source->data() + source->size(), FValues)
            .Value(raw.data(), 1);
      }
    } catch (const TConvertError& e) {
      FailProperty(n, p, e);
    }
  }

  void Node(const TFormNode& n) {
    const std::string* source = TAccess::SourceOf(n);
    bool binary = source && TAccess::FormatOf(n) == TFormFormat::Binary;
    TAccess::TConstRanges r = TAccess::RangesOf(n);
    if (binary && !TAccess::Dirty(n)) {
      FOut += View(*source, r.Begin, r.End);
      return;
    }
    if (binary && !TAccess::HeaderEdited(n))
      FOut += View(*source, r.Begin, r.HeaderEnd);
    else
      Header(n);
    for (const TFormProperty& p : TAccess::Properties(n)) Property(n, p);
    // A zero where the next property name's length byte would stand ends the properties; the one
    // after the children ends their list in the same way. Both are written even when there was
    // nothing to list.
    FOut += '\0';
    for (const auto& c : TAccess::Children(n)) Node(*c);
    FOut += '\0';
  }

  std::string& FOut;
  TBinaryValueWriter FValues;
};

}  // namespace

// docSource is compared by address with the root's source to tell whether the text or bytes around
// the root belong to the document; null means there are none to keep. lineBreak matters for text
// alone, where no source line says otherwise.
std::string WriteDocument(const TFormNode& root, const std::string* docSource, TFormFormat format,
                          std::string_view lineBreak) {
  std::string out;
  // What the output will take, so that it grows once: the same form as the
  // source about its size, binary about half the text, text about twice
  // the binary.
  if (const std::string* source = TAccess::SourceOf(root)) {
    // An estimate that does not limit the output: a source of 1000 bytes reserves 1125 for the
    // same form, 750 for text to binary and 2000 for binary to text.
    std::size_t size = source->size();
    out.reserve(TAccess::FormatOf(root) == format ? size + size / 8
                : format == TFormFormat::Binary   ? size * 3 / 4
                                                  : size * 2);
  }
  if (format == TFormFormat::Text)
    TTextDocWriter(out, lineBreak).Document(root, docSource);
  else
    TBinaryDocWriter(out).Document(root, docSource);
  return out;
}

}  // namespace Ide::FormDoc
