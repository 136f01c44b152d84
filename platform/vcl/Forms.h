// The application object: the GUI thread's message loop.
//
// Contract:
// - ProcessMessages handles every message waiting in the calling thread's
//   queue, one after the other, and returns when the queue is empty; a
//   WM_QUIT ends it and sets Terminated.
// - HandleMessage handles exactly one waiting message; when none is waiting
//   it runs the idle work and then waits (WaitMessage) for the next message,
//   which it leaves for the next call.
// - Idle work: the registered idle handlers, in registration order (action
//   lists register theirs to run their update handlers).
// - An Exception raised while a message is handled goes to HandleException,
//   and the loop goes on.
#pragma once

#include <functional>
#include <vector>

#include "rtl/Classes.h"

namespace Forms {

class ZV_EXPORT TApplication : public Classes::TComponent {
  ZV_CLASS(TApplication)
  explicit TApplication(Classes::TComponent* owner);
  ~TApplication() override;

  void ProcessMessages();
  void HandleMessage();
  bool Terminated() const { return FTerminated; }

  // Shows an error raised by an event handler: through OnException when set,
  // else on standard error.
  void HandleException(const SysUtils::Exception& e);
  std::function<void(const SysUtils::Exception&)> OnException;

  // Returns a handle for RemoveIdleHandler.
  int AddIdleHandler(std::function<void()> handler);
  void RemoveIdleHandler(int handle);
  void Idle();

 private:
  bool ProcessMessage();

  struct TIdleHandler {
    int Handle;
    std::function<void()> Run;
  };
  std::vector<TIdleHandler> FIdleHandlers;
  int FNextIdleHandle = 1;
  bool FTerminated = false;
};

// The one application object, made on first use.
ZV_EXPORT TApplication* Application();

}  // namespace Forms
