// BeginUpdate now, EndUpdate when the scope ends, also when an exception
// leaves it: the platform's "EndUpdate in a finally step".
//
// While an exception is already on its way out, an error raised by the
// closing EndUpdate (a change handler that fails) is dropped, so that the
// first error is the one that reaches the caller.
//
// UnderUpdate(target, body) is the same bracket around a callable, for the
// routines that run once per item read or added: the scope asks twice for the
// exceptions in flight (thread-local lookups), the function's handler costs
// nothing until something is thrown.
#pragma once

#include <exception>

namespace Classes {

template <class T>
class TUpdateScope {
 public:
  explicit TUpdateScope(T& target) : FTarget(target), FUncaught(std::uncaught_exceptions()) { FTarget.BeginUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;
  ~TUpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() == FUncaught) {
      FTarget.EndUpdate();
      return;
    }
    try {
      FTarget.EndUpdate();
    } catch (...) {
    }
  }

 private:
  T& FTarget;
  int FUncaught;
};

template <class T, class F>
void UnderUpdate(T& target, F&& body) {
  target.BeginUpdate();
  try {
    body();
  } catch (...) {
    try {
      target.EndUpdate();
    } catch (...) {
    }
    throw;
  }
  target.EndUpdate();
}

}  // namespace Classes
