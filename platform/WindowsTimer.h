// CWindowsTimer: one window-less timer that calls an IWindowsTimer object on the UI thread. It
// runs on the loop of the thread that makes it when that thread has one (the UI thread, a test's
// loop), otherwise on the process's UI loop: a plug-in's instance is built on the host's thread,
// and a component may start its timer from the audio thread. All such timers share one timer
// procedure and one process-wide table from timer id to timer; a timer message whose id is no
// longer in the table kills that timer. A timer that no loop can run (there is none) has id 0
// and never ticks; the first such timer of the process says so in the debug output (a product's
// on standard error too), and its owner lets it go rather than keep it as if it ran.
//
// Kill may be called from any thread and never waits for the UI thread: a tick that has already
// begun there ends on its own. So a target is destroyed on the UI thread (or once no loop runs).
//
// While the process-wide suppression flag is set (a schematic is being read: the plug-in's, the
// exported program's and the editor's load) every timer message is dropped: ticks that fall into
// that time are lost, not queued.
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
  // Starts the timer on the calling thread's loop, else on the UI loop.
  CWindowsTimer(UINT periodMs, IWindowsTimer* target);
  // Kills the timer if the owner has not (so the table never refers to a freed timer).
  ~CWindowsTimer();
  CWindowsTimer(const CWindowsTimer&) = delete;
  CWindowsTimer& operator=(const CWindowsTimer&) = delete;

  // Removes the timer from the table and kills it; harmless when called again.
  void Kill();
  UINT_PTR GetId() const { return m_id; }
  // False when no loop could take the timer (or it was killed): it never ticks.
  bool IsRunning() const { return m_id != 0; }

  // The loop that runs the timers made on the calling thread: its own, else the UI loop; nullptr
  // when there is neither.
  static wb::CMessageLoop* TimerLoop();

  // The process-wide suppression flag. The scopes below count, so that two schematics read at
  // once on two threads keep it set until both are read.
  static void SetSuppressed(bool suppressed);
  static bool IsSuppressed();

  static void WindowsTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
  static void WindowsTimerProcWithModuleState(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

 private:
  IWindowsTimer* m_target;
  UINT_PTR m_id = 0;
};

namespace wb {
// Holds timer messages back for one scope (a schematic's load): the flag stays set while any
// such scope lasts, on any thread.
class ScopedTimerSuppression {
 public:
  ScopedTimerSuppression();
  ~ScopedTimerSuppression();
  ScopedTimerSuppression(const ScopedTimerSuppression&) = delete;
  ScopedTimerSuppression& operator=(const ScopedTimerSuppression&) = delete;
};
}  // namespace wb
