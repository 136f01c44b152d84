/*
 * Defines the exception classes that carry errors and the string routines around them: formatting,
 * number parsing, ASCII case work, quoting and UTF-8/UTF-16 conversion. Format runs a TFormatter
 * once over its format string, copying plain characters and turning each specifier into padded
 * text. StrToInt and StrToIntDef share TryStrToInt and differ only in what they do with a refusal,
 * and SameText rests on CompareText. The Unicode converters decode one sequence at a time and put
 * U+FFFD in place of malformed input instead of raising.
 */
#include "rtl/SysUtils.h"

#include <climits>
#include <cstddef>

namespace SysUtils {

Exception::Exception(String message) : FMessage(std::move(message)) {}

// Out of line so that the class's type information lives in this object only;
// a package that throws or catches it then never carries a copy of its own.
Exception::~Exception() = default;

const char* Exception::ClassName() const { return "Exception"; }

// #Name turns the class's own name into the text that ClassName returns. A class declared with
// ZV_DECLARE_EXCEPTION needs its line below as well, or its destructor and ClassName have no
// definition to link to.
#define ZV_DEFINE_EXCEPTION(Name) \
  Name::~Name() = default;        \
  const char* Name::ClassName() const { return #Name; }

ZV_DEFINE_EXCEPTION(EAbort)
ZV_DEFINE_EXCEPTION(EConvertError)
ZV_DEFINE_EXCEPTION(EListError)
ZV_DEFINE_EXCEPTION(EStringListError)
ZV_DEFINE_EXCEPTION(EComponentError)
ZV_DEFINE_EXCEPTION(EInvalidOperation)
ZV_DEFINE_EXCEPTION(EResNotFound)
ZV_DEFINE_EXCEPTION(EInvalidResource)
ZV_DEFINE_EXCEPTION(EPackageError)
ZV_DEFINE_EXCEPTION(EInvalidManifest)
ZV_DEFINE_EXCEPTION(EOSError)
ZV_DEFINE_EXCEPTION(EOutOfMemory)

#undef ZV_DEFINE_EXCEPTION

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Without the cast, a platform with signed char would see UTF-8 bytes such as 0xC3 as negative and
// count them as blanks, and Trim would eat parts of characters.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The integers of Format are the platform's 32-bit Integer unless they do not
// fit: a negative value that fits in 32 bits shows as its 32-bit pattern, as
// %u and %x of -1 do on the platform this one stands in for.
std::uint64_t UnsignedPattern(std::int64_t v) {
  // So -1 gives 4294967295, or FFFFFFFF in hex, while -2147483649 does not fit and keeps its
  // 64-bit pattern, FFFFFFFF7FFFFFFF.
  if (v < 0 && v >= INT32_MIN) return static_cast<std::uint32_t>(v);
  return static_cast<std::uint64_t>(v);
}

String Digits(std::uint64_t v, unsigned base) {
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  // Remainders come lowest digit first, so the buffer fills from its end backwards. Testing after
  // the first digit makes zero come out as "0". The 32 places suffice for bases 10 and 16 (at most
  // 20 digits), but not for base 2.
  do {
    *--p = kHexDigits[v % base];
    v /= base;
  } while (v != 0);
  return String(p, end);
}

// Keeps a reference to the format string and a non-owning view of the arguments, so it must not
// outlive the call that supplied them. FPos is not reset, so an object serves for one Run.
class TFormatter {
 public:
  TFormatter(const String& format, std::initializer_list<TVarRec> args) : FFormat(format), FArgs(args) {}

  String Run() {
    String out;
    out.reserve(FFormat.size());
    while (FPos < FFormat.size()) {
      char c = FFormat[FPos++];
      if (c != '%') {
        out += c;
        continue;
      }
      // A percent sign that ends the text does not match here and goes on to Specifier, which
      // raises.
      if (FPos < FFormat.size() && FFormat[FPos] == '%') {
        ++FPos;
        out += '%';
        continue;
      }
      Specifier(out);
    }
    return out;
  }

 private:
  [[noreturn]] void Fail() const {
    throw EConvertError("Format '" + FFormat + "' invalid or incompatible with argument");
  }

  // A decimal number at the current position, or -1 when there is none.
  int Number() {
    if (FPos >= FFormat.size() || !IsDigit(FFormat[FPos])) return -1;
    std::int64_t v = 0;
    while (FPos < FFormat.size() && IsDigit(FFormat[FPos])) {
      v = v * 10 + (FFormat[FPos++] - '0');
      // Checked after each digit, so v is at most INT_MAX before the next multiplication and
      // cannot overflow 64 bits.
      if (v > INT_MAX) Fail();
    }
    return static_cast<int>(v);
  }

  void Specifier(String& out) {
    // The first number is an index or a width, and only a colon after it tells which. In "%1:-8s"
    // the 1 becomes the index and width goes back to -1, so that the minus and the 8 are read
    // next; in "%8s" the 8 stays the width and the second reading is skipped.
    int width = Number();
    if (width >= 0 && FPos < FFormat.size() && FFormat[FPos] == ':') {
      ++FPos;
      // Indexes count from 0 and move the shared position, so later specifiers go on from there:
      // "%1:s %s" takes arguments 1 and 2.
      FNextArg = static_cast<std::size_t>(width);
      width = -1;
    }
    bool left = false;
    if (width < 0) {
      if (FPos < FFormat.size() && FFormat[FPos] == '-') {
        ++FPos;
        left = true;
      }
      width = Number();
    }
    int precision = -1;
    if (FPos < FFormat.size() && FFormat[FPos] == '.') {
      ++FPos;
      precision = Number();
      // A point without digits means precision 0, which makes "%.s" empty; -1 is kept for no
      // precision at all.
      if (precision < 0) precision = 0;
    }
    if (FPos >= FFormat.size()) Fail();
    char type = ToLower(FFormat[FPos++]);
    if (FNextArg >= FArgs.size()) Fail();
    const TVarRec& arg = FArgs.begin()[FNextArg++];

    String text;
    switch (type) {
      case 'd': {
        Expect(arg, TVarRec::TKind::vtInteger);
        bool negative = arg.Int < 0;
        // The magnitude, computed without negating INT64_MIN.
        std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(arg.Int) : static_cast<std::uint64_t>(arg.Int);
        text = ZeroPad(Digits(magnitude, 10), precision);
        // The sign goes on after the zero padding, so precision counts digits only: "%.3d" of -5
        // gives "-005".
        if (negative) text.insert(text.begin(), '-');
        break;
      }
      case 'u':
        Expect(arg, TVarRec::TKind::vtInteger);
        text = ZeroPad(Digits(UnsignedPattern(arg.Int), 10), precision);
        break;
      case 'x':
        Expect(arg, TVarRec::TKind::vtInteger);
        text = ZeroPad(Digits(UnsignedPattern(arg.Int), 16), precision);
        break;
      case 's':
        Expect(arg, TVarRec::TKind::vtString);
        // For a string, precision is a maximum length in bytes: "%.3s" of "abcdef" gives "abc".
        text = precision >= 0 && static_cast<std::size_t>(precision) < arg.Str.size()
                   ? arg.Str.substr(0, static_cast<std::size_t>(precision))
                   : arg.Str;
        break;
      case 'p':
        Expect(arg, TVarRec::TKind::vtPointer);
        // Two hex digits for each byte of a pointer, whatever precision was given.
        text = ZeroPad(Digits(reinterpret_cast<std::uintptr_t>(arg.Ptr), 16), 2 * static_cast<int>(sizeof(void*)));
        break;
      default:
        Fail();
    }
    // Width is a minimum and never shortens the text. Comparing the sizes first keeps the unsigned
    // subtraction from wrapping. "%5d" of 42 gets three blanks in front.
    std::size_t padding =
        width > 0 && static_cast<std::size_t>(width) > text.size() ? static_cast<std::size_t>(width) - text.size() : 0;
    if (!left) out.append(padding, ' ');
    out += text;
    if (left) out.append(padding, ' ');
  }

  void Expect(const TVarRec& arg, TVarRec::TKind kind) const {
    if (arg.Kind != kind) Fail();
  }

  static String ZeroPad(String digits, int minDigits) {
    if (minDigits > 0 && digits.size() < static_cast<std::size_t>(minDigits))
      digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    return digits;
  }

  const String& FFormat;
  std::initializer_list<TVarRec> FArgs;
  std::size_t FPos = 0;
  std::size_t FNextArg = 0;
};

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
// Nothing is checked here, so callers must pass no surrogates and nothing past U+10FFFF.
void AppendUtf8(String& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Taking off 0x10000 leaves 20 bits, ten for each surrogate: U+1F600 leaves 0xF600 and becomes
    // D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

String Format(const String& format, std::initializer_list<TVarRec> args) {
  return TFormatter(format, args).Run();
}

String IntToStr(std::int64_t value) { return std::to_string(value); }

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Refuses an empty text and a lone sign.
  if (i == text.size()) return false;
  // The negative limit is one larger, so "-2147483648" is accepted and "2147483648" refused. The
  // widening comes before the negation because 32 bits cannot hold the result.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Stopping here keeps any number of digits from overflowing the sum.
    if (magnitude > limit) return false;
  }
  // Reached only on success; a refused text leaves the caller's value as it was.
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + Excerpt(text) + "' is not a valid integer value");
  return value;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t def) {
  std::int32_t value;
  return TryStrToInt(text, value) ? value : def;
}

