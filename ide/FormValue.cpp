// Values of form-file documents: TFormValue, strings and floats as the two
// forms hold them, and the sink that builds values from events.
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "ide/FormSyntax.h"

namespace Ide {

using FormDoc::TAccess;

// ---- TFormValue ----------------------------------------------------------------

TFormValue::TFormValue() = default;

TFormValue TFormValue::Integer(std::int64_t value) {
  TFormValue v;
  // The signed value is kept as its two's complement bits, so -1 is stored as 0xFFFFFFFFFFFFFFFF
  // with FUnsigned left alone. The flag is what tells it from the largest unsigned number.
  v.FInt = static_cast<std::uint64_t>(value);
  return v;
}

TFormValue TFormValue::Unsigned(std::uint64_t value) {
  TFormValue v;
  v.FInt = value;
  // Set just for values that a signed 64-bit integer cannot hold. Unsigned(5) therefore compares
  // equal to Integer(5), while Unsigned(18446744073709551615) differs from Integer(-1) although
  // the bits are the same.
  v.FUnsigned = value > std::uint64_t{INT64_MAX};
  return v;
}

TFormValue TFormValue::Float(long double value, TFormFloatType type) {
  TFormValue v;
  v.FKind = TFormValueKind::Float;
  v.FFloat = value;
  v.FFloatType = type;
  return v;
}

TFormValue TFormValue::String(std::string_view utf8) {
  // One byte of 128 or more makes the whole text a wide string, decoded to UTF-16 with U+FFFD for
  // each byte that does not decode. Pure ASCII, and the empty text, stay byte strings.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 128) {
      TFormValue v;
      v.FKind = TFormValueKind::String;
      v.FStringType = TFormStringType::Wide;
      FormDoc::AppendUtf8AsUnits(utf8, v.FWide, false);
      return v;
    }
  return AnsiString(utf8);
}

TFormValue TFormValue::AnsiString(std::string_view bytes) {
  TFormValue v;
  v.FKind = TFormValueKind::String;
  v.FBytes = bytes;
  return v;
}

TFormValue TFormValue::WideString(std::u16string_view units) {
  TFormValue v;
  v.FKind = TFormValueKind::String;
  v.FStringType = TFormStringType::Wide;
  v.FWide = units;
  return v;
}

TFormValue TFormValue::Utf8String(std::string_view bytes) {
  // The bytes are stored as given; nothing here checks that they are well-formed UTF-8.
  TFormValue v = AnsiString(bytes);
  v.FStringType = TFormStringType::Utf8;
  return v;
}

TFormValue TFormValue::Ident(std::string_view name) {
  TFormValue v;
  v.FKind = TFormValueKind::Ident;
  v.FBytes = name;
  return v;
}

TFormValue TFormValue::Set(std::vector<System::String> elements) {
  TFormValue v;
  v.FKind = TFormValueKind::Set;
  v.FElements = std::move(elements);
  return v;
}

TFormValue TFormValue::List(std::vector<TFormValue> items) {
  TFormValue v;
  v.FKind = TFormValueKind::List;
  v.FItems = std::move(items);
  return v;
}

TFormValue TFormValue::Collection(std::vector<TFormItem> items) {
  TFormValue v;
  v.FKind = TFormValueKind::Collection;
  v.FCollection = std::move(items);
  return v;
}

TFormValue TFormValue::Binary(std::string bytes) {
  TFormValue v;
  v.FKind = TFormValueKind::Binary;
  v.FBytes = std::move(bytes);
  return v;
}

System::String TFormValue::Utf8() const {
  if (FStringType == TFormStringType::Wide) return SysUtils::Utf16ToUtf8(FWide);
  return FBytes;
}

bool TFormValue::operator==(const TFormValue& other) const {
  if (FKind != other.FKind) return false;
  switch (FKind) {
    case TFormValueKind::Integer:
      // The flag takes part because equal bits can stand for -1 or for the largest unsigned value.
      return FInt == other.FInt && FUnsigned == other.FUnsigned;
    case TFormValueKind::Float:
      // The type counts as well as the number, so 1.5 as Single differs from 1.5 as Double. Two
      // NaNs of one type are equal here, unlike with plain ==, so that a value holding a NaN
      // equals its own copy.
      return FFloatType == other.FFloatType && (FFloat == other.FFloat || (FFloat != FFloat && other.FFloat != other.FFloat));
    case TFormValueKind::String:
      return FStringType == other.FStringType && FBytes == other.FBytes && FWide == other.FWide;
    case TFormValueKind::Ident:
    case TFormValueKind::Binary:
      return FBytes == other.FBytes;
    case TFormValueKind::Set:
      // Elements are compared in order, so the same names in another order make a different value.
      return FElements == other.FElements;
    case TFormValueKind::List:
      return FItems == other.FItems;
    case TFormValueKind::Collection:
      return FCollection == other.FCollection;
  }
  return false;
}

