/*
 * Checks string lists from several sides: the comma-separated text form, the line-based text form,
 * access by index, and the reporting of updates and changes. A typical test fills a list, runs one
 * operation and compares a snapshot of the items, taken through Count and Strings, with the
 * expected items. Tables of cases feed the parameterized tests, and Printable makes control and
 * high bytes readable in their failure messages. TWatchedStrings replaces TStringList where a test
 * has to see the update states or make an insertion or the end of an update throw. Tests that
 * count changes set OnChange only after the list has its starting items.
 */
#include "rtl/StringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Classes::TStringList;
using Classes::TStrings;
using System::String;
using Items = std::vector<String>;

using namespace std::string_literals;

// Reads through the base class, so it works for both list classes used here. The result is a copy
// that stays as it was when the list changes later, which the OnChange tests rely on.
Items ItemsOf(const TStrings& list) {
  Items items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

// Each Add is a change of its own, so a handler that counts changes must be attached after this
// call, not before.
void Fill(TStrings& list, const Items& items) {
  list.Clear();
  for (const String& s : items) list.Add(s);
}

// Bytes outside 32 to 126 become \x and two hex digits: 0xC3 is written from hex[12] and hex[3]. A
// backslash in the text is not escaped, so the result is for reading only and cannot be turned
// back.
String Printable(const String& s) {
  String r;
  // The unsigned type matters: where char is signed, 0xC3 would be negative and the shift below
  // would index before the table.
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      r += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      r += "\\x";
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

// The angle brackets make empty items and blanks at the ends visible: the items "" and " a" print
// as [<>, < a>].
String Printable(const Items& items) {
  String r = "[";
  for (size_t i = 0; i < items.size(); ++i) r += (i ? ", <" : "<") + Printable(items[i]) + ">";
  return r + "]";
}

// A list whose updates, changes and failures the tests can watch.
class TWatchedStrings : public TStrings {
 public:
  int Count() const override { return static_cast<int>(FItems.size()); }
  String Get(int index) const override {
    CheckIndex(index, Count());
    return FItems[static_cast<size_t>(index)];
  }
  void Put(int index, const String& s) override {
    CheckIndex(index, Count());
    FItems[static_cast<size_t>(index)] = s;
  }
  // Objects are not kept in this class, so a test that copies into it can compare the strings
  // only.
  System::TObject* GetObject(int) const override { return nullptr; }
  void PutObject(int, System::TObject*) override {}
  void Insert(int index, const String& s) override {
    // The limit is one higher than for the other operations, because an index equal to Count
    // appends.
    CheckIndex(index, Count() + 1);
    // Thrown before the vector is touched, so the items stored earlier stay and the failing one
    // leaves no trace.
    if (s == FailOn) throw std::runtime_error("cannot store " + s);
    FItems.insert(FItems.begin() + index, s);
  }
  void Delete(int index) override {
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
  }
  void Clear() override { FItems.clear(); }

  // Gets one entry per SetUpdateState call, in order. {true, false} therefore means one complete
  // update.
  std::vector<bool> States;
  // The text that makes Insert throw. No test stores the default, so insertions succeed until a
  // test sets its own.
  String FailOn = "\x01never";
  bool FailOnEndUpdate = false;

 protected:
  void SetUpdateState(bool updating) override {
    // Recorded before the possible throw, so an end that fails still shows up in States.
    States.push_back(updating);
    if (!updating && FailOnEndUpdate) throw std::logic_error("update report failed");
  }

 private:
  std::vector<String> FItems;
};

// ---- CommaText: writing ---------------------------------------------------

struct CommaCase {
  // Becomes the last part of the test's name, so it must be unique within the table and consist of
  // letters, digits and underscores.
  const char* name;
  // A String and not a plain pointer, so that a case can contain NUL characters; those cases use
  // the s suffix to keep their full length.
  String text;
  Items items;
};

class CommaTextParseTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaTextParseTest, SplitsIntoItems) {
  const CommaCase& c = GetParam();
  TStringList list;
  // Shows that the call replaces the contents. With an empty list, a parser that merely appended
  // would pass too.
  list.Add("left over");
  list.SetCommaText(c.text);
  EXPECT_EQ(ItemsOf(list), c.items) << "text: " << Printable(c.text) << "\ngot: " << Printable(ItemsOf(list));
}

// Codes 1 to 32 separate items, and a comma with such blanks around it separates once. A comma at
// the very end adds an empty item, so "a," gives two items, but a blank after that comma
// suppresses it, so "a, " gives one. A quote has its special meaning only at the start of an item.
// The closing quote ends the item, so "ab"cd splits into ab and cd, and a missing closing quote
// lets the item run to the end. NUL and codes from 0x7F up are ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommaTextParseTest,
    ::testing::Values(
        CommaCase{"Empty", "", {}},
        CommaCase{"BlanksOnly", "   \t  ", {}},
        CommaCase{"Single", "a", {"a"}},
        CommaCase{"TwoItems", "a,b", {"a", "b"}},
        CommaCase{"BlanksAroundItems", " a , b ", {"a", "b"}},
        CommaCase{"BlankSeparates", "a b", {"a", "b"}},
        CommaCase{"BlanksAndCommaSeparateOnce", "a  ,  b", {"a", "b"}},
        CommaCase{"DoubleComma", "a,,b", {"a", "", "b"}},
        CommaCase{"LeadingComma", ",a", {"", "a"}},
        CommaCase{"LeadingBlankThenComma", "  ,a", {"", "a"}},
        CommaCase{"TrailingComma", "a,", {"a", ""}},
        CommaCase{"OnlyComma", ",", {"", ""}},
        CommaCase{"TwoCommas", ",,", {"", "", ""}},
        CommaCase{"CommaThenBlankAtEnd", "a, ", {"a"}},
        CommaCase{"BlankCommaBlank", " , ", {""}},
        CommaCase{"QuotedWithCommaAndBlanks", "\"a, b\",c", {"a, b", "c"}},
        CommaCase{"QuotedAfterBlanks", "  \" x \"  , y", {" x ", "y"}},
        CommaCase{"DoubledQuoteInside", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        CommaCase{"OnlyDoubledQuotesInside", "\"\"\"\"", {"\""}},
        CommaCase{"EmptyQuoted", "\"\"", {""}},
        CommaCase{"EmptyQuotedInMiddle", "a,\"\",b", {"a", "", "b"}},
        CommaCase{"UnterminatedQuote", "a,\"b, c d", {"a", "b, c d"}},
        CommaCase{"UnterminatedAfterDoubledQuote", "\"ab\"\"", {"ab\""}},
        CommaCase{"LoneQuote", "\"", {""}},
        CommaCase{"TextAfterClosingQuote", "\"ab\"cd", {"ab", "cd"}},
        CommaCase{"QuoteAfterClosingQuote", "\"a\" \"b\"", {"a", "b"}},
        CommaCase{"QuoteInsideUnquotedItem", "a\"b\",c", {"a\"b\"", "c"}},
        CommaCase{"TrailingCommaAfterQuoted", "\"a\",", {"a", ""}},
        CommaCase{"ControlCharactersSeparate", "a\tb\r\nc\x01" "d\x1F" "e", {"a", "b", "c", "d", "e"}},
        CommaCase{"ControlCharactersInsideQuotes", "\"a\tb\r\n\"", {"a\tb\r\n"}},
        CommaCase{"NulIsOrdinary", "a\0b,\0"s, {"a\0b"s, "\0"s}},
        CommaCase{"NulAloneAtStart", "\0,a"s, {"\0"s, "a"}},
        CommaCase{"NulInsideQuotes", "\"\0,\0\""s, {"\0,\0"s}},
        CommaCase{"HighBytesAreOrdinary", "\xC3\xA4\xFF,\x80 \x7F", {"\xC3\xA4\xFF", "\x80", "\x7F"}},
        CommaCase{"DelIsNotASeparator", "a\x7F" "b", {"a\x7F" "b"}}),
    [](const ::testing::TestParamInfo<CommaCase>& info) { return String(info.param.name); });

// The first item is quoted and holds a doubled quote between two runs of 200000 characters, so it
// must come back with exactly one quote in the middle.
TEST(CommaTextTest, LongTextParsesWithoutLeftovers) {
  // Long items and many short ones: the parser must keep up with both.
  String longItem(200000, 'x');
  String text = "\"" + longItem + "\"\"" + longItem + "\",";
  for (int i = 0; i < 50000; ++i) text += "ab,";
  TStringList list;
  list.SetCommaText(text);
  // One long item, 50000 short ones and the empty item after the final comma. The last "ab" is
  // therefore at index 50000 and the empty item at 50001.
  ASSERT_EQ(list.Count(), 50000 + 2);
  EXPECT_EQ(list.Strings(0), longItem + "\"" + longItem);
  EXPECT_EQ(list.Strings(1), "ab");
  EXPECT_EQ(list.Strings(50000), "ab");
  EXPECT_EQ(list.Strings(50001), "");
}

TEST(CommaTextTest, ItemsEndAtEverySeparatorWhereverItFalls) {
  // Items are scanned sixteen characters at a time: a separator must end the
  // item at any position within or across those steps, NUL and high bytes
  // inside a long item must not, and a long last item runs to the end.
  for (int length = 1; length <= 40; ++length) {
    for (char separator : {',', ' ', '\x01', '\t', '\x1F'}) {
      String item(static_cast<std::size_t>(length), 'a');
      // Shorter items have no index 3 to write to and stay plain. The high bytes are there because
      // a signed comparison would take 0x80 and 0xFF for codes below the blank and end the item.
      if (length > 3) {
        item[1] = '\0';
        item[2] = '\x80';
        item[3] = '\xFF';
      }
      SCOPED_TRACE(testing::Message() << "length " << length << ", separator " << int(separator));
      TStringList list;
      list.SetCommaText(item + separator + item);
      EXPECT_EQ(ItemsOf(list), (Items{item, item}));
    }
  }
}

TEST(CommaTextTest, ReadsNoFurtherThanTheViewsEnd) {
  // The view stops inside the buffer; what lies beyond must not show up.
  const String buffer = "a,\"bc\"\"d,tail";
  TStringList list;
  // The eight characters are a,"bc""d and the view ends before the next comma. The quoted item has
  // no closing quote, so it ends with the view.
  list.SetCommaText(std::string_view(buffer).substr(0, 8));
  EXPECT_EQ(ItemsOf(list), (Items{"a", "bc\"d"}));
  // Now the view ends right after the comma. That gives an empty last item, although the buffer
  // goes on with a quoted one.
  list.SetCommaText(std::string_view(buffer).substr(0, 2));
  EXPECT_EQ(ItemsOf(list), (Items{"a", ""}));
}

// ---- CommaText: reading ---------------------------------------------------

struct JoinCase {
  // There is no name field here, so the framework numbers these cases. A failure is recognized by
  // the printed items.
  Items items;
  String text;
};

class CommaTextJoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(CommaTextJoinTest, QuotesOnlyWhatNeedsIt) {
  TStringList list;
  Fill(list, GetParam().items);
  EXPECT_EQ(list.CommaText(), GetParam().text) << Printable(GetParam().items);
}

// Blanks, control characters and commas force quotes, and quotes inside a quoted item are doubled.
// NUL, 0x7F and high bytes do not force them, which matches what the parser takes as ordinary
// text. A single empty item is written as two quotes, because an empty text already means an empty
// list. Two empty items need only the comma, which the parser reads as two items.
INSTANTIATE_TEST_SUITE_P(
    Items, CommaTextJoinTest,
    ::testing::Values(JoinCase{{}, ""}, JoinCase{{""}, "\"\""}, JoinCase{{"", ""}, ","}, JoinCase{{"a"}, "a"},
                      JoinCase{{"a", "b"}, "a,b"}, JoinCase{{"a", "", "b"}, "a,,b"}, JoinCase{{"a b"}, "\"a b\""},
                      JoinCase{{"a,b"}, "\"a,b\""}, JoinCase{{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                      JoinCase{{"tab\there"}, "\"tab\there\""}, JoinCase{{"\x01"}, "\"\x01\""},
                      JoinCase{{"\0"s}, "\0"s}, JoinCase{{"a\0b"s, "c"}, "a\0b,c"s},
                      JoinCase{{"\xC3\xA4", "\x7F"}, "\xC3\xA4,\x7F"}));

// ---- CommaText: round trip ------------------------------------------------

class CommaTextRoundTripTest : public ::testing::TestWithParam<Items> {};

// Runs the writer and the parser against each other without fixing the text between them. The join
// cases above fix the text.
TEST_P(CommaTextRoundTripTest, ReadsBackTheSameItems) {
  TStringList list;
  Fill(list, GetParam());
  String text = list.CommaText();
  TStringList back;
  back.Add("left over");
  back.SetCommaText(text);
  EXPECT_EQ(ItemsOf(back), GetParam()) << "text: " << Printable(text) << "\ngot: " << Printable(ItemsOf(back));
}

// The lists aim at places where two rules meet, such as empty items at either end or a NUL next to
// a comma. "\x20" and "\x21" lie on both sides of the limit between separators and ordinary
// characters.
INSTANTIATE_TEST_SUITE_P(
    Lists, CommaTextRoundTripTest,
    ::testing::Values(Items{}, Items{""}, Items{"", ""}, Items{"", "", ""}, Items{"", "a"}, Items{"a", ""},
                      Items{"a", "", "b"}, Items{"", "a", ""}, Items{"a", "", "", "b"}, Items{"\""}, Items{"\"\""},
                      Items{"\"a\"", "b"}, Items{"a\"b"}, Items{","}, Items{",", ""}, Items{" "}, Items{" a "},
                      Items{"a, b", "c d"}, Items{"\t\r\n"}, Items{"\0"s}, Items{"\0"s, ""}, Items{"", "\0"s},
                      Items{"\0,\0"s}, Items{"\0 \""s}, Items{"\xFF\x80", "\xC3\xA4"}, Items{"\x01", "\x20", "\x21"},
                      Items{"x\"", "\"y", ",", "", " "}));

TEST(CommaTextExhaustiveTest, EveryShortListOverAHardAlphabetReadsBack) {
  // Every list of up to three items, each at most two characters drawn from
  // the characters the rules treat specially.
  const String alphabet = "a\", \0\t\xFF"s;
  // The alphabet has 7 characters, so there are 1 + 7 + 49 = 57 words, the empty one included.
  std::vector<String> words{""};
  for (char c : alphabet) words.push_back(String(1, c));
  for (char c : alphabet)
    for (char d : alphabet) words.push_back(String{c, d});
  int failures = 0;
  auto check = [&](const Items& items) {
    TStringList list;
    Fill(list, items);
    TStringList back;
    back.SetCommaText(list.CommaText());
    // The count rises only on a mismatch, and just the first five are printed, so one broken rule
    // does not flood the output with thousands of messages. The check after the loops still fails
    // on the total.
    if (ItemsOf(back) != items && ++failures <= 5)
      ADD_FAILURE() << Printable(items) << " -> " << Printable(list.CommaText()) << " -> " << Printable(ItemsOf(back));
  };
  for (const String& a : words) {
    check({a});
    for (const String& b : words) {
      check({a, b});
      // The third item comes from five words only. That makes 57 * 57 * 5 = 16245 lists of three
      // instead of the 185193 that all words would give.
      for (const String& c : {String(), String("\""), String(","), String(" "), String("\0"s)}) check({a, b, c});
    }
  }
  EXPECT_EQ(failures, 0);
}

// ---- Updates around CommaText and Text ------------------------------------

TEST(CommaTextTest, WritingIsOneUpdate) {
  TStringList list;
  list.Add("old");
  int changes = 0;
  list.OnChange = [&](System::TObject* sender) {
    EXPECT_EQ(sender, &list);
    // The handler runs when the update is already closed, so it sees the finished list and not a
    // state between clearing and adding.
    EXPECT_EQ(list.UpdateCount(), 0);
    ++changes;
  };
  list.SetCommaText("a,b,c");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ItemsOf(list), (Items{"a", "b", "c"}));
}

// Nothing is rolled back: "old" is gone, and the item stored before the failing one stays. What
// must hold is that the update is closed, as the false in States shows.
TEST(CommaTextTest, AnEscapingErrorStillEndsTheUpdate) {
  TWatchedStrings list;
  list.Add("old");
  list.FailOn = "bad";
  EXPECT_THROW(list.SetCommaText("a,bad,c"), std::runtime_error);
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(list.States, (std::vector<bool>{true, false}));
  EXPECT_EQ(ItemsOf(list), (Items{"a"}));
}

// Both failures occur in one call: Insert throws first, then the report at the end of the update
// throws a different type. Only the first may arrive, because it names the actual cause. A second
// exception leaving a destructor during unwinding would end the program.
TEST(CommaTextTest, TheFirstErrorWinsOverOneFromEndingTheUpdate) {
  TWatchedStrings list;
  list.FailOn = "bad";
  list.FailOnEndUpdate = true;
  EXPECT_THROW(list.SetCommaText("bad"), std::runtime_error);
  // The count must drop even though the report threw. If it stayed at one, the next call would be
  // a nested update, report no state and never reach the failure expected below.
  EXPECT_EQ(list.UpdateCount(), 0);
  // Without an error of its own, the update's failure reaches the caller.
  EXPECT_THROW(list.SetCommaText("good"), std::logic_error);
  EXPECT_EQ(list.UpdateCount(), 0);
}

// The last line gets its line break too. This keeps an empty list, whose text is empty, apart from
// a list with one empty line.
TEST(TextTest, JoinsWithCrLfAfterEachLine) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  Fill(list, {"a", "", "b c"});
  EXPECT_EQ(list.Text(), "a\r\n\r\nb c\r\n");
}

struct TextCase {
  String text;
  Items lines;
};

class SetTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SetTextTest, SplitsAtLineBreaks) {
  TStringList list;
  list.Add("left over");
  list.SetText(GetParam().text);
  EXPECT_EQ(ItemsOf(list), GetParam().lines) << Printable(GetParam().text);
}

