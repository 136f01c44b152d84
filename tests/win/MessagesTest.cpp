/*
 * Drives the per-thread message queues and windows with real threads and compares what comes out,
 * field by field, with what was posted. A typical test posts messages with distinct wParam values,
 * looks at or takes them, then drains the queue to see what was left and in which order. Windows
 * get RecordingProc, which writes its arguments into the Recorder behind the window's data
 * pointer, so a Recorder must outlive its window. Tests share one thread and therefore one queue,
 * which the fixture empties before and after each of them. Where a call may block, a Watchdog
 * posts a message after a time limit, and the test then checks that it never had to.
 */
#include "win/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace Windows;
using namespace std::chrono_literals;

namespace {

// Only ever a bound on how long a broken build may hang, never a measurement.
constexpr auto kFailureBound = 30s;
// Travels as wParam, so a message sent by the watchdog cannot be mistaken in a field comparison
// for one that a test posted with its own small numbers.
constexpr WPARAM kWatchdogCode = 0xDEAD;

using Fields = std::tuple<HWND, UINT, WPARAM, LPARAM>;

// Leaves out the time, which differs from run to run, so that messages can be compared with
// literal values.
Fields FieldsOf(const MSG& m) { return {m.hwnd, m.message, m.wParam, m.lParam}; }

// Everything left in the calling thread's queue, in order; leaves it empty.
std::vector<Fields> DrainQueue() {
  std::vector<Fields> out;
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) out.push_back(FieldsOf(m));
  return out;
}

// Wakes a thread blocked in GetMessage or WaitMessage if the code under test
// never does, so a fault fails the test instead of hanging it.
class Watchdog {
 public:
  // The message must be one that the blocked call accepts. WM_QUIT ends an unfiltered GetMessage
  // loop; a test that waits with a range filter passes a message inside that range instead.
  explicit Watchdog(DWORD thread, UINT message = WM_QUIT)
      : thread_([this, thread, message] {
          std::unique_lock lock(mutex_);
          // The predicate covers a dismissal that comes before this thread starts to wait, as well
          // as spurious wakeups. The result is false only when the time ran out and nobody
          // dismissed it.
          if (!dismissed_changed_.wait_for(lock, kFailureBound, [this] { return dismissed_; })) {
            // Set before the post, so that the thread woken by the message already sees fired() as
            // true.
            fired_ = true;
            PostThreadMessage(thread, message, kWatchdogCode, 0);
          }
        }) {}

  // Dismisses and joins, so a passing test ends at once instead of sitting out the 30 seconds, and
  // the thread never outlives the members it uses.
  ~Watchdog() {
    {
      // Changing the flag under the mutex keeps the notification from falling between the waiter's
      // check of the flag and its going to sleep, where it would be lost.
      std::lock_guard lock(mutex_);
      dismissed_ = true;
    }
    dismissed_changed_.notify_one();
    thread_.join();
  }

  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  bool fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable dismissed_changed_;
  bool dismissed_ = false;
  // Atomic because fired() reads it without the mutex while the watchdog thread may be writing it.
  std::atomic<bool> fired_ = false;
  // Must stay the last member: the thread starts running in the initialiser list and uses the
  // mutex, condition variable and flags, which are initialised in order of declaration.
  std::thread thread_;
};

// One run of a window procedure. The thread id is part of the comparison, so a procedure called
// with the right arguments on the wrong thread still fails a test.
struct Call {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
  bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{hwnd " << c.hwnd << ", message " << c.message << ", wParam " << c.wParam
            << ", lParam " << c.lParam << ", thread " << c.thread << "}";
}

// Has no lock. When another thread's window records into it, the test must join that thread before
// reading the calls.
struct Recorder {
  std::vector<Call> calls;
};

// Records into its data pointer and answers kResult, so a test can tell both
// which procedure ran and which window's data it was given.
template <LRESULT kResult>
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* data) {
  static_cast<Recorder*>(data)->calls.push_back({hwnd, message, wParam, lParam, GetCurrentThreadId()});
  return kResult;
}

