// The timer thread waits on a condition variable until its next tick is due or it is told to
// stop. The state lives in a shared block that the thread keeps alive, so that a callback that
// stops (and frees) its own timer leaves the thread running on valid memory until it returns.
#include "platform/PeriodicTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace wb {

struct CPeriodicTimer::State {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

namespace {
// The timer whose thread this is (a callback that stops its own timer must not join itself).
thread_local const void* t_runningTimer = nullptr;
}  // namespace

bool CPeriodicTimer::Start(UINT periodMs, std::function<void()> tick, bool once) {
  Stop();
  auto state = std::make_shared<State>();
  const auto period = std::chrono::milliseconds(periodMs ? periodMs : 1);
  {
    // The thread starts by taking this lock, so it sees `thread` stored.
    std::lock_guard stateLock(state->mutex);
    state->thread = std::thread([state, period, once, tick = std::move(tick)] {
      t_runningTimer = state.get();
      auto due = std::chrono::steady_clock::now() + period;
      std::unique_lock lock(state->mutex);
      for (;;) {
        if (state->wake.wait_until(lock, due, [&] { return state->stop; })) return;
        lock.unlock();
        tick();
        lock.lock();
        if (once) return;
        // A tick that overran its period is not made up for: the next one is a period away.
        due += period;
        auto now = std::chrono::steady_clock::now();
        if (due < now) due = now + period;
      }
    });
  }
  std::lock_guard lock(m_mutex);
  m_state = std::move(state);
  return true;
}

void CPeriodicTimer::Stop() {
  std::shared_ptr<State> state;
  {
    std::lock_guard lock(m_mutex);
    state = std::move(m_state);
  }
  if (!state) return;
  {
    std::lock_guard lock(state->mutex);
    state->stop = true;
  }
  state->wake.notify_all();
  if (t_runningTimer == state.get())
    state->thread.detach();  // stopped from its own callback: ends when the callback returns
  else
    state->thread.join();
}

bool CPeriodicTimer::IsRunning() const {
  std::lock_guard lock(m_mutex);
  return m_state != nullptr;
}

}  // namespace wb

namespace {

std::mutex g_timersMutex;
std::map<UINT, std::unique_ptr<wb::CPeriodicTimer>> g_timers;
UINT g_nextPeriodicTimerId = 1;

}  // namespace

MMRESULT timeSetEvent(UINT delayMs, UINT /*resolutionMs*/, LPTIMECALLBACK callback, DWORD_PTR user,
                      UINT flags) {
  if (!callback || delayMs == 0) return 0;
  std::lock_guard lock(g_timersMutex);
  UINT id = g_nextPeriodicTimerId++;
  if (g_nextPeriodicTimerId == 0) g_nextPeriodicTimerId = 1;
  auto timer = std::make_unique<wb::CPeriodicTimer>();
  timer->Start(delayMs, [=] { callback(id, 0, user, 0, 0); }, (flags & TIME_PERIODIC) == 0);
  g_timers.emplace(id, std::move(timer));
  return id;
}

MMRESULT timeKillEvent(UINT id) {
  std::unique_ptr<wb::CPeriodicTimer> timer;
  {
    std::lock_guard lock(g_timersMutex);
    auto it = g_timers.find(id);
    if (it == g_timers.end()) return MMSYSERR_INVALPARAM;
    timer = std::move(it->second);
    g_timers.erase(it);
  }
  timer->Stop();  // outside the table lock: a callback may be starting or killing another timer
  return TIMERR_NOERROR;
}
