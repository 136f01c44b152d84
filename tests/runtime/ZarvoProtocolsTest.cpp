// The protocols run-time package: its classes and their registration, the
// SASL mechanisms with the global list and its lock, the clients' mechanism
// collections and how they survive their mechanisms, and a form file round
// trip of a client's mechanisms.
#include "runtime/ZarvoProtocols/ZvProtocolClasses.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ide/FormFile.h"
#include "runtime/ZarvoProtocols/ZvResourceStringsProtocols.h"

using Classes::TComponent;
using System::String;
using System::TClass;
using ZvSASL::GlobalSASLList;
using ZvSASL::TZvSASL;
using ZvSASLCollection::TZvSASLEntries;
using ZvSASLCollection::TZvSASLListEntry;

namespace {

// ---- The classes -------------------------------------------------------------

struct TUnit {
  // The class name as the list macro spells it; the first test compares it with the name that the
  // class itself reports.
  const char* Name;
  TClass (*Class)();
  // Initialization and Finalization are the unit's own functions, called by hand, so a test
  // decides when its class is registered.
  void (*Initialization)();
  void (*Finalization)();
};

// Turns one entry of the package's class lists into a TUnit: ZV_UNIT_ROW(ZvSASL, TZvSASL) gives
// {"TZvSASL", &ZvSASL::TZvSASL::StaticClass, ...}. The variadic tail swallows further columns of
// the list, and the trailing comma lets rows follow one another without a separator.
#define ZV_UNIT_ROW(Unit, Name, ...) TUnit{#Name, &Unit::Name::StaticClass, &Unit::initialization, &Unit::Finalization},
// The classes that the design-time package registers on the palette.
const std::vector<TUnit> kRegistered = {ZV_PROTOCOL_CLASSES(ZV_UNIT_ROW)};
// With their ancestors of this package that are one-class units too.
const std::vector<TUnit> kOneClassUnits = {
    ZV_PROTOCOL_CLASSES(ZV_UNIT_ROW) ZV_PROTOCOL_BASES(ZV_UNIT_ROW)
        ZV_UNIT_ROW(ZvSASLUserPass, TZvSASLUserPass) ZV_UNIT_ROW(ZvSASL, TZvSASL)};
#undef ZV_UNIT_ROW

TEST(ProtocolClasses, The109RegisteredClassesHaveDistinctNames) {
  std::set<String> names;
  for (const TUnit& u : kRegistered) {
    EXPECT_EQ(u.Class()->Name, String(u.Name));
    // The set drops repeats, so its size equals the table's at the end only if no two rows share a
    // name.
    names.insert(u.Name);
  }
  // The count is pinned: a class added to or taken from ZV_PROTOCOL_CLASSES needs this number
  // changed as well.
  EXPECT_EQ(kRegistered.size(), 109u);
  EXPECT_EQ(names.size(), kRegistered.size());
}

TEST(ProtocolClasses, EachIsACreatableLibraryComponent) {
  for (const TUnit& u : kOneClassUnits) {
    TClass cls = u.Class();
    EXPECT_TRUE(cls->InheritsFrom(ZvBaseComponent::TZvBaseComponent::StaticClass())) << u.Name;
    // Asserted rather than expected, because the next line calls through this pointer.
    ASSERT_NE(cls->Create, nullptr) << u.Name;
    // Created without an owner, so the unique_ptr alone frees the instance, before the next row's
    // turn.
    std::unique_ptr<TComponent> instance(cls->Create(nullptr));
    // The exact class is wanted here: a Create that made an instance of an ancestor would pass the
    // checks above but not this one.
    EXPECT_EQ(instance->ClassType(), cls) << u.Name;
  }
}

TEST(ProtocolClasses, EachUnitRegistersItsClassForStreamingWhileInitialized) {
  for (const TUnit& u : kOneClassUnits) {
    // The test needs the unit uninitialized at the start, and its calls are balanced so that it
    // leaves the registry as it found it.
    ASSERT_EQ(Classes::GetClass(u.Name), nullptr) << u.Name;
    u.Initialization();
    // Initialization counts its calls. Two calls bring the count to 2, the first Finalization
    // leaves 1 and the class stays registered, and the second brings 0 and removes it.
    u.Initialization();
    EXPECT_EQ(Classes::GetClass(u.Name), u.Class()) << u.Name;
    u.Finalization();
    EXPECT_EQ(Classes::GetClass(u.Name), u.Class()) << "still initialized once: " << u.Name;
    u.Finalization();
    EXPECT_EQ(Classes::GetClass(u.Name), nullptr) << u.Name;
  }
}

// Holds functions rather than class references, so the classes are asked for only when a test body
// runs and not while the program's static objects are being built.
struct TAncestorCase {
  TClass (*Class)();
  TClass (*Ancestor)();
};

class ProtocolAncestorTest : public testing::TestWithParam<TAncestorCase> {};

TEST_P(ProtocolAncestorTest, DescendsFromItsKind) {
  EXPECT_TRUE(GetParam().Class()->InheritsFrom(GetParam().Ancestor()))
      << GetParam().Class()->Name << " from " << GetParam().Ancestor()->Name;
}

// A sample across the families: TCP and UDP clients, a server of each kind, a SASL mechanism, and
// the OpenSSL handlers for the client and the server side.
INSTANTIATE_TEST_SUITE_P(
    SpotChecks, ProtocolAncestorTest,
    testing::Values(TAncestorCase{&ZvSMTP::TZvSMTP::StaticClass, &ZvTCPConnection::TZvTCPClientCustom::StaticClass},
                    TAncestorCase{&ZvHTTP::TZvHTTP::StaticClass, &ZvTCPConnection::TZvTCPClientCustom::StaticClass},
                    TAncestorCase{&ZvDayTimeUDP::TZvDayTimeUDP::StaticClass, &ZvUDPBase::TZvUDPBase::StaticClass},
                    TAncestorCase{&ZvSNTP::TZvSNTP::StaticClass, &ZvUDPBase::TZvUDPBase::StaticClass},
                    TAncestorCase{&ZvMappedPOP3::TZvMappedPOP3::StaticClass,
                                  &ZvCustomTCPServer::TZvTCPServer::StaticClass},
                    TAncestorCase{&ZvSyslogServer::TZvSyslogServer::StaticClass,
                                  &ZvUDPServer::TZvUDPServer::StaticClass},
                    TAncestorCase{&ZvSASLPlain::TZvSASLPlain::StaticClass, &TZvSASL::StaticClass},
                    TAncestorCase{&ZvSSLIOHandlerSocketOpenSSL::TZvSSLIOHandlerSocketOpenSSL::StaticClass,
                                  &ZvIOHandler::TZvIOHandler::StaticClass},
                    TAncestorCase{&ZvServerIOHandlerSSLOpenSSL::TZvServerIOHandlerSSLOpenSSL::StaticClass,
                                  &ZvIOHandler::TZvServerIOHandler::StaticClass}));

#define ZV_SERVER_ROW(Unit, Name, ...) &Unit::Name::StaticClass,
// Only the class function of each server is kept, since the test below looks everything else up
// through the published properties.
const std::vector<TClass (*)()> kServers = {ZV_PROTOCOL_SERVERS(ZV_SERVER_ROW)};
#undef ZV_SERVER_ROW

TEST(ProtocolClasses, EveryServerPublishesItsBindingsAndDefaultPort) {
  for (auto server : kServers) {
    const System::TPropInfo* bindings = server()->FindProp("Bindings");
    ASSERT_NE(bindings, nullptr) << server()->Name;
    // Checks the property's declared class and not only its name, as streaming relies on the type
    // to handle the nested collection.
    EXPECT_EQ(bindings->PropType()->ClassType, ZvSocketHandle::TZvSocketHandles::StaticClass());
    EXPECT_NE(server()->FindProp("DefaultPort"), nullptr) << server()->Name;
  }
}

// Property differs between the cases because the servers publish their port as DefaultPort and the
// clients as Port.
struct TPortCase {
  TClass (*Class)();
  const char* Property;
  std::int64_t Port;
};

class ProtocolPortTest : public testing::TestWithParam<TPortCase> {};

TEST_P(ProtocolPortTest, StartsWithTheWellKnownPort) {
  std::unique_ptr<TComponent> c(GetParam().Class()->Create(nullptr));
  // The port is read from a fresh instance through its published property, so this tests what the
  // constructor sets and not a default merely declared with the property.
  EXPECT_EQ(c->ClassType()->FindProp(GetParam().Property)->GetOrd(c.get()), GetParam().Port) << c->ClassName();
}

INSTANTIATE_TEST_SUITE_P(
    SpotChecks, ProtocolPortTest,
    testing::Values(TPortCase{&ZvSMTPServer::TZvSMTPServer::StaticClass, "DefaultPort", 25},
                    TPortCase{&ZvHTTPServer::TZvHTTPServer::StaticClass, "DefaultPort", 80},
                    TPortCase{&ZvPOP3Server::TZvPOP3Server::StaticClass, "DefaultPort", 110},
                    TPortCase{&ZvIMAP4Server::TZvIMAP4Server::StaticClass, "DefaultPort", 143},
                    TPortCase{&ZvDICTServer::TZvDICTServer::StaticClass, "DefaultPort", 2628},
                    TPortCase{&ZvEchoUDPServer::TZvEchoUDPServer::StaticClass, "DefaultPort", 7},
                    TPortCase{&ZvSMTP::TZvSMTP::StaticClass, "Port", 25},
                    TPortCase{&ZvDICT::TZvDICT::StaticClass, "Port", 2628},
                    TPortCase{&ZvHTTP::TZvHTTP::StaticClass, "Port", 80},
                    TPortCase{&ZvSNTP::TZvSNTP::StaticClass, "Port", 123}));

TEST(ProtocolResourceStrings, TheSASLPageNameComesFromThePackagesStringTable) {
  EXPECT_EQ(System::LoadResString(&ZvResourceStringsProtocols::RSRegSASL), "Zarvo SASL");
}

// ---- The mechanisms and the global list -------------------------------------

struct TServiceCase {
  // A factory and not an instance: the cases are built before any test runs, and a mechanism made
  // then would sit in the global list and fail the tests that require it to be empty.
  std::function<std::unique_ptr<TZvSASL>()> Make;
  const char* Expected;
};

// Returns a factory for an unowned T. The lambda's declared result type converts the unique_ptr<T>
// to one of the base class, so one case type serves for all mechanisms.
template <class T>
std::function<std::unique_ptr<TZvSASL>()> Maker() {
  return [] { return std::make_unique<T>(nullptr); };
}

class SASLServiceNameTest : public testing::TestWithParam<TServiceCase> {};

TEST_P(SASLServiceNameTest, EachMechanismNamesItsService) {
  EXPECT_EQ(GetParam().Make()->ServiceName(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, SASLServiceNameTest,
                         testing::Values(TServiceCase{Maker<ZvSASLAnonymous::TZvSASLAnonymous>(), "ANONYMOUS"},
                                         TServiceCase{Maker<ZvSASLCRAMMD5::TZvSASLCRAMMD5>(), "CRAM-MD5"},
                                         TServiceCase{Maker<ZvSASLExternal::TZvSASLExternal>(), "EXTERNAL"},
                                         TServiceCase{Maker<ZvSASLLogin::TZvSASLLogin>(), "LOGIN"},
                                         TServiceCase{Maker<ZvSASLOTP::TZvSASLOTP>(), "OTP"},
                                         TServiceCase{Maker<ZvSASLPlain::TZvSASLPlain>(), "PLAIN"},
                                         TServiceCase{Maker<ZvSASLSKey::TZvSASLSKey>(), "SKEY"},
                                         TServiceCase{Maker<TZvSASL>(), ""}));

// Takes a snapshot by value. The temporary locked list lives until the result has been copied,
// then releases the lock, so callers compare without holding it. Don't call this while the same
// thread holds a locked list, as the mutex is not recursive.
std::vector<TZvSASL*> GlobalMechanisms() { return GlobalSASLList().LockList().List(); }

// Whether another thread could take the list's lock just now (a thread may
// not try a std::mutex that it holds itself).
bool LockableElsewhere() {
  bool lockable = false;
  // The optional is a temporary of the probing thread, so a lock that it gets is released there at
  // once. The join comes before the read of the flag, which is why a plain bool is enough.
  std::thread([&] { lockable = GlobalSASLList().TryLockList().has_value(); }).join();
  return lockable;
}

TEST(SASLList, MechanismsJoinInCreationOrderAndLeaveWhenFreed) {
  // The list is shared by the whole program, so this also requires that earlier tests have freed
  // their mechanisms.
  ASSERT_TRUE(GlobalMechanisms().empty());
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* plain = new ZvSASLPlain::TZvSASLPlain(owner.get());
  // Kept out of the owner, so that the middle one of three can be freed alone and the order of the
  // remaining two checked.
  auto login = std::make_unique<ZvSASLLogin::TZvSASLLogin>(nullptr);
  auto* external = new ZvSASLExternal::TZvSASLExternal(owner.get());
  EXPECT_EQ(GlobalMechanisms(), (std::vector<TZvSASL*>{plain, login.get(), external}));
  login.reset();
  EXPECT_EQ(GlobalMechanisms(), (std::vector<TZvSASL*>{plain, external}));
  // Deleting an owned component directly also takes it off its owner's list; otherwise the
  // owner.reset() below would free it a second time.
  delete plain;
  EXPECT_EQ(GlobalMechanisms(), (std::vector<TZvSASL*>{external}));
  owner.reset();
  EXPECT_TRUE(GlobalMechanisms().empty());
}

TEST(SASLList, TheLockIsHeldExactlyWhileALockedListLives) {
  EXPECT_TRUE(LockableElsewhere());
  {
    std::optional<ZvSASL::TZvSASLList::TLockedList> locked = GlobalSASLList().TryLockList();
    ASSERT_TRUE(locked.has_value());
    EXPECT_FALSE(LockableElsewhere());
    // Moving hands the lock over. The reset below destroys the moved-from list, which must not
    // unlock, and the lock goes only when the moved-to list leaves the block.
    ZvSASL::TZvSASLList::TLockedList moved = std::move(*locked);
    locked.reset();
    EXPECT_FALSE(LockableElsewhere()) << "the moved-to list holds the lock";
  }
  EXPECT_TRUE(LockableElsewhere());
  { ZvSASL::TZvSASLList::TLockedList locked = GlobalSASLList().LockList(); EXPECT_FALSE(LockableElsewhere()); }
  EXPECT_TRUE(LockableElsewhere());
}

// Joining and leaving the list happen in the mechanisms' constructors and destructors, so this
// test runs them on four threads against a reader that takes the same lock.
TEST(SASLList, WorkersMakeAndFreeMechanismsWhileTheMainThreadReadsTheList) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 200;
  constexpr int kHeld = 3;
  ASSERT_TRUE(GlobalMechanisms().empty());
  // Set to the full number before any thread starts. Counting up from within the workers could let
  // the reading loop see zero and end too early.
  std::atomic<int> running{kWorkers};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        // Declared before the held mechanisms, so it is destroyed after them: each round frees the
        // three held ones first and then, through the owner, the login one.
        TComponent owner(nullptr);
        std::vector<std::unique_ptr<TZvSASL>> held;
        for (int i = 0; i < kHeld; ++i) held.push_back(std::make_unique<ZvSASLPlain::TZvSASLPlain>(nullptr));
        // Not a leak: the owner frees it at the end of the round. Both ways of freeing, by a smart
        // pointer and by an owner, are thus exercised.
        new ZvSASLLogin::TZvSASLLogin(&owner);
      }
      --running;
    });
  std::size_t most = 0;
  while (running > 0) {
    // Held for one turn of the loop only. Workers that create or free a mechanism wait meanwhile,
    // and the release at the end of the body lets them go on.
    ZvSASL::TZvSASLList::TLockedList locked = GlobalSASLList().LockList();
    const std::vector<TZvSASL*>& list = locked.List();
    // A set of the pointers is as large as the list only if no mechanism is listed twice.
    EXPECT_EQ(std::set<TZvSASL*>(list.begin(), list.end()).size(), list.size());
    most = std::max(most, list.size());
  }
  for (std::thread& t : workers) t.join();
  // Each worker has at most 3 held mechanisms and 1 owned one alive, so 4 * (3 + 1) = 16 is the
  // most that a reading may show.
  EXPECT_LE(most, std::size_t{kWorkers * (kHeld + 1)});
  EXPECT_TRUE(GlobalMechanisms().empty());
}

