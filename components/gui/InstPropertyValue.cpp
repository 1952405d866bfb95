// The property components of one drawing value.
#include "components/gui/InstPropertyValue.h"

namespace {
// The first file version whose records hold the value.
constexpr int kValueRecordVersion = 159;
}  // namespace

void CInstPropertyValue::AfterLoad() {
  if (!m_rebuildAfterLoad) return;
  m_rebuildAfterLoad = false;
  Rebuild(NewTriggerId());
}

void CInstPropertyValue::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion < kValueRecordVersion) {
    m_rebuildAfterLoad = true;
    QueueForAfterLoad();
    return;
  }
  LoadPropertyRecord(ar, fileVersion);
  LoadValue(ar, fileVersion);
}

void CInstPropertyValue::SaveData(CArchive& ar) {
  SavePropertyRecord(ar);
  SaveValue(ar);
}
