// The placeholder of retired kinds: its body from the built-in module, the retired data consumed.
#include "model/InstDeprecated.h"

#include <stdexcept>

#include "catalogue/TypeIds.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"

namespace {

// The component kind inside the placeholder that reads the retired kind's data; 0 for none.
int InnerReaderOf(int retiredTypeId) {
  switch (retiredTypeId) {
    case 87: case 182: return 391;
    case 146: return 1191;
    case 479: return 1195;
    case 480: return 1196;
    case 503: return 1197;
    case 504: return 1198;
    default: return 0;
  }
}

void Skip(CArchive& ar, int bytes) {
  BYTE b;
  for (int k = 0; k < bytes; ++k) ar >> b;
}

}  // namespace

UINT CInstDeprecated::ResourceFor(int retiredTypeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(retiredTypeId);
  return row && row->rule == wb::TypeIdRule::Retired && row->resource ? row->resource : 4500;
}

CInstDeprecated::CInstDeprecated(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstCustom(1, parent, position), m_retiredTypeId(typeId) {
  LoadFromResource(ResourceFor(typeId));
  m_x = static_cast<WORD>(static_cast<int>(position.X));
  m_y = static_cast<WORD>(static_cast<int>(position.Y));
  QueueForAfterLoad();
}

void CInstDeprecated::Load(CArchive& ar, int fileVersion) {
  const CString resourceLabel = m_label;
  CInst::Load(ar, fileVersion);  // position, label, then LoadData
  if (m_label.IsEmpty()) m_label = resourceLabel;
}

void CInstDeprecated::LoadData(CArchive& ar, int fileVersion) {
  switch (m_retiredTypeId) {
    case 26: case 48: case 51: Skip(ar, 8); return;
    case 50: Skip(ar, 24); return;
    case 71: Skip(ar, 12); return;
    case 538: Skip(ar, 4); return;
    case 526: if (fileVersion >= 115) Skip(ar, 1); return;
    case 108: ar >> m_keptFloat; return;
    case 110: ar >> m_keptValue; return;
    case 111: ar >> m_keptFloat >> m_keptValue; return;
    case 120: case 156: case 1069: case 1070:
      // LATER(logic): the counted arrays and lists of these kinds.
      throw std::runtime_error(FormatString("Schematic Load: the data of retired type (%d) cannot be read by this build",
                                            m_retiredTypeId).str());
    default: break;
  }
  const int reader = InnerReaderOf(m_retiredTypeId);
  if (reader == 0) return;
  for (CInst* component : GetContents()->GetComponents())
    if (component && component->GetTypeId() == reader) {
      component->LoadData(ar, fileVersion);
      return;
    }
  throw std::runtime_error(FormatString("Schematic Load: the module of retired type (%d) lacks its component of type (%d)",
                                        m_retiredTypeId, reader).str());
}

void CInstDeprecated::AfterLoad() {
  // LATER(logic): the kept values of 108, 110 and 111 into the inner components, and the fresh
  // trigger ids of the conversions (146, 168, 178, 230, 446, 447, 618).
  CInstCustom::AfterLoad();
}
