// Work that HTTP threads hand to the GUI thread, and its answers.
//
// Only the GUI thread touches the model. Call queues a piece of work and
// posts a message to the bridge's window, which the GUI thread's message
// loop dispatches (also the nested loop of a modal dialog), and waits for
// the answer:
// - work that answers with an error status is answered at once;
// - work that succeeds is answered when the GUI thread next publishes a
//   state (Published, when it is idle after the work and everything the
//   work posted), with "ok": true and that state's "version" added to what
//   the work gave;
// - work that is still running when a state is published (it opened a
//   modal dialog, whose loop went idle) is answered then with "ok" and the
//   version alone; what it gives when it ends is dropped.
// A call that gets no answer within its timeout, or made after Shutdown,
// answers 503; work not yet started then never runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "win/Messages.h"

namespace Ide::Web {

using TJson = nlohmann::ordered_json;

struct TAnswer {
  int Status = 200;
  TJson Body = TJson::object();
};

// An answer with an error status and {"error": message}.
TAnswer ErrorAnswer(int status, const std::string& message);

class TGuiBridge {
 public:
  using TWork = std::function<TAnswer()>;

  // On the GUI thread: makes the window that runs the work.
  TGuiBridge();
  ~TGuiBridge();
  TGuiBridge(const TGuiBridge&) = delete;
  TGuiBridge& operator=(const TGuiBridge&) = delete;

  // Any thread but the GUI thread.
  TAnswer Call(TWork work, std::chrono::milliseconds timeout);

  // GUI thread: whether work ran that waits for a published state.
  bool Unpublished() const { return !FUnpublished.empty(); }
  // GUI thread: the state of `version` is published.
  void Published(std::uint64_t version);
  // Answers every waiting call with 503 and refuses new ones.
  void Shutdown();

 private:
  struct TCall;
  static Windows::LRESULT WindowProc(Windows::HWND, Windows::UINT, Windows::WPARAM, Windows::LPARAM, void* data);
  void RunNext();
  void Answer(TCall& call, TAnswer answer);

  Windows::HWND FWindow = 0;
  std::mutex FLock;
  std::condition_variable FAnswered;
  std::deque<std::shared_ptr<TCall>> FQueue;
  bool FShutdown = false;
  // GUI thread only: work that ran (or runs) and waits for a state.
  std::vector<std::shared_ptr<TCall>> FUnpublished;
};

}  // namespace Ide::Web
