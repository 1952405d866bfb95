/*
 * Joins two arrays when the output is pulled and keeps the result under the trigger id, so that
 * later pulls of the same wave get the stored array. A trigger does no joining itself and only
 * goes on from output 0. The result is built again when the id or the element kind differs.
 */
#include "components/generic/InstAllArrayAppend.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"

namespace {
constexpr int kFirstTypeRecordVersion = 152;
}

CInstAllArrayAppend::CInstAllArrayAppend(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : ArrayAnswer(TypeIds::AllArrayAppend, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllArrayAppend::GetSignatureTable() const {
  using namespace ConnectorTypes;
  static const wb::SignatureTable table =
      wb::UniformSignatures({Template, FloatArray, IntArray, StringArray, PointArray}, 3);
  return table;
}

void CInstAllArrayAppend::L2R_TriggerId(DWORD triggerId, WORD) { GetOutput(0)->SendTrigger(triggerId); }

wb::GenericArray* CInstAllArrayAppend::PulledArray(DWORD id, WORD outIndex, int arrayType) {
  CConnectorOut* out = GetOutput(outIndex);
  if (!out || out->GetType() != arrayType) return nullptr;
  const int kind = wb::ElementKindOfArrayType(arrayType);
  if (id != m_resultId || m_result.Kind() != kind) {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_resultId = id;
    if (GetInput(0)->GetType() != arrayType) {
      m_result.Free();
      return nullptr;
    }
    wb::GenericArray first = wb::GenericArray::Pull(GetInput(0), kind, id);
    const wb::GenericArray second = wb::GenericArray::Pull(GetInput(1), kind, id);
    // Makes sure there is an array to append to when input 0 gave none. [1, 2] and [3] make [1, 2,
    // 3].
    first.Create(kind);
    for (int i = 0; i < second.Count(); ++i) first.Append(second.At(i));
    m_result = std::move(first);
  }
  return &m_result;
}

void CInstAllArrayAppend::LoadData(CArchive& ar, int fileVersion) {
  // Nothing is read from an older record; the types are resolved instead.
  if (fileVersion < kFirstTypeRecordVersion) ResolveTypes(false, -1);
  else LoadTypeRecord(ar, fileVersion);
}
