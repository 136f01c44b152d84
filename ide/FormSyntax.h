// The inside of the form-file document (ide/FormDocument.h): what its
// readers, writers and tree share. Not for other units.
//
// Values travel as events between a source and a sink. Sources: the text
// scanner (a value's text), the binary scanner (a value's encoding) and
// EmitValue (a TFormValue). Sinks: TNullSink (the readers' checks),
// TDepthSink (how deep a value nests), TValueBuilder (a TFormValue), and
// the text and binary value writers. A sink has these members:
//   Integer(std::int64_t, bool beyondInt64, std::string_view text)
//   Float(long double, TFormFloatType, std::string_view text)
//   String(const TStringRef&)
//   Ident(std::string_view)
//   BeginSet() SetElement(std::string_view) EndSet()
//   BeginList() EndList()
//   BeginCollection() BeginItem(bool hasIndex, std::int64_t index)
//   ItemProperty(std::string_view name) EndItem() EndCollection()
//   Binary(std::string_view bytes)
// and `static constexpr bool kWantsBinary`: whether Binary needs the bytes
// (else the text scanner only checks the hex digits). `text` is the number's
// spelling when it comes from text (a float's with its suffix), else empty.
// A sink that cannot take a value throws TConvertError; the document writer
// turns it into an EFormFileError that names where the value was read.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ide/FormDocument.h"