// CR LF together is one break, while a lone CR or LF is a break by itself. So "a\r\r\nb" has two
// breaks with an empty line between them, and so has "a\n\rb". A break at the end closes the last
// line and does not start another one. Blanks, commas and NUL are plain text here, unlike in the
// comma form.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetTextTest,
    ::testing::Values(TextCase{"", {}}, TextCase{"a", {"a"}}, TextCase{"a\r\n", {"a"}}, TextCase{"a\r\nb", {"a", "b"}},
                      TextCase{"a\rb\nc", {"a", "b", "c"}}, TextCase{"\r\n", {""}}, TextCase{"\n\n", {"", ""}},
                      TextCase{"a\r\r\nb", {"a", "", "b"}}, TextCase{"a\n\rb", {"a", "", "b"}},
                      TextCase{"a\r\n\r\n", {"a", ""}}, TextCase{" a ,b\t", {" a ,b\t"}},
                      TextCase{"a\0b\n"s, {"a\0b"s}}));

// This holds for items without line breaks. An item containing CR or LF would come back as several
// lines.
TEST(TextTest, TextReadsBackAsTheSameLines) {
  TStringList list;
  Fill(list, {"", "a", "", "b"});
  TStringList back;
  back.SetText(list.Text());
  EXPECT_EQ(ItemsOf(back), ItemsOf(list));
}

