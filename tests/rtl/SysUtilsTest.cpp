/*
 * Checks the exception classes, Format, the integer and text routines, and the conversions between
 * UTF-16 and UTF-8, largely from tables of input and expected output. Each table row runs as a
 * test of its own, so one failing row does not hide the rest. Rows with bad input for Format and
 * StrToInt compare the exact message as well as the exception class. The two conversions share one
 * case type and read it in opposite directions. High bytes and embedded NULs recur in the tables,
 * because these routines work on ASCII letters and explicit lengths.
 */
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <typeinfo>
#include <vector>

namespace {

using namespace SysUtils;

// ---- Exceptions -----------------------------------------------------------

struct ExceptionCase {
  // Serves both as the expected ClassName and as the last part of the test's name.
  const char* name;
  std::function<void()> raise;
};

class ExceptionClassTest : public ::testing::TestWithParam<ExceptionCase> {};

// The exception is caught as its base class, so the name has to come from the object itself.
// Message and what must return the same text.
TEST_P(ExceptionClassTest, CarriesItsNameAndMessage) {
  try {
    GetParam().raise();
    FAIL() << "nothing was raised";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), GetParam().name);
    EXPECT_EQ(e.Message(), "the message");
    EXPECT_STREQ(e.what(), "the message");
  }
}

// Wraps the throw in a function, so that one table can hold many exception types. The class is
// fixed at compile time, and the object thrown has exactly that type.
template <class E>
std::function<void()> Raise() {
  return [] { throw E("the message"); };
}

INSTANTIATE_TEST_SUITE_P(
    AllClasses, ExceptionClassTest,
    ::testing::Values(ExceptionCase{"Exception", Raise<Exception>()}, ExceptionCase{"EAbort", Raise<EAbort>()},
                      ExceptionCase{"EConvertError", Raise<EConvertError>()},
                      ExceptionCase{"EListError", Raise<EListError>()},
                      ExceptionCase{"EStringListError", Raise<EStringListError>()},
                      ExceptionCase{"EComponentError", Raise<EComponentError>()},
                      ExceptionCase{"EInvalidOperation", Raise<EInvalidOperation>()},
                      ExceptionCase{"EResNotFound", Raise<EResNotFound>()},
                      ExceptionCase{"EInvalidResource", Raise<EInvalidResource>()},
                      ExceptionCase{"EPackageError", Raise<EPackageError>()},
                      ExceptionCase{"EInvalidManifest", Raise<EInvalidManifest>()},
                      ExceptionCase{"EOSError", Raise<EOSError>()},
                      ExceptionCase{"EOutOfMemory", Raise<EOutOfMemory>()}),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) { return std::string(info.param.name); });

TEST(ExceptionHierarchyTest, DerivedClassesAreCaughtAsTheirBases) {
  EXPECT_THROW(throw EStringListError("x"), EListError);
  EXPECT_THROW(throw EInvalidManifest("x"), EPackageError);
  EXPECT_THROW(throw EConvertError("x"), std::exception);
  // Caught as the base, the object still names its own class.
  try {
    throw EInvalidManifest("x");
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EInvalidManifest");
    // For a reference to a polymorphic class, typeid gives the type of the actual object. Catching
    // by value would have cut it down to Exception.
    EXPECT_EQ(typeid(e), typeid(EInvalidManifest));
  }
}

// ---- Format ---------------------------------------------------------------

struct FormatCase {
  const char* format;
  std::vector<TVarRec> args;
  const char* expected;
};

// The length of an initializer list is fixed when the code is compiled, so each number of
// arguments needs its own call. A row with four arguments needs another case here.
String FormatVector(const char* format, const std::vector<TVarRec>& args) {
  // Format takes an initializer list; the table holds up to three arguments.
  switch (args.size()) {
    case 0: return Format(format, {});
    case 1: return Format(format, {args[0]});
    case 2: return Format(format, {args[0], args[1]});
    case 3: return Format(format, {args[0], args[1], args[2]});
  }
  // FAIL cannot be used here, because it returns without a value and this function has to return a
  // String.
  ADD_FAILURE() << "too many arguments in the table";
  return {};
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, Formats) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatVector(c.format, c.args), c.expected) << "format: " << c.format;
}

