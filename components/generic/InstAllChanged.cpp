/*
 * Every path runs on one held value: a trigger pulls input 0 and replaces the held value when the
 * two differ, a type change does the same without sending, and loading and saving carry it in the
 * record.
 */
#include "components/generic/InstAllChanged.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
// The first file version whose record holds the value seen; versions 148 and 149 wrote the older
// single-type record before it.
constexpr int kFirstValueVersion = 132;
}  // namespace

CInstAllChanged::CInstAllChanged(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllStoredOutput(TypeIds::AllChanged, typeId, parent, position) {}

const wb::SignatureTable& CInstAllChanged::GetSignatureTable() const {
  using namespace ConnectorTypes;
  static const wb::SignatureTable table = wb::UniformSignatures(
      {Template, Float, Int, String, Boolean, Point, Colour, Area, FloatArray, IntArray, StringArray, PointArray}, 2);
  return table;
}

bool CInstAllChanged::DetectChange(DWORD triggerId) {
  // Taken before Prepare sets the held value up for the new kind; read afterwards, it could match
  // at once and hide a type change.
  const wb::StoredKind before = m_value.Kind();
  const wb::StoredKind kind = wb::StoredKindOf(GetInput(0)->GetType());
  m_value.Prepare(kind);
  if (kind == wb::StoredKind::None) return false;
  wb::StoredValue now = wb::StoredValue::Pull(GetInput(0), kind, triggerId);
  if (kind == before && now.Equals(m_value)) return false;
  m_value = std::move(now);
  return true;
}

// The result is dropped, so a type change updates the held value but sends no trigger.
void CInstAllChanged::OnTypesChanged(DWORD triggerId) { DetectChange(triggerId); }

void CInstAllChanged::L2R_TriggerId(DWORD triggerId, WORD) {
  if (DetectChange(triggerId)) GetOutput(0)->SendTrigger(triggerId);
}

void CInstAllChanged::LoadData(CArchive& ar, int fileVersion) {
  // The type record comes first because the value after it is read by input 0's type.
  LoadTypeRecord(ar, fileVersion == 148 || fileVersion == 149 ? 147 : fileVersion);
  m_value.Clear();
  if (fileVersion < kFirstValueVersion) return;
  m_value.Load(ar, GetInput(0)->GetType());
}

void CInstAllChanged::SaveData(CArchive& ar) {
  CInstAllBase::SaveData(ar);
  m_value.Save(ar, GetInput(0)->GetType());
}

