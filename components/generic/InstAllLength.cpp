/*
 * Measures the value at input 0 when the Int output is pulled: the type the input has at that
 * moment picks the pull, and the length or element count is returned. Nothing is cached, so each
 * pull reads the input again.
 */
#include "components/generic/InstAllLength.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

namespace {
constexpr int kAllLengthFirstTypeRecordVersion = 152;

template <typename List>
int AllLengthCountOf(const List* list) {
  // A pull that brings no list counts as length 0 instead of dereferencing null.
  return list ? static_cast<int>(list->size()) : 0;
}
}  // namespace

CInstAllLength::CInstAllLength(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllLength, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllLength::GetSignatureTable() const {
  using namespace ConnectorTypes;
  static const wb::SignatureTable table = {{Template, Int},   {String, Int},      {FloatArray, Int},
                                           {IntArray, Int},   {StringArray, Int}, {PointArray, Int}};
  return table;
}

int CInstAllLength::R2L_GetInt(DWORD id, WORD) {
  using namespace ConnectorTypes;
  CConnectorIn* in = GetInput(0);
  switch (in->GetType()) {
    case String: return in->GetString(id).GetLength();
    case FloatArray: return AllLengthCountOf(in->GetFloatArray(id));
    case IntArray: return AllLengthCountOf(in->GetIntArray(id));
    case StringArray: return AllLengthCountOf(in->GetStringArray(id));
    case PointArray: return AllLengthCountOf(in->GetPointArray(id));
    default: return 0;
  }
}

void CInstAllLength::L2R_TriggerId(DWORD triggerId, WORD) { GetOutput(0)->SendTrigger(triggerId); }

void CInstAllLength::LoadData(CArchive& ar, int fileVersion) {
  // A record of version 151 holds no types, so nothing is read from the archive for it and the
  // types are only resolved; 152 is the first version read as a type record.
  if (fileVersion < kAllLengthFirstTypeRecordVersion) ResolveTypes(false, -1);
  else LoadTypeRecord(ar, fileVersion);
}
