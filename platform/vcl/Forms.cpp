#include "vcl/Forms.h"

#include <iostream>

#include "win/Messages.h"

namespace Forms {

System::TClass TApplication::StaticClass() {
  static const System::TClassInfo info("TApplication", Classes::TComponent::StaticClass(), nullptr, {});
  return &info;
}

TApplication::TApplication(Classes::TComponent* owner) : Classes::TComponent(owner) {}

TApplication::~TApplication() = default;

bool TApplication::ProcessMessage() {
  Windows::MSG msg;
  if (!Windows::PeekMessageA(&msg, 0, 0, 0, Windows::PM_REMOVE)) return false;
  if (msg.message == Windows::WM_QUIT) {
    FTerminated = true;
    return true;
  }
  try {
    Windows::DispatchMessage(&msg);
  } catch (const SysUtils::Exception& e) {
    HandleException(e);
  }
  return true;
}

void TApplication::ProcessMessages() {
  while (!FTerminated && ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  if (ProcessMessage()) return;
  Idle();
  Windows::WaitMessage();
}

void TApplication::Idle() {
  // A handler may add or remove handlers; run those present at the start.
  std::vector<TIdleHandler> handlers = FIdleHandlers;
  for (const TIdleHandler& h : handlers) {
    try {
      h.Run();
    } catch (const SysUtils::Exception& e) {
      HandleException(e);
    }
  }
}

void TApplication::HandleException(const SysUtils::Exception& e) {
  if (OnException)
    OnException(e);
  else
    std::cerr << e.ClassName() << ": " << e.Message() << "\n";
}

int TApplication::AddIdleHandler(std::function<void()> handler) {
  FIdleHandlers.push_back({FNextIdleHandle, std::move(handler)});
  return FNextIdleHandle++;
}

void TApplication::RemoveIdleHandler(int handle) {
  std::erase_if(FIdleHandlers, [handle](const TIdleHandler& h) { return h.Handle == handle; });
}

TApplication* Application() {
  static TApplication* app = new TApplication(nullptr);
  return app;
}

}  // namespace Forms
