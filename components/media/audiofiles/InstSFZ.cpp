#include "components/media/audiofiles/InstSFZ.h"

#include "components/generic/StoredPaths.h"
#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
constexpr int kSavedMark = 1897;  // the record holds this one value
constexpr int kFirstVersionWithMark = 111;
}  // namespace

void CInstSFZ::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion < kFirstVersionWithMark) return;
  int mark = 0;
  ar >> mark;
}

void CInstSFZ::SaveData(CArchive& ar) { ar << kSavedMark; }

void CInstSFZ::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  CConnectorIn* in = GetInput(0);
  m_path = in ? in->GetString(triggerId) : CString();
  // The file system's form of the stored path (its backslashes become slashes).
  wb::sfz::ParseSfzFile(wb::NativePath(m_path), m_arrays);
  for (int i = 0; i < GetOutputCount(); ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(NewTriggerId());
}
