// The progress counter of schematic writing and reading: counting, the bar updates and the
// engine registration.
#include "model/LoadProgress.h"

#include <algorithm>

#include "engine/EnginePhases.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"

CLoadProgress::CLoadProgress(CSynth* engine, int total)
    : m_total(total), m_step(total >= 100 ? total / 100 : 0), m_engine(engine) {
  if (m_engine) PhasesOf(*m_engine).SetLoadProgress(this);
}

CLoadProgress::~CLoadProgress() {
  if (m_engine && PhasesOf(*m_engine).GetLoadProgress() == this) PhasesOf(*m_engine).SetLoadProgress(nullptr);
}

void CLoadProgress::Advance(int n) {
  if (n <= 0 || m_current >= m_total) return;
  const int old = m_current;
  const int now = static_cast<int>(std::min<long long>(m_total, static_cast<long long>(m_current) + n));
  m_current = now;
  if (m_step != 0 && now / m_step == old / m_step && now != m_total) return;
  UpdateWindow();
  PumpWaitingMessages();
}

// While a message up to WM_SYSCOMMAND waits (a paint, a key, a command, a close), the pump takes
// the thread's next message, one at a time; with only timers or the pointer's messages waiting
// nothing runs, so that no timer fires in the middle of a save. The bar's own repaint is such a
// message, and the press on its dialog's Cancel that came before it is taken on the way.
void CLoadProgress::PumpWaitingMessages() {
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  if (!loop) return;
  MSG msg;
  while (loop->PeekMessage(msg, nullptr, 0, WM_SYSCOMMAND, PM_NOREMOVE))
    if (!loop->PumpMessage()) return;
}

void CLoadProgress::Finish() {
  m_current = m_total;
  UpdateWindow();
}

void CLoadProgress::SetWindow(wb::IProgressBarWindow* window) {
  m_window = window;
  UpdateWindow();
}

// At 0 and at the total the range is stretched by one and the position set twice, so that the
// bar draws the end state at once instead of animating towards it.
void CLoadProgress::UpdateWindow() {
  if (!m_window) return;
  if (m_current == 0 || m_current == m_total) {
    m_window->SendProgressMessage(wb::kPbmSetRange32, 0, m_total + 1);
    m_window->SendProgressMessage(wb::kPbmSetPos, static_cast<unsigned>(m_current + 1), 0);
    m_window->SendProgressMessage(wb::kPbmSetPos, static_cast<unsigned>(m_current), 0);
    m_window->SendProgressMessage(wb::kPbmSetRange32, 0, m_total);
  } else {
    m_window->SendProgressMessage(wb::kPbmSetPos, static_cast<unsigned>(m_current), 0);
  }
}
