// BeginUpdate now, EndUpdate when the scope ends, also when an exception
// leaves it: the platform's "EndUpdate in a finally step".
//
// While an exception is already on its way out, an error raised by the
// closing EndUpdate (a change handler that fails) is dropped, so that the
// first error is the one that reaches the caller.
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

}  // namespace Classes