// Width pads on the left, or on the right with '-', and never shortens. Precision is the least
// number of digits for numbers, not counting the sign, and the greatest number of characters for
// text. It applies before the width: 7 with %6.3d becomes 007 and then gets three blanks. A
// negative int is read as 32 bits by %u and %x, while a 64-bit value keeps all its digits. An
// index such as %1:s also moves the position, so the next plain %s takes argument 2. Arguments
// left over are ignored.
INSTANTIATE_TEST_SUITE_P(
    Specifiers, FormatTest,
    ::testing::Values(
        FormatCase{"plain text", {}, "plain text"},
        FormatCase{"", {}, ""},
        FormatCase{"100%%", {}, "100%"},
        FormatCase{"%%d", {}, "%d"},
        FormatCase{"%d", {42}, "42"},
        FormatCase{"%d", {-42}, "-42"},
        FormatCase{"%d", {LLONG_MIN}, "-9223372036854775808"},
        FormatCase{"[%5d]", {42}, "[   42]"},
        FormatCase{"[%-5d]", {42}, "[42   ]"},
        FormatCase{"[%1d]", {12345}, "[12345]"},
        FormatCase{"%.3d", {7}, "007"},
        FormatCase{"%.3d", {-7}, "-007"},
        FormatCase{"%.2d", {12345}, "12345"},
        FormatCase{"[%6.3d]", {7}, "[   007]"},
        FormatCase{"[%-6.3d]", {-7}, "[-007  ]"},
        FormatCase{"%u", {3000000000u}, "3000000000"},
        FormatCase{"%u", {-1}, "4294967295"},
        FormatCase{"%x", {255}, "FF"},
        FormatCase{"%x", {-1}, "FFFFFFFF"},
        FormatCase{"%.4x", {255}, "00FF"},
        FormatCase{"%x", {0x123456789ALL}, "123456789A"},
        FormatCase{"%s", {"text"}, "text"},
        FormatCase{"%s", {""}, ""},
        FormatCase{"[%6s]", {"ab"}, "[    ab]"},
        FormatCase{"[%-6s]", {"ab"}, "[ab    ]"},
        FormatCase{"%.2s", {"abcdef"}, "ab"},
        FormatCase{"%.10s", {"abc"}, "abc"},
        FormatCase{"[%5.2s]", {"abcdef"}, "[   ab]"},
        FormatCase{"%S and %D", {"upper", 5}, "upper and 5"},
        FormatCase{"%p", {static_cast<const void*>(nullptr)}, "0000000000000000"},
        FormatCase{"%p", {reinterpret_cast<const void*>(0xABCDEF)}, "0000000000ABCDEF"},
        FormatCase{"%s=%d", {"x", 1}, "x=1"},
        FormatCase{"%1:s %0:s", {"a", "b"}, "b a"},
        FormatCase{"%1:s %s", {"a", "b", "c"}, "b c"},
        FormatCase{"%0:s%0:s", {"ab"}, "abab"},
        FormatCase{"[%1:-4d]", {0, 7}, "[7   ]"},
        FormatCase{"unused %s", {"x", 1}, "unused x"}));

struct BadFormatCase {
  const char* format;
  std::vector<TVarRec> args;
};

class FormatErrorTest : public ::testing::TestWithParam<BadFormatCase> {};

TEST_P(FormatErrorTest, RaisesConvertErrorNamingTheFormat) {
  const BadFormatCase& c = GetParam();
  try {
    // The result is dropped because a correct call never returns one; reaching the next line is
    // the failure.
    FormatVector(c.format, c.args);
    FAIL() << "no error for " << c.format;
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), String("Format '") + c.format + "' invalid or incompatible with argument");
  }
}

// The rows cover too few arguments, an index past the last one, a specifier that does not suit the
// argument's type, a format that ends too early, an unknown letter, a colon without an index, a
// width too large to hold, and a '-' after the width instead of before it.
INSTANTIATE_TEST_SUITE_P(
    Invalid, FormatErrorTest,
    ::testing::Values(BadFormatCase{"%d", {}}, BadFormatCase{"%s %s", {"a"}}, BadFormatCase{"%2:s", {"a", "b"}},
                      BadFormatCase{"%d", {"text"}}, BadFormatCase{"%u", {"text"}}, BadFormatCase{"%x", {"text"}},
                      BadFormatCase{"%s", {5}}, BadFormatCase{"%p", {5}},
                      BadFormatCase{"%s", {static_cast<const void*>(nullptr)}}, BadFormatCase{"%d", {static_cast<const void*>(nullptr)}},
                      BadFormatCase{"%", {1}}, BadFormatCase{"abc %", {1}}, BadFormatCase{"%5", {1}},
                      BadFormatCase{"%q", {1}}, BadFormatCase{"%-", {1}}, BadFormatCase{"%:d", {1}},
                      BadFormatCase{"%99999999999d", {1}}, BadFormatCase{"%5-d", {1}}));

