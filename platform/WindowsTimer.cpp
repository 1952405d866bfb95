// The window-less timers: their table and their shared timer procedure.
#include "platform/WindowsTimer.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "platform/Debug.h"
#include "platform/RunMode.h"

namespace {

std::atomic<bool> g_suppressed{false};
std::atomic<int> g_suppressingScopes{0};
std::atomic<bool> g_failureTold{false};

// The table refers to timers owned elsewhere. Its lock is never held while a target runs, so a
// target may start and kill timers (its own included).
std::mutex g_tableMutex;
std::unordered_map<UINT_PTR, CWindowsTimer*>& Table() {
  static auto* table = new std::unordered_map<UINT_PTR, CWindowsTimer*>;  // lives until exit
  return *table;
}

}  // namespace

wb::CMessageLoop* CWindowsTimer::TimerLoop() {
  if (wb::CMessageLoop* own = wb::CMessageLoop::Current()) return own;
  return wb::UiMessageLoop();
}

CWindowsTimer::CWindowsTimer(UINT periodMs, IWindowsTimer* target) : m_target(target) {
  TIMERPROC proc = RunMode() == 2 || RunMode() == 3 ? WindowsTimerProcWithModuleState : WindowsTimerProc;
  if (wb::CMessageLoop* loop = TimerLoop()) {
    // In the table before the loop can deliver its first message.
    std::lock_guard lock(g_tableMutex);
    m_id = loop->SetTimer(nullptr, 0, periodMs, proc);
    if (m_id) Table()[m_id] = this;
  }
  // Said once. A product (run modes 1 to 3) says it on standard error too; the command-line tools
  // that read a schematic without running it (no loop, run mode 0) only in the debug output.
  if (!m_id && !g_failureTold.exchange(true)) {
    const char* text = "Wirebench: a timer cannot run: no message loop runs in this process; tickers and timers stay still";
    if (IsExportedProduct()) std::fprintf(stderr, "%s\n", text);
    OutputDebugString(text);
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
  // Timer ids are unique in the process, so the loop that does not hold it answers false. A loop
  // that has gone took its timers with it; one that is neither (a test's loop on another thread)
  // kills the id at its next message, which the table no longer knows.
  wb::CMessageLoop* own = wb::CMessageLoop::Current();
  wb::CMessageLoop* ui = wb::UiMessageLoop();
  if (own) own->KillTimer(nullptr, m_id);
  if (ui && ui != own) ui->KillTimer(nullptr, m_id);
  m_id = 0;
}

void CWindowsTimer::SetSuppressed(bool suppressed) { g_suppressed = suppressed; }
bool CWindowsTimer::IsSuppressed() { return g_suppressed || g_suppressingScopes > 0; }

wb::ScopedTimerSuppression::ScopedTimerSuppression() { ++g_suppressingScopes; }
wb::ScopedTimerSuppression::~ScopedTimerSuppression() { --g_suppressingScopes; }

void CWindowsTimer::WindowsTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (IsSuppressed()) return;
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
