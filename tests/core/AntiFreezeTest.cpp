// The anti-freeze on the main thread and on others, with real queued
// messages. The test links the core package, as an application would.
#include "core/ZvAntiFreeze.h"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "rtl/Packages.h"
#include "runtime/ZarvoSystem/ZvGlobal.h"
#include "vcl/Forms.h"
#include "win/Messages.h"

using ZvAntiFreeze::TZvAntiFreeze;
using ZvAntiFreezeBase::GAntiFreeze;

namespace {

// Starts as true, the answer these tests do not expect, so a call that never happened cannot pass.
// join() makes the thread's write visible before `result` is read.
bool ShouldUseOnAnotherThread() {
  bool result = true;
  std::thread([&] { result = TZvAntiFreeze::ShouldUse(); }).join();
  return result;
}

// Counts what its window receives, in order.
struct TCountingWindow {
  // The window keeps this object's address, so the object must stay in place until the destructor
  // has destroyed the window.
  TCountingWindow() : Handle(Windows::CreateWindow(&Proc, this)) {}
  ~TCountingWindow() { Windows::DestroyWindow(Handle); }
  static Windows::LRESULT Proc(Windows::HWND, Windows::UINT msg, Windows::WPARAM w, Windows::LPARAM, void* data) {
    // The number given to Post travels in the message's first parameter, so Seen shows which
    // messages came and in what order.
    static_cast<TCountingWindow*>(data)->Seen.push_back(static_cast<int>(w));
    (void)msg;
    return 0;
  }
  void Post(int n) { Windows::PostMessage(Handle, Windows::WM_USER, static_cast<Windows::WPARAM>(n), 0); }
  Windows::HWND Handle;
  std::vector<int> Seen;
};

class AntiFreeze : public ::testing::Test {
 protected:
  // Initializing the package's unit table makes this the main thread.
  static void SetUpTestSuite() { Package = SysUtils::LoadPackage("ZarvoCoreDesign"); }
  static void TearDownTestSuite() { SysUtils::UnloadPackage(Package); }
  void SetUp() override {
    // Empties the queue of what came before, so that GetQueueLength counts this test's messages
    // alone.
    Forms::Application()->ProcessMessages();
    IdleHandle = Forms::Application()->AddIdleHandler([this] {
      ++IdleRuns;
      // Whoever went idle is about to wait: give it something to wake on.
      Windows::PostMessage(0, Windows::WM_NULL, 0, 0);
    });
  }
  void TearDown() override {
    // The handler captures the fixture and posts a message at each run. It goes first, so that
    // emptying the queue cannot call it and fill the queue again.
    Forms::Application()->RemoveIdleHandler(IdleHandle);
    Forms::Application()->ProcessMessages();
  }

