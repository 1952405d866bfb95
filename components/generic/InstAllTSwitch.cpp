// The sample and hold.
#include "components/generic/InstAllTSwitch.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/text/InstStringFormat.h"
#include "model/Connector.h"
#include "platform/Archive.h"

using namespace ConnectorTypes;

namespace {
// Records of these versions hold the generic type record in its one-type form.
constexpr int kFirstListRecordVersion = 148;
constexpr int kLastOneTypeVersion = 150;
// The first version whose record holds an area value.
constexpr int kFirstAreaVersion = 128;

// Fallback fonts are compared in order, so the same names in another order count as a different
// font.
bool SameFont(const CFontInfo& a, const CFontInfo& b) {
  if (a.GetFamily() != b.GetFamily() || a.GetSize() != b.GetSize() || a.GetStyle() != b.GetStyle()) return false;
  const auto &fa = a.GetFallbacks(), &fb = b.GetFallbacks();
  if (fa.size() != fb.size()) return false;
  for (size_t i = 0; i < fa.size(); ++i)
    if (fa[i] != fb[i]) return false;
  return true;
}
}  // namespace

CInstAllTSwitch::CInstAllTSwitch(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllStoredOutput(TypeIds::AllTSwitch, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllTSwitch::GetSignatureTable() const {
  static const wb::SignatureTable rows = [] {
    wb::SignatureTable table;
    // Output 0 takes the type of input 0 in every row. A type added here also needs a case in
    // KindOf, otherwise it maps to kNone and is never sampled.
    for (int t : {Template, Float, Int, String, Boolean, Point, Colour, PaintTool, Font, StringFormat, Area, FloatArray,
                  IntArray, StringArray, PointArray})
      table.push_back({t, Trigger, t});
    return table;
  }();
  return rows;
}

CInstAllTSwitch::Kind CInstAllTSwitch::KindOf(int type) {
  switch (type) {
    case Float: return kFloat;
    case Int: return kInt;
    case String: return kString;
    case Boolean: return kBoolean;
    case Point: return kPoint;
    case Colour: return kColour;
    case PaintTool: return kPaintTool;
    case Font: return kFont;
    case StringFormat: return kStringFormat;
    case Area: return kArea;
    case FloatArray: return kFloatArray;
    case IntArray: return kIntArray;
    case StringArray: return kStringArray;
    case PointArray: return kPointArray;
    default: return kNone;
  }
}

// After a change of kind every store is reset, not just the one in use, so no value of the old
// kind can be answered or saved. Calling it again with the same kind keeps the value.
void CInstAllTSwitch::PrepareStoredValue() {
  const int type = GetInput(0) ? GetInput(0)->GetType() : Template;
  const Kind kind = KindOf(type);
  if (kind != m_kind) {
    m_value.Clear();
    m_paintTool.Clear();
    m_font = CFontInfo("Arial", 1.0f, 0);
    m_format[0] = m_format[1] = m_format[2] = 0;
    m_formatValue.reset();
    m_hasValue = false;
  }
  // A kind without a value yet starts from its default, so there is something to save before the
  // first trigger.
  if (kind != kNone && !m_hasValue) {
    m_value.Prepare(wb::StoredKindOf(type));  // None for the three kinds kept beside it
    m_hasValue = true;
  }
  m_kind = kind;
}

bool CInstAllTSwitch::UpdateStoredValue(DWORD id) {
  const Kind before = m_kind;
  PrepareStoredValue();
  // Preparing has already put defaults in place, so a sampled value equal to the default would
  // look unchanged. Going from Int to Font with no font supplied must still report a change.
  const bool kindChanged = before != m_kind;
  CConnectorIn* input = GetInput(0);
  switch (m_kind) {
    case kNone: return false;
    case kPaintTool: {
      const CPaintTool* pulled = input->R2L_GetPaintTool(id);
      // Paint tools are not compared: every sample counts as changed.
      m_paintTool = pulled ? *pulled : CPaintTool();
      return true;
    }
    case kFont: {
      // Sampled at scale 1, and R2L_GetFont later ignores the scale of its pull.
      const CFontInfo* pulled = input->R2L_GetFont(id, 1.0f);
      const CFontInfo font = pulled ? *pulled : CFontInfo("Arial", 1.0f, 0);
      const bool changed = kindChanged || !SameFont(font, m_font);
      if (changed) m_font = font;
      return changed;
    }
    case kStringFormat: {
      // None gives 0, 0, 0.
      const CStringFormatInfo* pulled = input->R2L_GetStringFormat(id);
      const int format[3] = {pulled ? pulled->GetFormatFlags() : 0, pulled ? pulled->GetAlignment() : 0,
                             pulled ? pulled->GetLineAlignment() : 0};
      const bool changed = kindChanged || !std::equal(format, format + 3, m_format);
      std::copy(format, format + 3, m_format);
      // Dropped at every sample, even an equal one, so a pointer from R2L_GetStringFormat lasts no
      // longer than the next trigger at input 1.
      m_formatValue.reset();
      return changed;
    }
    default: {
      // Pulled into a local first, so that the old value is still there to compare with.
      wb::StoredValue pulled = wb::StoredValue::Pull(input, wb::StoredKindOf(input->GetType()), id);
      const bool changed = kindChanged || !pulled.Equals(m_value);
      if (changed) m_value = std::move(pulled);
      return changed;
    }
  }
}

void CInstAllTSwitch::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  // The value is stored before the trigger goes on, so pulls made in answer to it get the new
  // sample. The result is not needed, since the trigger is sent either way.
  UpdateStoredValue(triggerId);
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

CPaintTool* CInstAllTSwitch::R2L_GetPaintTool(DWORD, WORD o) {
  // Both checks are needed: after a retype the output may already have the new type while the kept
  // kind is still the old one, until the next sample or load.
  if (o >= GetOutputCount() || GetOutput(o)->GetType() != PaintTool || m_kind != kPaintTool) return nullptr;
  return &m_paintTool;
}

CFontInfo* CInstAllTSwitch::R2L_GetFont(DWORD, float, WORD o) {
  if (o >= GetOutputCount() || GetOutput(o)->GetType() != Font || m_kind != kFont) return nullptr;
  return &m_font;
}

CStringFormatInfo* CInstAllTSwitch::R2L_GetStringFormat(DWORD, WORD o) {
  if (o >= GetOutputCount() || GetOutput(o)->GetType() != StringFormat || m_kind != kStringFormat) return nullptr;
  if (!m_formatValue) m_formatValue = wb::MakeStringFormat(m_format[0], m_format[1], m_format[2]);
  return m_formatValue.get();
}

void CInstAllTSwitch::SaveData(CArchive& ar) {
  CInstAllBase::SaveData(ar);
  const int type = GetInput(0) ? GetInput(0)->GetType() : Template;
  // False when input 0 was retyped since the last sample. A default of the current type is then
  // written, because loading chooses what to read by that type.
  const bool matches = KindOf(type) == m_kind && m_hasValue;
  switch (KindOf(type)) {
    case kPaintTool: (matches ? m_paintTool : CPaintTool()).Save(ar); break;
    case kFont: (matches ? m_font : CFontInfo("Arial", 1.0f, 0)).Save(ar); break;
    case kStringFormat:
      for (int v : m_format) ar << (matches ? v : 0);
      break;
    default: m_value.Save(ar, type); break;  // a value of another kind saves the type's default
  }
}

void CInstAllTSwitch::LoadData(CArchive& ar, int fileVersion) {
  // Versions 148 to 150 are read as 147, so 149 becomes 147 while 151 stays as it is. The paint
  // tool and font loaders get the adjusted number too.
  const int version = fileVersion >= kFirstListRecordVersion && fileVersion <= kLastOneTypeVersion
                          ? kFirstListRecordVersion - 1
                          : fileVersion;
  CInstAllBase::LoadData(ar, version);
  // Must follow the base load, which restores the connector types that decide the kind and so what
  // is read next.
  PrepareStoredValue();
  const int type = GetInput(0) ? GetInput(0)->GetType() : Template;
  switch (m_kind) {
    case kNone: break;
    case kPaintTool: m_paintTool.Load(ar, version); break;
    case kFont: m_font.Load(ar, static_cast<WORD>(version)); break;
    case kStringFormat:
      ar >> m_format[0] >> m_format[1] >> m_format[2];
      m_formatValue.reset();
      break;
    case kArea:
      // Older records hold no area, so nothing is read and the default made by PrepareStoredValue
      // stays.
      if (version >= kFirstAreaVersion) m_value.Load(ar, type);
      break;
    default: m_value.Load(ar, type); break;
  }
}