// ---- Entries -------------------------------------------------------------------

class SASLEntriesTest : public testing::Test {
 protected:
  // The order of the members matters. The owner must exist before the mechanisms and entries that
  // are given its address, and being first it is destroyed last: the entries go before the
  // mechanisms that they refer to.
  TComponent FOwner{nullptr};
  TZvSASL* FPlain = new ZvSASLPlain::TZvSASLPlain(&FOwner);
  TZvSASL* FLogin = new ZvSASLLogin::TZvSASLLogin(&FOwner);
  TZvSASLEntries FEntries{&FOwner};

  // Lists what the entries refer to, in their order, with a null for an entry that has no
  // mechanism, so one comparison checks count, order and references.
  std::vector<TZvSASL*> Mechanisms(const TZvSASLEntries& entries) const {
    std::vector<TZvSASL*> out;
    for (int i = 0; i < entries.Count(); ++i) out.push_back(entries.Items(i)->SASL());
    return out;
  }
};

TEST_F(SASLEntriesTest, AddsDeletesAndClearsEntries) {
  EXPECT_EQ(FEntries.Owner(), &FOwner);
  TZvSASLListEntry* first = FEntries.Add();
  EXPECT_EQ(first->SASL(), nullptr);
  first->SetSASL(FPlain);
  FEntries.Add()->SetSASL(FLogin);
  FEntries.Add();
  EXPECT_EQ(FEntries.Count(), 3);
  // The pointer returned by the first Add is still the entry at 0 after two more, so adding does
  // not replace or move the entry objects.
  EXPECT_EQ(FEntries.Items(0), first);
  EXPECT_EQ(Mechanisms(FEntries), (std::vector<TZvSASL*>{FPlain, FLogin, nullptr}));
  FEntries.Delete(1);
  EXPECT_EQ(Mechanisms(FEntries), (std::vector<TZvSASL*>{FPlain, nullptr}));
  FEntries.Clear();
  EXPECT_EQ(FEntries.Count(), 0);
}