namespace Ide::FormDoc {

using System::String;

// ---- Bytes -------------------------------------------------------------------

enum : unsigned char { kBlank = 1, kIdentStart = 2, kDigit = 4, kHex = 8, kLineEnd = 16 };

constexpr std::array<unsigned char, 256> MakeCharClasses() {
  std::array<unsigned char, 256> classes{};
  classes[' '] = classes['\t'] = kBlank;
  classes['\r'] = classes['\n'] = kBlank | kLineEnd;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = kIdentStart;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = kIdentStart;
  for (int c = 'A'; c <= 'F'; ++c) classes[static_cast<std::size_t>(c)] |= kHex;
  for (int c = 'a'; c <= 'f'; ++c) classes[static_cast<std::size_t>(c)] |= kHex;
  classes['_'] = kIdentStart;
  // UTF-8 names: the platform's newer IDEs allow letters beyond ASCII.
  for (int c = 128; c < 256; ++c) classes[static_cast<std::size_t>(c)] = kIdentStart;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kDigit | kHex;
  return classes;
}
inline constexpr std::array<unsigned char, 256> kCharClasses = MakeCharClasses();

inline bool Is(char c, unsigned char classes) { return (kCharClasses[static_cast<unsigned char>(c)] & classes) != 0; }
inline bool IsBlank(char c) { return Is(c, kBlank); }
inline bool IsIdentStart(char c) { return Is(c, kIdentStart); }
inline bool IsIdentChar(char c) { return Is(c, kIdentStart | kDigit); }
inline bool IsDigit(char c) { return Is(c, kDigit); }
inline bool IsHex(char c) { return Is(c, kHex); }
inline int HexValue(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

inline bool IsIdent(std::string_view s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// "Font.Style", "Form1.Button1": identifiers joined by dots.
inline bool IsDottedIdent(std::string_view s) {
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    if (!IsIdent(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

inline bool SameKeyword(std::string_view a, std::string_view keyword) {
  if (a.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != keyword[i]) return false;
  return true;
}

// The words that the text's structure is made of: a property cannot bear
// one as its name (the reader would take it for structure).
inline bool IsStructureKeyword(std::string_view s) {
  return SameKeyword(s, "object") || SameKeyword(s, "inherited") || SameKeyword(s, "inline") ||
         SameKeyword(s, "end");
}

// A set element as text can hold it: an identifier or a number (the
// platform writes the elements of sets of integers as numbers).
inline bool IsSetElement(std::string_view s) {
  if (IsIdent(s)) return true;
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

inline void AppendDecimal(std::string& out, std::uint64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}
inline void AppendDecimal(std::string& out, std::int64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// ---- Errors ------------------------------------------------------------------

struct TConvertError {
  String Message;
};

// The line (from 1) of `at` in `text`: each LF, CR LF or lone CR ends one.
std::size_t LineOf(std::string_view text, std::size_t at);
[[noreturn]] void FailLine(std::string_view text, std::size_t at, const String& message);
[[noreturn]] void FailOffset(std::size_t offset, const String& message);
String TooDeepMessage();

// ---- Access to the tree's insides --------------------------------------------

struct TAccess {
  // Values
  static TFormValue MakeInteger(std::int64_t value, bool beyondInt64, std::string_view text) {
    TFormValue v;
    v.FInt = static_cast<std::uint64_t>(value);
    v.FUnsigned = beyondInt64;
    v.FText = text;
    return v;
  }
  static TFormValue MakeFloat(long double value, TFormFloatType type, std::string_view text) {
    TFormValue v = TFormValue::Float(value, type);
    v.FText = text;
    return v;
  }
  static std::vector<TFormValue>& Items(TFormValue& v) { return v.FItems; }
  static std::vector<TFormItem>& CollectionItems(TFormValue& v) { return v.FCollection; }
  static std::vector<String>& Elements(TFormValue& v) { return v.FElements; }

  // Properties
  static TFormProperty NewProperty() { return TFormProperty(); }
  static std::string_view& Name(TFormProperty& p) { return p.FName; }
  static std::string_view& Raw(TFormProperty& p) { return p.FRaw; }
  static std::string_view RawOf(const TFormProperty& p) { return p.FRaw; }
  static std::uint32_t& Begin(TFormProperty& p) { return p.FBegin; }
  static std::uint32_t BeginOf(const TFormProperty& p) { return p.FBegin; }
  static std::uint32_t& End(TFormProperty& p) { return p.FEnd; }
  static std::uint32_t EndOf(const TFormProperty& p) { return p.FEnd; }
  static TFormFormat& Format(TFormProperty& p) { return p.FFormat; }
  static TFormFormat FormatOf(const TFormProperty& p) { return p.FFormat; }
  static TFormValueKind& Kind(TFormProperty& p) { return p.FKind; }
  // The value set in code, or null when the property is as read.
  static const TFormValue* Edited(const TFormProperty& p);
  // Whether it was added in code (it has no bytes of its own).
  static bool IsNew(const TFormProperty& p);
  // Gives `to` a copy of what was set on `from` in code, if anything.
  static void CopyEdit(const TFormProperty& from, TFormProperty& to);

  // Nodes
  static std::unique_ptr<TFormNode> NewNode() { return std::unique_ptr<TFormNode>(new TFormNode()); }
  static TFormNode& Self(TFormNode& n) { return n; }
  static TFormNodeKind& Kind(TFormNode& n) { return n.FKind; }
  static std::uint8_t& OtherFlags(TFormNode& n) { return n.FOtherFlags; }
  static std::uint8_t OtherFlagsOf(const TFormNode& n) { return n.FOtherFlags; }
  static bool Dirty(const TFormNode& n) { return n.FDirty; }
  // The text kept of a node written anew at `key`, or null.
  static const std::string* WrittenText(const TFormNode& n, std::string_view key) {
    return n.FWritten && n.FWritten->Key == key ? &n.FWritten->Text : nullptr;
  }
  static void KeepWritten(const TFormNode& n, std::string key, std::string text) {
    n.FWritten = std::make_unique<TFormNode::TWritten>(TFormNode::TWritten{std::move(key), std::move(text)});
  }
  static bool HeaderEdited(const TFormNode& n);
  static std::optional<std::int64_t>& Order(TFormNode& n) { return n.FOrder; }
  static std::string_view& Name(TFormNode& n) { return n.FName; }
  static std::string_view& ClassName(TFormNode& n) { return n.FClassName; }
  static TFormNode*& Parent(TFormNode& n) { return n.FParent; }
  static const TFormNode*& ReadParent(TFormNode& n) { return n.FReadParent; }
  static const TFormNode* ReadParentOf(const TFormNode& n) { return n.FReadParent; }
  static std::shared_ptr<const std::string>& Source(TFormNode& n) { return n.FSource; }
  static const std::string* SourceOf(const TFormNode& n) { return n.FSource.get(); }
  static TFormFormat& Format(TFormNode& n) { return n.FFormat; }
  static TFormFormat FormatOf(const TFormNode& n) { return n.FFormat; }
  static std::vector<TFormProperty>& Properties(TFormNode& n) { return n.FProperties; }
  static const std::vector<TFormProperty>& Properties(const TFormNode& n) { return n.FProperties; }
  static TFormNode::TChildren& Children(TFormNode& n) { return n.FChildren; }
  static const TFormNode::TChildren& Children(const TFormNode& n) { return n.FChildren; }
  struct TRanges {
    std::uint32_t *Begin, *HeaderLineStart, *HeaderStart, *HeaderEnd, *BodyStart, *EndBegin, *EndKeyword, *End;
  };
  static TRanges Ranges(TFormNode& n) {
    return {&n.FBegin,    &n.FHeaderLineStart, &n.FHeaderStart, &n.FHeaderEnd,
            &n.FBodyStart, &n.FEndBegin,       &n.FEndKeyword,  &n.FEnd};
  }
  struct TConstRanges {
    std::uint32_t Begin, HeaderLineStart, HeaderStart, HeaderEnd, BodyStart, EndBegin, EndKeyword, End;
  };
  static TConstRanges RangesOf(const TFormNode& n) {
    return {n.FBegin,    n.FHeaderLineStart, n.FHeaderStart, n.FHeaderEnd,
            n.FBodyStart, n.FEndBegin,       n.FEndKeyword,  n.FEnd};
  }

  // Documents
  static TFormDocument NewDocument() { return TFormDocument(); }
  static TFormFormat& Format(TFormDocument& d) { return d.FFormat; }
  static std::shared_ptr<const std::string>& Source(TFormDocument& d) { return d.FSource; }
  static const std::string* SourceOf(const TFormDocument& d) { return d.FSource.get(); }
  static std::unique_ptr<TFormNode>& Root(TFormDocument& d) { return d.FRoot; }
  static std::string& LineBreak(TFormDocument& d) { return d.FLineBreak; }
};

// ---- Strings -----------------------------------------------------------------

enum class TStringSource : std::uint8_t {
  Text,      // a string's source text, validated; TextWide says whether a #N is beyond #127
  Ansi,      // bytes
  Utf8,      // bytes that are meant to be UTF-8
  Wide16LE,  // UTF-16 little-endian bytes
  WideUnits  // UTF-16 code units
};

struct TStringRef {
  TStringSource Source = TStringSource::Ansi;
  bool TextWide = false;
  std::string_view Data;
  std::u16string_view Units;

  TFormStringType Type() const {
    switch (Source) {
      case TStringSource::Text:
        return TextWide ? TFormStringType::Wide : TFormStringType::Ansi;
      case TStringSource::Ansi:
        return TFormStringType::Ansi;
      case TStringSource::Utf8:
        return TFormStringType::Utf8;
      case TStringSource::Wide16LE:
      case TStringSource::WideUnits:
        break;
    }
    return TFormStringType::Wide;
  }
};

// The bytes of an Ansi or Utf8 string (a non-wide text string decoded).
void StringBytes(const TStringRef& s, std::string& out);
// The code units of any string: bytes as units of 0 to 255, UTF-8 decoded
// (U+FFFD for what is not UTF-8), wide text decoded (its quoted runs as
// UTF-8, a byte that is not as the character of that code).
void StringUnits(const TStringRef& s, std::u16string& out);
// UTF-8 into UTF-16 code units, appended; a byte that starts no valid
// sequence becomes U+FFFD, or with latin1Fallback the character of its code.
void AppendUtf8AsUnits(std::string_view utf8, std::u16string& out, bool latin1Fallback);

// ---- Floats ------------------------------------------------------------------

static_assert(std::numeric_limits<long double>::digits == 64, "vaExtended needs the 80-bit extended type");

// The text of a float as the document writes it (see FormDocument.h), with
// its suffix; TConvertError for a NaN or an infinity.
void AppendFloat(std::string& out, long double value, TFormFloatType type);
// Whether a currency's text rounds to a count of ten-thousandths that
// 64 bits hold.
inline bool InCurrencyRange(long double v) { return v >= -9223372036854775808.0L && v < 9223372036854775807.5L; }
// Parses a float's digits (no suffix, an optional sign); false when they do
// not make a finite number of that type.
bool ParseFloat(std::string_view digits, TFormFloatType type, long double& value);

inline long double ExtendedFromBytes(const unsigned char* p) {
  long double v = 0;
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, p, 10);
  std::memcpy(&v, bytes, sizeof v);
  return v;
}
inline void AppendExtendedBytes(std::string& out, long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  out.append(reinterpret_cast<const char*>(bytes), 10);
}

// ---- Simple sinks ------------------------------------------------------------

struct TNullSink {
  static constexpr bool kWantsBinary = false;
  void Integer(std::int64_t, bool, std::string_view) {}
  void Float(long double, TFormFloatType, std::string_view) {}
  void String(const TStringRef&) {}
  void Ident(std::string_view) {}
  void BeginSet() {}
  void SetElement(std::string_view) {}
  void EndSet() {}
  void BeginList() {}
  void EndList() {}
  void BeginCollection() {}
  void BeginItem(bool, std::int64_t) {}
  void ItemProperty(std::string_view) {}
  void EndItem() {}
  void EndCollection() {}
  void Binary(std::string_view) {}
};

// How deep a value nests, counted as the readers count: a scalar 1, a list
// one more than its deepest item, a collection two more than the deepest
// value of its items' properties.
struct TDepthSink : TNullSink {
  int Depth = 0, Max = 0;
  void Enter(int by) {
    Depth += by;
    if (Depth > Max) Max = Depth;
  }
  void BeginList() { Enter(1); }
  void EndList() { Depth -= 1; }
  void BeginCollection() { Enter(1); }
  void BeginItem(bool, std::int64_t) { Enter(1); }
  void EndItem() { Depth -= 1; }
  void EndCollection() { Depth -= 1; }
  int Result() const { return Max + 1; }
};

class TValueBuilder {
 public:
  static constexpr bool kWantsBinary = true;
  TFormValue Result;

  void Integer(std::int64_t v, bool beyond, std::string_view text) { Put(TAccess::MakeInteger(v, beyond, text)); }
  void Float(long double v, TFormFloatType type, std::string_view text) { Put(TAccess::MakeFloat(v, type, text)); }
  void String(const TStringRef& s);
  void Ident(std::string_view name) { Put(TFormValue::Ident(name)); }
  void BeginSet() { Push(TFormValue::Set({})); }
  void SetElement(std::string_view e) { TAccess::Elements(FStack.back().Value).emplace_back(e); }
  void EndSet() { Pop(); }
  void BeginList() { Push(TFormValue::List({})); }
  void EndList() { Pop(); }
  void BeginCollection() { Push(TFormValue::Collection({})); }
  void BeginItem(bool hasIndex, std::int64_t index);
  void ItemProperty(std::string_view name) { FStack.back().Name = name; }
  void EndItem();
  void EndCollection() { Pop(); }
  void Binary(std::string_view bytes) { Put(TFormValue::Binary(std::string(bytes))); }

 private:
  struct TFrame {
    TFormValue Value;
    bool IsItem = false;
    TFormItem Item;
    System::String Name;
  };
  void Push(TFormValue v) { FStack.push_back({std::move(v), false, {}, {}}); }
  void Pop();
  void Put(TFormValue v);
  std::vector<TFrame> FStack;
  std::string FBytes;
  std::u16string FUnits;
};

// The events of a value built in code, or decoded.
template <class Sink>
void EmitValue(const TFormValue& v, Sink& sink) {
  switch (v.Kind()) {
    case TFormValueKind::Integer:
      sink.Integer(v.AsInteger(), v.IsUnsigned(), v.Text());
      return;
    case TFormValueKind::Float:
      sink.Float(v.AsFloat(), v.FloatType(), v.Text());
      return;
    case TFormValueKind::String: {
      TStringRef s;
      switch (v.StringType()) {
        case TFormStringType::Ansi:
          s.Source = TStringSource::Ansi;
          s.Data = v.Bytes();
          break;
        case TFormStringType::Utf8:
          s.Source = TStringSource::Utf8;
          s.Data = v.Bytes();
          break;
        case TFormStringType::Wide:
          s.Source = TStringSource::WideUnits;
          s.Units = v.Wide();
          break;
      }
      sink.String(s);
      return;
    }
    case TFormValueKind::Ident:
      sink.Ident(v.IdentName());
      return;
    case TFormValueKind::Set:
      sink.BeginSet();
      for (const String& e : v.Elements()) sink.SetElement(e);
      sink.EndSet();
      return;
    case TFormValueKind::List:
      sink.BeginList();
      for (const TFormValue& item : v.Items()) EmitValue(item, sink);
      sink.EndList();
      return;
    case TFormValueKind::Collection:
      sink.BeginCollection();
      for (const TFormItem& item : v.CollectionItems()) {
        sink.BeginItem(item.Index.has_value(), item.Index.value_or(0));
        for (const TFormItemProperty& p : item.Properties) {
          sink.ItemProperty(p.Name);
          EmitValue(p.Value, sink);
        }
        sink.EndItem();
      }
      sink.EndCollection();
      return;
    case TFormValueKind::Binary:
      sink.Binary(v.Bytes());
      return;
  }
}

// ---- Text --------------------------------------------------------------------

// How a token of the text shows in an error: "the end of the text", an
// identifier or number as an excerpt, "a string", or the character.
String DescribeText(const char* p, const char* end);

inline const char* SkipBlanks(const char* p, const char* end) {
  while (p != end && IsBlank(*p)) ++p;
  return p;
}

// Whether the identifier at p is `keyword` (lower case), letter case ignored.
inline bool AtKeyword(const char* p, const char* end, std::string_view keyword) {
  if (static_cast<std::size_t>(end - p) < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if ((p[i] | 0x20) != keyword[i]) return false;
  return p + keyword.size() == end || !IsIdentChar(p[keyword.size()]);
}

inline const char* IdentEnd(const char* p, const char* end) {
  while (p != end && IsIdentChar(*p)) ++p;
  return p;
}

// After an identifier at p, the dotted rest: ".Name" as long as a letter
// follows the dot directly.
inline const char* DottedIdentEnd(const char* p, const char* end) {
  p = IdentEnd(p, end);
  while (end - p >= 2 && *p == '.' && IsIdentStart(p[1])) p = IdentEnd(p + 1, end);
  return p;
}

// The kind of a value from its text (validated).
TFormValueKind KindOfText(std::string_view text);

// Scans values of a text: checks them and reports them to the sink. `base`
// is the start of the whole source (for line numbers); positions returned
// are just after a value's last byte, never past blanks after it.
template <class Sink>
class TTextScanner {
 public:
  TTextScanner(const char* base, const char* end, Sink& sink) : FBase(base), FEnd(end), FSink(sink) {}

  const char* Value(const char* p, int depth) {
    if (depth > kFormMaxDepth) Fail(p, TooDeepMessage());
    if (p == FEnd) Fail(p, "expected a value, found the end of the text");
    char c = *p;
    if (IsDigit(c) || c == '-' || c == '+') return Number(p);
    if (IsIdentStart(c)) {
      const char* e = DottedIdentEnd(p, FEnd);
      FSink.Ident(std::string_view(p, static_cast<std::size_t>(e - p)));
      return e;
    }
    switch (c) {
      case '\'':
      case '#':
        return StringValue(p);
      case '$':
        return Hex(p);
      case '[':
        return Set(p);
      case '(':
        return List(p, depth);
      case '<':
        return Collection(p, depth);
      case '{':
        return BinaryValue(p);
    }
    Fail(p, "expected a value, found " + DescribeText(p, FEnd));
  }

  // An integer of an order index, "[N]" or "[-N]"; p at its first byte.
  const char* OrderIndex(const char* p, std::int64_t& value) {
    const char* start = p;
    bool negative = p != FEnd && *p == '-';
    if (p != FEnd && (*p == '-' || *p == '+')) ++p;
    if (p == FEnd || !IsDigit(*p)) Fail(start, "expected an index, found " + DescribeText(start, FEnd));
    std::uint64_t magnitude = 0;
    p = Digits(p, magnitude, start);
    if (magnitude > (negative ? std::uint64_t{1} << 63 : std::uint64_t{INT64_MAX}))
      Fail(start, "index " + SysUtils::Excerpt(std::string_view(start, static_cast<std::size_t>(p - start))) +
                      " is out of range");
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return p;
  }

  [[noreturn]] void Fail(const char* at, const String& message) const {
    // The end of the text is reported where the last token was, not on a
    // trailing empty line that nobody sees in an editor.
    if (at == FEnd)
      while (at != FBase && IsBlank(at[-1])) --at;
    FailLine(std::string_view(FBase, static_cast<std::size_t>(FEnd - FBase)), static_cast<std::size_t>(at - FBase),
             message);
  }

 private:
  // Decimal digits into an unsigned 64-bit value; beyond it an error.
  const char* Digits(const char* p, std::uint64_t& value, const char* start) {
    std::uint64_t v = 0;
    for (; p != FEnd && IsDigit(*p); ++p) {
      unsigned digit = static_cast<unsigned>(*p - '0');
      if (v > (UINT64_MAX - digit) / 10) {
        const char* e = p;
        while (e != FEnd && IsDigit(*e)) ++e;
        Fail(start, "integer " + SysUtils::Excerpt(std::string_view(start, static_cast<std::size_t>(e - start))) +
                        " is out of range");
      }
      v = v * 10 + digit;
    }
    value = v;
    return p;
  }

  static bool Suffix(char c, TFormFloatType& type) {
    switch (c | 0x20) {
      case 's':
        type = TFormFloatType::Single;
        return true;
      case 'd':
        type = TFormFloatType::Date;
        return true;
      case 'c':
        type = TFormFloatType::Currency;
        return true;
    }
    return false;
  }

  const char* Number(const char* p) {
    const char* start = p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
      negative = *p == '-';
      ++p;
      if (p == FEnd || !IsDigit(*p)) Fail(start, "expected digits after " + DescribeText(start, FEnd));
    }
    const char* digits = p;
    while (p != FEnd && IsDigit(*p)) ++p;
    bool isFloat = false;
    if (p != FEnd && *p == '.') {
      isFloat = true;
      ++p;
      while (p != FEnd && IsDigit(*p)) ++p;
    }
    if (p != FEnd && (*p == 'e' || *p == 'E')) {
      isFloat = true;
      ++p;
      if (p != FEnd && (*p == '+' || *p == '-')) ++p;
      if (p == FEnd || !IsDigit(*p))
        Fail(start, "invalid float " + SysUtils::Excerpt(std::string_view(start, static_cast<std::size_t>(p - start))));
      while (p != FEnd && IsDigit(*p)) ++p;
    }
    const char* numberEnd = p;
    TFormFloatType type = TFormFloatType::Extended;
    if (p != FEnd && Suffix(*p, type)) {
      isFloat = true;
      ++p;
    }
    std::string_view text(start, static_cast<std::size_t>(p - start));
    if (isFloat) {
      long double value = 0;
      if (!ParseFloat(std::string_view(start, static_cast<std::size_t>(numberEnd - start)), type, value))
        Fail(start, "float " + SysUtils::Excerpt(text) + " is out of range");
      FSink.Float(value, type, text);
      return p;
    }
    std::uint64_t magnitude = 0;
    Digits(digits, magnitude, start);
    if (negative) {
      if (magnitude > std::uint64_t{1} << 63) Fail(start, "integer " + SysUtils::Excerpt(text) + " is out of range");
      FSink.Integer(static_cast<std::int64_t>(0 - magnitude), false, text);
    } else {
      FSink.Integer(static_cast<std::int64_t>(magnitude), magnitude > std::uint64_t{INT64_MAX}, text);
    }
    return p;
  }

  // $hex: 64 bits at most, read as the platform reads it, in two's
  // complement ($FFFFFFFFFFFFFFFF is -1).
  const char* Hex(const char* p) {
    const char* start = p++;
    std::uint64_t v = 0;
    const char* digits = p;
    for (; p != FEnd && IsHex(*p); ++p) {
      if (v >> 60) {
        while (p != FEnd && IsHex(*p)) ++p;
        Fail(start, "integer " + SysUtils::Excerpt(std::string_view(start, static_cast<std::size_t>(p - start))) +
                        " is out of range");
      }
      v = v << 4 | static_cast<unsigned>(HexValue(*p));
    }
    if (p == digits) Fail(start, "expected hex digits after $");
    FSink.Integer(static_cast<std::int64_t>(v), false, std::string_view(start, static_cast<std::size_t>(p - start)));
    return p;
  }

  // Runs of '...' and #N directly joined, pieces joined by +.
  const char* StringValue(const char* p) {
    const char* start = p;
    bool wide = false;
    for (;;) {
      while (p != FEnd && (*p == '\'' || *p == '#')) {
        if (*p == '#') {
          const char* code = p++;
          if (p == FEnd || !IsDigit(*p)) Fail(code, "expected a character code after #");
          unsigned value = 0;
          for (; p != FEnd && IsDigit(*p); ++p) {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            if (value > 65535) {
              while (p != FEnd && IsDigit(*p)) ++p;
              Fail(code, "character " +
                             SysUtils::Excerpt(std::string_view(code, static_cast<std::size_t>(p - code))) +
                             " is beyond #65535");
            }
          }
          if (value > 127) wide = true;
          continue;
        }
        const char* open = p++;
        for (;;) {
          // memchr finds the quote; a line end before it is an error.
          const void* q = std::memchr(p, '\'', static_cast<std::size_t>(FEnd - p));
          const char* close = q ? static_cast<const char*>(q) : FEnd;
          for (const char* s = p; s != close; ++s)
            if (*s == '\n' || *s == '\r') Fail(open, "unterminated string");
          if (close == FEnd) Fail(open, "unterminated string");
          p = close + 1;
          if (p == FEnd || *p != '\'') break;
          ++p;
        }
      }
      const char* after = SkipBlanks(p, FEnd);
      if (after == FEnd || *after != '+') break;
      const char* plus = after;
      after = SkipBlanks(after + 1, FEnd);
      if (after == FEnd || (*after != '\'' && *after != '#'))
        Fail(after == FEnd ? plus : after, "expected a string after +, found " + DescribeText(after, FEnd));
      p = after;
    }
    TStringRef s;
    s.Source = TStringSource::Text;
    s.TextWide = wide;
    s.Data = std::string_view(start, static_cast<std::size_t>(p - start));
    FSink.String(s);
    return p;
  }

  const char* Set(const char* p) {
    FSink.BeginSet();
    p = SkipBlanks(p + 1, FEnd);
    if (p != FEnd && *p == ']') {
      FSink.EndSet();
      return p + 1;
    }
    for (;;) {
      const char* e = p;
      if (p != FEnd && IsIdentStart(*p))
        e = IdentEnd(p, FEnd);
      else
        while (e != FEnd && IsDigit(*e)) ++e;
      if (e == p) Fail(p, "expected a set element, found " + DescribeText(p, FEnd));
      FSink.SetElement(std::string_view(p, static_cast<std::size_t>(e - p)));
      p = SkipBlanks(e, FEnd);
      if (p != FEnd && *p == ']') break;
      if (p == FEnd || *p != ',') Fail(p, "expected ',' or ']', found " + DescribeText(p, FEnd));
      p = SkipBlanks(p + 1, FEnd);
    }
    FSink.EndSet();
    return p + 1;
  }

  const char* List(const char* p, int depth) {
    FSink.BeginList();
    ++p;
    for (;;) {
      p = SkipBlanks(p, FEnd);
      if (p == FEnd) Fail(p, "expected a value or ')', found the end of the text");
      if (*p == ')') break;
      p = Value(p, depth + 1);
    }
    FSink.EndList();
    return p + 1;
  }

  const char* Collection(const char* p, int depth) {
    FSink.BeginCollection();
    ++p;
    for (;;) {
      p = SkipBlanks(p, FEnd);
      if (p != FEnd && *p == '>') break;
      if (!AtKeyword(p, FEnd, "item")) Fail(p, "expected item or '>', found " + DescribeText(p, FEnd));
      if (depth + 1 > kFormMaxDepth) Fail(p, TooDeepMessage());
      p += 4;
      const char* q = SkipBlanks(p, FEnd);
      bool hasIndex = false;
      std::int64_t index = 0;
      if (q != FEnd && *q == '[') {
        q = OrderIndex(SkipBlanks(q + 1, FEnd), index);
        q = SkipBlanks(q, FEnd);
        if (q == FEnd || *q != ']') Fail(q, "expected ']', found " + DescribeText(q, FEnd));
        hasIndex = true;
        p = q + 1;
      }
      FSink.BeginItem(hasIndex, index);
      for (;;) {
        p = SkipBlanks(p, FEnd);
        if (AtKeyword(p, FEnd, "end")) {
          p += 3;
          break;
        }
        if (p == FEnd || !IsIdentStart(*p)) Fail(p, "expected a property or end, found " + DescribeText(p, FEnd));
        const char* e = DottedIdentEnd(p, FEnd);
        FSink.ItemProperty(std::string_view(p, static_cast<std::size_t>(e - p)));
        p = SkipBlanks(e, FEnd);
        if (p == FEnd || *p != '=') Fail(p, "expected '=', found " + DescribeText(p, FEnd));
        p = Value(SkipBlanks(p + 1, FEnd), depth + 2);
      }
      FSink.EndItem();
    }
    FSink.EndCollection();
    return p + 1;
  }

  const char* BinaryValue(const char* p) {
    const char* open = p++;
    if constexpr (Sink::kWantsBinary) FBytes.clear();
    bool half = false;
    unsigned high = 0;
    for (;; ++p) {
      if (p == FEnd) Fail(open, "binary data without '}'");
      char c = *p;
      if (IsHex(c)) {
        if (half) {
          if constexpr (Sink::kWantsBinary) FBytes += static_cast<char>(high << 4 | static_cast<unsigned>(HexValue(c)));
        } else {
          high = static_cast<unsigned>(HexValue(c));
        }
        half = !half;
      } else if (c == '}') {
        break;
      } else if (!IsBlank(c)) {
        Fail(p, "expected a hex digit or '}', found " + DescribeText(p, FEnd));
      }
    }
    if (half) Fail(p, "binary data with an odd number of hex digits");
    if constexpr (Sink::kWantsBinary) FSink.Binary(FBytes);
    else FSink.Binary(std::string_view());
    return p + 1;
  }

  const char* FBase;
  const char* FEnd;
  Sink& FSink;
  std::string FBytes;
};

// ---- Binary ------------------------------------------------------------------

enum TValueType : unsigned char {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String,
  vaDouble,
  vaQWord
};

inline std::uint64_t LoadLE(const unsigned char* p, int size) {
  std::uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

TFormValueKind KindOfBinary(unsigned char type);

// Scans values of a binary stream: checks them and reports them to the sink.
// `base` is the start of the whole source (for offsets).
template <class Sink>
class TBinaryScanner {
 public:
  using Byte = unsigned char;
  TBinaryScanner(const Byte* base, const Byte* end, Sink& sink) : FBase(base), FEnd(end), FSink(sink) {}

  [[noreturn]] void Fail(const Byte* at, const String& message) const {
    FailOffset(static_cast<std::size_t>(at - FBase), message);
  }

  void Need(const Byte* p, std::uint64_t count, const char* what) const {
    if (count > static_cast<std::uint64_t>(FEnd - p)) [[unlikely]]
      PastTheEnd(p, count, what);
  }

  [[noreturn]] [[gnu::noinline]] void PastTheEnd(const Byte* p, std::uint64_t count, const char* what) const {
    std::uint64_t left = static_cast<std::uint64_t>(FEnd - p);
    Fail(p, String(what) + " runs past the end (needs " + std::to_string(count) + (count == 1 ? " byte, " : " bytes, ") +
                std::to_string(left) + " left)");
  }

  // A short string: a length byte and the bytes.
  const Byte* ShortString(const Byte* p, std::string_view& s, const char* what) const {
    Need(p, 1, what);
    std::size_t length = *p++;
    Need(p, length, what);
    s = std::string_view(reinterpret_cast<const char*>(p), length);
    return p + length;
  }

  // An integer value (vaInt8 to vaInt64) where the format wants one: an
  // order index.
  const Byte* Integer(const Byte* p, std::int64_t& value, const char* what) const {
    Need(p, 1, what);
    int size = 0;
    switch (*p) {
      case vaInt8:
        size = 1;
        break;
      case vaInt16:
        size = 2;
        break;
      case vaInt32:
        size = 4;
        break;
      case vaInt64:
        size = 8;
        break;
      default:
        Fail(p, String(what) + " must be an integer, not value type " + std::to_string(*p));
    }
    ++p;
    Need(p, static_cast<std::uint64_t>(size), what);
    value = SignExtend(LoadLE(p, size), size);
    return p + size;
  }

  const Byte* Value(const Byte* p, int depth) {
    if (depth > kFormMaxDepth) Fail(p, TooDeepMessage());
    Need(p, 1, "a value");
    const Byte* at = p;
    Byte type = *p++;
    switch (type) {
      case vaList:
        FSink.BeginList();
        for (;;) {
          Need(p, 1, "a list");
          if (*p == vaNull) break;
          p = Value(p, depth + 1);
        }
        FSink.EndList();
        return p + 1;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: {
        int size = type == vaInt8 ? 1 : type == vaInt16 ? 2 : type == vaInt32 ? 4 : 8;
        Need(p, static_cast<std::uint64_t>(size), "an integer");
        FSink.Integer(SignExtend(LoadLE(p, size), size), false, {});
        return p + size;
      }
      case vaQWord: {
        Need(p, 8, "an unsigned integer");
        std::uint64_t v = LoadLE(p, 8);
        FSink.Integer(static_cast<std::int64_t>(v), v > std::uint64_t{INT64_MAX}, {});
        return p + 8;
      }
      case vaExtended:
        Need(p, 10, "an extended float");
        FSink.Float(ExtendedFromBytes(p), TFormFloatType::Extended, {});
        return p + 10;
      case vaSingle: {
        Need(p, 4, "a single float");
        std::uint32_t bits = static_cast<std::uint32_t>(LoadLE(p, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        FSink.Float(f, TFormFloatType::Single, {});
        return p + 4;
      }
      case vaDouble:
      case vaDate: {
        Need(p, 8, type == vaDate ? "a date" : "a double float");
        std::uint64_t bits = LoadLE(p, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        FSink.Float(d, type == vaDate ? TFormFloatType::Date : TFormFloatType::Double, {});
        return p + 8;
      }
      case vaCurrency:
        Need(p, 8, "a currency");
        FSink.Float(static_cast<long double>(static_cast<std::int64_t>(LoadLE(p, 8))), TFormFloatType::Currency, {});
        return p + 8;
      case vaString: {
        std::string_view s;
        p = ShortString(p, s, "a string");
        FSink.String(Bytes(TStringSource::Ansi, s));
        return p;
      }
      case vaLString:
      case vaUTF8String: {
        Need(p, 4, "a string's length");
        std::uint64_t length = LoadLE(p, 4);
        p += 4;
        Need(p, length, "a string");
        FSink.String(Bytes(type == vaLString ? TStringSource::Ansi : TStringSource::Utf8,
                           std::string_view(reinterpret_cast<const char*>(p), length)));
        return p + length;
      }
      case vaWString: {
        Need(p, 4, "a wide string's length");
        std::uint64_t length = LoadLE(p, 4) * 2;
        p += 4;
        Need(p, length, "a wide string");
        FSink.String(Bytes(TStringSource::Wide16LE, std::string_view(reinterpret_cast<const char*>(p), length)));
        return p + length;
      }
      case vaIdent: {
        std::string_view s;
        p = ShortString(p, s, "an identifier");
        FSink.Ident(s);
        return p;
      }
      case vaFalse:
        FSink.Ident("False");
        return p;
      case vaTrue:
        FSink.Ident("True");
        return p;
      case vaNil:
        FSink.Ident("nil");
        return p;
      case vaBinary: {
        Need(p, 4, "binary data's length");
        std::uint64_t length = LoadLE(p, 4);
        p += 4;
        Need(p, length, "binary data");
        FSink.Binary(std::string_view(reinterpret_cast<const char*>(p), length));
        return p + length;
      }
      case vaSet:
        FSink.BeginSet();
        for (;;) {
          std::string_view e;
          p = ShortString(p, e, "a set element");
          if (e.empty()) break;
          FSink.SetElement(e);
        }
        FSink.EndSet();
        return p;
      case vaCollection:
        return Collection(p, depth);
      case vaNull:
        Fail(at, "expected a value, found the end of a list (vaNull)");
    }
    Fail(at, "unknown value type " + std::to_string(type));
  }

 private:
  static std::int64_t SignExtend(std::uint64_t v, int size) {
    if (size == 8) return static_cast<std::int64_t>(v);
    std::uint64_t sign = std::uint64_t{1} << (size * 8 - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
  }

  static TStringRef Bytes(TStringSource source, std::string_view data) {
    TStringRef s;
    s.Source = source;
    s.Data = data;
    return s;
  }

  const Byte* Collection(const Byte* p, int depth) {
    FSink.BeginCollection();
    for (;;) {
      Need(p, 1, "a collection");
      if (*p == vaNull) break;
      if (depth + 1 > kFormMaxDepth) Fail(p, TooDeepMessage());
      bool hasIndex = false;
      std::int64_t index = 0;
      if (*p != vaList) {
        if (*p != vaInt8 && *p != vaInt16 && *p != vaInt32 && *p != vaInt64)
          Fail(p, "expected an item, found value type " + std::to_string(*p));
        p = Integer(p, index, "an item's index");
        hasIndex = true;
        Need(p, 1, "an item");
        if (*p != vaList) Fail(p, "expected the list of an item's properties");
      }
      ++p;
      FSink.BeginItem(hasIndex, index);
      for (;;) {
        Need(p, 1, "an item");
        if (*p == vaNull) break;
        std::string_view name;
        p = ShortString(p, name, "a property name");
        FSink.ItemProperty(name);
        p = Value(p, depth + 2);
      }
      ++p;
      FSink.EndItem();
    }
    FSink.EndCollection();
    return p + 1;
  }

  const Byte* FBase;
  const Byte* FEnd;
  Sink& FSink;
};

// ---- Readers -----------------------------------------------------------------

// The root of a text or binary source (binary: at offset 4, after the
// signature); `end` gets where the root's bytes end.
std::unique_ptr<TFormNode> ReadTextRoot(const std::shared_ptr<const std::string>& source, std::uint32_t& end);
std::unique_ptr<TFormNode> ReadBinaryRoot(const std::shared_ptr<const std::string>& source, std::uint32_t& end);
// Object blocks one after the other, blanks around them, nothing else.
std::vector<std::unique_ptr<TFormNode>> ReadTextNodes(const std::shared_ptr<const std::string>& source);

// ---- Writers -----------------------------------------------------------------

// A tree in the given form; `docSource` is the source of the document it is
// the root of (its prefix and trailing bytes go with it when the form is the
// source's), `lineBreak` the document's line end for lines written new.
std::string WriteDocument(const TFormNode& root, const std::string* docSource, TFormFormat format,
                          std::string_view lineBreak);

// ---- Writers of values --------------------------------------------------------

// Writes values as the platform's text writer does (FormDocument.h).
// Reset() before each value: `indent` is the indentation of the line the
// value is on, `lineBreak` how its continuation lines end; both must live
// until the value is written.
class TTextValueWriter {
 public:
  static constexpr bool kWantsBinary = true;
  explicit TTextValueWriter(std::string& out) : FOut(out) {}
  void Reset(std::string_view indent, std::string_view lineBreak);

  void Integer(std::int64_t v, bool beyond, std::string_view text);
  void Float(long double v, TFormFloatType type, std::string_view text);
  void String(const TStringRef& s);
  void Ident(std::string_view name);
  void BeginSet();
  void SetElement(std::string_view e);
  void EndSet() { FOut += ']'; }
  void BeginList();
  void EndList();
  void BeginCollection();
  void BeginItem(bool hasIndex, std::int64_t index);
  void ItemProperty(std::string_view name);
  void EndItem();
  void EndCollection();
  void Binary(std::string_view bytes);

 private:
  void NewLine(int level);
  void BeforeValue();
  template <class Unit>
  void Units(const Unit* units, std::size_t count);

  enum class TFrameKind : std::uint8_t { List, Collection, Item };
  struct TFrame {
    TFrameKind Kind;
    int Level;
  };
  std::string& FOut;
  std::string_view FIndent;
  std::string_view FLineBreak;
  int FLevel = 0;
  bool FSetFirst = false;
  std::vector<TFrame> FStack;
  std::string FBytes;
  std::u16string FUnits;
};

// Writes values as the platform's converter encodes them (FormDocument.h).
class TBinaryValueWriter {
 public:
  static constexpr bool kWantsBinary = true;
  explicit TBinaryValueWriter(std::string& out) : FOut(out) {}

  void Integer(std::int64_t v, bool beyond, std::string_view text);
  void Float(long double v, TFormFloatType type, std::string_view text);
  void String(const TStringRef& s);
  void Ident(std::string_view name);
  void BeginSet() { FOut += static_cast<char>(vaSet); }
  void SetElement(std::string_view e) { ShortString(e, "a set element"); }
  void EndSet() { FOut += '\0'; }
  void BeginList() { FOut += static_cast<char>(vaList); }
  void EndList() { FOut += '\0'; }
  void BeginCollection() { FOut += static_cast<char>(vaCollection); }
  void BeginItem(bool hasIndex, std::int64_t index) {
    if (hasIndex) IntegerValue(index);
    FOut += static_cast<char>(vaList);
  }
  void ItemProperty(std::string_view name) { ShortString(name, "a property name"); }
  void EndItem() { FOut += '\0'; }
  void EndCollection() { FOut += '\0'; }
  void Binary(std::string_view bytes);

  void ShortString(std::string_view s, const char* what);
  void IntegerValue(std::int64_t v);

 private:
  void UInt32(std::uint64_t v, const char* what);
  std::string& FOut;
  std::string FBytes;
  std::u16string FUnits;
};

}  // namespace Ide::FormDoc
