// The part of the message loop that both back-ends share: the timer table, the posted-message
// queue and the dispatch, all under one mutex that is never held while a message runs.
#include "platform/MessageLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>

namespace {

// The loop's own task messages, at the top of the application range.
constexpr UINT kTaskMessage = 0xBFFF;

thread_local wb::CMessageLoop* t_currentLoop = nullptr;
std::atomic<wb::CMessageLoop*> g_uiLoop{nullptr};
// Thread timers are numbered process-wide, as on Windows, so that tables keyed by timer id
// (CWindowsTimer's) never mix up the timers of two loops.
std::atomic<UINT_PTR> g_nextTimerId{1};

bool InRange(UINT message, UINT minMessage, UINT maxMessage) {
  return (minMessage == 0 && maxMessage == 0) || (message >= minMessage && message <= maxMessage);
}

// Signals a Send waiter when the last copy of its task goes away, run or dropped.
struct SendState {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
  bool started = false;    // the task has begun on the loop's thread
  bool cancelled = false;  // its sender gave up before it began: it does not run
};
struct SendNotifier {
  explicit SendNotifier(std::shared_ptr<SendState> s) : state(std::move(s)) {}
  SendNotifier(const SendNotifier&) = delete;
  SendNotifier& operator=(const SendNotifier&) = delete;
  std::shared_ptr<SendState> state;
  ~SendNotifier() {
    { std::lock_guard lock(state->mutex); state->finished = true; }
    state->done.notify_all();
  }
};

}  // namespace

namespace wb {

CMessageLoop::CMessageLoop() = default;

CMessageLoop::~CMessageLoop() {
  CMessageLoop* self = this;
  g_uiLoop.compare_exchange_strong(self, nullptr);
  if (t_currentLoop == this) t_currentLoop = m_outerLoop;
}

CMessageLoop* CMessageLoop::Current() { return t_currentLoop; }

void CMessageLoop::BindToThisThread() {
  m_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  if (t_currentLoop != this) m_outerLoop = t_currentLoop;
  t_currentLoop = this;
}

void CMessageLoop::UnbindFromThisThread() {
  // A loop made inside another's lifetime on the same thread hands the thread back to it.
  if (t_currentLoop == this) t_currentLoop = m_outerLoop;
  m_outerLoop = nullptr;
}

void CMessageLoop::SetStopped(bool stopped) {
  std::lock_guard lock(m_mutex);
  m_stopped = stopped;
}

void CMessageLoop::Clear() {
  std::deque<Queued> queue;
  std::map<LPARAM, Task> tasks;
  {
    std::lock_guard lock(m_mutex);
    queue.swap(m_queue);
    tasks.swap(m_tasks);
    m_timers.clear();
  }
  // queue and tasks are destroyed here, outside the lock: dropped Send tasks wake their waiters.
}

// ---------------------------------------------------------------------------------------------
// Timers

UINT_PTR CMessageLoop::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  elapseMs = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return 0;
    if (!hwnd && !m_timers.count({nullptr, id})) {
      // A new thread timer gets a fresh id.
      do {
        id = g_nextTimerId++;
      } while (id == 0 || m_timers.count({nullptr, id}));
    }
    m_timers[{hwnd, id}] = Timer{proc, elapseMs, Clock() + elapseMs};
  }
  Wake();
  return id;
}

bool CMessageLoop::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(m_mutex);
  return m_timers.erase({hwnd, id}) > 0;
}

bool CMessageLoop::HasTimer(HWND hwnd, UINT_PTR id) const {
  std::lock_guard lock(m_mutex);
  return m_timers.count({hwnd, id}) > 0;
}

std::int64_t CMessageLoop::MillisecondsToNextTimer() const {
  std::lock_guard lock(m_mutex);
  if (m_timers.empty()) return -1;
  std::uint64_t now = Clock();
  std::uint64_t next = UINT64_MAX;
  for (const auto& [key, timer] : m_timers) next = std::min(next, timer.due);
  return next <= now ? 0 : static_cast<std::int64_t>(next - now);
}

// ---------------------------------------------------------------------------------------------
// Posting

bool CMessageLoop::PostMessage(const MSG& msg) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return false;
    m_queue.push_back(Queued{msg, nullptr});
  }
  Wake();
  return true;
}

bool CMessageLoop::Post(Task task) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return false;
    MSG msg;
    msg.message = kTaskMessage;
    m_queue.push_back(Queued{msg, std::move(task)});
  }
  Wake();
  return true;
}

bool CMessageLoop::Send(Task task) { return Send(std::move(task), INFINITE); }