// ---- TStrings on the primitives -------------------------------------------

TEST(TStringsTest, AddReturnsTheIndexAndInsertAllowsTheEnd) {
  TStringList list;
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(list.Add("b"), 1);
  list.Insert(0, "first");
  // The list has three items at this point, so index 3 is the end and the call appends.
  list.Insert(3, "last");
  list.Insert(2, "mid");
  EXPECT_EQ(ItemsOf(list), (Items{"first", "a", "mid", "b", "last"}));
  list.Delete(2);
  list.Put(0, "FIRST");
  EXPECT_EQ(ItemsOf(list), (Items{"FIRST", "a", "b", "last"}));
}

TEST(TStringsTest, ObjectsTravelWithTheirStrings) {
  // These live on the stack, so the list must not free the objects it refers to when an item is
  // deleted.
  System::TObject one, two;
  TStringList list;
  EXPECT_EQ(list.AddObject("one", &one), 0);
  list.Add("none");
  list.InsertObject(0, "two", &two);
  EXPECT_EQ(list.Objects(0), &two);
  EXPECT_EQ(list.Objects(1), &one);
  EXPECT_EQ(list.Objects(2), nullptr);
  EXPECT_EQ(list.IndexOfObject(&one), 1);
  // Searching for null finds the first string that has no object, here "none" at index 2.
  EXPECT_EQ(list.IndexOfObject(nullptr), 2);
  list.Delete(0);
  EXPECT_EQ(list.IndexOfObject(&two), -1);
  // After the deletion the list holds "one" and "none", so index 1 is the item that had no object.
  list.PutObject(1, &two);
  EXPECT_EQ(list.IndexOfObject(&two), 1);
}

