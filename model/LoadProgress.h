// CLoadProgress: the progress counter of writing or reading a whole schematic, with the stop flag
// by which its owner ends the operation early. While the engine holds one whose stop flag is set,
// component records are neither written nor read. The exporters make one on the stack with the
// number of components to expect and attach their progress bar; the serialisation advances it.
// Each step that would move the bar (with or without one attached) also pumps the thread's
// messages while one up to WM_SYSCOMMAND waits, so that the bar is painted and its dialog's
// Cancel (Stop) arrives during the save, while timers wait until it has ended.
#pragma once

#include "platform/WinTypes.h"

class CSynth;

namespace wb {
// The progress-bar control a CLoadProgress shows itself on: it receives the common controls'
// progress-bar messages.
class IProgressBarWindow {
 public:
  virtual ~IProgressBarWindow() = default;
  virtual void SendProgressMessage(UINT message, unsigned wParam, long lParam) = 0;
};
constexpr UINT kPbmSetPos = 0x0400 + 2;      // PBM_SETPOS
constexpr UINT kPbmSetRange32 = 0x0400 + 6;  // PBM_SETRANGE32
}  // namespace wb

class CLoadProgress {
 public:
  // Registers itself as the engine's progress object.
  CLoadProgress(CSynth* engine, int total);
  // Sets the engine's progress object back to null.
  ~CLoadProgress();
  CLoadProgress(const CLoadProgress&) = delete;
  CLoadProgress& operator=(const CLoadProgress&) = delete;

  // Counts n more units of work (capped at the total); updates the bar at most once per
  // hundredth of the total, and at the end.
  void Advance(int n);
  // current = total; the bar is updated.
  void Finish();
  void SetWindow(wb::IProgressBarWindow* window);
  void Stop() { m_stop = 1; }
  bool IsStopped() const { return m_stop != 0; }
  int GetCurrent() const { return m_current; }
  int GetTotal() const { return m_total; }

  int m_current = 0;
  int m_total;
  int m_step;
  unsigned char m_stop = 0;
  CSynth* m_engine;
  wb::IProgressBarWindow* m_window = nullptr;

 private:
  void UpdateWindow();
  void PumpWaitingMessages();
};
