// The placeholder of retired kinds: its body from the built-in module, the retired data consumed.
#include "model/InstDeprecated.h"

#include <stdexcept>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"

namespace {

// The component kind inside the placeholder that reads the retired kind's data; 0 for none.
int InnerReaderOf(int retiredTypeId) {
  switch (retiredTypeId) {
    case TypeIds::Retired_87: case TypeIds::Retired_182: return TypeIds::AllArray;
    case TypeIds::Retired_146: return TypeIds::ModuleGui_1191;
    case TypeIds::Retired_479: return TypeIds::FloatArrayFFT;
    case TypeIds::Retired_480: return TypeIds::FloatArrayIFFT;
    case TypeIds::Retired_503: return TypeIds::FloatArrayToMagPhase;
    case TypeIds::Retired_504: return TypeIds::FloatArrayFromMagPhase;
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
    : CInstCustom(TypeIds::Custom, parent, position), m_retiredTypeId(typeId) {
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
    case TypeIds::Retired_26: case TypeIds::Retired_48: case TypeIds::Retired_51: Skip(ar, 8); return;
    case TypeIds::Retired_50: Skip(ar, 24); return;
    case TypeIds::Retired_71: Skip(ar, 12); return;
    case TypeIds::Retired_538: Skip(ar, 4); return;
    case TypeIds::Retired_526: if (fileVersion >= 115) Skip(ar, 1); return;
    case TypeIds::Retired_108: ar >> m_keptFloat; return;
    case TypeIds::Retired_110: ar >> m_keptValue; return;
    case TypeIds::Retired_111: ar >> m_keptFloat >> m_keptValue; return;
    case TypeIds::Retired_120: case TypeIds::Retired_156: case TypeIds::Retired_1069: case TypeIds::Retired_1070:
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
  // LATER(logic): the kept values of Retired_108, _110 and _111 into the inner components, and the
  // fresh trigger ids of the conversions (Retired_146, _168, _178, _230, _446, _447, _618).
  CInstCustom::AfterLoad();
}
