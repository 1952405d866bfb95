// Periodic timers on a thread of their own, in place of the multimedia timers: CPeriodicTimer
// calls a function every period on its thread, and timeSetEvent / timeKillEvent keep the
// multimedia-timer interface over it.
//
// Stopping is synchronous: once Stop (or timeKillEvent) returns, the callback is not running
// and will not run again, so the caller may free whatever the callback uses. A callback may
// stop its own timer; the stop then takes effect when that callback returns.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/WinTypes.h"

namespace wb {

class CPeriodicTimer {
 public:
  CPeriodicTimer() = default;
  ~CPeriodicTimer() { Stop(); }
  CPeriodicTimer(const CPeriodicTimer&) = delete;
  CPeriodicTimer& operator=(const CPeriodicTimer&) = delete;

  // Starts calling `tick` every `periodMs` milliseconds (at least 1), the first call one period
  // from now; with `once` only that first call. A running timer is stopped first.
  bool Start(UINT periodMs, std::function<void()> tick, bool once = false);
  // Synchronous stop (see above). Harmless when not running.
  void Stop();
  bool IsRunning() const;

 private:
  struct State;
  mutable std::mutex m_mutex;  // the owner and a callback that stops its own timer both use it
  std::shared_ptr<State> m_state;
};

}  // namespace wb

// The multimedia-timer interface.
using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);
constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// Starts a timer; answers its id, or 0 when it could not start.
MMRESULT timeSetEvent(UINT delayMs, UINT resolutionMs, LPTIMECALLBACK callback, DWORD_PTR user,
                      UINT flags);
// Stops a timer synchronously (see above); MMSYSERR_INVALPARAM for an unknown id.
MMRESULT timeKillEvent(UINT id);