// The entries are none, login, plain, login at 0 to 3. The search returns the lowest match, so
// login is 1, and 3 once entry 1 has been cleared.
TEST_F(SASLEntriesTest, IndexOfCompFindsTheFirstEntryReferringToTheMechanism) {
  FEntries.Add();
  FEntries.Add()->SetSASL(FLogin);
  FEntries.Add()->SetSASL(FPlain);
  FEntries.Add()->SetSASL(FLogin);
  EXPECT_EQ(FEntries.IndexOfComp(FLogin), 1);
  EXPECT_EQ(FEntries.IndexOfComp(FPlain), 2);
  ZvSASLOTP::TZvSASLOTP unreferred(nullptr);
  EXPECT_EQ(FEntries.IndexOfComp(&unreferred), -1);
  // Asking for null gives -1 although entry 0 refers to no mechanism: an empty entry is not a
  // match for null.
  EXPECT_EQ(FEntries.IndexOfComp(nullptr), -1);
  FEntries.Items(1)->SetSASL(nullptr);
  EXPECT_EQ(FEntries.IndexOfComp(FLogin), 3);
}

TEST_F(SASLEntriesTest, AssignCopiesTheMechanismOrNone) {
  FEntries.Add()->SetSASL(FPlain);
  FEntries.Add();
  TZvSASLEntries copy(nullptr);
  // The target starts with an entry of its own to show that Assign replaces the contents: login
  // alone becomes plain and none, not three entries.
  copy.Add()->SetSASL(FLogin);
  copy.Assign(&FEntries);
  EXPECT_EQ(Mechanisms(copy), (std::vector<TZvSASL*>{FPlain, nullptr}));
  copy.Items(1)->Assign(copy.Items(0));
  EXPECT_EQ(copy.Items(1)->SASL(), FPlain);
  // Assigning from an empty entry clears the target rather than leaving its old mechanism in
  // place.
  copy.Items(0)->Assign(FEntries.Items(1));
  EXPECT_EQ(copy.Items(0)->SASL(), nullptr);
  // Entries copied away stay tied to the mechanism: freeing it clears them.
  delete FPlain;
  // Before the deletion the copy held none and plain, and the source plain and none, so one freed
  // mechanism must clear entries in two collections, one of which has no owner.
  EXPECT_EQ(Mechanisms(copy), (std::vector<TZvSASL*>{nullptr, nullptr}));
  EXPECT_EQ(Mechanisms(FEntries), (std::vector<TZvSASL*>{nullptr, nullptr}));
}

