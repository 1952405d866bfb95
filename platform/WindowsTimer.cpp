// The window-less timers: their table and their shared timer procedure.
#include "platform/WindowsTimer.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/RunMode.h"

namespace {

std::atomic<bool> g_suppressed{false};

// The table refers to timers owned elsewhere. Its lock is never held while a target runs, so a
// target may start and kill timers (its own included).
std::mutex g_tableMutex;
std::unordered_map<UINT_PTR, CWindowsTimer*>& Table() {
  static auto* table = new std::unordered_map<UINT_PTR, CWindowsTimer*>;  // lives until exit
  return *table;
}

}  // namespace

CWindowsTimer::CWindowsTimer(UINT periodMs, IWindowsTimer* target) : m_target(target) {
  TIMERPROC proc = RunMode() == 2 || RunMode() == 3 ? WindowsTimerProcWithModuleState : WindowsTimerProc;
  m_id = SetTimer(nullptr, 0, periodMs, proc);
  if (m_id) {
    std::lock_guard lock(g_tableMutex);
    Table()[m_id] = this;
  }
}

CWindowsTimer::~CWindowsTimer() { Kill(); }

void CWindowsTimer::Kill() {
  if (!m_id) return;
  {
    std::lock_guard lock(g_tableMutex);
    auto it = Table().find(m_id);
    if (it != Table().end() && it->second == this) Table().erase(it);
  }
  KillTimer(nullptr, m_id);
  m_id = 0;
}

void CWindowsTimer::SetSuppressed(bool suppressed) { g_suppressed = suppressed; }
bool CWindowsTimer::IsSuppressed() { return g_suppressed; }

void CWindowsTimer::WindowsTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (g_suppressed) return;
  IWindowsTimer* target = nullptr;
  bool known = false;
  {
    std::lock_guard lock(g_tableMutex);
    auto it = Table().find(id);
    if (it != Table().end()) {
      known = true;
      target = it->second->m_target;
    }
  }
  if (!known) {
    KillTimer(nullptr, id);
    return;
  }
  if (target) target->OnTimer();
}

// The exported plug-ins enter their own module state around timer procedures; a shared object
// on Linux has no such state, so this is the plain procedure under the name the run modes pick.
void CWindowsTimer::WindowsTimerProcWithModuleState(HWND hwnd, UINT message, UINT_PTR id, DWORD time) {
  WindowsTimerProc(hwnd, message, id, time);
}
