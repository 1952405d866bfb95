// The background-colour component.
#include "components/gui/InstBackgroundColor.h"

#include "model/Connector.h"
#include "platform/Archive.h"

// Keeps one colour, which a trigger refreshes from input 0 and the archive carries as three bytes
// in the order red, green, blue.
CInstBackgroundColor::CInstBackgroundColor(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {}

void CInstBackgroundColor::L2R_TriggerId(DWORD triggerId, WORD) {
  CConnectorIn* input = GetInput(0);
  if (const Gdiplus::ARGB* colour = input ? input->GetColour(triggerId) : nullptr) m_colour = *colour;
}

void CInstBackgroundColor::LoadData(CArchive& ar, int) {
  BYTE red = 0, green = 0, blue = 0;
  ar >> red >> green >> blue;
  // The record has no alpha byte, so it is set here: bytes 0x12, 0x34, 0x56 give 0xFF123456.
  m_colour = 0xFF000000u | Gdiplus::ARGB{red} << 16 | Gdiplus::ARGB{green} << 8 | Gdiplus::ARGB{blue};
}

void CInstBackgroundColor::SaveData(CArchive& ar) {
  ar << static_cast<BYTE>(m_colour >> 16) << static_cast<BYTE>(m_colour >> 8) << static_cast<BYTE>(m_colour);
}