TEST_F(SASLEntriesTest, AnEntryOfAnotherClassIsNotAssigned) {
  ZvSocketHandle::TZvSocketHandles handles;
  // A socket handle item has no mechanism to copy, so the assignment must raise the conversion
  // error instead of being ignored.
  EXPECT_THROW(FEntries.Add()->Assign(handles.Add()), SysUtils::EConvertError);
}

TEST_F(SASLEntriesTest, SetIndexMovesAnEntry) {
  // Local to the test, so it is freed before the fixture's entries while one of them still refers
  // to it; that entry has to be cleared by then.
  ZvSASLOTP::TZvSASLOTP otp(nullptr);
  FEntries.Add()->SetSASL(FPlain);
  FEntries.Add()->SetSASL(FLogin);
  FEntries.Add()->SetSASL(&otp);
  FEntries.Items(2)->SetIndex(0);
  EXPECT_EQ(Mechanisms(FEntries), (std::vector<TZvSASL*>{&otp, FPlain, FLogin}));
  // The index is the final position, counted with the entry already taken out: moving 0 to 2 among
  // three entries makes it the last, and the other two shift down by one.
  FEntries.Items(0)->SetIndex(2);
  EXPECT_EQ(Mechanisms(FEntries), (std::vector<TZvSASL*>{FPlain, FLogin, &otp}));
  EXPECT_EQ(FEntries.IndexOfComp(&otp), 2);
}