// A window of the calling thread, destroyed when the test is done with it.
class OwnedWindow {
 public:
  OwnedWindow(WNDPROC proc, void* data) : hwnd_(CreateWindow(proc, data)) {}
  // Has to run on the thread that created the window, since DestroyWindow refuses other threads.
  // Declare the Recorder before the window, so that it is destroyed after it.
  ~OwnedWindow() { DestroyWindow(hwnd_); }
  // A copy would destroy the same window a second time.
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// Every test runs on the same thread, so each starts and leaves with an empty,
// looked-at queue.
class MessagesTest : public ::testing::Test {
 protected:
  // Draining ends with a peek that finds nothing, and such a peek also counts as a look, so
  // WaitMessage does not return early for input left by a previous test.
  void SetUp() override { DrainQueue(); }
  void TearDown() override { DrainQueue(); }
};

// --- Peeking -----------------------------------------------------------------

TEST_F(MessagesTest, PeekWithoutRemovingLeavesTheMessageAndRemovingTakesThemInOrder) {
  ASSERT_TRUE(PostMessage(0, WM_USER, 1, 10));
  ASSERT_TRUE(PostMessage(0, WM_USER + 1, 2, 20));
  ASSERT_TRUE(PostMessage(0, WM_USER + 2, 3, 30));

  MSG m;
  // Looks twice because a first peek that wrongly removed the message would still give the right
  // answer; only the second one would then show the next message.
  for (int look = 0; look < 2; ++look) {
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(FieldsOf(m), Fields(0, WM_USER, 1, 10));
  }
  EXPECT_EQ(GetQueueLength(), 3);

  std::vector<Fields> taken;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) taken.push_back(FieldsOf(m));
  EXPECT_EQ(taken, (std::vector<Fields>{{0, WM_USER, 1, 10}, {0, WM_USER + 1, 2, 20},
                                        {0, WM_USER + 2, 3, 30}}));
  EXPECT_EQ(GetQueueLength(), 0);
  EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(MessagesTest, MessagesCarryTheTimeTheyWerePosted) {
  ASSERT_TRUE(PostMessage(0, WM_USER, 0, 0));
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(PostMessage(0, WM_USER, 1, 0));

  MSG first, second;
  ASSERT_TRUE(PeekMessageA(&first, 0, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&second, 0, 0, 0, PM_REMOVE));
  // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF6 to 10 gives
  // 20.
  EXPECT_GE(static_cast<DWORD>(second.time - first.time), 20u);
}

// Who a posting goes to, or which window a filter names.
enum class Who { All, Thread, A, B, Idle };

struct Posting {
  Who to;
  UINT message;
};

// The queue every filter case starts from, in posting order; each posting's
// wParam is its index here.
constexpr Posting kQueue[] = {
    {Who::A, WM_KEYDOWN},   {Who::Thread, WM_USER}, {Who::B, WM_CHAR},
    {Who::A, WM_USER + 5},  {Who::Thread, WM_APP},  {Who::B, WM_LBUTTONDOWN},
};
constexpr int kQueued = static_cast<int>(std::size(kQueue));

struct FilterCase {
  const char* name;
  Who window;
  UINT filterMin;
  UINT filterMax;
  int expected;  // index into kQueue, or -1 when nothing passes
};

// The expected index is the first posting that passes both filters. For UpperBoundIsInclusive,
// window A has postings 0 and 3; WM_KEYDOWN lies below WM_USER, so 0 drops out, and WM_USER + 5
// equals the upper bound, so 3 is found. In ZeroMinWithNonZeroMaxIsARange all six lie above the
// maximum; reading the zero minimum as "no filter" would wrongly find 0.
const FilterCase kFilterCases[] = {
    {"BothZeroTakesAnything", Who::All, 0, 0, 0},
    {"ThreadTakesOnlyThreadMessages", Who::Thread, 0, 0, 1},
    {"WindowTakesOnlyItsOwn", Who::B, 0, 0, 2},
    {"WindowWithNothingQueued", Who::Idle, 0, 0, -1},
    {"SingleMessageRange", Who::All, WM_CHAR, WM_CHAR, 2},
    {"LowerBoundIsInclusive", Who::All, WM_USER + 5, WM_APP, 3},
    {"UpperBoundIsInclusive", Who::A, WM_USER, WM_USER + 5, 3},
    {"ZeroMinWithNonZeroMaxIsARange", Who::All, 0, WM_KEYDOWN - 1, -1},
    {"ThreadAndRangeTogether", Who::Thread, WM_APP, WM_APP, 4},
    {"WindowAndRangeTogether", Who::B, WM_LBUTTONDOWN, WM_LBUTTONDOWN, 5},
    {"WindowOutsideRange", Who::B, WM_USER, WM_APP, -1},
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class PeekFilterTest : public MessagesTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PeekFilterTest, TakesTheFirstMessageThatPassesBothFilters) {
  const FilterCase& c = GetParam();
  Recorder unused;
  OwnedWindow a(RecordingProc<0>, &unused), b(RecordingProc<0>, &unused),
      idle(RecordingProc<0>, &unused);
  // Translates to a filter handle, where 0 means no window filter and HWND_THREAD means messages
  // without a window.
  const auto windowOf = [&](Who who) -> HWND {
    switch (who) {
      case Who::A: return a.get();
      case Who::B: return b.get();
      case Who::Idle: return idle.get();
      case Who::All: return 0;
      case Who::Thread: return HWND_THREAD;
    }
    return 0;
  };
  std::vector<Fields> queued;
  for (int i = 0; i < kQueued; ++i) {
    // A thread message is posted with handle 0, unlike in the filter, where 0 would let everything
    // through.
    const HWND to = kQueue[i].to == Who::Thread ? 0 : windowOf(kQueue[i].to);
    ASSERT_TRUE(PostMessage(to, kQueue[i].message, static_cast<WPARAM>(i), 0));
    queued.push_back({to, kQueue[i].message, static_cast<WPARAM>(i), 0});
  }

  const HWND filter = windowOf(c.window);
  MSG m;
  // The order matters: the look without removing must leave all six messages, so that the removing
  // peek searches the same queue and has to find the same one.
  for (const UINT removal : {PM_NOREMOVE, PM_REMOVE}) {
    SCOPED_TRACE(removal == PM_REMOVE ? "PM_REMOVE" : "PM_NOREMOVE");
    const bool found = PeekMessageA(&m, filter, c.filterMin, c.filterMax, removal);
    ASSERT_EQ(found, c.expected >= 0);
    if (found) {
      EXPECT_EQ(FieldsOf(m), queued[c.expected]);
    }
    if (removal == PM_NOREMOVE) {
      EXPECT_EQ(GetQueueLength(), kQueued);
    }
  }

  // Taking a message from the middle must not disturb the rest: when index 3 was taken, 0, 1, 2, 4
  // and 5 remain in that order.
  if (c.expected >= 0) queued.erase(queued.begin() + c.expected);
  EXPECT_EQ(DrainQueue(), queued);
}

INSTANTIATE_TEST_SUITE_P(Filters, PeekFilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Getting -----------------------------------------------------------------

TEST_F(MessagesTest, GetMessageReturnsFalseForQuitAndRemovesIt) {
  ASSERT_TRUE(PostMessage(0, WM_USER, 5, 0));
  // The quit code comes back as the wParam of WM_QUIT, and the message is filled in even though
  // GetMessage returns false for it.
  PostQuitMessage(3);

  MSG m;
  EXPECT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(FieldsOf(m), Fields(0, WM_USER, 5, 0));
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(FieldsOf(m), Fields(0, WM_QUIT, 3, 0));
  EXPECT_EQ(GetQueueLength(), 0);
}

TEST_F(MessagesTest, GetMessageWaitsForAMatchingMessageFromAnotherThread) {
  const DWORD self = GetCurrentThreadId();
  // Uses WM_APP because the getter below accepts nothing else; the default WM_QUIT lies outside
  // its range.
  Watchdog watchdog(self, WM_APP);
  // The pauses only make it likely that the getter is already waiting, and
  // that it wakes once for a message it must pass over.
  std::thread poster([self] {
    std::this_thread::sleep_for(50ms);
    PostThreadMessage(self, WM_USER, 1, 0);
    std::this_thread::sleep_for(50ms);
    PostThreadMessage(self, WM_APP, 2, 0);
  });

  MSG m;
  // The WM_USER sent after about 50 ms may wake the getter but does not pass the filter, so it
  // goes on waiting until WM_APP arrives about 50 ms later. The skipped message must still be in
  // the queue afterwards.
  EXPECT_TRUE(GetMessage(&m, HWND_THREAD, WM_APP, WM_APP));
  poster.join();
  EXPECT_FALSE(watchdog.fired());
  EXPECT_EQ(FieldsOf(m), Fields(0, WM_APP, 2, 0));
  EXPECT_EQ(DrainQueue(), (std::vector<Fields>{{0, WM_USER, 1, 0}}));
}

// --- Posting across threads --------------------------------------------------

TEST_F(MessagesTest, PostThreadMessageReachesOnlyAThreadWithAQueue) {
  // These promises put the two threads in step: the first post happens before the target has made
  // a queue, the second after it has.
  std::promise<DWORD> started;
  std::promise<void> makeQueue, queueMade;
  std::promise<MSG> received;
  std::thread target([&] {
    started.set_value(GetCurrentThreadId());
    makeQueue.get_future().wait();
    MSG m;
    // Finds nothing; it is called because looking for messages gives the thread its queue.
    PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE);
    queueMade.set_value();
    GetMessage(&m, 0, 0, 0);
    received.set_value(m);
  });
  const DWORD tid = started.get_future().get();
  Watchdog watchdog(tid);

  // The target has only asked for its thread id so far, which gives it no queue, so this message
  // is refused and not kept for later. That is why the target receives wParam 2 and not 1.
  EXPECT_FALSE(PostThreadMessage(tid, WM_USER, 1, 10));
  makeQueue.set_value();
  queueMade.get_future().wait();
  EXPECT_TRUE(PostThreadMessage(tid, WM_USER, 2, 20));
  const MSG m = received.get_future().get();
  target.join();

  EXPECT_EQ(FieldsOf(m), Fields(0, WM_USER, 2, 20));
  EXPECT_FALSE(PostThreadMessage(tid, WM_USER, 3, 30)) << "the queue should end with its thread";
  EXPECT_EQ(GetQueueLength(), 0);
}

TEST_F(MessagesTest, PostThreadMessageToTheCallingThread) {
  // This thread already has a queue, because SetUp has peeked at it.
  EXPECT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER, 4, 40));
  EXPECT_EQ(DrainQueue(), (std::vector<Fields>{{0, WM_USER, 4, 40}}));
}

