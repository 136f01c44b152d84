/*
 * Carries work from calling threads to the GUI thread and blocks the caller until an answer, a
 * timeout or shutdown. Call queues a TCall and posts a window message; RunNext takes one call per
 * message on the GUI thread, and Published later answers those that succeeded. FLock guards the
 * queue and the calls' states and results, while FUnpublished belongs to the GUI thread alone.
 */
#include "ide/web/GuiBridge.h"

#include <algorithm>
#include <exception>

namespace Ide::Web {

namespace {

constexpr Windows::UINT kRunWork = Windows::WM_USER + 0x100;

}  // namespace

TAnswer ErrorAnswer(int status, const std::string& message) {
  TAnswer answer;
  answer.Status = status;
  answer.Body["error"] = message;
  return answer;
}

// Goes from Queued to Running, then through Ran to Answered on success or straight to Answered on
// an error; Dropped means that the caller gave up. Caller and GUI thread share it, so the last to
// let go frees it.
struct TGuiBridge::TCall {
  enum class TState { Queued, Running, Ran, Answered, Dropped };
  TWork Work;
  TState State = TState::Queued;
  TAnswer Result;
};

TGuiBridge::TGuiBridge() { FWindow = Windows::CreateWindow(&TGuiBridge::WindowProc, this); }

TGuiBridge::~TGuiBridge() {
  Shutdown();
  Windows::DestroyWindow(FWindow);
}

Windows::LRESULT TGuiBridge::WindowProc(Windows::HWND, Windows::UINT message, Windows::WPARAM, Windows::LPARAM,
                                        void* data) {
  if (message == kRunWork) static_cast<TGuiBridge*>(data)->RunNext();
  return 0;
}

TAnswer TGuiBridge::Call(TWork work, std::chrono::milliseconds timeout) {
  using TState = TCall::TState;
  auto call = std::make_shared<TCall>();
  call->Work = std::move(work);
  std::unique_lock lock(FLock);
  if (FShutdown) return ErrorAnswer(503, "the designer is shutting down");
  FQueue.push_back(call);
  lock.unlock();
  if (!Windows::PostMessage(FWindow, kRunWork, 0, 0)) {
    lock.lock();
    std::erase(FQueue, call);
    return ErrorAnswer(503, "the designer is not running");
  }
  lock.lock();
  FAnswered.wait_for(lock, timeout, [&] { return call->State == TState::Answered || FShutdown; });
  if (call->State == TState::Answered) return std::move(call->Result);
  // Queued work is withdrawn; work already started runs on, and its result is ignored once the
  // state is Dropped.
  if (call->State == TState::Queued) std::erase(FQueue, call);
  call->State = TState::Dropped;
  return ErrorAnswer(503, FShutdown ? "the designer is shutting down" : "the designer did not answer in time");
}

void TGuiBridge::RunNext() {
  using TState = TCall::TState;
  std::shared_ptr<TCall> call;
  {
    std::lock_guard lock(FLock);
    // A message names no call, so the one left by a withdrawn call may find the queue empty.
    if (FQueue.empty()) return;
    call = std::move(FQueue.front());
    FQueue.pop_front();
    call->State = TState::Running;
  }
  // Listed before the work runs, so that a modal loop inside it can publish and answer this call.
  FUnpublished.push_back(call);
  TAnswer result;
  try {
    result = call->Work();
  } catch (const std::exception& e) {
    result = ErrorAnswer(500, e.what());
  } catch (...) {
    result = ErrorAnswer(500, "unknown error");
  }
  std::lock_guard lock(FLock);
  // Answered meanwhile, by a state published inside the work's dialog.
  if (call->State != TState::Running) return;
  if (result.Status != 200) {
    std::erase(FUnpublished, call);
    Answer(*call, std::move(result));
  } else {
    call->Result = std::move(result);
    call->State = TState::Ran;
  }
}

void TGuiBridge::Answer(TCall& call, TAnswer answer) {
  call.Result = std::move(answer);
  call.State = TCall::TState::Answered;
  // The calls share one condition variable, so all waiters wake and each checks its own state.
  FAnswered.notify_all();
}

void TGuiBridge::Published(std::uint64_t version) {
  std::vector<std::shared_ptr<TCall>> calls = std::move(FUnpublished);
  FUnpublished.clear();
  std::lock_guard lock(FLock);
  for (const std::shared_ptr<TCall>& call : calls) {
    if (call->State == TCall::TState::Dropped) continue;
    TAnswer answer;
    if (call->State == TCall::TState::Ran) answer = std::move(call->Result);
    answer.Body["ok"] = true;
    answer.Body["version"] = version;
    Answer(*call, std::move(answer));
  }
}

void TGuiBridge::Shutdown() {
  std::lock_guard lock(FLock);
  FShutdown = true;
  FQueue.clear();
  // Running work stays the GUI thread's; its callers stop waiting.
  FAnswered.notify_all();
}

}  // namespace Ide::Web