namespace FormDoc {

// ---- Errors ------------------------------------------------------------------

std::size_t LineOf(std::string_view text, std::size_t at) {
  // Lines count from 1, and an offset past the end is treated as the end.
  std::size_t line = 1;
  if (at > text.size()) at = text.size();
  for (std::size_t i = 0; i < at; ++i) {
    char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

void FailLine(std::string_view text, std::size_t at, const String& message) {
  // The offset is turned into a line by scanning from the start of the text, a cost paid just when
  // an error is raised.
  throw EFormFileError("line " + std::to_string(LineOf(text, at)) + ": " + message);
}

void FailOffset(std::size_t offset, const String& message) {
  throw EFormFileError("offset " + std::to_string(offset) + ": " + message);
}

String TooDeepMessage() { return "nesting deeper than " + std::to_string(kFormMaxDepth) + " levels"; }

namespace {

bool IsValidUtf8(std::string_view s) {
  std::u16string units;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // The length is checked before the substr below, which would otherwise shorten a cut-off
    // sequence at the end without complaint.
    if (length == 0 || i + static_cast<std::size_t>(length) > s.size()) return false;
    units.clear();
    // The decoder itself judges the sequence: with the fallback off it puts U+FFFD for a malformed
    // one, which the search then finds.
    AppendUtf8AsUnits(s.substr(i, static_cast<std::size_t>(length)), units, false);
    if (units.find(u'\uFFFD') != std::u16string::npos) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace

String DescribeText(const char* p, const char* end) {
  if (p == end) return "the end of the text";
  char c = *p;
  // A sign or $ starts a token just when an identifier character follows, so "-12.5" is shown
  // whole while a lone "-" is shown as a quoted character.
  if (IsIdentChar(c) || ((c == '-' || c == '+' || c == '$') && end - p > 1 && IsIdentChar(p[1]))) {
    const char* e = p + 1;
    while (e != end && (IsIdentChar(*e) || *e == '.')) ++e;
    std::string_view token(p, static_cast<std::size_t>(e - p));
    // A stray byte of a broken UTF-8 sequence would break the message.
    if (IsValidUtf8(token)) return SysUtils::Excerpt(token);
  }
  if (c == '\'' || c == '#') return "a string";
  auto byte = static_cast<unsigned char>(c);
  // Built by appending: GCC's optimizer warns of an overlapping copy in
  // the Release build when a short literal is concatenated.
  String shown;
  // Visible ASCII is shown in quotes; blanks, control characters and bytes from 127 up are shown
  // by number, so a tab becomes #9 and the message stays readable.
  if (byte > 32 && byte < 127) {
    shown += '\'';
    shown += c;
    shown += '\'';
  } else {
    shown += '#';
    shown += std::to_string(byte);
  }
  return shown;
}

TFormValueKind KindOfText(std::string_view text) {
  char c = text.empty() ? '\0' : text[0];
  switch (c) {
    case '\'':
    case '#':
      return TFormValueKind::String;
    case '[':
      return TFormValueKind::Set;
    case '(':
      return TFormValueKind::List;
    case '<':
      return TFormValueKind::Collection;
    case '{':
      return TFormValueKind::Binary;
    // Decided before the scan for float marks below, since hex digits such as those of $1E would
    // look like an exponent or a suffix.
    case '$':
      return TFormValueKind::Integer;
  }
  if (IsIdentStart(c)) return TFormValueKind::Ident;
  // A number is a float if a point, an exponent or one of the suffixes s, d and c follows its
  // first character; the 0x20 bit folds upper case to lower. "12" is an integer, "12c" and "1E5"
  // are floats.
  for (char d : text.substr(1))
    if (d == '.' || d == 'e' || d == 'E' || ((d | 0x20) == 's') || ((d | 0x20) == 'd') || ((d | 0x20) == 'c'))
      return TFormValueKind::Float;
  return TFormValueKind::Integer;
}

TFormValueKind KindOfBinary(unsigned char type) {
  switch (type) {
    case vaList:
      return TFormValueKind::List;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
    case vaQWord:
      return TFormValueKind::Integer;
    case vaExtended:
    case vaSingle:
    case vaCurrency:
    case vaDate:
    case vaDouble:
      return TFormValueKind::Float;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
      return TFormValueKind::String;
    case vaBinary:
      return TFormValueKind::Binary;
    case vaSet:
      return TFormValueKind::Set;
    case vaCollection:
      return TFormValueKind::Collection;
  }
  // Every type byte not listed above counts as an identifier.
  return TFormValueKind::Ident;
}

// ---- Strings -----------------------------------------------------------------

void AppendUtf8AsUnits(std::string_view s, std::u16string& out, bool latin1Fallback) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p != end) {
    unsigned c = *p;
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++p;
      continue;
    }
    // The lead byte gives the sequence length; 0 marks bytes that cannot lead, namely continuation
    // bytes and those from 0xF8 up.
    int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    std::uint32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    // The remaining length is tested first, so the loop does not read past the end.
    bool valid = length != 0 && end - p >= length;
    for (int i = 1; valid && i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) valid = false;
      // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
      code = code << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
    if (valid) {
      // Indexed by sequence length, the smallest code that needs that many bytes. C0 80 decodes to
      // 0, below 0x80, and is refused.
      static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      valid = code >= kMin[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    }
    if (!valid) {
      out += latin1Fallback ? static_cast<char16_t>(c) : u'\uFFFD';
      // Just one byte is skipped, so a valid character right after a broken lead byte is still
      // decoded. A sequence cut short gives one replacement for each of its bytes.
      ++p;
      continue;
    }
    if (code >= 0x10000) {
      // Codes above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
      // give D83D and whose lower ten bits 0x200 give DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    p += length;
  }
}

namespace {

// A validated text string: its quoted runs and #N characters, in order.
template <class F>
void ForEachTextPart(std::string_view text, F&& f) {
  // The callback gets either a run and 0, or a view with null data and a character code. Callers
  // must test data(), not emptiness, because '' yields an empty run with non-null data. 'it''s'#13
  // arrives as "it", a quote, "s" and then 13.
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    char c = *p;
    if (c == '#') {
      unsigned code = 0;
      for (++p; p != end && IsDigit(*p); ++p) code = code * 10 + static_cast<unsigned>(*p - '0');
      f(std::string_view(), code);
    } else if (c == '\'') {
      ++p;
      for (;;) {
        // The result is used without a test, so the caller must pass text whose quotes are all
        // closed.
        const char* close = static_cast<const char*>(std::memchr(p, '\'', static_cast<std::size_t>(end - p)));
        f(std::string_view(p, static_cast<std::size_t>(close - p)), 0u);
        p = close + 1;
        if (p == end || *p != '\'') break;
        // '' is a quote
        f(std::string_view("'", 1), 0u);
        p = close + 2;
      }
    } else {
      ++p;  // blanks and the + between pieces
    }
  }
}

}  // namespace

void StringBytes(const TStringRef& s, std::string& out) {
  out.clear();
  if (s.Source != TStringSource::Text) {
    out.assign(s.Data);
    return;
  }
  // A #N code is narrowed to a single byte here, whereas StringUnits keeps it as a 16-bit unit.
  ForEachTextPart(s.Data, [&](std::string_view run, unsigned code) {
    if (run.data())
      out += run;
    else
      out += static_cast<char>(code);
  });
}

void StringUnits(const TStringRef& s, std::u16string& out) {
  out.clear();
  switch (s.Source) {
    case TStringSource::Text:
      ForEachTextPart(s.Data, [&](std::string_view run, unsigned code) {
        if (!run.data()) {
          // The code is one UTF-16 unit, so a character beyond U+FFFF is written as two:
          // #55357#56832 yields its surrogate pair.
          out += static_cast<char16_t>(code);
        } else if (s.TextWide) {
          // Bytes that are not valid UTF-8 are taken as Latin-1 instead of being replaced, so they
          // keep their value.
          AppendUtf8AsUnits(run, out, true);
        } else {
          // Going through unsigned char keeps byte 0xE9 at 0x00E9; where char is signed, a direct
          // cast would give 0xFFE9.
          for (char c : run) out += static_cast<char16_t>(static_cast<unsigned char>(c));
        }
      });
      return;
    case TStringSource::Ansi:
      for (char c : s.Data) out += static_cast<char16_t>(static_cast<unsigned char>(c));
      return;
    case TStringSource::Utf8:
      AppendUtf8AsUnits(s.Data, out, false);
      return;
    case TStringSource::Wide16LE: {
      const auto* p = reinterpret_cast<const unsigned char*>(s.Data.data());
      // Units are put together low byte first whatever the host's byte order, and an odd byte at
      // the end is left out.
      for (std::size_t i = 0; i + 1 < s.Data.size(); i += 2) out += static_cast<char16_t>(p[i] | p[i + 1] << 8);
      return;
    }
    case TStringSource::WideUnits:
      out.assign(s.Units);
      return;
  }
}

// ---- Floats ------------------------------------------------------------------

namespace {

int MaxDigits(TFormFloatType type) {
  // Enough significant digits for any value of the type to survive being written and read: 9 for a
  // float, 17 for a double, 21 for the 80-bit extended format.
  switch (type) {
    case TFormFloatType::Single:
      return 9;
    case TFormFloatType::Date:
    case TFormFloatType::Double:
      return 17;
    case TFormFloatType::Extended:
    case TFormFloatType::Currency:
      break;
  }
  return 21;
}

bool SameInType(long double a, long double b, TFormFloatType type) {
  // Both sides are narrowed first, so digits count as good enough once they round to the same
  // stored number, even if the long doubles differ.
  switch (type) {
    case TFormFloatType::Single:
      return static_cast<float>(a) == static_cast<float>(b);
    case TFormFloatType::Date:
    case TFormFloatType::Double:
      return static_cast<double>(a) == static_cast<double>(b);
    case TFormFloatType::Extended:
    case TFormFloatType::Currency:
      break;
  }
  return a == b;
}

// `precision` significant digits of |v|: the digits without trailing
// zeros, and the exponent of the first one (v = d.ddd * 10^exponent).
void DigitsOf(long double v, int precision, std::string& digits, int& exponent) {
  char buffer[64];
  // One digit stands before the point, hence precision - 1 after it. With precision 6, 123400
  // prints as 1.23400e+05 and ends as digits "1234" and exponent 5. Since just the digits are
  // picked out, a locale's decimal point does no harm.
  std::snprintf(buffer, sizeof buffer, "%.*Le", precision - 1, v);
  digits.clear();
  const char* p = buffer;
  while (*p && *p != 'e' && *p != 'E') {
    if (*p >= '0' && *p <= '9') digits += *p;
    ++p;
  }
  exponent = *p ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

long double ValueOf(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) {
    text += '.';
    text.append(digits, 1);
  }
  text += 'e';
  text += std::to_string(exponent);
  long double v = 0;
  // from_chars ignores the locale, so the point put in above is read as one everywhere.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

}  // namespace

void AppendFloat(std::string& out, long double value, TFormFloatType type) {
  // Thrown before anything is appended, so out is unchanged on failure.
  if (!std::isfinite(value)) throw TConvertError{"a NaN or an infinity cannot be written in text"};
  // signbit also catches negative zero, which a comparison with 0 would miss.
  if (std::signbit(value)) out += '-';
  long double magnitude = std::fabs(value);
  char suffix = type == TFormFloatType::Single     ? 's'
                : type == TFormFloatType::Date     ? 'd'
                : type == TFormFloatType::Currency ? 'c'
                                                   : '\0';
  // A currency's text is its count of ten-thousandths, a whole number.
  if (type == TFormFloatType::Currency && magnitude <= 9223372036854775808.0L && magnitude == std::floor(magnitude)) {
    // A stored 12345 is written as "12345c". Fractions and magnitudes above 2^63 go on to the
    // general layout below and get the suffix there.
    AppendDecimal(out, static_cast<std::uint64_t>(magnitude));
    out += suffix;
    return;
  }
  std::string digits;
  int exponent = 0;
  if (magnitude == 0) {
    digits = "0";
  } else {
    // The fewest digits that give the same number back; taking more never
    // stops giving it back, so the search can halve.
    int low = 1, high = MaxDigits(type);
    // For 0.1 as Double the search tries 9, 5, 3, 2 and 1 digits and ends at 1.
    while (low < high) {
      int middle = (low + high) / 2;
      DigitsOf(magnitude, middle, digits, exponent);
      if (SameInType(ValueOf(digits, exponent), magnitude, type))
        high = middle;
      else
        low = middle + 1;
    }
    // The last probe may have been a failed one with fewer digits, so the digits are made again
    // for the final count.
    DigitsOf(magnitude, low, digits, exponent);
  }
  // The platform's general layout: fixed while the point is within 15
  // digits of the first and the number is at least 0.0001, else scientific.
  bool point = false;
  // exponent + 1 is the number of digits before the point. 1e14 is still written out in full, 1e15
  // becomes "1E15", 0.0001 stays fixed and 0.00001 becomes "1E-5".
  if (exponent + 1 > 15 || exponent + 1 < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
    point = true;
  } else if (exponent < 0) {
    out += "0.";
    // Zeros between the point and the first digit: exponent -4 needs three, giving "0.0001".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    point = true;
  } else {
    std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    // Trailing zeros were stripped, so whole numbers get them back: "12" with exponent 3 becomes
    // "1200". Otherwise the point goes inside, as in "12345" with exponent 2, which becomes
    // "123.45".
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out += '.';
      out.append(digits, whole);
      point = true;
    }
  }
  if (suffix)
    out += suffix;
  else if (!point)
    out += ".0";  // read back as a float, not an integer
}

bool ParseFloat(std::string_view text, TFormFloatType type, long double& value) {
  // from_chars accepts a minus sign but no plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // The text may end its digits in a bare point ("1.", "1.E5"), which
  // from_chars need not take; without the point it means the same.
  std::string normalized;
  std::size_t dot = text.find('.');
  if (dot != std::string_view::npos && (dot + 1 == text.size() || !IsDigit(text[dot + 1]))) {
    normalized.assign(text.substr(0, dot));
    normalized.append(text.substr(dot + 1));
    // text now points into normalized, which is why that string is declared outside this block.
    text = normalized;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so a type suffix has to be removed by the caller beforehand.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  long double magnitude = std::fabs(value);
  // The number was read as a long double, so it may still be too large for its own type. value has
  // already been set by then, even when the result is false.
  switch (type) {
    case TFormFloatType::Single:
      return magnitude <= FLT_MAX;
    case TFormFloatType::Date:
    case TFormFloatType::Double:
      return magnitude <= DBL_MAX;
    case TFormFloatType::Currency:
      return InCurrencyRange(value);
    case TFormFloatType::Extended:
      break;
  }
  return true;
}

// ---- TValueBuilder -----------------------------------------------------------

void TValueBuilder::String(const TStringRef& s) {
  switch (s.Type()) {
    case TFormStringType::Ansi:
      // FBytes, like FUnits below, is a scratch buffer that is refilled for each string; the value
      // is built from its contents.
      StringBytes(s, FBytes);
      Put(TFormValue::AnsiString(FBytes));
      return;
    case TFormStringType::Utf8:
      Put(TFormValue::Utf8String(s.Data));
      return;
    case TFormStringType::Wide:
      StringUnits(s, FUnits);
      Put(TFormValue::WideString(FUnits));
      return;
  }
}

// Opens a frame that gathers one item's properties, and EndItem must close it. Without an index,
// Item.Index keeps its initial state.
void TValueBuilder::BeginItem(bool hasIndex, std::int64_t index) {
  TFrame frame;
  frame.IsItem = true;
  if (hasIndex) frame.Item.Index = index;
  FStack.push_back(std::move(frame));
}

void TValueBuilder::EndItem() {
  // The item is moved out before its frame is destroyed. The frame then on top must be that of the
  // collection the item belongs to, so BeginItem needs one already open.
  TFormItem item = std::move(FStack.back().Item);
  FStack.pop_back();
  TAccess::CollectionItems(FStack.back().Value).push_back(std::move(item));
}

void TValueBuilder::Pop() {
  TFormValue v = std::move(FStack.back().Value);
  // The frame must go before Put, which files the value into whatever is then on top; otherwise
  // the value would be added to its own frame.
  FStack.pop_back();
  Put(std::move(v));
}

void TValueBuilder::Put(TFormValue v) {
  // With no open frame the value is the finished result. Inside an item it becomes a property, and
  // otherwise the next element of the open list.
  if (FStack.empty()) {
    Result = std::move(v);
  } else if (FStack.back().IsItem) {
    // Name is moved from, so it must be set anew before each property's value arrives.
    FStack.back().Item.Properties.push_back({std::move(FStack.back().Name), std::move(v)});
  } else {
    TAccess::Items(FStack.back().Value).push_back(std::move(v));
  }
}

}  // namespace FormDoc
}  // namespace Ide