TEST_F(MessagesTest, PostMessageToAnotherThreadsWindowGoesToThatThread) {
  Recorder recorder;
  std::promise<std::pair<HWND, DWORD>> created;
  std::thread owner([&] {
    // The window has to be created on the owner thread, as its messages go to the queue of the
    // thread that made it.
    created.set_value({CreateWindow(RecordingProc<1>, &recorder), GetCurrentThreadId()});
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  });
  const auto [hwnd, ownerId] = created.get_future().get();
  Watchdog watchdog(ownerId);
  ASSERT_NE(hwnd, 0u);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowThreadId(hwnd), ownerId);
  EXPECT_NE(ownerId, GetCurrentThreadId());

  EXPECT_TRUE(PostMessage(hwnd, WM_USER, 7, 70));
  EXPECT_EQ(GetQueueLength(), 0);
  // Posted behind WM_USER, so the loop dispatches that message before it ends. The join that
  // follows also makes it possible to read the recorder without a lock.
  EXPECT_TRUE(PostThreadMessage(ownerId, WM_QUIT, 0, 0));
  owner.join();

  EXPECT_EQ(recorder.calls, (std::vector<Call>{{hwnd, WM_USER, 7, 70, ownerId}}));
  EXPECT_EQ(GetQueueLength(), 0);
  // A window goes with the thread that owned it.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowThreadId(hwnd), 0u);
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 8, 80));
}

