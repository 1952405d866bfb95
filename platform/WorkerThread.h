// CWorkerThread: a thread that is asked to stop, never killed. Its body gets a CStopSignal whose
// file descriptor (an eventfd) becomes readable when a stop is asked for, so a body that waits
// in poll (WaitReady below) wakes at once; a body blocked in some other call is woken by the
// owner closing or shutting down what it waits on. Stop asks, then waits a bounded time for the
// body to return. A body that has not returned by then is left to finish on its own (the thread
// is detached, with a line on the debug output): everything it touches must then be its own,
// held by shared pointers or references it took, which the bodies in this system keep.
#pragma once

#include <functional>
#include <memory>

namespace wb {

class CStopSignal {
 public:
  CStopSignal();
  ~CStopSignal();
  CStopSignal(const CStopSignal&) = delete;
  CStopSignal& operator=(const CStopSignal&) = delete;

  void Request();
  bool Requested() const;
  // Readable once a stop was asked for; -1 when no eventfd could be made (then Requested alone
  // tells, and waits poll in slices).
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

enum class WaitResult { Ready, Stopped, TimedOut, Error };

// Waits until `fd` has one of `events` (poll's POLLIN, POLLOUT) or a stop is asked for, at most
// `timeoutMs` milliseconds (negative: no limit). A stop wins over readiness.
WaitResult WaitReady(int fd, short events, const CStopSignal& stop, int timeoutMs);

class CWorkerThread {
 public:
  static constexpr unsigned kDefaultStopMs = 1000;

  CWorkerThread() = default;
  ~CWorkerThread() { Stop(); }
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Starts the body on a new thread; false when one is still running or no thread could be made.
  bool Start(std::function<void(const CStopSignal&)> body);
  // Asks the body to stop and waits up to `timeoutMs` for it to return; true when it has (or
  // there was none), false when it was left to finish on its own.
  bool Stop(unsigned timeoutMs = kDefaultStopMs);
  // Asks without waiting.
  void RequestStop();
  // A thread was started and has not been stopped (it may have returned already).
  bool Exists() const { return m_state != nullptr; }
  // The body has returned.
  bool Finished() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace wb