TEST_F(SASLEntriesTest, AnEntryRePointedOrFreedNoLongerHearsOfItsOldMechanism) {
  TZvSASLListEntry* entry = FEntries.Add();
  entry->SetSASL(FPlain);
  entry->SetSASL(FLogin);
  // The entry has moved on to the login mechanism, so freeing the plain one must not clear it.
  // This fails if SetSASL leaves the tie to the old mechanism standing.
  delete FPlain;
  EXPECT_EQ(entry->SASL(), FLogin);
  // The entry goes before its mechanism here, the reverse of the order above, so its destructor
  // has to undo the tie.
  FEntries.Delete(0);
  // The freed entry must not be written to when its mechanism goes.
  delete FLogin;
  EXPECT_EQ(FEntries.Count(), 0);
}

TEST(SASLEntries, TheOwnerNeitherFreesTheEntriesNorIsFreedByThem) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto first = std::make_unique<TZvSASLEntries>(owner.get());
  first.reset();
  // Using the owner after its collection is gone shows that the collection did not free it.
  owner->SetName("StillThere");
  auto second = std::make_unique<TZvSASLEntries>(owner.get());
  owner.reset();
  // The second collection outlives its owner and must still take entries; the unique_ptr frees it,
  // not the owner.
  second->Add();
  EXPECT_EQ(second->Count(), 1);
}

