// The colour values (a colour is an ARGB word: alpha in bits 24..31, then red, green, blue):
//   CInstColor (TypeIds::Color): holds one colour, taken from input 0 on a trigger (opaque black
//     when it gives none) and sent on with a fresh trigger id. Its body shows a swatch over a
//     checkerboard and an alpha slider: one grid unit of horizontal drag changes the alpha by 40,
//     the released drag is one undoable data change; a press on the swatch asks the colour dialog
//     (platform/ColourDialog.h) for red, green and blue, kept with the alpha as one such change.
//     Saved as the property record, then alpha,
//     red, green, blue.
//   CInstColorFromARGB (TypeIds::ColorFromARGB): the low 8 bits of each of four integers.
//   CInstColorFromAHSV (TypeIds::ColorFromAHSV): alpha, hue in degrees, saturation and value
//     0..255, in single precision (AhsvToArgb).
//   CInstColorToARGB, CInstColorToAHSV (TypeIds::ColorToARGB, ColorToAHSV): the four channels of
//     a colour; the AHSV form in double precision, rounded half away from zero.
#pragma once

#include "components/text/InstOnDemand.h"
#include "look/GdiplusNames.h"
#include "model/InstProperty.h"
#include "model/StateData.h"

// The data object of the colour component for undoable changes: one colour.
class CColorEditStateData : public CStateData {
 public:
  explicit CColorEditStateData(Gdiplus::ARGB colour) : m_colour(colour) {}
  CStateData* Clone() const override { return new CColorEditStateData(*this); }
  bool Equals(const CStateData& other) const override {
    return SameStateData(*this, other, [](const CColorEditStateData& d) { return std::tie(d.m_colour); });
  }
  Gdiplus::ARGB m_colour;
};

class CInstColor : public CInstProperty {
 public:
  CInstColor(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInstProperty(typeId, parent, position) {}

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override { return &m_colour; }
  UINT EditorModuleId() const override { return 4001; }
  // The colour the editor module answers (kept when it answers none); output 0 sends the id.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;
  CStateData* GetData() override { return new CColorEditStateData(m_colour); }
  void SetData(CStateData* data) override;
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  void OnMouse(CGuiMouseEvent* event) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  Gdiplus::ARGB GetColour() const { return m_colour; }

 private:
  void RedrawIfCurrent();

  Gdiplus::ARGB m_colour = 0xFF000000;
  CMousePositionInfo m_itemAt;
  bool m_dragging = false;
  Gdiplus::PointF m_dragStart;
  Gdiplus::ARGB m_dragStartColour = 0xFF000000;
};

WB_ON_DEMAND_KEPT_KIND(CInstColorFromARGB, Gdiplus::ARGB, R2L_GetColor)
WB_ON_DEMAND_KEPT_KIND(CInstColorFromAHSV, Gdiplus::ARGB, R2L_GetColor)
WB_ON_DEMAND_KIND(CInstColorToARGB, 4, int, R2L_GetInt)
WB_ON_DEMAND_KIND(CInstColorToAHSV, 4, int, R2L_GetInt)