TEST(TStringsTest, IndexOfIgnoresAsciiCaseUnlessCaseSensitive) {
  TStringList list;
  Fill(list, {"Alpha", "beta", "BETA", "\xC3\xA4"});
  // The first match wins. Without regard to case that is "beta" at 1, and after the switch to
  // exact comparison it is "BETA" at 2.
  EXPECT_EQ(list.IndexOf("BETA"), 1);
  EXPECT_EQ(list.IndexOf("alpha"), 0);
  EXPECT_EQ(list.IndexOf("\xC3\x84"), -1) << "only ASCII letters fold";
  EXPECT_EQ(list.IndexOf("gamma"), -1);
  EXPECT_EQ(list.IndexOf("alph"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("BETA"), 2);
  EXPECT_EQ(list.IndexOf("alpha"), -1);
}

struct BadIndexCase {
  const char* operation;
  std::function<void(TStringList&)> run;
  // The index that the message must name, equal to the one passed inside the function.
  int index;
};

class StringListIndexTest : public ::testing::TestWithParam<BadIndexCase> {};

// The index has to be checked before anything is touched, so the items and the number of changes
// are compared again after the error. An exception of another class is not caught here and makes
// the framework fail the test.
TEST_P(StringListIndexTest, RaisesStringListErrorWithTheIndex) {
  TStringList list;
  Fill(list, {"a", "b"});
  int changes = 0;
  list.OnChange = [&](System::TObject*) { ++changes; };
  try {
    GetParam().run(list);
    FAIL() << GetParam().operation << " did not raise";
  } catch (const SysUtils::EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(GetParam().index) + ")");
  }
  EXPECT_EQ(ItemsOf(list), (Items{"a", "b"}));
  EXPECT_EQ(changes, 0);
}

