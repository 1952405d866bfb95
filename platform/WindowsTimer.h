// CWindowsTimer: one window-less timer (SetTimer without a window) that calls an
// IWindowsTimer object on the thread that created it, normally the UI thread. All such timers
// share one timer procedure and one process-wide table from timer id to timer; a timer message
// whose id is no longer in the table kills that timer.
//
// While the process-wide suppression flag is set (the plug-in sets it while it reads its
// schematic, the export dialogs while they run) every timer message is dropped: ticks that
// fall into that time are lost, not queued.
#pragma once

#include "platform/MessageLoop.h"
#include "platform/WinTypes.h"

class IWindowsTimer {
 public:
  virtual ~IWindowsTimer() = default;
  virtual void OnTimer() = 0;
};

class CWindowsTimer {
 public:
  // Starts the timer on the calling thread's message loop.
  CWindowsTimer(UINT periodMs, IWindowsTimer* target);
  // Kills the timer if the owner has not (so the table never refers to a freed timer).
  ~CWindowsTimer();
  CWindowsTimer(const CWindowsTimer&) = delete;
  CWindowsTimer& operator=(const CWindowsTimer&) = delete;

  // Removes the timer from the table and kills it; harmless when called again.
  void Kill();
  UINT_PTR GetId() const { return m_id; }

  // The process-wide suppression flag.
  static void SetSuppressed(bool suppressed);
  static bool IsSuppressed();

  static void WindowsTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
  static void WindowsTimerProcWithModuleState(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

 private:
  IWindowsTimer* m_target;
  UINT_PTR m_id = 0;
};

namespace wb {
// Sets the suppression flag for one scope and restores its former value.
class ScopedTimerSuppression {
 public:
  ScopedTimerSuppression() : m_previous(CWindowsTimer::IsSuppressed()) { CWindowsTimer::SetSuppressed(true); }
  ~ScopedTimerSuppression() { CWindowsTimer::SetSuppressed(m_previous); }
  ScopedTimerSuppression(const ScopedTimerSuppression&) = delete;
  ScopedTimerSuppression& operator=(const ScopedTimerSuppression&) = delete;

 private:
  bool m_previous;
};
}  // namespace wb