// How a client and the mechanism that its entry refers to are owned, and
// which of them goes first.
enum class TArrangement { SameOwnerMechanismFirst, SameOwnerClientFirst, DifferentOwners, MechanismAlone };

class SASLFreedMechanismTest : public testing::TestWithParam<TArrangement> {};

TEST_P(SASLFreedMechanismTest, EntriesOfAFreedMechanismReferToNone) {
  auto form = std::make_unique<TComponent>(nullptr);
  auto other = std::make_unique<TComponent>(nullptr);
  ZvSMTP::TZvSMTP* client = nullptr;
  TZvSASL* mechanism = nullptr;
  switch (GetParam()) {
    case TArrangement::SameOwnerMechanismFirst:
      mechanism = new ZvSASLPlain::TZvSASLPlain(form.get());
      client = new ZvSMTP::TZvSMTP(form.get());
      break;
    case TArrangement::SameOwnerClientFirst:
      client = new ZvSMTP::TZvSMTP(form.get());
      mechanism = new ZvSASLPlain::TZvSASLPlain(form.get());
      break;
    case TArrangement::DifferentOwners:
      client = new ZvSMTP::TZvSMTP(form.get());
      mechanism = new ZvSASLPlain::TZvSASLPlain(other.get());
      break;
    case TArrangement::MechanismAlone:
      client = new ZvSMTP::TZvSMTP(form.get());
      mechanism = new ZvSASLPlain::TZvSASLPlain(nullptr);
      break;
  }
  TZvSASLEntries* entries = client->SASLMechanisms();
  entries->Add()->SetSASL(mechanism);
  entries->Add();
  // Two entries refer to the same mechanism with an empty one between them, so clearing only the
  // first match, or stopping at the empty entry, would be noticed.
  entries->Add()->SetSASL(mechanism);
  // Freed directly in all four arrangements, ahead of its owner where it has one. What varies is
  // who owns it and whether it was created before the client.
  delete mechanism;
  // Freeing a mechanism clears the references but keeps the entries, so the count and positions
  // stay.
  ASSERT_EQ(entries->Count(), 3);
  for (int i = 0; i < entries->Count(); ++i) EXPECT_EQ(entries->Items(i)->SASL(), nullptr) << i;
  EXPECT_EQ(entries->IndexOfComp(mechanism), -1);
  // The whole form goes too, its mechanisms with their clients in either
  // order, without touching what is gone.
  auto* second = new ZvSASLLogin::TZvSASLLogin(form.get());
  // Ties the client to a mechanism of the same form again, so that freeing the form has a live
  // reference to undo.
  entries->Items(1)->SetSASL(second);
  form.reset();
  EXPECT_TRUE(GlobalMechanisms().empty());
}