// With two items, index 2 is already refused for reading, writing and deleting. Insertion accepts
// 2 as the end, so its first refused index is 3.
INSTANTIATE_TEST_SUITE_P(
    Operations, StringListIndexTest,
    ::testing::Values(BadIndexCase{"Get", [](TStringList& l) { l.Get(2); }, 2},
                      BadIndexCase{"Get", [](TStringList& l) { l.Get(-1); }, -1},
                      BadIndexCase{"Put", [](TStringList& l) { l.Put(5, "x"); }, 5},
                      BadIndexCase{"GetObject", [](TStringList& l) { l.GetObject(2); }, 2},
                      BadIndexCase{"PutObject", [](TStringList& l) { l.PutObject(-3, nullptr); }, -3},
                      BadIndexCase{"Insert", [](TStringList& l) { l.Insert(3, "x"); }, 3},
                      BadIndexCase{"Insert", [](TStringList& l) { l.Insert(-1, "x"); }, -1},
                      BadIndexCase{"Delete", [](TStringList& l) { l.Delete(2); }, 2},
                      BadIndexCase{"InsertObject", [](TStringList& l) { l.InsertObject(4, "x", nullptr); }, 4}));

// The item's text is handed out but its place stays, so the remaining indexes do not shift. A
// short and a long text are both tried because the standard leaves the contents of a moved-from
// string unspecified, and strings commonly store the two lengths differently.
TEST(TStringsTest, TakeStringLeavesAnEmptyItemAndReportsAChange) {
  TStringList list;
  Fill(list, {"short", String(40, 'x')});
  int calls = 0;
  list.OnChange = [&](System::TObject*) { ++calls; };
  EXPECT_EQ(list.TakeString(1), String(40, 'x'));
  EXPECT_EQ(list.TakeString(0), "short");
  EXPECT_EQ(ItemsOf(list), (Items{"", ""}));
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(list.TakeString(2), SysUtils::EStringListError);
}

