// The teaching goal.
#include "components/teaching/InstAllTeachingGoal.h"

#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "engine/EnginePhases.h"
#include "engine/TeachingGoal.h"
#include "platform/Archive.h"

using namespace ConnectorTypes;

namespace {
// The first file version whose goal record starts with the generic type record.
constexpr int kTypeRecordVersion = 152;
}  // namespace

CInstAllTeachingGoal::CInstAllTeachingGoal(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllTeachingGoal, typeId, parent, position) {
  ApplyCreationPresets();
  if (m_synth) GoalsOf(*m_synth).Add(this);
  // A module taken out of the schematic (an undone Make Module holds one) takes its goals out of
  // the engine's count with it.
  AddToParentRegisterList();
}

CInstAllTeachingGoal::~CInstAllTeachingGoal() {
  // The engine never keeps a goal that is gone, even one deleted while it closes.
  if (m_synth) GoalsOf(*m_synth).Remove(this, !PhasesOf(*m_synth).IsClosing());
}

const wb::SignatureTable& CInstAllTeachingGoal::GetSignatureTable() const {
  static const wb::SignatureTable rows =
      wb::UniformSignatures({Trigger, Float, Int, String, Boolean, Colour, Area, FloatArray, IntArray, StringArray}, 1);
  return rows;
}

void CInstAllTeachingGoal::Reset() {
  m_completed = false;
  m_seconds = 0;
}

void CInstAllTeachingGoal::OnTypesChanged(DWORD) {
  if (!m_completed) return;
  Reset();
  if (m_synth) GoalsOf(*m_synth).UpdateProgress();
}

void CInstAllTeachingGoal::L2R_TriggerId(DWORD, WORD) {
  if (m_completed) return;
  m_completed = true;
  // Whole seconds on the engine's clock, which starts when the engine is made.
  const double seconds = m_synth ? PhasesOf(*m_synth).GetEventTime() : 0.0;
  m_seconds = std::isfinite(seconds) && std::fabs(seconds) < 2147483647.0 ? static_cast<int>(seconds) : 0;
  if (m_synth) GoalsOf(*m_synth).UpdateProgress();
}

void CInstAllTeachingGoal::SetLabel(const CString& label) {
  CInstAllBase::SetLabel(label);
  if (m_completed) Reset();
  if (m_synth) GoalsOf(*m_synth).UpdateProgress();
}

void CInstAllTeachingGoal::Register(CInst*) {
  if (m_synth) GoalsOf(*m_synth).Add(this);
}

void CInstAllTeachingGoal::Unregister(CInst*) {
  if (m_synth) GoalsOf(*m_synth).Remove(this);
}

void CInstAllTeachingGoal::SetData(CStateData* data) {
  const auto* state = dynamic_cast<CTeachingGoalStateData*>(data);
  if (!state) return;
  m_completed = state->m_completed;
  m_seconds = state->m_seconds;
  if (m_synth) GoalsOf(*m_synth).UpdateProgress();
}

void CInstAllTeachingGoal::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion >= kTypeRecordVersion) CInstAllBase::LoadData(ar, fileVersion);
  else ResolveTypes(false, -1);
  BYTE completed = 0;
  int seconds = 0;
  ar >> completed >> seconds;
  m_completed = completed != 0;
  m_seconds = seconds;
}

void CInstAllTeachingGoal::SaveData(CArchive& ar) {
  CInstAllBase::SaveData(ar);
  ar << static_cast<BYTE>(m_completed ? 1 : 0) << m_seconds;
}