  static inline System::HMODULE Package = 0;
  int IdleHandle = 0;
  int IdleRuns = 0;
};

TEST_F(AntiFreeze, ShouldUseOnlyOnTheMainThreadWhileAnEnabledOneIsActive) {
  ASSERT_EQ(GAntiFreeze.load(), nullptr);
  EXPECT_FALSE(TZvAntiFreeze::ShouldUse()) << "no anti-freeze";
  EXPECT_FALSE(ShouldUseOnAnotherThread());
  {
    TZvAntiFreeze af(nullptr);
    EXPECT_EQ(GAntiFreeze.load(), &af);
    EXPECT_TRUE(TZvAntiFreeze::ShouldUse());
    EXPECT_FALSE(ShouldUseOnAnotherThread());
    af.SetEnabled(false);
    EXPECT_FALSE(TZvAntiFreeze::ShouldUse()) << "disabled";
    af.SetEnabled(true);
    // Through the class record, as the run-time library asks.
    EXPECT_TRUE(ZvAntiFreezeBase::TZvAntiFreezeBase::ShouldUseOf(TZvAntiFreeze::StaticClass()));
    // The same object is still active and enabled; the answer differs because the class asked is
    // the base class.
    EXPECT_FALSE(ZvAntiFreezeBase::TZvAntiFreezeBase::ShouldUseOf(ZvAntiFreezeBase::TZvAntiFreezeBase::StaticClass()));
  }
  EXPECT_EQ(GAntiFreeze.load(), nullptr);
  EXPECT_FALSE(TZvAntiFreeze::ShouldUse());
}

TEST_F(AntiFreeze, TheFlagComesFromTheActiveObjectWhateverObjectIsAsked) {
  TZvAntiFreeze active(nullptr);
  Classes::TComponent form(nullptr);
  form.SetDesigning(true);
  // Owned by the form, which frees it at the end of the test.
  auto* designed = new TZvAntiFreeze(&form);
  EXPECT_EQ(GAntiFreeze.load(), &active) << "one on a designed form does not become active";
  designed->SetEnabled(true);
  // The designed object is enabled and the active one is not, so false shows that the flag was
  // read from the active one.
  active.SetEnabled(false);
  EXPECT_FALSE(TZvAntiFreeze::ShouldUse());
  EXPECT_THROW(TZvAntiFreeze second(nullptr), ZvGlobal::EZvException);
  EXPECT_EQ(GAntiFreeze.load(), &active);
}

TEST_F(AntiFreeze, OnADesignedFormNoneBecomesActiveOrRaises) {
  Classes::TComponent form(nullptr);
  form.SetDesigning(true);
  // The owner makes it designing before the anti-freeze's own constructor runs.
  auto* first = new TZvAntiFreeze(&form);
  EXPECT_TRUE(first->IsDesigning());
  EXPECT_EQ(GAntiFreeze.load(), nullptr);
  // The form owns the object, so its pointer need not be kept.
  EXPECT_NO_THROW(new TZvAntiFreeze(&form));
  EXPECT_EQ(GAntiFreeze.load(), nullptr);
  {
    TZvAntiFreeze running(nullptr);
    EXPECT_EQ(GAntiFreeze.load(), &running);
    EXPECT_NO_THROW(new TZvAntiFreeze(&form));
    delete first;
    EXPECT_EQ(GAntiFreeze.load(), &running) << "freeing a designed one ended the active one";
  }
  EXPECT_EQ(GAntiFreeze.load(), nullptr);
}

// Other threads call DoProcess and ShouldUse while the main thread creates
// and frees anti-freezes: they must never follow GAntiFreeze to an object
// that is being freed (the sanitizer builds catch it when they do).
TEST_F(AntiFreeze, OtherThreadsNeverTouchTheObjectWhileItComesAndGoes) {
  constexpr int kWorkers = 3;
  constexpr int kRounds = 2000;
  std::atomic<int> started{0};
  std::atomic<bool> done{false};
  std::atomic<int> usedElsewhere{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i)
    workers.emplace_back([&] {
      // The main thread waits for this count before its first round, so every worker is running
      // when objects start to come and go.
      ++started;
      while (!done.load(std::memory_order_acquire)) {
        ZvAntiFreezeBase::TZvAntiFreezeBase::DoProcess();
        // The workers are not the main thread, so a single true answer in any round is an error.
        if (TZvAntiFreeze::ShouldUse()) ++usedElsewhere;
      }
    });
  while (started.load() < kWorkers) std::this_thread::yield();
  for (int round = 0; round < kRounds; ++round) {
    // Freed at the end of each round, which makes 2000 creations and as many frees under the
    // workers' calls.
    auto af = std::make_unique<TZvAntiFreeze>(nullptr);
    // Even rounds process all messages and odd rounds one, so both ways run beside the workers.
    af->SetProcessAllMessages(round % 2 == 0);
    ZvAntiFreezeBase::TZvAntiFreezeBase::DoProcess();
  }
  // Must come before the joins, since the workers loop until they see it.
  done.store(true, std::memory_order_release);
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(usedElsewhere.load(), 0);
  EXPECT_EQ(GAntiFreeze.load(), nullptr);
}

TEST_F(AntiFreeze, OneMessageAtATimeAndNothingWhenTheQueueIsEmpty) {
  TZvAntiFreeze af(nullptr);
  af.SetProcessAllMessages(false);
  af.Process();
  EXPECT_EQ(IdleRuns, 0) << "Process went into the application's idle wait on an empty queue";

  TCountingWindow window;
  window.Post(1), window.Post(2), window.Post(3);
  af.Process();
  EXPECT_EQ(window.Seen, std::vector<int>{1});
  // Three were posted and one was delivered.
  EXPECT_EQ(Windows::GetQueueLength(), 2);
  EXPECT_EQ(IdleRuns, 0);
}

TEST_F(AntiFreeze, AllWaitingMessagesWithProcessAllMessages) {
  TZvAntiFreeze af(nullptr);
  af.SetProcessAllMessages(true);
  TCountingWindow window;
  window.Post(1), window.Post(2), window.Post(3);
  af.Process();
  // One call delivers all three, in the order they were posted.
  EXPECT_EQ(window.Seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Windows::GetQueueLength(), 0);
  EXPECT_EQ(IdleRuns, 0);
}

TEST_F(AntiFreeze, TheLibraryProcessesOnlyWhenTheActiveOneSaysSo) {
  TZvAntiFreeze af(nullptr);
  af.SetProcessAllMessages(true);
  TCountingWindow window;
  window.Post(1);
  af.SetEnabled(false);
  ZvAntiFreezeBase::TZvAntiFreezeBase::DoProcess();
  // The message was not dropped but stays queued, which is why the second DoProcess, with the
  // object enabled again, can still deliver it.
  EXPECT_TRUE(window.Seen.empty());
  af.SetEnabled(true);
  ZvAntiFreezeBase::TZvAntiFreezeBase::DoProcess();
  EXPECT_EQ(window.Seen, std::vector<int>{1});
}

}  // namespace