// The source and the first destination are different classes, so the copy has to work through the
// common base. Objects are checked on the second copy, since the watched list does not keep them.
TEST(TStringsTest, AssignCopiesStringsAndObjects) {
  System::TObject obj;
  TStringList source;
  source.AddObject("a", &obj);
  source.Add("b");
  TWatchedStrings dest;
  dest.Add("old");
  dest.Assign(&source);
  EXPECT_EQ(ItemsOf(dest), (Items{"a", "b"}));
  EXPECT_EQ(dest.States, (std::vector<bool>{true, false})) << "one update around the copy";

  TStringList copy;
  copy.Assign(&source);
  EXPECT_EQ(ItemsOf(copy), (Items{"a", "b"}));
  EXPECT_EQ(copy.Objects(0), &obj);
}

TEST(TStringsTest, AssignFromItselfKeepsTheItems) {
  TStringList list;
  Fill(list, {"a", "b"});
  // Clearing the destination before reading the source would lose everything here, because both
  // are the same list.
  list.Assign(&list);
  EXPECT_EQ(ItemsOf(list), (Items{"a", "b"}));
}

// The refusal must come before the list is cleared, also for null, so that "kept" survives both
// attempts.
TEST(TStringsTest, AssignFromANonListIsRefused) {
  Classes::TPersistent other;
  TStringList list;
  list.Add("kept");
  EXPECT_THROW(list.Assign(&other), SysUtils::EConvertError);
  EXPECT_THROW(list.Assign(nullptr), SysUtils::EConvertError);
  EXPECT_EQ(ItemsOf(list), (Items{"kept"}));
}

