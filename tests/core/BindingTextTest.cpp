// The binding text: its writer and reader, and the run-time pieces they rest
// on (Fetch, the socket handles, the address factory, the servers' bindings).
// The test links the core package, as the designer's process does.
#include "core/ZvDsnPropEdBinding.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rtl/Packages.h"
#include "runtime/ZarvoCore/ZvServers.h"
#include "runtime/ZarvoCore/ZvSocketHandle.h"
#include "runtime/ZarvoSystem/ZvGlobal.h"
#include "runtime/ZarvoSystem/ZvShortFind.h"

using System::String;
using ZvDsnPropEdBinding::FillHandleList;
using ZvDsnPropEdBinding::GetListValues;
using ZvGlobal::TZvIPVersion;
using ZvSocketHandle::TZvIPAddress;
using ZvSocketHandle::TZvSocketHandle;
using ZvSocketHandle::TZvSocketHandles;

namespace {

constexpr TZvIPVersion V4 = TZvIPVersion::Id_IPv4;
constexpr TZvIPVersion V6 = TZvIPVersion::Id_IPv6;
// A value that is neither IPv4 nor IPv6, as a cast can bring in.
const TZvIPVersion kOutOfRange = static_cast<TZvIPVersion>(2);

struct TBinding {
  String IP;
  int Port;
  TZvIPVersion Version;
  bool operator==(const TBinding&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of TBinding. A version that is neither V4 nor V6 prints as "v?" instead of passing for one of
// them.
std::ostream& operator<<(std::ostream& os, const TBinding& b) {
  const char* version = b.Version == V4 ? "v4" : b.Version == V6 ? "v6" : "v?";
  return os << "{\"" << b.IP << "\", " << b.Port << ", " << version << "}";
}

using TBindings = std::vector<TBinding>;

// Copies the values out in index order, so the result stays valid after the collection is changed,
// cleared or destroyed. Read relies on that: its collection dies on return.
TBindings Contents(const TZvSocketHandles& handles) {
  TBindings out;
  for (int i = 0; i < handles.Count(); ++i) {
    const TZvSocketHandle* h = handles.Items(i);
    out.push_back({h->IP(), h->Port(), h->IPVersion()});
  }
  return out;
}

// Appends through the setters and neither clears first nor goes through the text reader. That lets
// a test plant bindings the reader would refuse, such as port 70000, an empty address or
// kOutOfRange.
void Fill(TZvSocketHandles& handles, const TBindings& bindings) {
  for (const TBinding& b : bindings) {
    TZvSocketHandle* h = handles.Add();
    h->SetIPVersion(b.Version);
    h->SetIP(b.IP);
    h->SetPort(b.Port);
  }
}

TBindings Read(const String& text) {
  TZvSocketHandles handles;
  FillHandleList(text, &handles);
  return Contents(handles);
}

String Write(const TBindings& bindings) {
  TZvSocketHandles handles;
  Fill(handles, bindings);
  return GetListValues(&handles);
}

// Text for SCOPED_TRACE with control characters and NUL bytes made visible.
String Visible(const String& text) {
  String out;
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as below 32. The
    // conversion makes it 195, so that only 0 to 31 are escaped.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32)
      out += "\\x" + SysUtils::Format("%.2x", {static_cast<int>(u)});
    else
      out += c;
  }
  return out;
}

struct TReadCase {
  String Text;
  TBindings Expected;
};

// Expectations that do not abort let the remaining cases run after a failure. The trace lives for
// one pass of the loop and names the text that failed.
void ExpectReads(const std::vector<TReadCase>& cases) {
  for (const TReadCase& c : cases) {
    SCOPED_TRACE("text: '" + Visible(c.Text) + "'");
    EXPECT_EQ(Read(c.Text), c.Expected);
  }
}

using namespace std::string_literals;

class BindingText : public ::testing::Test {
 protected:
  // The unit table registers the run-time units' classes, as in the designer.
  static void SetUpTestSuite() { Package = SysUtils::LoadPackage("ZarvoCoreDesign"); }
  static void TearDownTestSuite() { SysUtils::UnloadPackage(Package); }
  // Static because GoogleTest makes a new fixture object for each test, while the package is
  // loaded once before the first test of the suite and unloaded after the last.
  static inline System::HMODULE Package = 0;
};

// --- Reader ----------------------------------------------------------------

TEST_F(BindingText, ReaderSplitsByTheCommaTextRule) {
  ExpectReads({
      {"", {}},
      {"   ", {}},
      {"\t\r\n \x01", {}},
      {",", {}},
      {",,,", {}},
      {"\"\"", {}},
      {"127.0.0.1:80", {{"127.0.0.1", 80, V4}}},
      {"127.0.0.1:80,[::1]:81", {{"127.0.0.1", 80, V4}, {"::1", 81, V6}}},
      // A blank, or any character 1 to 32, separates like a comma.
      {"127.0.0.1:80 [::1]:81", {{"127.0.0.1", 80, V4}, {"::1", 81, V6}}},
      {"127.0.0.1:80\t[::1]:81\x1f" "1.2.3.4:82", {{"127.0.0.1", 80, V4}, {"::1", 81, V6}, {"1.2.3.4", 82, V4}}},
      {"  127.0.0.1:80 ,  [::1]:81  ", {{"127.0.0.1", 80, V4}, {"::1", 81, V6}}},
      {"127.0.0.1:80,,[::1]:81", {{"127.0.0.1", 80, V4}, {"::1", 81, V6}}},
      {",127.0.0.1:80", {{"127.0.0.1", 80, V4}}},
      {"127.0.0.1:80,", {{"127.0.0.1", 80, V4}}},
      {"127.0.0.1: 80", {}},
      {"\"127.0.0.1:80\"", {{"127.0.0.1", 80, V4}}},
      {"\"127.0.0.1:80\",\"[::1]:81\"", {{"127.0.0.1", 80, V4}, {"::1", 81, V6}}},
      {"\"127.0.0.1:80\"[::1]:81", {{"127.0.0.1", 80, V4}, {"::1", 81, V6}}},
      // Inside quotes a blank belongs to the item: the port text " 80" is no integer.
      {"\"127.0.0.1: 80\"", {}},
      {"\"127.0.0.1:8\"\"0\"", {}},
      // An unterminated quote takes the rest of the text as one item.
      {"\"127.0.0.1:80", {{"127.0.0.1", 80, V4}}},
      {"\"127.0.0.1:80,[::1]:81", {}},
      // NUL is an ordinary character: it spoils only the item it is in.
      {"127.0.0.1:80\0,[::1]:81"s, {{"::1", 81, V6}}},
      {"127.0.0.1\0:80,[::1]:81"s, {{"::1", 81, V6}}},
      {"[::1\0]:80,1.2.3.4:5"s, {{"1.2.3.4", 5, V4}}},
  });
}

TEST_F(BindingText, ReaderTakesTheVersionFromTheBracketsAlone) {
  ExpectReads({
      {"[::1]:80", {{"::1", 80, V6}}},
      {"[::]:0", {{"::", 0, V6}}},
      {"[2001:db8::1]:443", {{"2001:db8::1", 443, V6}}},
      {"[::ffff:1.2.3.4]:80", {{"::ffff:1.2.3.4", 80, V6}}},
      {"[127.0.0.1]:80", {{"127.0.0.1", 80, V6}}},
      // The address is kept as typed, not in a canonical form.
      {"[0:0:0:0:0:0:0:1]:80", {{"0:0:0:0:0:0:0:1", 80, V6}}},
      {"[::FFFF:1.2.3.4]:80", {{"::FFFF:1.2.3.4", 80, V6}}},
      {"[::1]", {}},
      {"[::1]80", {}},
      {"[::1]:", {}},
      {"[::1]:80]:81", {}},
      {"[]:80", {}},
      {"[[::1]]:80", {}},
      {"[::1:80", {}},
      {"::1:80", {}},
      {"::1", {}},
      {":80", {}},
      {"1.2.3.4]:80", {}},
      {"0.0.0.0:80", {{"0.0.0.0", 80, V4}}},
      {"255.255.255.255:1", {{"255.255.255.255", 1, V4}}},
  });
}

// Ports through the platform's StrToIntDef: an optional sign and decimal
// digits that fit in 32 bits, nothing else.
TEST_F(BindingText, ReaderAcceptsPortsFrom0To65535Only) {
  // There are two ways to fail here. 2147483647 and -2147483648 convert and are then refused by
  // the range, while "80:81", "0x50" and the thousand nines do not convert at all. A thousand
  // leading zeros do no harm, because the limit is on the value and not on the number of digits.
  ExpectReads({
      {"127.0.0.1:0", {{"127.0.0.1", 0, V4}}},
      {"127.0.0.1:65535", {{"127.0.0.1", 65535, V4}}},
      {"[::1]:65535", {{"::1", 65535, V6}}},
      {"127.0.0.1:65536", {}},
      {"[::1]:65536", {}},
      {"127.0.0.1:-1", {}},
      {"[::1]:-1", {}},
      {"127.0.0.1:80:81", {}},
      {"127.0.0.1:", {}},
      {"127.0.0.1", {}},
      {"127.0.0.1:+80", {{"127.0.0.1", 80, V4}}},
      {"127.0.0.1:-0", {{"127.0.0.1", 0, V4}}},
      {"127.0.0.1:0080", {{"127.0.0.1", 80, V4}}},
      {"127.0.0.1:+", {}},
      {"127.0.0.1:0x50", {}},
      {"127.0.0.1:80a", {}},
      {"127.0.0.1:2147483647", {}},
      {"127.0.0.1:-2147483648", {}},
      // 2^32 + 80: a conversion that wrapped would read port 80.
      {"127.0.0.1:4294967376", {}},
      {"127.0.0.1:" + String(1000, '9'), {}},
      {"127.0.0.1:" + String(1000, '0') + "80", {{"127.0.0.1", 80, V4}}},
  });
}

TEST_F(BindingText, ReaderKeepsDuplicatesAndDropsBadItemsOneByOne) {
  // The good items stand between bad ones, so a reader that stopped at the first bad item would
  // lose ports 2 and 3. The bad ones are a host name, an octet above 255, an octet with a leading
  // zero and an address with a zone id.
  ExpectReads({
      {"0.0.0.0:80,0.0.0.0:80", {{"0.0.0.0", 80, V4}, {"0.0.0.0", 80, V4}}},
      {"localhost:80,1.2.3.4:1,256.0.0.1:80,[::1]:2,01.2.3.4:80,[::1%lo]:80,1.2.3.4:3",
       {{"1.2.3.4", 1, V4}, {"::1", 2, V6}, {"1.2.3.4", 3, V4}}},
  });
}

TEST_F(BindingText, ReaderClearsTheCollectionFirstWhateverTheText) {
  const std::vector<TReadCase> cases = {
      {"", {}}, {"   ", {}}, {"nothing usable", {}}, {"[::1]", {}}, {"9.9.9.9:9", {{"9.9.9.9", 9, V4}}},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE("text: '" + c.Text + "'");
    TZvSocketHandles handles;
    // Two bindings are there beforehand, so a reader that only appended, or that returned early on
    // empty or useless text, would leave them behind and fail the comparison.
    Fill(handles, {{"1.1.1.1", 1, V4}, {"::2", 2, V6}});
    FillHandleList(c.Text, &handles);
    EXPECT_EQ(Contents(handles), c.Expected);
  }
}

TEST_F(BindingText, ReaderBracketsNothingWithBeginUpdate) {
  // Update is the collection's own change hook. Overriding it counts the reports as they arrive,
  // without changing how the collection behaves.
  struct TWatched : TZvSocketHandles {
    void Update(Classes::TCollectionItem*) override { ++Reports; }
    int Reports = 0;
  } handles;
  Fill(handles, {{"1.1.1.1", 1, V4}});
  // Fill has already caused reports of its own, so the count starts again here. The exact 4
  // expected below also means that setting the version, address and port adds no report; an update
  // bracket around the whole read would have merged them into one.
  handles.Reports = 0;
  FillHandleList("1.2.3.4:1,1.2.3.4:2,1.2.3.4:3", &handles);
  // One report for the clearing, one per added binding: nothing held them back.
  EXPECT_EQ(handles.Reports, 4);
}

// The collection reports each Add; this one fails the report of the Add that
// makes its count FailAt.
struct TFailingHandles : TZvSocketHandles {
  // A null item means that the collection as a whole changed, as it does on an Add. Reports about
  // a single item pass without an error.
  void Update(Classes::TCollectionItem* item) override {
    if (!item && Count() == FailAt) throw SysUtils::EListError("out of bindings");
  }
  // No count equals -1, so the collection works normally until a test sets this.
  int FailAt = -1;
};

TEST_F(BindingText, ReaderLetsACollectionErrorPassAndKeepsWhatItAdded) {
  TFailingHandles handles;
  // Four old bindings are put in before FailAt is set, since otherwise the third Add of Fill would
  // throw. Starting above 3 also matters for the clearing: if it reported after each removal, it
  // would throw at three left, and the old addresses would show up in the comparisons below.
  Fill(handles, {{"9.9.9.9", 9, V4}, {"::9", 9, V6}, {"8.8.8.8", 8, V4}, {"::8", 8, V6}});
  handles.FailAt = 3;
  EXPECT_THROW(FillHandleList("1.1.1.1:1,[::2]:2,3.3.3.3:3,4.4.4.4:4", &handles), SysUtils::EListError);
  // The third Add appended its binding before its report failed; nothing came after.
  ASSERT_EQ(handles.Count(), 3);
  // Only the first two are compared. The third Add threw before handing back its handle, so that
  // binding is in the collection but never got its address and port.
  EXPECT_EQ(Contents(handles)[0], (TBinding{"1.1.1.1", 1, V4}));
  EXPECT_EQ(Contents(handles)[1], (TBinding{"::2", 2, V6}));
}

// --- Writer ----------------------------------------------------------------

TEST_F(BindingText, WriterFormatsEachBindingByItsVersion) {
  struct TCase {
    TBindings Bindings;
    String Expected;
  };
  // The writer joins one text per binding, so n bindings give n-1 commas even where a text is
  // empty: two bindings of an unknown version give ",". The "%s%d" case shows that the address is
  // written as data and not taken as a format. "::1" as V4 comes out without brackets, a text that
  // the reader refuses.
  const std::vector<TCase> cases = {
      {{}, ""},
      {{{"0.0.0.0", 80, V4}}, "0.0.0.0:80"},
      {{{"0.0.0.0", 80, V4}, {"::1", 81, V6}}, "0.0.0.0:80,[::1]:81"},
      {{{"127.0.0.1", 80, V6}}, "[127.0.0.1]:80"},
      {{{"::1", 80, V4}}, "::1:80"},
      // Nothing is checked on writing.
      {{{"127.0.0.1", 70000, V4}}, "127.0.0.1:70000"},
      {{{"::1", -5, V6}}, "[::1]:-5"},
      {{{"127.0.0.1", INT_MIN, V4}}, "127.0.0.1:-2147483648"},
      {{{"", 80, V4}}, ":80"},
      {{{"", 80, V6}}, "[]:80"},
      {{{"not an address", 1, V4}}, "not an address:1"},
      {{{"%s%d", 1, V4}}, "%s%d:1"},
      // A version that is neither leaves an empty place between the commas.
      {{{"1.2.3.4", 1, V4}, {"5.6.7.8", 2, kOutOfRange}, {"::1", 3, V6}}, "1.2.3.4:1,,[::1]:3"},
      {{{"5.6.7.8", 2, kOutOfRange}}, ""},
      {{{"5.6.7.8", 2, kOutOfRange}, {"5.6.7.8", 2, kOutOfRange}}, ","},
      {{{"5.6.7.8", 2, kOutOfRange}, {"::1", 3, V6}}, ",[::1]:3"},
      {{{"0.0.0.0", 80, V4}, {"0.0.0.0", 80, V4}}, "0.0.0.0:80,0.0.0.0:80"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("expected: '" + c.Expected + "'");
    EXPECT_EQ(Write(c.Bindings), c.Expected);
  }
}

TEST_F(BindingText, WhatTheWriterWritesTheReaderReadsBack) {
  // These bindings stay within what the reader accepts: addresses the factory takes, V6 for those
  // that need brackets, and ports from 0 to 65535, both ends included. Outside these limits the
  // round trip loses bindings, as the next test shows.
  const std::vector<TBindings> cases = {
      {},
      {{"0.0.0.0", 80, V4}, {"::1", 81, V6}},
      {{"127.0.0.1", 80, V6}},
      {{"127.0.0.1", 0, V4}, {"255.255.255.255", 65535, V4}, {"::", 0, V6}, {"::ffff:1.2.3.4", 65535, V6}},
      {{"1.2.3.4", 5, V4}, {"1.2.3.4", 5, V4}},
  };
  for (const TBindings& bindings : cases) {
    String text = Write(bindings);
    SCOPED_TRACE("text: '" + text + "'");
    EXPECT_EQ(Read(text), bindings);
    // Checks the other direction too: reading the text and writing it again must give the same
    // characters, with order and duplicates kept.
    EXPECT_EQ(Write(Read(text)), text);
  }
}

TEST_F(BindingText, WrittenBindingsThatTheReaderRefusesAreDropped) {
  struct TCase {
    TBindings Written;
    TBindings ReadBack;
  };
  const std::vector<TCase> cases = {
      {{{"127.0.0.1", 70000, V4}, {"::1", 81, V6}}, {{"::1", 81, V6}}},
      {{{"127.0.0.1", -1, V4}}, {}},
      // The address factory refuses the empty address.
      {{{"", 80, V4}, {"", 80, V6}}, {}},
      {{{"::1", 80, V4}}, {}},
      {{{"1.2.3.4", 1, V4}, {"5.6.7.8", 2, kOutOfRange}, {"::1", 3, V6}}, {{"1.2.3.4", 1, V4}, {"::1", 3, V6}}},
  };
  for (const TCase& c : cases) {
    String text = Write(c.Written);
    SCOPED_TRACE("text: '" + text + "'");
    EXPECT_EQ(Read(text), c.ReadBack);
  }
}

// --- What the binding text rests on ----------------------------------------

TEST(AddressFactory, AcceptsWhatInetPtonAccepts) {
  struct TCase {
    String Text;
    TZvIPVersion Version;
    String Canonical;
  };
  const std::vector<TCase> cases = {
      {"0.0.0.0", V4, "0.0.0.0"},
      {"127.0.0.1", V4, "127.0.0.1"},
      {"255.255.255.255", V4, "255.255.255.255"},
      {"::", V6, "::"},
      {"::1", V6, "::1"},
      {"0:0:0:0:0:0:0:1", V6, "::1"},
      {"2001:0db8:0000:0000:0000:ff00:0042:8329", V6, "2001:db8::ff00:42:8329"},
      {"FE80::1", V6, "fe80::1"},
      {"::ffff:1.2.3.4", V6, "::ffff:1.2.3.4"},
      {"1:2:3:4:5:6:1.2.3.4", V6, "1:2:3:4:5:6:102:304"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::unique_ptr<TZvIPAddress> address = TZvIPAddress::MakeAddressObject(c.Text);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->AddrType(), c.Version);
    EXPECT_EQ(address->IPAsString(), c.Canonical);
  }
}

TEST(AddressFactory, RefusesEverythingElse) {
  // glibc refuses leading zeros in a dotted quad, zone ids and any blank.
  for (const String& text :
       {""s, "1.2.3"s, "1.2.3.4.5"s, "256.1.1.1"s, "01.2.3.4"s, "1.2.3.04"s, "0x1.2.3.4"s, "+1.2.3.4"s, "1.2.3.4 "s,
        " 1.2.3.4"s, "::1%lo"s, "fe80::1%eth0"s, " ::1"s, "::1 "s, "[::1]"s, ":::"s, "1::2::3"s, "1:2:3:4:5:6:7:8:9"s,
        "::00001"s, "::ffff:01.2.3.4"s, "localhost"s, "1.2.3.4\0"s, "::1\0"s, "1.2.3.4\0garbage"s, "\0::1"s}) {
    SCOPED_TRACE("text: '" + Visible(text) + "'");
    EXPECT_TRUE(TZvIPAddress::MakeAddressObject(text) == nullptr);
  }
}

TEST(AddressFactory, ObjectsAliveTogetherKeepTheirOwnAddresses) {
  // One object at a time may live in storage of the class's own; the others
  // must not share it, whichever order they are freed in and on any thread.
  auto check = [](int round) {
    const String texts[] = {"10.0.0." + SysUtils::IntToStr(round % 250), "::" + SysUtils::IntToStr(round % 9000 + 1000),
                            "192.168.1." + SysUtils::IntToStr(round % 250)};
    std::unique_ptr<TZvIPAddress> a = TZvIPAddress::MakeAddressObject(texts[0]);
    std::unique_ptr<TZvIPAddress> b = TZvIPAddress::MakeAddressObject(texts[1]);
    std::unique_ptr<TZvIPAddress> c = TZvIPAddress::MakeAddressObject(texts[2]);
    // Odd rounds free the first object while the other two live, so the object made below may take
    // over its storage. In even rounds the new object is made before the assignment frees the old
    // one, so four are alive for a moment.
    if (round % 2) a.reset();
    bool ok = (!a || a->IPAsString() == texts[0]) && b->IPAsString() == texts[1] && c->IPAsString() == texts[2];
    a = TZvIPAddress::MakeAddressObject(texts[0]);
    return ok && a->IPAsString() == texts[0];
  };
  for (int round = 0; round < 4; ++round) EXPECT_TRUE(check(round)) << "round " << round;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // The workers only count failures, in an atomic, and the main thread judges the total after
      // joining them all. With 20000 rounds on each of four threads, making and freeing overlap
      // often enough to bring out shared storage.
      for (int round = 0; round < 20000; ++round)
        if (!check(round)) ++failures;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(Fetch, SplitsAtTheFirstDelimiter) {
  struct TCase {
    String Text;
    String Delim;
    bool Delete;
    bool CaseSensitive;
    String Result;
    String Rest;
  };
  // Without a match the result is the whole text, and the rest is empty when deleting or untouched
  // when not. An empty delimiter counts as no match. Ignoring case folds ASCII letters only, so
  // \xC4 does not match \xE4. The literal "a\xC4" "b" is split because b is a hexadecimal digit
  // and would join the escape.
  const std::vector<TCase> cases = {
      {"a:b", ":", true, true, "a", "b"},
      {"a:b:c", ":", true, true, "a", "b:c"},
      {":b", ":", true, true, "", "b"},
      {"a:", ":", true, true, "a", ""},
      {"abc", ":", true, true, "abc", ""},
      {"", ":", true, true, "", ""},
      {"::1]:80", "]:", true, true, "::1", "80"},
      {"a]b]:c]:d", "]:", true, true, "a]b", "c]:d"},
      {"ab", "abc", true, true, "ab", ""},
      {"abc", "", true, true, "abc", ""},
      {"a\0:b"s, ":", true, true, "a\0"s, "b"},
      {"a:b", ":", false, true, "a", "a:b"},
      {"abc", ":", false, true, "abc", "abc"},
      {"aXb", "x", true, true, "aXb", ""},
      {"aXb", "x", true, false, "a", "b"},
      {"axbXc", "X", true, false, "a", "bXc"},
      {"a]X:b", "]x:", true, false, "a", "b"},
      {"aXYb", "xy", false, false, "a", "aXYb"},
      {"a\xC4" "b", "\xE4", true, false, "a\xC4" "b", ""},
      // Heads too long for a string's own buffer keep the text's storage.
      {"2001:db8:1234:5678::abcd]:80", "]:", true, true, "2001:db8:1234:5678::abcd", "80"},
      {"0123456789abcdefgh:0123456789abcdefgh", ":", true, true, "0123456789abcdefgh", "0123456789abcdefgh"},
      {"0123456789abcdef:", ":", true, true, "0123456789abcdef", ""},
      {"0123456789abcdef:x", ":", false, true, "0123456789abcdef", "0123456789abcdef:x"},
      {"0123456789ABCDEFx:", "X:", true, false, "0123456789ABCDEF", ""},
      // A two-character delimiter: its first character alone, at the end,
      // or repeated, is no match.
      {"a]", "]:", true, true, "a]", ""},
      {"]]:x", "]:", true, true, "]", "x"},
      {"a]b:c", "]:", true, true, "a]b:c", ""},
      {String(70, 'a') + ":b", ":", true, true, String(70, 'a'), "b"},
      {String(70, 'a') + "]:b", "]:", true, true, String(70, 'a'), "b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("'" + Visible(c.Text) + "' at '" + c.Delim + "'" + (c.Delete ? " delete" : "") +
                 (c.CaseSensitive ? " case" : ""));
    // Fetch cuts the string it is given, so each case works on a copy, which is then compared with
    // Rest.
    String text = c.Text;
    EXPECT_EQ(ZvGlobal::Fetch(text, c.Delim, c.Delete, c.CaseSensitive), c.Result);
    EXPECT_EQ(text, c.Rest);
  }
}

// The word-at-a-time search against a plain one, for every length up to past
// the memchr hand-over and every position of the character, among bytes that
// differ from it in one bit (the has-a-zero-byte test's hard cases) and with a
// second match after the first.
TEST(FindShort, FindsTheFirstMatchAtEveryLengthAndPosition) {
  for (char c : {'\0', ':', ']', '\x80', '\xFF'}) {
    for (std::size_t n = 0; n <= ZvGlobal::kShortFindMax + 9; ++n) {
      String text(n, '\0');
      // Flipping one bit, a different one at each of eight neighbouring places, gives bytes that
      // are never c itself. For ':' (0x3A) they start 0x3B, 0x38, 0x3E, so the only matches are
      // those planted below.
      for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(c ^ (1 << (i % 8)));
      // The round with at equal to n plants nothing and covers the search without a match; for n =
      // 0 it is the only round.
      for (std::size_t at = 0; at <= n; ++at) {
        String probe = text;
        if (at < n) probe[at] = c;
        if (at + 3 < n) probe[at + 3] = c;
        SCOPED_TRACE("char " + std::to_string(static_cast<unsigned char>(c)) + ", length " + std::to_string(n) +
                     ", at " + std::to_string(at));
        // find gives npos when there is no match, and min turns that into n, which is what
        // FindShort returns then. With length 10 and at = 2 the character stands at 2 and 5, and 2
        // is expected.
        std::size_t expected = std::min(probe.find(c), n);
        ASSERT_EQ(ZvGlobal::FindShort(probe.data(), n, c), expected);
      }
    }
  }
}

TEST(Fetch, DefaultsToDeletingAndMatchingCase) {
  // The capital X comes first so that the defaults show: if case were ignored, the result would be
  // "a" and the rest "bxc".
  String text = "aXbxc";
  EXPECT_EQ(ZvGlobal::Fetch(text, "x"), "aXb");
  EXPECT_EQ(text, "c");
}

TEST(ZvGlobalHelpers, IsNumericAndMin) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(ZvGlobal::IsNumeric(c)) << c;
  // '/' and ':' are the ASCII neighbours of '0' and '9', so they catch a range that is one too
  // wide. '\xB2' is negative where char is signed. The failure message prints the number because
  // NUL and a blank would not be visible.
  for (char c : {'/', ':', 'a', 'O', ' ', '\0', '\xB2'}) EXPECT_FALSE(ZvGlobal::IsNumeric(c)) << int(c);
  EXPECT_EQ(ZvGlobal::Min(1, 2), 1);
  EXPECT_EQ(ZvGlobal::Min(2, 1), 1);
  EXPECT_EQ(ZvGlobal::Min(-3, 2), -3);
  // A minimum found by subtracting would overflow on this pair.
  EXPECT_EQ(ZvGlobal::Min(INT_MAX, INT_MIN), INT_MIN);
  EXPECT_EQ(ZvGlobal::Min(7, 7), 7);
}

TEST_F(BindingText, SocketHandlesAreACollectionOfIPv4DefaultBindings) {
  TZvSocketHandles handles;
  TZvSocketHandle* first = handles.Add();
  EXPECT_EQ(Contents(handles), (TBindings{{"", 0, V4}}));
  first->SetIPVersion(V6);
  first->SetIP("::1");
  first->SetPort(81);
  TZvSocketHandle* second = handles.Add();
  EXPECT_EQ(second->Index(), 1);
  EXPECT_EQ(handles.Items(0), first);
  EXPECT_EQ(Contents(handles), (TBindings{{"::1", 81, V6}, {"", 0, V4}}));

  // The copy starts with a binding of its own to show that Assign replaces the contents instead of
  // adding to them. It makes new items, so the two collections share none.
  TZvSocketHandles copy;
  Fill(copy, {{"9.9.9.9", 9, V4}});
  copy.Assign(&handles);
  EXPECT_EQ(Contents(copy), Contents(handles));
  EXPECT_NE(copy.Items(0), first);

  // Deleting an item takes it out of its collection, and the second binding moves up to index 0.
  // The pointer first must not be used after this.
  delete first;
  EXPECT_EQ(Contents(handles), (TBindings{{"", 0, V4}}));
  handles.Clear();
  EXPECT_EQ(handles.Count(), 0);
  EXPECT_THROW(handles.Items(0), SysUtils::EListError);
}

TEST_F(BindingText, BindingsAreMadeAndFreedOnAnyThread) {
  // The main thread reuses freed bindings' storage; other threads use the
  // heap. Bindings that change threads between making and freeing must stay
  // whole either way.
  const String text = "0.0.0.0:80,[::1]:81,[2001:db8:1234:5678::abcd]:82,192.168.100.200:65535";
  const TBindings expected = {{"0.0.0.0", 80, V4},
                              {"::1", 81, V6},
                              {"2001:db8:1234:5678::abcd", 82, V6},
                              {"192.168.100.200", 65535, V4}};
  // Several rounds are needed for storage freed in one round to be taken up again in the next.
  for (int round = 0; round < 3; ++round) {
    auto made = std::make_unique<TZvSocketHandles>();
    FillHandleList(text, made.get());
    std::unique_ptr<TZvSocketHandles> fromWorker;
    std::thread worker([&] {
      made.reset();  // made on the main thread, freed here
      fromWorker = std::make_unique<TZvSocketHandles>();
      FillHandleList(text, fromWorker.get());
    });
    // The join must come before fromWorker is read, since the worker writes that pointer without a
    // lock.
    worker.join();
    EXPECT_EQ(Contents(*fromWorker), expected);
    FillHandleList(text, fromWorker.get());  // made there, freed here
    EXPECT_EQ(Contents(*fromWorker), expected);
  }
}

TEST_F(BindingText, SocketHandleAssignsOnlyFromAnotherHandle) {
  TZvSocketHandles handles;
  Fill(handles, {{"::1", 81, V6}, {"", 0, V4}});
  // The target starts out empty and V4, so the result shows that the version is copied along with
  // the address and port.
  handles.Items(1)->Assign(handles.Items(0));
  EXPECT_EQ(Contents(handles), (TBindings{{"::1", 81, V6}, {"::1", 81, V6}}));
  EXPECT_THROW(handles.Items(0)->Assign(&handles), SysUtils::EConvertError);
}

TEST_F(BindingText, SocketHandlesCarryTypeInformation) {
  // Finding the classes by name depends on the package that the fixture loads; StaticClass alone
  // would not show that they are registered.
  ASSERT_EQ(Classes::GetClass("TZvSocketHandles"), TZvSocketHandles::StaticClass()) << "registered by the unit";
  ASSERT_EQ(Classes::GetClass("TZvSocketHandle"), TZvSocketHandle::StaticClass());
  EXPECT_TRUE(TZvSocketHandles::StaticClass()->InheritsFrom(Classes::TCollection::StaticClass()));
  EXPECT_TRUE(TZvSocketHandle::StaticClass()->InheritsFrom(Classes::TCollectionItem::StaticClass()));

  TZvSocketHandles handles;
  TZvSocketHandle* h = handles.Add();
  System::TClass cls = h->ClassType();
  const System::TPropInfo* ip = cls->FindProp("IP");
  const System::TPropInfo* port = cls->FindProp("Port");
  const System::TPropInfo* version = cls->FindProp("IPVersion");
  ASSERT_TRUE(ip && port && version);
  EXPECT_EQ(ip->PropType()->Kind, System::TTypeKind::tkString);
  EXPECT_EQ(port->PropType()->Kind, System::TTypeKind::tkInteger);
  EXPECT_EQ(version->PropType()->Kind, System::TTypeKind::tkEnumeration);
  EXPECT_EQ(version->PropType()->EnumNames, (std::vector<String>{"Id_IPv4", "Id_IPv6"}));
  // Writes through the property information, as a designer would, and reads back through the
  // ordinary getters. Ordinal 1 has to mean Id_IPv6, so the order of EnumNames and the enum's
  // values must agree; the last two checks pin those values.
  ip->SetStr(h, "::2");
  port->SetOrd(h, 82);
  version->SetOrd(h, 1);
  EXPECT_EQ(Contents(handles), (TBindings{{"::2", 82, V6}}));
  EXPECT_EQ(version->GetOrd(h), 1);
  EXPECT_EQ(static_cast<int>(V4), 0);
  EXPECT_EQ(static_cast<int>(V6), 1);
}

TEST_F(BindingText, ServersPublishTheirOwnBindings) {
  ZvCustomTCPServer::TZvTCPServer tcp(nullptr);
  ZvCustomTCPServer::TZvTCPServer tcp2(nullptr);
  ZvUDPServer::TZvUDPServer udp(nullptr);
  ASSERT_NE(tcp.Bindings(), nullptr);
  ASSERT_NE(udp.Bindings(), nullptr);
  EXPECT_NE(tcp.Bindings(), tcp2.Bindings());
  EXPECT_EQ(tcp.Bindings()->Count(), 0);
  tcp.SetDefaultPort(8080);
  EXPECT_EQ(tcp.GetDefaultPort(), 8080);

  // The servers are of different classes, so they are held by their common base, each beside the
  // collection its own getter returns. GetObj must give that same object and not a copy.
  std::vector<std::pair<Classes::TComponent*, TZvSocketHandles*>> servers = {{&tcp, tcp.Bindings()},
                                                                             {&udp, udp.Bindings()}};
  for (auto [server, bindings] : servers) {
    SCOPED_TRACE(server->ClassName());
    const System::TPropInfo* prop = server->ClassType()->FindProp("Bindings");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->PropType()->Kind, System::TTypeKind::tkClass);
    EXPECT_EQ(prop->PropType(), &TZvSocketHandles::StaticClass()->TypeInfo);
    // The property cannot be assigned as a whole. Bindings are changed inside the collection that
    // the server owns, which is why FillHandleList and the editor work on the object itself.
    EXPECT_FALSE(prop->IsWritable());
    EXPECT_EQ(prop->GetObj(server), bindings);
    ASSERT_NE(server->ClassType()->FindProp("DefaultPort"), nullptr);
  }
}

}  // namespace
