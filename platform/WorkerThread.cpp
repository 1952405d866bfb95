/*
 * Runs a function on its own thread that can be asked to stop but is never killed. The owner's
 * request makes an eventfd readable, and a body sitting in WaitReady sees it beside the descriptor
 * it waits for. When the body returns, the thread sets a flag under a mutex and wakes a Stop that
 * waits for it. Owner and thread share all of this through one shared State, so either may let go
 * first.
 */
#include "platform/WorkerThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Debug.h"

namespace wb {

CStopSignal::CStopSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CStopSignal::~CStopSignal() {
  if (m_fd >= 0) close(m_fd);
}

// Nothing reads the eventfd back, so one request leaves it readable for good and repeated requests
// change nothing.
void CStopSignal::Request() {
  if (m_fd < 0) return;
  const eventfd_t one = 1;
  [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

bool CStopSignal::Requested() const {
  if (m_fd < 0) return false;
  pollfd p{m_fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

WaitResult WaitReady(int fd, short events, const CStopSignal& stop, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The end is fixed once, so a wait resumed after EINTR gets only the time still left. With a
  // negative timeout it is never consulted.
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {stop.Fd(), POLLIN, 0}};
    const nfds_t count = stop.Fd() >= 0 ? 2 : 1;
    int slice = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      slice = left > 0 ? static_cast<int>(left) : 0;
    }
    if (count == 1 && (slice < 0 || slice > 50)) slice = 50;  // no eventfd: look at the stop now and then
    const int n = poll(p, count, slice);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Error;
    }
    if (count == 2 && (p[1].revents & POLLIN)) return WaitResult::Stopped;
    if (n > 0 && p[0].revents) {
      if (p[0].revents & (POLLNVAL)) return WaitResult::Error;
      return WaitResult::Ready;  // errors and hang-ups are reported by the call that follows
    }
    if (timeoutMs >= 0 && Clock::now() >= end) return WaitResult::TimedOut;
  }
}

// The thread's lambda holds its own reference, which keeps the stop signal and the mutex alive
// after Stop has detached the thread.
struct CWorkerThread::State {
  CStopSignal stop;
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::thread thread;
};

bool CWorkerThread::Start(std::function<void(const CStopSignal&)> body) {
  if (m_state && !Finished()) return false;
  // Any earlier body has returned by now, so this only joins its thread and drops the old state.
  Stop(0);
  auto state = std::make_shared<State>();
  try {
    state->thread = std::thread([state, body = std::move(body)] {
      body(state->stop);
      std::lock_guard lock(state->lock);
      state->done = true;
      state->finished.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  m_state = std::move(state);
  return true;
}

void CWorkerThread::RequestStop() {
  if (m_state) m_state->stop.Request();
}

bool CWorkerThread::Finished() const {
  if (!m_state) return true;
  std::lock_guard lock(m_state->lock);
  return m_state->done;
}

bool CWorkerThread::Stop(unsigned timeoutMs) {
  if (!m_state) return true;
  std::shared_ptr<State> state = std::move(m_state);
  state->stop.Request();
  // A thread cannot join itself.
  if (state->thread.get_id() == std::this_thread::get_id()) {
    state->thread.detach();  // a body that stops its own thread returns by itself
    return true;
  }
  bool done;
  {
    std::unique_lock lock(state->lock);
    done = state->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->done; });
  }
  if (done) {
    state->thread.join();
    return true;
  }
  OutputDebugString(("worker thread did not stop within " + std::to_string(timeoutMs) + " ms; it finishes on its own\n").c_str());
  state->thread.detach();
  return false;
}

}  // namespace wb
