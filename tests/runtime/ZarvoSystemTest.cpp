// The run-time system package's helpers and its stack: the global stack's
// life, the host's real addresses and the system's services database.
#include "runtime/ZarvoSystem/ZvStack.h"

#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ZarvoSystem/ZvGlobal.h"
#include "runtime/ZarvoSystem/ZvStackBSDBase.h"

using System::String;
using ZvStack::GStack;
using ZvStack::TZvStack;
using ZvStackBSDBase::GBSDStack;

namespace {

// Copies the strings out, so a result can still be compared after the stack has refilled the list
// it came from.
std::vector<String> Items(const Classes::TStrings& list) {
  std::vector<String> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

TEST(Stack, MakeSetsTheGlobalAndFreeingClearsIt) {
  // The stack is global to the program, so the tests here depend on each one freeing its own
  // before the next starts.
  ASSERT_EQ(GStack, nullptr);
  ASSERT_EQ(GBSDStack(), nullptr);
  {
    std::unique_ptr<TZvStack> stack = TZvStack::Make();
    EXPECT_EQ(GStack, stack.get());
    // The cast to the base class makes both sides the same pointer type before they are compared.
    EXPECT_EQ(static_cast<TZvStack*>(GBSDStack()), stack.get());
  }
  EXPECT_EQ(GStack, nullptr);
  EXPECT_EQ(GBSDStack(), nullptr);
}

TEST(Stack, MakeRefusesASecondGlobal) {
  std::unique_ptr<TZvStack> stack = TZvStack::Make();
  EXPECT_THROW(TZvStack::Make(), ZvGlobal::EZvException);
  // The refused call must leave the first stack in place as the global.
  EXPECT_EQ(GStack, stack.get());
}

TEST(Stack, ListsTheHostsIPv4AddressesOnceEach) {
  std::unique_ptr<TZvStack> stack = TZvStack::Make();
  const Classes::TStringList& addresses = stack->ListLocalAddresses();
  const std::vector<String> items = Items(addresses);
  EXPECT_NE(std::find(items.begin(), items.end(), "127.0.0.1"), items.end());
  for (const String& a : items) {
    in_addr parsed{};
    // inet_pton gives 1 only for a well-formed dotted IPv4 address; a host name or an IPv6 address
    // gives 0.
    EXPECT_EQ(inet_pton(AF_INET, a.c_str(), &parsed), 1) << a;
  }
  EXPECT_EQ(std::set<String>(items.begin(), items.end()).size(), items.size());
  // The stack keeps the list: a second call refills the same one.
  EXPECT_EQ(&stack->ListLocalAddresses(), &addresses);
  // The reference now shows the refilled list, while the copy holds the first answer; they agree
  // as long as the host's addresses do not change between the calls.
  EXPECT_EQ(Items(addresses), items);
}

// A stack whose answer changes with every question.
class TCountingStack : public TZvStack {
 protected:
  void GetLocalAddresses(Classes::TStrings& addresses) const override {
    addresses.Clear();
    addresses.Add(std::to_string(++FCalls));
  }

 private:
  // Mutable because the overridden method is const and still has to count its calls.
  mutable int FCalls = 0;
};

TEST(Stack, AsksForTheLocalAddressesAfreshOnEveryCall) {
  TCountingStack stack;
  const Classes::TStringList& first = stack.ListLocalAddresses();
  EXPECT_EQ(Items(first), std::vector<String>{"1"});
  EXPECT_EQ(&stack.ListLocalAddresses(), &first);
  // The same reference read "1" before the second call and reads "2" after it, so the answer is
  // not cached and earlier references follow the refill.
  EXPECT_EQ(Items(first), std::vector<String>{"2"});
}

TEST(Stack, AGlobalThatIsNoBSDStackHasNoBSDView) {
  {
    TCountingStack stack;
    // Put in place by hand, since constructing this stack directly does not go through Make. Its
    // destructor clears the global at the end of the block.
    GStack = &stack;
    EXPECT_EQ(GBSDStack(), nullptr);
  }
  EXPECT_EQ(GStack, nullptr);
}

struct TServiceCase {
  int Port;
  std::vector<String> Names;
};

// Debian's netbase: tcp's name first, then udp's unless it is the same (21 is
// ftp on tcp and fsp on udp, 7 echo on both); 12345 and 0 have none; the
// others are no ports, and 65616 must not be taken for 80 (65616 mod 65536).
const TServiceCase kServiceCases[] = {
    {21, {"ftp", "fsp"}}, {25, {"smtp"}}, {80, {"http"}}, {110, {"pop3"}}, {143, {"imap2"}},
    {2628, {"dict"}},     {7, {"echo"}},  {12345, {}},    {0, {}},         {-1, {}},
    {65616, {}},          {INT_MAX, {}},  {INT_MIN, {}},
};

TEST(Stack, ListsThePortServicesOfTheServicesDatabase) {
  std::unique_ptr<TZvStack> stack = TZvStack::Make();
  for (const TServiceCase& c : kServiceCases) {
    std::unique_ptr<Classes::TStringList> names = GBSDStack()->ListPortServices(c.Port);
    // A port without a service gives an empty list and not null, so callers need no null check.
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(Items(*names), c.Names) << "port " << c.Port;
  }
}

TEST(Stack, ListsPortServicesFromSeveralThreadsAtOnce) {
  std::unique_ptr<TZvStack> stack = TZvStack::Make();
  const ZvStackBSDBase::TZvStackBSDBase* bsd = GBSDStack();
  // Sized before the threads start and never grown, so the references they capture stay valid.
  // Each thread writes only its own element, which needs no lock.
  std::vector<std::vector<String>> seen(4);
  std::vector<std::thread> threads;
  for (auto& names : seen)
    threads.emplace_back([bsd, &names] {
      for (int i = 0; i < 200; ++i) names = Items(*bsd->ListPortServices(80));
    });
  for (std::thread& t : threads) t.join();
  for (const auto& names : seen) EXPECT_EQ(names, std::vector<String>{"http"});
}

TEST(ZvPorts, AscendingValidPortsEachOnce) {
  const auto ports = ZvGlobal::ZvPorts();
  // Asserted because front() and back() below need at least one port.
  ASSERT_FALSE(ports.empty());
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
  // Comparing neighbours finds all repeats only in a sorted list, which the line above checks.
  EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end());
  EXPECT_GT(ports.front(), 0);
  EXPECT_LE(ports.back(), 65535);
}

TEST(IsNumeric, OnlyTheTenDecimalDigits) {
  struct TCase {
    char C;
    bool Digit;
  };
  // '/' and ':' are the characters just before '0' and just after '9'. The last three are negative
  // where char is signed, so they catch a test that mishandles the sign or takes Latin-1's
  // superscript two, 0xb2, for a digit.
  const TCase cases[] = {{'0', true},     {'5', true},     {'9', true},    {'/', false},  {':', false},
                         {'a', false},    {'O', false},    {' ', false},   {'\0', false}, {'\x7f', false},
                         {'\xb2', false}, {'\xd9', false}, {'\xff', false}};
  for (const TCase& c : cases) EXPECT_EQ(ZvGlobal::IsNumeric(c.C), c.Digit) << static_cast<int>(c.C);
}

TEST(Min, TheSmallerOfTwo) {
  struct TCase {
    int A, B, Min;
  };
  // The pair INT_MIN and INT_MAX would go wrong if the comparison were made by subtracting, as the
  // difference overflows an int.
  const TCase cases[] = {{1, 2, 1}, {2, 1, 1}, {-3, -3, -3}, {-1, 0, -1}, {INT_MIN, INT_MAX, INT_MIN}, {INT_MAX, 0, 0}};
  for (const TCase& c : cases) EXPECT_EQ(ZvGlobal::Min(c.A, c.B), c.Min) << c.A << " " << c.B;
}

}  // namespace