TEST(TStringsTest, AddStringsAppendsAndCanDoubleItself) {
  TStringList list;
  Fill(list, {"a", "b"});
  TStringList more;
  Fill(more, {"c"});
  list.AddStrings(more);
  EXPECT_EQ(ItemsOf(list), (Items{"a", "b", "c"}));
  // The list grows while it is being read. A loop that compared with the current Count each time
  // would never reach the end.
  list.AddStrings(list);
  EXPECT_EQ(ItemsOf(list), (Items{"a", "b", "c", "a", "b", "c"}));
}

// The state is reported when the count goes from 0 to 1 and from 1 to 0. The steps between 1 and 2
// report nothing.
TEST(TStringsTest, UpdatesNestAndReportTheStateAtTheOutermostLevel) {
  TWatchedStrings list;
  list.BeginUpdate();
  list.BeginUpdate();
  EXPECT_EQ(list.UpdateCount(), 2);
  list.EndUpdate();
  EXPECT_EQ(list.States, (std::vector<bool>{true}));
  list.EndUpdate();
  EXPECT_EQ(list.States, (std::vector<bool>{true, false}));
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(TStringsTest, ClassRecordsKnowTheirAncestry) {
  TStringList list;
  EXPECT_STREQ(list.ClassName(), "TStringList");
  EXPECT_STREQ(TStrings::StaticClass()->Name, "TStrings");
  // Is looks at the object's own class and its ancestors, so it holds upward from TStringList but
  // not downward from a plain TPersistent.
  EXPECT_TRUE(list.Is<TStrings>());
  EXPECT_TRUE(list.Is<Classes::TPersistent>());
  EXPECT_FALSE(Classes::TPersistent().Is<TStrings>());
}

// ---- OnChange -------------------------------------------------------------

struct ChangeCase {
  const char* name;
  std::function<void(TStringList&)> change;
};

class OnChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(OnChangeTest, RunsOnceAfterTheChange) {
  TStringList list;
  Fill(list, {"a", "b"});
  Items seen;
  int calls = 0;
  list.OnChange = [&](System::TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++calls;
    // The snapshot taken inside the handler is later compared with the final list. They differ if
    // the handler runs too early or if something still changes after it.
    seen = ItemsOf(list);
  };
  GetParam().change(list);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, ItemsOf(list)) << "the handler sees the list after the change";
}

