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
  m_property.Load(ar, fileVersion);
  LoadValue(ar, fileVersion);
}

void CInstPropertyValue::SaveData(CArchive& ar) {
  m_property.Save(ar);
  SaveValue(ar);
}
