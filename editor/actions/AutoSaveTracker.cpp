/*
 * Paces the recovery saves with two flags, one set by edits and one by the timer's tick: a save is
 * made when an edit meets a waiting tick or a tick finds an edit mark, and both flags are then
 * cleared.
 */
#include "editor/actions/AutoSaveTracker.h"

#include <algorithm>

#include "platform/MessageBox.h"

void CAutoSaveTracker::Restart(bool force) {
  // The setting counts seconds; the period is kept within what a timer takes.
  const long long period = std::min(m_hooks.seconds ? 1000LL * m_hooks.seconds() : 0, 0x7FFFFFFFLL);
  if (!Enabled() || period <= 0) return;
  if (!force && m_modified && m_pending) {
    SaveNow();
    m_modified = m_pending = false;
  } else {
    m_modified = m_pending = false;
    // Without force a running timer keeps the period it was made with; dropping it makes the next
    // line use the current one.
    if (force) StopTimer();
  }
  if (!m_timer) m_timer = std::make_unique<CWindowsTimer>(static_cast<UINT>(period), this);
  if (!m_timer->IsRunning()) m_timer.reset();  // it said why
}

void CAutoSaveTracker::SaveNow() {
  if (!Enabled()) return;
  const bool saved = Save();
  if (m_hooks.setEnabled) m_hooks.setEnabled(saved);
  if (!saved) AfxMessageBox(11248, MB_OK);
}

void CAutoSaveTracker::OnTimer() {
  if (m_modified) {
    SaveNow();
    m_modified = m_pending = false;
    return;
  }
  m_pending = true;
}
