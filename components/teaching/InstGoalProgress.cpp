// The goal-progress component.
#include "components/teaching/InstGoalProgress.h"

#include "engine/EnginePhases.h"
#include "engine/TeachingGoal.h"
#include "model/Connector.h"

// Mirrors the engine's goal list as two cached counts and a report that is built afresh on each
// pull. The constructor and Register make this component the engine's progress receiver;
// Unregister and the destructor withdraw it. Update recounts both numbers before SendAll fires the
// outputs, so a receiver that pulls during the trigger reads the new values.
CInstGoalProgress::CInstGoalProgress(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  if (m_synth) GoalsOf(*m_synth).SetProgress(this);
}

CInstGoalProgress::~CInstGoalProgress() {
  if (m_synth && !PhasesOf(*m_synth).IsClosing()) GoalsOf(*m_synth).ForgetProgress(this);
}

void CInstGoalProgress::Register(CInst*) {
  if (m_synth) GoalsOf(*m_synth).SetProgress(this);
}

void CInstGoalProgress::Unregister(CInst*) {
  if (m_synth) GoalsOf(*m_synth).ForgetProgress(this);
}

void CInstGoalProgress::SendAll() {
  const DWORD id = NewTriggerId();
  for (int i = 0; i < 3; ++i)
    if (CConnectorOut* output = GetOutput(i)) output->SendTrigger(id);
}

void CInstGoalProgress::Update() {
  if (m_synth) {
    m_goalCount = GoalsOf(*m_synth).GetCount();
    m_completedCount = GoalsOf(*m_synth).CountCompleted();
  }
  SendAll();
}

void CInstGoalProgress::L2R_TriggerId(DWORD, WORD) {
  // The completed count is set to zero outright rather than recounted. Without an engine the goal
  // count keeps its last value, and the outputs still fire.
  m_completedCount = 0;
  if (m_synth) {
    m_goalCount = GoalsOf(*m_synth).GetCount();
    GoalsOf(*m_synth).Reset();
  }
  SendAll();
}

int CInstGoalProgress::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == 0) return m_goalCount;
  if (outIndex == 1) return m_completedCount;
  return 0;
}

CString CInstGoalProgress::R2L_GetString(DWORD, WORD) {
  CString report;
  if (!m_synth) return report;
  const std::vector<CString> lines = GoalsOf(*m_synth).GetReport();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) report += "\r\n";
    report += lines[i];
  }
  return report;
}