// The operations made of several steps, such as CommaText, AddStrings and Assign, must also report
// once. PutObject writes null over an item that has no object, so a write counts as a change even
// when the value stays the same.
INSTANTIATE_TEST_SUITE_P(
    Changes, OnChangeTest,
    ::testing::Values(ChangeCase{"Add", [](TStringList& l) { l.Add("c"); }},
                      ChangeCase{"Insert", [](TStringList& l) { l.Insert(0, "c"); }},
                      ChangeCase{"Put", [](TStringList& l) { l.Put(1, "c"); }},
                      ChangeCase{"PutObject", [](TStringList& l) { l.PutObject(1, nullptr); }},
                      ChangeCase{"Delete", [](TStringList& l) { l.Delete(0); }},
                      ChangeCase{"Clear", [](TStringList& l) { l.Clear(); }},
                      ChangeCase{"CommaText", [](TStringList& l) { l.SetCommaText("x,y,z"); }},
                      ChangeCase{"Text", [](TStringList& l) { l.SetText("x\r\ny"); }},
                      ChangeCase{"AddStrings", [](TStringList& l) { l.AddStrings(l); }},
                      ChangeCase{"Assign",
                                 [](TStringList& l) {
                                   // This list is destroyed when the function returns, before the
                                   // test reads the result again, so Assign must have copied the
                                   // strings.
                                   TStringList other;
                                   Fill(other, {"p", "q", "r"});
                                   l.Assign(&other);
                                 }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return String(info.param.name); });

TEST(OnChangeUpdateTest, InsideAnUpdateRunsOnceAtTheLastEndUpdate) {
  TStringList list;
  int calls = 0;
  list.OnChange = [&](System::TObject*) { ++calls; };
  list.BeginUpdate();
  list.Add("a");
  list.BeginUpdate();
  list.Add("b");
  // Closes only the inner level, so nothing is reported yet. The deletion that follows still
  // belongs to the outer update and to its single report.
  list.EndUpdate();
  list.Delete(0);
  EXPECT_EQ(calls, 0);
  list.EndUpdate();
  EXPECT_EQ(calls, 1);
  list.Add("c");
  EXPECT_EQ(calls, 2);
}

TEST(OnChangeUpdateTest, AnUpdateWithoutChangesStaysQuiet) {
  TStringList list;
  int calls = 0;
  list.OnChange = [&](System::TObject*) { ++calls; };
  list.BeginUpdate();
  // The list is already empty, so the update has no change to report when it ends.
  list.Clear();
  list.EndUpdate();
  EXPECT_EQ(calls, 0);
  // A change reported in one update is not reported again by the next.
  list.BeginUpdate();
  list.Add("a");
  list.EndUpdate();
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(calls, 1);
}

TEST(OnChangeUpdateTest, ClearingAnEmptyListIsNoChange) {
  TStringList list;
  int calls = 0;
  list.OnChange = [&](System::TObject*) { ++calls; };
  list.Clear();
  // Runs a complete update on the empty list without altering it, so this too must stay silent.
  list.SetCommaText("");
  EXPECT_EQ(calls, 0);
}

}  // namespace