// --- Waiting -----------------------------------------------------------------

TEST_F(MessagesTest, WaitMessageReturnsAtOnceForInputNotYetLookedAt) {
  Watchdog watchdog(GetCurrentThreadId());
  ASSERT_TRUE(PostMessage(0, WM_USER, 1, 0));
  EXPECT_TRUE(WaitMessage());
  EXPECT_FALSE(watchdog.fired());
  EXPECT_EQ(GetQueueLength(), 1) << "waiting should take nothing";
}

// Holds a plain function pointer, so the lambdas in the table must not capture anything.
struct LookCase {
  const char* name;
  void (*look)();
};

// Ways of looking at a queue holding WM_USER and WM_USER + 1.
const LookCase kLookCases[] = {
    {"PeekWithoutRemoving", [] { MSG m; PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE); }},
    {"PeekThatFindsNothing", [] { MSG m; PeekMessageA(&m, 0, WM_APP + 1, WM_APP + 1, PM_REMOVE); }},
    {"GetOfAnotherMessage", [] { MSG m; GetMessage(&m, 0, WM_USER + 1, WM_USER + 1); }},
    {"EarlierWait", [] { WaitMessage(); }},
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class WaitMessageTest : public MessagesTest, public ::testing::WithParamInterface<LookCase> {};