bool CMessageLoop::Send(Task task, DWORD limitMs) {
  if (IsLoopThread()) {
    task();
    return true;
  }
  auto state = std::make_shared<SendState>();
  {
    auto notifier = std::make_shared<SendNotifier>(state);
    if (!Post([notifier, task = std::move(task)] {
          {
            std::lock_guard lock(notifier->state->mutex);
            if (notifier->state->cancelled) return;
            notifier->state->started = true;
          }
          task();
          std::lock_guard lock(notifier->state->mutex);
          notifier->state->ran = true;
        }))
      return false;
  }
  std::unique_lock lock(state->mutex);
  const auto finished = [&] { return state->finished; };
  if (limitMs == INFINITE) {
    state->done.wait(lock, finished);
  } else if (!state->done.wait_for(lock, std::chrono::milliseconds(limitMs), finished)) {
    // A task that has not begun never will; one that runs now uses what the sender holds, so it
    // is waited for.
    if (!state->started) {
      state->cancelled = true;
      return false;
    }
    state->done.wait(lock, finished);
  }
  return state->ran;
}

// ---------------------------------------------------------------------------------------------
// The pump

bool CMessageLoop::PeekMessage(MSG& out, HWND hwnd, UINT minMessage, UINT maxMessage, UINT remove) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if ((hwnd && it->msg.hwnd != hwnd) || !InRange(it->msg.message, minMessage, maxMessage)) continue;
    out = it->msg;
    if (remove & PM_REMOVE) {
      if (it->task) {
        LPARAM taskId = m_nextTask++;
        m_tasks.emplace(taskId, std::move(it->task));
        out.lParam = taskId;
      }
      m_queue.erase(it);
    }
    return true;
  }
  if (!InRange(WM_TIMER, minMessage, maxMessage)) return false;
  // The due timer that has waited longest.
  std::uint64_t now = Clock();
  auto due = m_timers.end();
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (it->second.due > now || (hwnd && it->first.first != hwnd)) continue;
    if (due == m_timers.end() || it->second.due < due->second.due) due = it;
  }
  if (due == m_timers.end()) return false;
  out.hwnd = due->first.first;
  out.message = WM_TIMER;
  out.wParam = due->first.second;
  out.lParam = reinterpret_cast<LPARAM>(due->second.proc);
  out.time = static_cast<DWORD>(now);
  if (remove & PM_REMOVE) due->second.due = now + due->second.elapse;
  return true;
}

LRESULT CMessageLoop::DispatchMessage(const MSG& msg) {
  if (msg.message == kTaskMessage && !msg.hwnd) {
    Task task;
    {
      std::lock_guard lock(m_mutex);
      auto it = m_tasks.find(msg.lParam);
      if (it == m_tasks.end()) return 0;
      task = std::move(it->second);
      m_tasks.erase(it);
    }
    task();
    return 0;
  }
  if (msg.message == WM_TIMER && msg.lParam) {
    TimerKey key{msg.hwnd, msg.wParam};
    {
      // A timer killed after its message was taken does not run.
      std::lock_guard lock(m_mutex);
      if (!m_timers.count(key)) return 0;
    }
    reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
    return 0;
  }
  WindowDispatcher dispatcher;
  {
    std::lock_guard lock(m_mutex);
    dispatcher = m_windowDispatcher;
  }
  return msg.hwnd && dispatcher ? dispatcher(msg) : 0;
}

bool CMessageLoop::PumpMessage() {
  MSG msg;
  if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) return false;
  DispatchMessage(msg);
  return true;
}

int CMessageLoop::PumpMessages() {
  int count = 0;
  while (PumpMessage()) ++count;
  return count;
}

void CMessageLoop::SetWindowDispatcher(WindowDispatcher dispatcher) {
  std::lock_guard lock(m_mutex);
  m_windowDispatcher = std::move(dispatcher);
}

CMessageLoop* UiMessageLoop() { return g_uiLoop.load(); }
void SetUiMessageLoop(CMessageLoop* loop) { g_uiLoop.store(loop); }

}  // namespace wb

// ---------------------------------------------------------------------------------------------
// The Win32 functions, on the calling thread's loop

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  return loop ? loop->SetTimer(hwnd, id, elapseMs, proc) : 0;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  return loop && loop->KillTimer(hwnd, id);
}

// PostMessage is with the windows (platform/Window.cpp): a message for a window goes to the loop
// of the thread that made the window.

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT minMessage, UINT maxMessage, UINT remove) {
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  return msg && loop && loop->PeekMessage(*msg, hwnd, minMessage, maxMessage, remove);
}

LRESULT DispatchMessage(const MSG* msg) {
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  return msg && loop ? loop->DispatchMessage(*msg) : 0;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }
