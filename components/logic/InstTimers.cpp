// The custom timer and the float slide.
#include "components/logic/InstTimers.h"

#include <cmath>
#include <mutex>

#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "platform/MessageBox.h"

// Changes to a timer go through one thread: Start and Stop hand their work to OnTimerThread, and
// StartHere and StopHere then create or delete the window timer. OnTimer calls the concrete
// component's Tick, which sends a trigger from output 0. The custom timer ticks until it is
// stopped, while the float slide stops itself at its target, and StartWhenMoving sets it going
// again only while there is distance left to cover.
CInstTimerBase::~CInstTimerBase() {
  m_self.reset();  // changes still posted find the component gone
  StopHere();
}

void CInstTimerBase::Unregister(CInst* component) {
  CInstListening::Unregister(component);
  Stop();
}

void CInstTimerBase::OnTimerThread(std::function<void()> change) {
  wb::CMessageLoop* loop = CWindowsTimer::TimerLoop();
  if (!loop || loop->IsLoopThread()) {
    change();
    return;
  }
  std::weak_ptr<CInstTimerBase*> self = m_self;
  if (!loop->Post([self, change = std::move(change)] {
        if (self.lock()) change();
      }))
    change();  // the loop has stopped: nothing ticks any more
}

void CInstTimerBase::Start(int periodMs) {
  OnTimerThread([this, periodMs] { StartHere(periodMs); });
}

void CInstTimerBase::Stop() {
  OnTimerThread([this] { StopHere(); });
}

void CInstTimerBase::StartHere(int periodMs) {
  // A start replaces a running timer; without this the old one would leak and go on ticking.
  StopHere();
  if (periodMs <= 0) return;
  m_timer = new CWindowsTimer(static_cast<UINT>(periodMs), this);
  if (!m_timer->IsRunning()) StopHere();  // it said why; the component stays stopped
}

void CInstTimerBase::StopHere() {
  if (!m_timer) return;
  m_timer->Kill();
  delete m_timer;
  m_timer = nullptr;
}

void CInstTimerBase::OnTimer() {
  if (!m_timer) {
    AfxMessageBox("Error: Timer trigger when inactive", MB_OK);
    return;
  }
  // Without an engine the lock stays empty and Tick runs unlocked; otherwise it is held for the
  // whole trigger wave.
  std::unique_lock<CMutex> lock;
  if (m_synth) lock = std::unique_lock<CMutex>(RedrawsOf(*m_synth).GetPaintLock());
  Tick();
}

// --- CInstCustomTimer ---

void CInstCustomTimer::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CConnectorIn* periodIn = GetInput(0);
  switch (inIndex) {
    case 0: {
      Stop();
      const int period = periodIn ? periodIn->GetInt(triggerId) : 0;
      // A period of 0 halts the timer but leaves m_active set, so a later 250 here starts it again
      // without input 1.
      if (m_active) Start(period);
      break;
    }
    case 1:
      Stop();
      m_active = true;
      Start(periodIn ? periodIn->GetInt(triggerId) : 0);
      break;
    case 2:
      m_active = false;
      Stop();
      break;
    default:
      break;
  }
}

void CInstCustomTimer::Tick() {
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

// --- CInstFloatSlide ---

CInstFloatSlide::CInstFloatSlide(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstTimerBase(typeId, parent, position) {
  QueueForAfterLoad();
}

int CInstFloatSlide::ReadPeriod(DWORD triggerId) {
  CConnectorIn* input = GetInput(1);
  const int period = input ? input->GetInt(triggerId) : 0;
  return period < 1 ? 0 : period;
}

void CInstFloatSlide::StartWhenMoving() {
  OnTimerThread([this] {
    // Tested when the change runs, after any Stop queued before it; a timer already running keeps
    // its rhythm.
    if (m_value != m_target && m_step != 0.0f && m_period != 0 && !IsRunning()) StartHere(m_period);
  });
}

void CInstFloatSlide::AfterLoad() {
  CConnectorIn* targetIn = GetInput(0);
  CConnectorIn* stepIn = GetInput(2);
  m_target = targetIn ? targetIn->GetFloat(NewTriggerId()) : 0.0f;
  // Value and target begin equal, so loading causes no slide.
  m_value = m_target;
  m_initialised = true;
  m_period = ReadPeriod(NewTriggerId());
  m_step = stepIn ? stepIn->GetFloat(NewTriggerId()) : 0.0f;
}

void CInstFloatSlide::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  switch (inIndex) {
    case 0:
      Stop();
      m_target = input ? input->GetFloat(triggerId) : 0.0f;
      if (m_initialised) {
        StartWhenMoving();
      } else {
        m_value = m_target;
        m_initialised = true;
        if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
      }
      break;
    case 1:
      Stop();
      m_period = ReadPeriod(triggerId);
      StartWhenMoving();
      break;
    case 2:
      m_step = input ? input->GetFloat(triggerId) : 0.0f;
      StartWhenMoving();
      break;
    case 3:
      // Sends no trigger and starts no timer; a running slide simply continues from the new value.
      m_value = input ? input->GetFloat(triggerId) : 0.0f;
      break;
    default:
      break;
  }
}

void CInstFloatSlide::Tick() {
  // Only the size of the step counts: value 9, target 10 and step -4 give s = 4, then 13, which is
  // clamped to 10.
  const float s = m_target < m_value ? -std::fabs(m_step) : std::fabs(m_step);
  m_value += s;
  if (s > 0 && m_value > m_target) m_value = m_target;
  if (s < 0 && m_value < m_target) m_value = m_target;
  // Stops before sending, so that a restart caused by the trigger wave is not cancelled
  // afterwards.
  if (m_value == m_target || m_step == 0.0f) Stop();
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

// The slide needs inputs 0 to 2 linked; losing one stops it, and relinking alone does not restart
// it.
void CInstFloatSlide::AdaptInputTypes(int) {
  for (int i = 0; i <= 2; ++i) {
    CConnectorIn* input = GetInput(i);
    if (!input || !input->HasLinks()) {
      Stop();
      return;
    }
  }
}