// Two messages are already queued, but the look has marked them as seen, so WaitMessage has to
// block until WM_APP arrives. In the EarlierWait case the first wait returns at once for the new
// input and is itself the look.
TEST_P(WaitMessageTest, WaitsForInputNewerThanTheLastLook) {
  const DWORD self = GetCurrentThreadId();
  // WM_USER + 1 also ends a look that gets that message.
  Watchdog watchdog(self, WM_USER + 1);
  ASSERT_TRUE(PostMessage(0, WM_USER, 1, 0));
  ASSERT_TRUE(PostMessage(0, WM_USER + 1, 2, 0));
  GetParam().look();

  std::atomic<bool> posting = false;
  // The pause gives a wait that wrongly returns at once the time to do so.
  std::thread poster([self, &posting] {
    std::this_thread::sleep_for(100ms);
    // Set before the post, so that a wait ended by WM_APP finds it true, while one that returned
    // for the older messages finds it false.
    posting = true;
    PostThreadMessage(self, WM_APP, 3, 0);
  });
  EXPECT_TRUE(WaitMessage());
  EXPECT_TRUE(posting) << "returned for input that had been looked at";
  poster.join();
  EXPECT_FALSE(watchdog.fired());

  const std::vector<Fields> left = DrainQueue();
  // What is left depends on the look: GetOfAnotherMessage has taken WM_USER + 1, the other looks
  // took nothing. Hence only the last message is compared.
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.back(), Fields(0, WM_APP, 3, 0));
}