INSTANTIATE_TEST_SUITE_P(Ownership, SASLFreedMechanismTest,
                         testing::Values(TArrangement::SameOwnerMechanismFirst, TArrangement::SameOwnerClientFirst,
                                         TArrangement::DifferentOwners, TArrangement::MechanismAlone));

// The flag swaps the creation order of the two components. The order in which the form frees them
// follows from that, so both directions of the tie between entry and mechanism are run.
TEST(SASLEntries, AFormFreesAClientBeforeOrAfterItsMechanism) {
  for (bool mechanismFirst : {true, false}) {
    auto form = std::make_unique<TComponent>(nullptr);
    TZvSASL* mechanism = mechanismFirst ? new ZvSASLPlain::TZvSASLPlain(form.get()) : nullptr;
    auto* client = new ZvIMAP4::TZvIMAP4(form.get());
    if (!mechanism) mechanism = new ZvSASLPlain::TZvSASLPlain(form.get());
    client->SASLMechanisms()->Add()->SetSASL(mechanism);
    form.reset();
    EXPECT_TRUE(GlobalMechanisms().empty());
  }
}

// ---- The clients' published collection -----------------------------------------

#define ZV_SASL_CLIENT_ROW(Unit, Name, ...) \
  {&Unit::Name::StaticClass, [](TComponent* c) { return static_cast<Unit::Name*>(c)->SASLMechanisms(); }},
// Pairs each client class with a function that reaches its collection. The downcast in the row is
// unchecked, so a function may only be given an instance of its own row's class, as the loop below
// does.
const std::vector<std::pair<TClass (*)(), TZvSASLEntries* (*)(TComponent*)>> kSASLClients = {
    ZV_SASL_CLIENTS(ZV_SASL_CLIENT_ROW)};