String UpperCase(std::string_view s) {
  String r(s);
  for (char& c : r) c = ToUpper(c);
  return r;
}

String LowerCase(std::string_view s) {
  String r(s);
  for (char& c : r) c = ToLower(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that bytes from 0x80 up sort after ASCII. Letters fold to upper
    // case, which puts '_' after them.
    int ca = static_cast<unsigned char>(ToUpper(a[i]));
    int cb = static_cast<unsigned char>(ToUpper(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

String Trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlankOrControl(s[begin])) ++begin;
  while (end > begin && IsBlankOrControl(s[end - 1])) --end;
  return String(s.substr(begin, end - begin));
}

String QuotedStr(std::string_view s, char quote) {
  String r;
  r.reserve(s.size() + 2);
  r += quote;
  for (char c : s) {
    r += c;
    if (c == quote) r += quote;
  }
  r += quote;
  return r;
}

bool IsValidIdent(std::string_view s) {
  // The test for empty must come first, since s[0] and substr(1) need at least one character.
  if (s.empty() || !(IsLetter(s[0]) || s[0] == '_')) return false;
  for (char c : s.substr(1))
    if (!(IsLetter(c) || IsDigit(c) || c == '_')) return false;
  return true;
}

String Excerpt(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return String(s);
  // s[end] is the first byte left out; if it continues a character, the cut moves back to that
  // character's lead byte. With limit 4, the bytes 61 62 63 E2 82 AC are cut to "abc...".
  std::size_t end = limit;
  // Back off continuation bytes so that a character is never cut in two.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return String(s.substr(0, end)) + "...";
}

String Utf16ToUtf8(std::u16string_view s) {
  String out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      // Each half gives ten bits: D83D DE00 yields 0x10000 + 0xF400 + 0x200 = U+1F600. The
      // increment below then skips the low half.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      // Only this unit is replaced; the one after it is decoded on its own.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Each maximal start of a well-formed sequence that breaks off, and each byte
// that cannot start one, becomes one U+FFFD; decoding resumes at the byte
// that broke the sequence.
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      continue;
    }
    int trail;
    char32_t cp;
    // The range of the first continuation byte rules out overlong forms,
    // encoded surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += static_cast<char16_t>(kReplacement);
      continue;
    }
    bool complete = true;
    for (int k = 0; k < trail; ++k) {
      // The end of the text reads as 0, which no continuation byte is.
      unsigned char b = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
      // The breaking byte is not consumed, so E2 82 41 gives one U+FFFD and then "A".
      if (b < low || b > high) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      ++i;
      // Only the first continuation byte has a narrowed range; later ones may be anything from 80
      // to BF.
      low = 0x80;
      high = 0xBF;
    }
    AppendUtf16(out, complete ? cp : kReplacement);
  }
  return out;
}

}  // namespace SysUtils
