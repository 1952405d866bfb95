/*
 * Holds the value of the input triggered last and answers pulls from that copy, not from the live
 * inputs. A trigger first runs CaptureInput, which fills the stores, and then fires the output, so
 * receivers that pull during the trigger already see the new value. Paint tools, fonts and string
 * formats have stores of their own beside m_value. HoldsNothing looks at all four, and while they
 * are empty, as after a load, the next pull captures from m_lastInput.
 */
#include "components/generic/InstAllLSwitch.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/text/InstStringFormat.h"
#include "model/Connector.h"
#include "platform/Archive.h"

CInstAllLSwitch::CInstAllLSwitch(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllStoredOutput(TypeIds::AllLSwitch, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllLSwitch::GetSignatureTable() const {
  using namespace ConnectorTypes;
  // The 3 covers both inputs and the output, which change type together.
  static const wb::SignatureTable table =
      wb::UniformSignatures({Template, Float, Int, String, Boolean, Point, Colour, PaintTool, Font, StringFormat, Area,
                             FloatArray, IntArray, StringArray, PointArray},
                            3);
  return table;
}

void CInstAllLSwitch::CaptureInput(DWORD triggerId, int index) {
  // Any other index, which a loaded record could also supply, leaves the held value as it is.
  if (index != 0 && index != 1) return;
  CConnectorIn* in = GetInput(index);
  m_value = wb::StoredValue::Pull(in, wb::StoredKindOf(in->GetType()), triggerId);
  m_paintTool.reset();
  if (in->GetType() == ConnectorTypes::PaintTool) {
    const CPaintTool* tool = in->R2L_GetPaintTool(triggerId);
    // A null pull still stores a default tool, so HoldsNothing turns false and later pulls do not
    // capture again.
    m_paintTool = tool ? *tool : CPaintTool();
  }
  if (in->GetType() == ConnectorTypes::Font) {
    const CFontInfo* font = in->R2L_GetFont(triggerId, 1.0f);
    // An existing font object is assigned to and not replaced, so pointers handed out earlier stay
    // valid while the type remains Font.
    if (!m_font) m_font = std::make_unique<CFontInfo>("Arial", 1.0f, 0);
    *m_font = font ? *font : CFontInfo("Arial", 1.0f, 0);
  } else {
    m_font.reset();
  }
  // A string format is held as a new one with the pulled format's flags and alignments (a
  // default one when the pull gives none).
  m_format.reset();
  if (in->GetType() == ConnectorTypes::StringFormat) {
    const CStringFormatInfo* format = in->R2L_GetStringFormat(triggerId);
    m_format = format ? wb::MakeStringFormat(format->GetFormatFlags(), format->GetAlignment(),
                                             format->GetLineAlignment())
                      : wb::MakeStringFormat(0, 0, 0);
  }
}

bool CInstAllLSwitch::HoldsNothing() const {
  return m_value.Kind() == wb::StoredKind::None && !m_paintTool && !m_font && !m_format;
}

CPaintTool* CInstAllLSwitch::R2L_GetPaintTool(DWORD triggerId, WORD outIndex) {
  if (outIndex != 0 || GetOutput(0)->GetType() != ConnectorTypes::PaintTool) return nullptr;
  // Captures only if nothing is held; a new trigger id alone does not refresh the latch.
  if (HoldsNothing()) CaptureInput(triggerId, m_lastInput);
  return m_paintTool ? &*m_paintTool : nullptr;
}

CFontInfo* CInstAllLSwitch::R2L_GetFont(DWORD triggerId, float, WORD outIndex) {
  if (outIndex != 0 || GetOutput(0)->GetType() != ConnectorTypes::Font) return nullptr;
  if (HoldsNothing()) CaptureInput(triggerId, m_lastInput);
  return m_font.get();
}

CStringFormatInfo* CInstAllLSwitch::R2L_GetStringFormat(DWORD triggerId, WORD outIndex) {
  if (outIndex != 0 || GetOutput(0)->GetType() != ConnectorTypes::StringFormat) return nullptr;
  if (HoldsNothing()) CaptureInput(triggerId, m_lastInput);
  return m_format.get();
}

void CInstAllLSwitch::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // Drops a trigger that the output's own wave leads back here.
  if (m_busy) return;
  // Only the last pair of id and input is remembered: id 7 at input 0 and then at input 1 captures
  // twice, but a repeat at input 1 is ignored.
  if (triggerId == m_lastTriggerId && inIndex == m_lastInput) return;
  m_lastInput = static_cast<BYTE>(inIndex);
  m_lastTriggerId = triggerId;
  // Must come before SendTrigger, or receivers would pull the previous value.
  CaptureInput(triggerId, inIndex);
  m_busy = true;
  GetOutput(0)->SendTrigger(triggerId);
  m_busy = false;
}

void CInstAllLSwitch::RefreshForPull(DWORD triggerId) {
  if (HoldsNothing()) CaptureInput(triggerId, m_lastInput);
}

void CInstAllLSwitch::LoadData(CArchive& ar, int fileVersion) {
  CInstAllBase::LoadData(ar, fileVersion);
  ar >> m_lastInput;
  // The record holds only the input index, so the stores are emptied to make the first pull
  // capture afresh.
  m_value.Clear();
  m_paintTool.reset();
  m_font.reset();
  m_format.reset();
}

// The order, base data and then the index byte, must match LoadData.
void CInstAllLSwitch::SaveData(CArchive& ar) {
  CInstAllBase::SaveData(ar);
  ar << m_lastInput;
}