INSTANTIATE_TEST_SUITE_P(Looks, WaitMessageTest, ::testing::ValuesIn(kLookCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Dispatching -------------------------------------------------------------

TEST_F(MessagesTest, DispatchMessageCallsTheProcedureOfTheMessagesWindow) {
  Recorder ra, rb;
  // The different answers 1 and 2 show which procedure ran, and the separate recorders show whose
  // data pointer it was given.
  OwnedWindow a(RecordingProc<1>, &ra), b(RecordingProc<2>, &rb);
  const DWORD self = GetCurrentThreadId();
  ASSERT_TRUE(PostMessage(a.get(), WM_USER, 1, 10));
  ASSERT_TRUE(PostMessage(b.get(), WM_USER, 2, 20));
  ASSERT_TRUE(PostMessage(0, WM_USER, 3, 30));

  std::vector<LRESULT> results;
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) results.push_back(DispatchMessage(&m));

  EXPECT_EQ(results, (std::vector<LRESULT>{1, 2, 0})) << "a thread message goes to nobody";
  EXPECT_EQ(ra.calls, (std::vector<Call>{{a.get(), WM_USER, 1, 10, self}}));
  EXPECT_EQ(rb.calls, (std::vector<Call>{{b.get(), WM_USER, 2, 20, self}}));

  // SendMessage calls the procedure directly and returns its answer, with no need for a message
  // loop.
  EXPECT_EQ(SendMessage(b.get(), WM_CHAR, 4, 40), 2);
  EXPECT_EQ(rb.calls.back(), (Call{b.get(), WM_CHAR, 4, 40, self}));
  EXPECT_EQ(ra.calls.size(), 1u);
}

TEST_F(MessagesTest, AGoneWindowGetsNothingAndItsHandleIsNeverReused) {
  Recorder gone, later;
  const HWND hwnd = CreateWindow(RecordingProc<1>, &gone);
  ASSERT_NE(hwnd, 0u);
  ASSERT_NE(hwnd, HWND_THREAD);
  ASSERT_TRUE(DestroyWindow(hwnd));

  // Created right after the other window is gone, when a handle taken from a free list would be
  // handed out again.
  OwnedWindow w1(RecordingProc<2>, &later), w2(RecordingProc<2>, &later);
  EXPECT_NE(w1.get(), hwnd);
  EXPECT_NE(w2.get(), hwnd);
  EXPECT_NE(w1.get(), w2.get());

  // Stands for a message that was taken from the queue before its window was destroyed. It must
  // reach neither the old procedure nor a newer window.
  const MSG stale{hwnd, WM_USER, 1, 0, 0};
  EXPECT_EQ(DispatchMessage(&stale), 0);
  EXPECT_EQ(SendMessage(hwnd, WM_USER, 2, 0), 0);
  EXPECT_TRUE(gone.calls.empty());
  EXPECT_TRUE(later.calls.empty());
}

TEST_F(MessagesTest, CreateWindowWantsAProcedure) {
  EXPECT_EQ(CreateWindow(nullptr, nullptr), 0u);
}

// --- Destroying --------------------------------------------------------------

TEST_F(MessagesTest, DestroyWindowPurgesOnlyThatWindowsMessages) {
  Recorder recorder;
  OwnedWindow keep(RecordingProc<1>, &recorder);
  const HWND doomed = CreateWindow(RecordingProc<1>, &recorder);
  ASSERT_TRUE(PostMessage(doomed, WM_USER, 1, 0));
  ASSERT_TRUE(PostMessage(keep.get(), WM_USER, 2, 0));
  ASSERT_TRUE(PostMessage(0, WM_USER, 3, 0));
  ASSERT_TRUE(PostMessage(doomed, WM_USER, 4, 0));

  // Messages 1 and 4 go with their window; 2, for another window, and 3, for the thread, stay in
  // order.
  EXPECT_TRUE(DestroyWindow(doomed));
  EXPECT_EQ(DrainQueue(), (std::vector<Fields>{{keep.get(), WM_USER, 2, 0}, {0, WM_USER, 3, 0}}));
  EXPECT_FALSE(IsWindow(doomed));
  EXPECT_EQ(GetWindowThreadId(doomed), 0u);
  EXPECT_FALSE(PostMessage(doomed, WM_USER, 5, 0));
  EXPECT_FALSE(DestroyWindow(doomed));
  EXPECT_TRUE(IsWindow(keep.get()));
  EXPECT_EQ(GetWindowThreadId(keep.get()), GetCurrentThreadId());
}

TEST_F(MessagesTest, OnlyTheOwnerThreadMayDestroyOrSendToAWindow) {
  Recorder recorder;
  OwnedWindow w(RecordingProc<1>, &recorder);
  ASSERT_TRUE(PostMessage(w.get(), WM_USER, 1, 0));

  // Both results start with values that a refusal does not give, so the checks below prove that
  // the calls stored false and 0.
  bool destroyed = true;
  LRESULT sent = -1;
  std::thread other([&] {
    destroyed = DestroyWindow(w.get());
    sent = SendMessage(w.get(), WM_USER, 2, 0);
  });
  other.join();

  EXPECT_FALSE(destroyed);
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(IsWindow(w.get()));
  // The refused destroy must not have purged the window's queued message either.
  EXPECT_EQ(DrainQueue(), (std::vector<Fields>{{w.get(), WM_USER, 1, 0}}));
}

// --- Re-entrancy -------------------------------------------------------------

struct Reentrant {
  // Messages in the order in which the procedure was entered, nested calls included.
  std::vector<UINT> handled;
  LRESULT helperAnswer = 0;
};

// While handling WM_USER it posts to itself and pumps that in a nested loop,
// makes, sends to and destroys a helper window, then destroys its own window.
LRESULT ReentrantProc(HWND hwnd, UINT message, WPARAM, LPARAM, void* data) {
  Reentrant& state = *static_cast<Reentrant*>(data);
  state.handled.push_back(message);
  // Ends the recursion: messages dispatched by the nested loop are recorded and go no further.
  if (message != WM_USER) return 0;

  PostMessage(hwnd, WM_USER + 1, 0, 0);
  // Filters on its own window, so a thread message in the queue is left for the outer loop.
  MSG m;
  while (PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) DispatchMessage(&m);

  Recorder helperCalls;
  const HWND helper = CreateWindow(RecordingProc<5>, &helperCalls);
  state.helperAnswer = SendMessage(helper, WM_CHAR, 0, 0);
  DestroyWindow(helper);

  // Never handled: destroying the window on the next line has to purge it.
  PostMessage(hwnd, WM_USER + 2, 0, 0);
  DestroyWindow(hwnd);
  // The window no longer exists here, yet this answer must still reach the caller of
  // DispatchMessage.
  return 42;
}

TEST_F(MessagesTest, AProcedureMayPostDispatchCreateAndDestroyFromInsideItself) {
  Reentrant state;
  const HWND hwnd = CreateWindow(ReentrantProc, &state);
  ASSERT_TRUE(PostMessage(hwnd, WM_USER, 0, 0));
  ASSERT_TRUE(PostMessage(hwnd, WM_USER + 9, 0, 0));
  ASSERT_TRUE(PostMessage(0, WM_APP, 0, 0));

  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(DispatchMessage(&m), 42);

  // WM_USER + 9 was queued before the dispatch and WM_USER + 1 during it, so the nested loop
  // handles 9 first. WM_USER + 2 is missing because it was purged.
  EXPECT_EQ(state.handled, (std::vector<UINT>{WM_USER, WM_USER + 9, WM_USER + 1}));
  EXPECT_EQ(state.helperAnswer, 5);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(DrainQueue(), (std::vector<Fields>{{0, WM_APP, 0, 0}}));
}

}  // namespace
