// UnderUpdate(target, body): BeginUpdate, the body, then EndUpdate, also when
// the body throws: the platform's "EndUpdate in a finally step".
//
// When the body throws, an error raised by the closing EndUpdate (a change
// handler that fails) is dropped, so that the body's error is the one that
// reaches the caller; otherwise EndUpdate's error reaches the caller. A
// handler rather than a scope object: it costs nothing until something is
// thrown, where a scope would ask for the exceptions in flight (thread-local
// lookups) on the way in and out, and the readers and Add run it per item.
#pragma once

namespace Classes {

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