// ---- Integers -------------------------------------------------------------

TEST(IntToStrTest, WritesDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-17), "-17");
  // The smallest value has no positive counterpart in 64 bits, so an implementation that negates
  // first and then writes digits would overflow here.
  EXPECT_EQ(IntToStr(LLONG_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(LLONG_MAX), "9223372036854775807");
}

struct IntCase {
  String text;
  bool valid;
  // Read only when valid is true; the zero in the other rows has no meaning.
  std::int32_t value;
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ParsesOnlyStrictDecimal) {
  const IntCase& c = GetParam();
  // No row parses to this number, so finding it afterwards proves that a failed parse wrote
  // nothing. The default -99 below works the same way.
  std::int32_t value = 12321;
  EXPECT_EQ(TryStrToInt(c.text, value), c.valid) << '"' << c.text << '"';
  // The three functions have to agree on each text. They differ only in how they report a failure:
  // a false result, the given default or an exception.
  if (c.valid) {
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(StrToInt(c.text), c.value);
    EXPECT_EQ(StrToIntDef(c.text, -99), c.value);
  } else {
    EXPECT_EQ(value, 12321) << "a failed parse leaves the value alone";
    EXPECT_EQ(StrToIntDef(c.text, -99), -99);
    try {
      StrToInt(c.text);
      FAIL() << "no error for " << c.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + c.text + "' is not a valid integer value");
    }
  }
}

// Accepted is one optional sign followed by digits and nothing else. The value is limited, not the
// length, so a long row of leading zeros is fine. 18446744073709551616 is 2 to the power of 64 and
// would wrap around to 0 in a 64-bit sum, so overflow must be noticed while reading. The texts
// with a NUL are built with an explicit length, as they would otherwise stop at it and "12" would
// pass as valid.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTest,
    ::testing::Values(IntCase{"0", true, 0}, IntCase{"123", true, 123}, IntCase{"+123", true, 123},
                      IntCase{"-123", true, -123}, IntCase{"-0", true, 0}, IntCase{"007", true, 7},
                      IntCase{"2147483647", true, INT32_MAX}, IntCase{"-2147483648", true, INT32_MIN},
                      IntCase{"0000000000000000000000002147483647", true, INT32_MAX},
                      IntCase{"2147483648", false, 0}, IntCase{"-2147483649", false, 0},
                      IntCase{"99999999999999999999999999999999999999", false, 0},
                      IntCase{"18446744073709551616", false, 0}, IntCase{"", false, 0}, IntCase{"+", false, 0},
                      IntCase{"-", false, 0}, IntCase{"+-1", false, 0}, IntCase{"--1", false, 0},
                      IntCase{" 1", false, 0}, IntCase{"1 ", false, 0}, IntCase{"1a", false, 0},
                      IntCase{"$FF", false, 0}, IntCase{"0x10", false, 0}, IntCase{"1.0", false, 0},
                      IntCase{"\xD9\xA1", false, 0}, IntCase{std::string("12\0" "3", 4), false, 0},
                      IntCase{std::string("\0", 1), false, 0}));

// ---- Text routines --------------------------------------------------------

TEST(LetterCaseTest, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("abz AZ 09_\xC3\xA4"), "ABZ AZ 09_\xC3\xA4");
  EXPECT_EQ(LowerCase("ABZ az 09_\xC3\x84"), "abz az 09_\xC3\x84");
  // The length is given explicitly, so the letter after the NUL must be converted as well.
  EXPECT_EQ(UpperCase(std::string_view("a\0b", 3)), std::string_view("A\0B", 3));
}

struct CompareCase {
  const char* a;
  const char* b;
  int sign;
};

class CompareTextTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTextTest, ComparesIgnoringAsciiCase) {
  const CompareCase& c = GetParam();
  int r = CompareText(c.a, c.b);
  // Only the sign of the result is compared, since the size of the number is not part of what
  // callers may use.
  EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  // Swapping the arguments must turn the sign around, otherwise sorting with this function would
  // give no consistent order.
  int back = CompareText(c.b, c.a);
  EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  EXPECT_EQ(SameText(c.a, c.b), c.sign == 0);
}

// A text that is the beginning of another one comes first. Bytes compare as unsigned, so 0x80
// follows 0x7F. The two high-byte letters differ in case only, yet they are unequal because just
// ASCII letters are folded.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CompareTextTest,
    ::testing::Values(CompareCase{"", "", 0}, CompareCase{"abc", "ABC", 0}, CompareCase{"Hello", "hELLO", 0},
                      CompareCase{"abc", "abd", -1}, CompareCase{"ab", "abc", -1}, CompareCase{"", "a", -1},
                      CompareCase{"B", "a", 1},
                      // Letters compare as upper case, so '_' (0x5F) comes after every letter.
                      CompareCase{"a", "_", -1}, CompareCase{"\xC3\xA4", "\xC3\x84", 1},
                      CompareCase{"a\x80", "A\x7F", 1}));

TEST(TrimTest, RemovesCodesZeroToThirtyTwoAtBothEnds) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  // The view has 13 characters with a NUL at each end. The codes at the ends go, while the \x01
  // and the blank between the letters stay.
  EXPECT_EQ(Trim(std::string_view("\0\t\r\n a\x01 b \x1F\x20\0", 13)), "a\x01 b");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim(""), "");
  // 0x7F and 0xA0 lie above 32 and are kept, even though neither is a visible ASCII character.
  EXPECT_EQ(Trim("\x7F" "x\xA0"), "\x7F" "x\xA0");
}

TEST(QuotedStrTest, EnclosesAndDoublesTheQuote) {
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  // Each of the two quotes is doubled, which makes four, and the enclosing pair brings it to six.
  EXPECT_EQ(QuotedStr("''"), "''''''");
  EXPECT_EQ(QuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  // Only the chosen quote character is doubled, so the apostrophe stays single.
  EXPECT_EQ(QuotedStr("it's", '"'), "\"it's\"");
}

// The limit counts bytes of the text, and the three dots come on top of it. A text of exactly the
// limit is returned unchanged.
TEST(ExcerptTest, KeepsShortTextsAndCutsLongOnesAtACharacterBoundary) {
  EXPECT_EQ(Excerpt(""), "");
  EXPECT_EQ(Excerpt("abc", 3), "abc");
  EXPECT_EQ(Excerpt("abcd", 3), "abc...");
  // "\xC3\xA9" is one character: a cut inside it backs off to before it.
  EXPECT_EQ(Excerpt("ab\xC3\xA9z", 3), "ab...");
  EXPECT_EQ(Excerpt("ab\xC3\xA9z", 4), "ab\xC3\xA9...");
  // Called without a limit, the text is cut to 40 bytes, and the dots make it 43.
  EXPECT_EQ(Excerpt(String(10'000'000, 'x')).size(), 43u);
}

struct IdentCase {
  const char* text;
  bool valid;
};

class IsValidIdentTest : public ::testing::TestWithParam<IdentCase> {};

TEST_P(IsValidIdentTest, AcceptsPascalIdentifiers) {
  EXPECT_EQ(IsValidIdent(GetParam().text), GetParam().valid) << '"' << GetParam().text << '"';
}

// The first character is an ASCII letter or an underscore, and digits may follow. Dotted names are
// refused as a whole, and blanks at the ends are not trimmed away.
INSTANTIATE_TEST_SUITE_P(
    Names, IsValidIdentTest,
    ::testing::Values(IdentCase{"a", true}, IdentCase{"_", true}, IdentCase{"Button1", true},
                      IdentCase{"_x_9", true}, IdentCase{"Zz", true}, IdentCase{"", false}, IdentCase{"1a", false},
                      IdentCase{"a b", false}, IdentCase{"a.b", false}, IdentCase{"a-b", false},
                      IdentCase{"\xC3\xA4", false}, IdentCase{"a\xC3\xA4", false}, IdentCase{"a$", false},
                      IdentCase{" a", false}));

// ---- UTF-16 and UTF-8 -----------------------------------------------------

struct Utf16Case {
  // The encoder's table uses this as input and the decoder's table uses it as the expected result.
  std::u16string utf16;
  std::string utf8;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8Test, Encodes) { EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().utf8); }

