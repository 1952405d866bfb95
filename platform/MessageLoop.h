// The UI thread's message loop: window-less timers (SetTimer / KillTimer without a window),
// the posted-message queue and the pump. One interface, CMessageLoop, with two back-ends:
//   - CHeadlessMessageLoop (MessageLoop_headless.h): runs on the thread that made it, on a
//     virtual clock that tests move forward; nothing happens until they pump or advance.
//   - CPosixMessageLoop (MessageLoop_posix.h): a thread of its own (or the caller's thread) that
//     waits for posts, due timers and watched file descriptors on the monotonic clock.
// LATER(host-run-loop): a back-end that runs on the host's IRunLoop while an editor is attached.
//
// Timers and posted messages belong to the loop of the thread that creates them, as on
// Windows: the free functions SetTimer, KillTimer, PostMessage (without a window), PeekMessage
// and DispatchMessage act on the calling thread's loop, and do nothing (answering 0 / FALSE) on
// a thread that has none. Other threads reach a loop through its members (Post, Send).
//
// Message order is Windows': posted messages first, in order; a due timer only when no posted
// message is waiting. A timer fires at most once per due time and does not catch up: after it
// is taken from the queue its next tick is one period later. After KillTimer returns on the
// loop's thread, the timer's procedure is not called again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/WinTypes.h"

struct HWND__;
using HWND = HWND__*;
using WPARAM = UINT_PTR;
using LPARAM = INT_PTR;
using LRESULT = INT_PTR;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

// On the calling thread's loop. SetTimer answers the timer id (for a window: the id given;
// without one: a new id, or `id` itself when it names a timer of this thread, which is then
// replaced), 0 on failure. Periods below 10 ms are raised to 10 ms.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// With a window: to the window's loop (the window layer's); without: to the calling thread's.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Takes (PM_REMOVE) or looks at the next message for the window (or any, for nullptr) whose
// number lies in [minMessage, maxMessage] (0, 0: every number).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT minMessage, UINT maxMessage, UINT remove);
LRESULT DispatchMessage(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);

namespace wb {

class CMessageLoop {
 public:
  using Task = std::function<void()>;
  // Delivers window messages (and timers of windows without a procedure) to their window.
  using WindowDispatcher = std::function<LRESULT(const MSG&)>;

  virtual ~CMessageLoop();
  CMessageLoop(const CMessageLoop&) = delete;
  CMessageLoop& operator=(const CMessageLoop&) = delete;

  // The loop's clock in milliseconds (virtual for the headless loop).
  virtual DWORD Now() const = 0;

  // --- timers (any thread) ---
  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
  // Never waits: called on another thread while the timer's procedure runs, that run ends on its
  // own (the procedure may be waiting for a lock the caller holds); it is not called again.
  bool KillTimer(HWND hwnd, UINT_PTR id);
  bool HasTimer(HWND hwnd, UINT_PTR id) const;

  // --- posting (any thread) ---
  bool PostMessage(const MSG& msg);
  bool Post(Task task);
  // Runs the task on the loop's thread and waits for it (directly when called there). False
  // when the loop stopped or was destroyed before running it.
  bool Send(Task task);
  // The same, waiting at most `limitMs` for the task to begin (INFINITE: without limit); false
  // when it had not begun by then, and then it never runs.
  bool Send(Task task, DWORD limitMs);

  // --- the pump (the loop's thread) ---
  bool PeekMessage(MSG& msg, HWND hwnd, UINT minMessage, UINT maxMessage, UINT remove);
  LRESULT DispatchMessage(const MSG& msg);
  // Takes and dispatches one message if any is ready now.
  bool PumpMessage();
  // Dispatches everything ready now (posted messages, then due timers); answers the count.
  int PumpMessages();
  // For a modal loop inside a handler (a pop-up menu): waits until a message may be ready. The
  // headless loop moves its clock to the next due timer; the posix loop waits for a post, a
  // timer or a watched descriptor. False when nothing can ever come (no timer, no post).
  virtual bool WaitForMessages() { return false; }

  void SetWindowDispatcher(WindowDispatcher dispatcher);
  bool IsLoopThread() const { return std::this_thread::get_id() == m_thread.load(std::memory_order_relaxed); }
  // The loop of the calling thread, or nullptr.
  static CMessageLoop* Current();

 protected:
  CMessageLoop();
  // Binds the loop to the calling thread (it becomes that thread's loop).
  void BindToThisThread();
  void UnbindFromThisThread();
  // Tells a waiting loop thread that something changed.
  virtual void Wake() {}
  // Milliseconds until the next timer is due (0 when one is due), or -1 when there is none.
  std::int64_t MillisecondsToNextTimer() const;
  // Drops every timer and every waiting message (tasks not run release their Send waiters).
  void Clear();
  // Set when the loop no longer runs: posts are refused.
  void SetStopped(bool stopped);

 private:
  struct Timer {
    TIMERPROC proc;
    UINT elapse;
    std::uint64_t due;
  };
  using TimerKey = std::pair<HWND, UINT_PTR>;
  struct Queued {
    MSG msg;
    Task task;  // for the loop's own task messages
  };

  // The virtual or real clock without wrap-around, for due times.
  virtual std::uint64_t Clock() const = 0;

  mutable std::mutex m_mutex;
  std::map<TimerKey, Timer> m_timers;
  std::deque<Queued> m_queue;
  std::map<LPARAM, Task> m_tasks;  // tasks taken from the queue but not yet dispatched
  LPARAM m_nextTask = 1;
  bool m_stopped = false;
  WindowDispatcher m_windowDispatcher;
  std::atomic<std::thread::id> m_thread;  // read by other threads while the loop starts
  CMessageLoop* m_outerLoop = nullptr;     // the thread's loop before this one was bound
};

// The process's UI loop (set by whoever runs it: the plug-in's start-up, the editor program,
// tests); nullptr when none runs.
CMessageLoop* UiMessageLoop();
void SetUiMessageLoop(CMessageLoop* loop);

}  // namespace wb
