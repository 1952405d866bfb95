// Tangent, hyperbolic tangent and decibels.
#include "components/generic/InstAllTan.h"

#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

using namespace ConnectorTypes;

namespace {
// The first file version whose records of these kinds hold their types.
constexpr int kTypesVersion = 170;

// Built on the first call and shared by the tangent and hyperbolic tangent components, so a type
// added here is offered by both.
const wb::SignatureTable& FloatAndPointSignatures() {
  static const wb::SignatureTable rows = wb::UniformSignatures({Template, Float, FloatArray, Point, PointArray}, 2);
  return rows;
}
}  // namespace

CInstAllTan::CInstAllTan(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths2(TypeIds::AllTan, typeId, parent, position) {
  // Called from this class's own constructor body because a virtual call made while a base
  // constructor runs does not reach the overrides declared here.
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllTan::GetSignatureTable() const { return FloatAndPointSignatures(); }
// The argument is in radians: 45 gives about 1.62, not 1.
float CInstAllTan::ComputeFloat(float x) { return std::tan(x); }
void CInstAllTan::LoadData(CArchive& ar, int fileVersion) { wb::LoadTypesSince(*this, ar, fileVersion, kTypesVersion); }

CInstAllTanh::CInstAllTanh(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths2(TypeIds::AllTanh, typeId, parent, position) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllTanh::GetSignatureTable() const { return FloatAndPointSignatures(); }
// The result stays within -1 to 1; for a large input such as 20 the float is exactly 1.
float CInstAllTanh::ComputeFloat(float x) { return std::tanh(x); }
void CInstAllTanh::LoadData(CArchive& ar, int fileVersion) { wb::LoadTypesSince(*this, ar, fileVersion, kTypesVersion); }

CInstAllToDecibel::CInstAllToDecibel(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllToDecibel, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllToDecibel::GetSignatureTable() const {
  static const wb::SignatureTable rows = wb::UniformSignatures({Template, Float, FloatArray}, 2);
  return rows;
}

void CInstAllToDecibel::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

// Computed afresh on each pull, unlike the list. The index is tested before GetOutput uses it. An
// input of 10 gives 20, 1 gives 0 and 0.5 about -6.02.
float CInstAllToDecibel::R2L_GetFloat(DWORD id, WORD o) {
  if (o >= GetOutputCount() || GetOutput(o)->GetType() != Float) return 0.0f;
  return 20.0f * std::log10(GetInput(0)->GetFloat(id));
}

wb::FloatArray* CInstAllToDecibel::R2L_GetFloatArray(DWORD id, WORD o) {
  if (o >= GetOutputCount() || GetOutput(o)->GetType() != FloatArray) return nullptr;
  // A further pull with the same trigger id gets the stored list. The pointer leads to a member,
  // so its contents change once a pull with another id arrives.
  if (id == m_resultTriggerId) return &m_result;
  // Set before the input is pulled: if that pull leads back here with the same id, it gets the
  // still empty list instead of recursing.
  m_resultTriggerId = id;
  m_result.clear();
  const wb::FloatArray* pulled = GetInput(0)->GetFloatArray(id);
  // A null list counts as empty, and that answer is kept for the rest of this trigger id.
  if (!pulled) return &m_result;
  // Copied so that the loop never reads from a list that push_back is changing, as it would if the
  // input handed back m_result itself.
  const wb::FloatArray source = *pulled;
  m_result.reserve(source.size());
  for (float x : source) m_result.push_back(20.0f * std::log10(x));
  return &m_result;
}

void CInstAllToDecibel::LoadData(CArchive& ar, int fileVersion) {
  wb::LoadTypesSince(*this, ar, fileVersion, kTypesVersion);
}
