#include "win/Messages.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace Windows {
namespace {

struct Queue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<MSG> messages;
  // Set by every post, cleared by every look: WaitMessage waits for it.
  bool newInput = false;
};

struct Window {
  DWORD thread = 0;
  // The owner's queue, held here so a post needs no second lookup by thread id.
  std::shared_ptr<Queue> queue;
  WNDPROC proc = nullptr;
  void* data = nullptr;
};

// Queues and windows share one lock, always taken before a queue's own lock.
// Posting under it means a post to a window either lands before the window's
// destruction (and is purged with it) or fails; it can never slip in after.
struct Registry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  std::unordered_map<HWND, Window> windows;
  // Starts well clear of 0 and counts up, so handles are never 0, never
  // HWND_THREAD and never reused: a stale handle can only miss.
  HWND nextHandle = 0x1000;
};

// Never destroyed: threads may still end, and unregister, while the process
// runs its static destructors.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

DWORD now() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void post(Queue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard lock(queue.mutex);
    queue.messages.push_back(MSG{hwnd, message, wParam, lParam, now()});
    queue.newInput = true;
  }
  queue.arrived.notify_one();
}

// The calling thread's queue. It lives as long as the thread; when the thread
// ends, the queue leaves the registry and so do the thread's windows, which
// nobody could pump any more.
class ThreadQueue {
 public:
  ThreadQueue() : thread_(GetCurrentThreadId()), queue_(std::make_shared<Queue>()) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.queues[thread_] = queue_;
  }

  ~ThreadQueue() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.queues.erase(thread_);
    std::erase_if(r.windows, [this](const auto& entry) { return entry.second.thread == thread_; });
  }

  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  DWORD thread() const { return thread_; }
  const std::shared_ptr<Queue>& queue() const { return queue_; }

 private:
  const DWORD thread_;
  const std::shared_ptr<Queue> queue_;
};

ThreadQueue& currentThreadQueue() {
  thread_local ThreadQueue owner;
  return owner;
}

Queue& currentQueue() { return *currentThreadQueue().queue(); }

std::optional<Window> findWindow(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return std::nullopt;
  return it->second;
}

bool passes(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd == HWND_THREAD) {
    if (msg.hwnd != 0) return false;
  } else if (hwnd != 0 && msg.hwnd != hwnd) {
    return false;
  }
  if (filterMin == 0 && filterMax == 0) return true;
  return filterMin <= msg.message && msg.message <= filterMax;
}

// The one peek of the thread's queue; the caller holds queue.mutex. Looking
// counts even when nothing passes the filters, since WaitMessage must then
// wait for something newer than what is there now.
bool peek(Queue& queue, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
  queue.newInput = false;
  const auto it = std::find_if(queue.messages.begin(), queue.messages.end(),
                               [&](const MSG& m) { return passes(m, hwnd, filterMin, filterMax); });
  if (it == queue.messages.end()) return false;
  *msg = *it;
  if (remove) queue.messages.erase(it);
  return true;
}

}  // namespace

HWND CreateWindow(WNDPROC proc, void* data) {
  if (proc == nullptr) return 0;
  // Made before taking the registry lock: a new queue registers itself.
  const ThreadQueue& owner = currentThreadQueue();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const HWND hwnd = r.nextHandle++;
  r.windows.emplace(hwnd, Window{owner.thread(), owner.queue(), proc, data});
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.windows.find(hwnd);
  if (it == r.windows.end() || it->second.thread != GetCurrentThreadId()) return false;
  const std::shared_ptr<Queue> queue = it->second.queue;
  r.windows.erase(it);
  std::lock_guard queueLock(queue->mutex);
  std::erase_if(queue->messages, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  return true;
}

BOOL IsWindow(HWND hwnd) { return findWindow(hwnd).has_value(); }

DWORD GetWindowThreadId(HWND hwnd) {
  const std::optional<Window> window = findWindow(hwnd);
  return window ? window->thread : 0;
}

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(gettid());
  return id;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == 0) {
    post(currentQueue(), 0, message, wParam, lParam);
    return true;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return false;
  post(*it->second.queue, hwnd, message, wParam, lParam);
  return true;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.queues.find(threadId);
  if (it == r.queues.end()) return false;
  post(*it->second, 0, message, wParam, lParam);
  return true;
}

void PostQuitMessage(int exitCode) {
  post(currentQueue(), 0, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  Queue& queue = currentQueue();
  std::lock_guard lock(queue.mutex);
  return peek(queue, msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  Queue& queue = currentQueue();
  std::unique_lock lock(queue.mutex);
  while (!peek(queue, msg, hwnd, filterMin, filterMax, true)) {
    queue.arrived.wait(lock, [&queue] { return queue.newInput; });
  }
  return msg->message != WM_QUIT;
}

BOOL WaitMessage() {
  Queue& queue = currentQueue();
  std::unique_lock lock(queue.mutex);
  queue.arrived.wait(lock, [&queue] { return queue.newInput; });
  queue.newInput = false;
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == 0) return 0;
  // Called with no lock held: procedures create, destroy and post re-entrantly.
  const std::optional<Window> window = findWindow(msg->hwnd);
  if (!window) return 0;
  return window->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam, window->data);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::optional<Window> window = findWindow(hwnd);
  if (!window || window->thread != GetCurrentThreadId()) return 0;
  return window->proc(hwnd, message, wParam, lParam, window->data);
}

int GetQueueLength() {
  Queue& queue = currentQueue();
  std::lock_guard lock(queue.mutex);
  return static_cast<int>(queue.messages.size());
}

}  // namespace Windows