#undef ZV_SASL_CLIENT_ROW

TEST(SASLClients, PublishTheirOwnMechanismCollectionReadOnly) {
  ASSERT_EQ(kSASLClients.size(), 4u);
  for (auto [cls, mechanismsOf] : kSASLClients) {
    std::unique_ptr<TComponent> client(cls()->Create(nullptr));
    // Published names are matched without regard to case, as in Pascal, hence the lower-case
    // spelling.
    const System::TPropInfo* p = client->ClassType()->FindProp("saslmechanisms");
    ASSERT_NE(p, nullptr) << cls()->Name;
    EXPECT_EQ(p->PropType()->Kind, System::TTypeKind::tkClass);
    EXPECT_EQ(p->PropType()->ClassType, TZvSASLEntries::StaticClass());
    // The collection belongs to its client for life and is edited in place, so there is no setter
    // to replace it.
    EXPECT_FALSE(p->IsWritable());
    TZvSASLEntries* entries = mechanismsOf(client.get());
    ASSERT_NE(entries, nullptr);
    // The property and the accessor must give the same object, or an editor or reader would fill a
    // collection that the client does not use.
    EXPECT_EQ(p->GetObj(client.get()), entries);
    EXPECT_EQ(entries->Owner(), client.get());
  }
}

TEST(SASLClients, AnEntryPublishesItsMechanismAsAWritableReference) {
  const System::TPropInfo* p = TZvSASLListEntry::StaticClass()->FindProp("SASL");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PropType()->ClassType, TZvSASL::StaticClass());
  TZvSASLEntries entries(nullptr);
  ZvSASLSKey::TZvSASLSKey skey(nullptr);
  // Sets the reference through the property, the way streaming does, and reads it back both
  // through the accessor and through the property.
  p->SetObj(entries.Add(), &skey);
  EXPECT_EQ(entries.Items(0)->SASL(), &skey);
  EXPECT_EQ(p->GetObj(entries.Items(0)), &skey);
}

TEST(SASLClients, AFormFileKeepsAClientsMechanismsAndTheirNones) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* plain = new ZvSASLPlain::TZvSASLPlain(&form);
  // The name is needed: the form file writes a reference to a component as its name.
  plain->SetName("ZvSASLPlain1");
  auto* smtp = new ZvSMTP::TZvSMTP(&form);
  smtp->SetName("ZvSMTP1");
  smtp->SASLMechanisms()->Add()->SetSASL(plain);
  smtp->SASLMechanisms()->Add();
  const String text = Ide::WriteFormFile(form);
  EXPECT_NE(text.find("SASL = ZvSASLPlain1\n"), String::npos) << text;
  // The empty entry is written out as nil, so that reading the file gives two entries again and
  // not one.
  EXPECT_NE(text.find("SASL = nil\n"), String::npos) << text;

  TComponent read(nullptr);
  // Finds classes by name in the table above, so the test does not depend on any unit being
  // initialized. A null result stands for an unknown name.
  Ide::ReadFormFile(text, read, [](const String& name) -> TClass {
    for (const TUnit& u : kRegistered)
      if (name == u.Name) return u.Class();
    return nullptr;
  });
  // Writing the copy again must give the same text, which covers the names, the order of the
  // components and the other written properties in one comparison.
  EXPECT_EQ(Ide::WriteFormFile(read), text);
  auto* readSMTP = dynamic_cast<ZvSMTP::TZvSMTP*>(read.FindComponent("ZvSMTP1"));
  TComponent* readPlain = read.FindComponent("ZvSASLPlain1");
  ASSERT_TRUE(readSMTP && readPlain);
  ASSERT_EQ(readSMTP->SASLMechanisms()->Count(), 2);
  // The reference must lead to the plain mechanism of the form just read, not to the one of the
  // original form, which is still alive.
  EXPECT_EQ(readSMTP->SASLMechanisms()->Items(0)->SASL(), readPlain);
  EXPECT_EQ(readSMTP->SASLMechanisms()->Items(1)->SASL(), nullptr);
}

}  // namespace
