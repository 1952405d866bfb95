// CAutoSaveTracker: the recovery copies of a schematic while it is edited. The undo history marks
// the schematic modified at every edit and restarts the tracker after it; the tracker's timer
// (period: the "Recovery Save Frequency" setting in seconds) marks a save pending, and a pending
// save is made at the next edit, or at once when the schematic was modified before the tick.
// Nothing happens while "Enable Auto Recovery" is off. A save that fails shows string 11248 and
// switches the setting off.
#pragma once

#include <functional>
#include <memory>

#include "platform/WindowsTimer.h"

class CAutoSaveTracker : public IWindowsTimer {
 public:
  // How the tracker reads and switches the settings, and writes the recovery copy.
  struct Hooks {
    std::function<bool()> enabled;
    std::function<void(bool)> setEnabled;
    std::function<int()> seconds;
    std::function<bool()> save;
  };
  explicit CAutoSaveTracker(Hooks hooks) : m_hooks(std::move(hooks)) {}
  ~CAutoSaveTracker() override { StopTimer(); }

  // Writes the recovery copy; true when it was written.
  virtual bool Save() { return m_hooks.save && m_hooks.save(); }
  void MarkModified() { m_modified = true; }
  // After an edit: a pending save of a modified schematic is made now; the timer runs.
  void Restart(bool force);
  // Saves when auto recovery is on; a failure switches it off and tells the user.
  void SaveNow();
  void StopTimer() { m_timer.reset(); }
  // The tick: a modified schematic is saved now, else the next edit saves.
  void OnTimer() override;
  bool IsModified() const { return m_modified; }
  bool IsPending() const { return m_pending; }
  bool IsTimerRunning() const { return m_timer != nullptr; }

 private:
  bool Enabled() const { return m_hooks.enabled && m_hooks.enabled(); }
  Hooks m_hooks;
  std::unique_ptr<CWindowsTimer> m_timer;
  bool m_modified = false;
  bool m_pending = false;
};
