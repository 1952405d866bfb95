// CInstBackgroundColor (type id 1055): the colour that an exported product paints behind its
// front panel. A trigger at its input takes the colour on input 0 (unchanged when the input gives
// none); it sends nothing. The first such component of a schematic, depth first, gives the colour
// that the export writes into the product. Saved as red, green and blue; always opaque once read.
#pragma once

#include "model/Inst.h"

class CInstBackgroundColor : public CInst {
 public:
  CInstBackgroundColor(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  Gdiplus::ARGB GetColour() const { return m_colour; }

 private:
  Gdiplus::ARGB m_colour = 0xFFFFFFFF;
};