// The well-formed rows sit at the edges where the encoded length changes: U+07FF takes two bytes,
// U+0800 three. Each unpaired surrogate becomes U+FFFD, written EF BF BD. In D800 D800 DC00 only
// the first unit is unpaired; the second joins the third to form U+10000, so a high surrogate must
// not use up the unit after it before that unit is known to fit.
INSTANTIATE_TEST_SUITE_P(
    Units, Utf16ToUtf8Test,
    ::testing::Values(Utf16Case{u"", ""}, Utf16Case{u"abc", "abc"}, Utf16Case{std::u16string(1, u'\0'), std::string(1, '\0')},
                      Utf16Case{u"\u00E4\u07FF", "\xC3\xA4\xDF\xBF"}, Utf16Case{u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
                      Utf16Case{u"\U0001F600", "\xF0\x9F\x98\x80"}, Utf16Case{u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                      // Unpaired surrogates: alone, at the end, reversed, doubled.
                      Utf16Case{std::u16string{0xD800}, "\xEF\xBF\xBD"},
                      Utf16Case{std::u16string{u'a', 0xDC00, u'b'}, "a\xEF\xBF\xBD" "b"},
                      Utf16Case{std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      Utf16Case{std::u16string{0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"}));

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8ToUtf16Test, Decodes) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// The replacement character. How often it appears in a row matters, since it shows how many bytes
// each replacement covers.
constexpr char16_t R = 0xFFFD;

// A sequence that begins correctly and then breaks off is replaced once as a whole: E2 82 gives
// one R. A byte that cannot follow its lead byte is not part of the sequence, so E0 80 AF gives
// three. The byte that breaks a sequence is read again as a new start, which is why E2 C3 A4 gives
// one R and then U+00E4.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8ToUtf16Test,
    ::testing::Values(
        Utf16Case{u"", ""}, Utf16Case{u"abc", "abc"}, Utf16Case{u"\u00E4\u07FF", "\xC3\xA4\xDF\xBF"},
        Utf16Case{u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"}, Utf16Case{u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80"},
        Utf16Case{u"\U0001F600", "\xF0\x9F\x98\x80"}, Utf16Case{u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        // Overlong forms.
        Utf16Case{{R, R}, "\xC0\xAF"}, Utf16Case{{R, R}, "\xC1\xBF"}, Utf16Case{{R, R, R}, "\xE0\x80\xAF"},
        Utf16Case{{R, R, R, R}, "\xF0\x80\x80\xAF"},
        // Surrogates written in UTF-8.
        Utf16Case{{R, R, R}, "\xED\xA0\x80"}, Utf16Case{{R, R, R}, "\xED\xBF\xBF"},
        // Past U+10FFFF.
        Utf16Case{{R, R, R, R}, "\xF4\x90\x80\x80"}, Utf16Case{{R, R, R, R}, "\xF5\x80\x80\x80"},
        Utf16Case{{R}, "\xFF"},
        // Lone continuation bytes.
        Utf16Case{{u'a', R, u'b'}, "a\x80" "b"}, Utf16Case{{R, R}, "\xBF\x80"},
        // Sequences that break off: at the end, or before another character.
        Utf16Case{{R}, "\xC3"}, Utf16Case{{R}, "\xE2\x82"}, Utf16Case{{R}, "\xF0\x9F\x98"},
        Utf16Case{{R, u'a'}, "\xE2\x82" "a"}, Utf16Case{{R, 0x00E4}, "\xE2\xC3\xA4"},
        Utf16Case{{u'x', R}, "x\xF0\x9F"}));

// Equality holds only for well-formed text, since an unpaired surrogate would come back as U+FFFD.
TEST(UtfRoundTripTest, WellFormedTextSurvivesBothWays) {
  std::u16string all;
  // The first and last code points of each encoded length, and both neighbours of the surrogate
  // range. U+FFFD itself is included, as a genuine one must survive too. All fit in one unit, so
  // the cast loses nothing; the two that need pairs are added separately.
  for (char32_t cp : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu})
    all += static_cast<char16_t>(cp);
  all += u"\U00010000\U0010FFFF";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
}

}  // namespace
