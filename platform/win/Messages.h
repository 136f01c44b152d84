// Windows, message queues and the message calls.
//
// Contract (the same as the real system's, for what the toolkit uses):
// - Every thread has its own queue, made on the thread's first call of a
//   queue function (or of CreateWindow) and dropped when the thread ends.
// - A window belongs to the thread that created it. PostMessage(hwnd, ...)
//   puts the message at the end of that thread's queue, from any thread;
//   PostMessage(0, ...) posts a thread message to the calling thread.
//   PostThreadMessage(tid, ...) posts a thread message (hwnd 0) to another
//   thread's queue; it fails (returns false) when that thread has no queue.
//   Posting to a window that does not exist fails.
// - One peek routine serves PeekMessageA, GetMessage and WaitMessage. The
//   window filter: 0 takes every message of the thread (its windows' and its
//   thread messages), HWND_THREAD (-1) only thread messages, any other handle
//   only that window's messages. The range filter: min = max = 0 takes every
//   message, else those with min <= message <= max. The first message in
//   queue order that passes both is taken; PM_REMOVE removes it, PM_NOREMOVE
//   leaves it in place.
// - GetMessage waits until a message passes the filters and removes it; it
//   returns false for WM_QUIT, true otherwise.
// - WaitMessage returns when a message has arrived that no peek or get of
//   this thread has looked at since; messages that were already looked at
//   (peeked with PM_NOREMOVE, say) do not end the wait.
// - DispatchMessage calls the window procedure of the message's window on
//   the calling thread and returns its result; a thread message, or a message
//   for a window that no longer exists, is dispatched to nobody (result 0).
// - DestroyWindow removes the window's waiting messages from its queue.
//   Only the window's thread may destroy it.
#pragma once

#include <cstdint>

#include "rtl/System.h"

namespace Windows {

using HWND = std::uintptr_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using BOOL = bool;

inline constexpr HWND HWND_THREAD = static_cast<HWND>(-1);

enum : UINT {
  PM_NOREMOVE = 0,
  PM_REMOVE = 1,
};

enum : UINT {
  WM_NULL = 0x0000,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_KEYDOWN = 0x0100,
  WM_CHAR = 0x0102,
  WM_LBUTTONDOWN = 0x0201,
  WM_USER = 0x0400,
  WM_APP = 0x8000,
};

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // milliseconds since an arbitrary start
};

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* data);

// Makes a window of the calling thread whose procedure gets `data` back.
ZV_EXPORT HWND CreateWindow(WNDPROC proc, void* data);
ZV_EXPORT BOOL DestroyWindow(HWND hwnd);
ZV_EXPORT BOOL IsWindow(HWND hwnd);
// The thread that owns the window, or 0.
ZV_EXPORT DWORD GetWindowThreadId(HWND hwnd);

ZV_EXPORT DWORD GetCurrentThreadId();

ZV_EXPORT BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
ZV_EXPORT BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
ZV_EXPORT void PostQuitMessage(int exitCode);
ZV_EXPORT BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
ZV_EXPORT BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
ZV_EXPORT BOOL WaitMessage();
ZV_EXPORT LRESULT DispatchMessage(const MSG* msg);
// Calls the window procedure at once when the window belongs to the calling
// thread; otherwise does nothing and returns 0.
ZV_EXPORT LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Number of messages waiting in the calling thread's queue.
ZV_EXPORT int GetQueueLength();

}  // namespace Windows
