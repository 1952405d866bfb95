// The font values of the front panel (sizes in grid units, like areas):
//   CInstFont (TypeIds::Font): a font of a face name (kept when the input gives none), a size
//     (1.0 unless greater than 0), style words or a number, and fallback face names one per comma
//     or line; a property component. It fires again when the schematic's embedded fonts change.
//     Files before version 159 hold no record: the font is built from its inputs after loading.
//   CInstFontAttributes (TypeIds::FontAttributes): the face name, size and style words of a font.
//   CInstMeasureText (TypeIds::MeasureText): the box a text takes in a layout area with a font
//     (Arial Black of size 1 without one) and a string format (centred both ways without one),
//     measured once per trigger wave on a measuring surface of its own, so it measures the same
//     with or without a window.
#pragma once

#include <vector>

#include "components/gui/InstPropertyValue.h"
#include "engine/Listener.h"
#include "model/Inst.h"
#include "model/values/FontInfo.h"

namespace wb {
// Cuts a text of fallback names at every ",", "\r\n" and "\n" and trims each piece; an empty
// piece counts only between two cuts of the same kind.
std::vector<CString> SplitFallbackNames(const CString& text);
}  // namespace wb

class CInstFont : public CInstPropertyValue, public ISynthListener {
 public:
  CInstFont(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override { return &m_font; }
  void OnSynthEvent(int eventId) override;
  UINT EditorModuleId() const override { return 4005; }
  // The font the editor module answers (Arial, size 1, regular when none); output 0 sends the id.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;

 protected:
  void Rebuild(DWORD triggerId) override;
  void LoadValue(CArchive& ar, int fileVersion) override { m_font.Load(ar, static_cast<WORD>(fileVersion)); }
  void SaveValue(CArchive& ar) override { m_font.Save(ar); }

 private:
  CFontInfo m_font{"Arial", 1.0f, 0};
};

class CInstFontAttributes : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

 private:
  void Refresh(DWORD triggerId);
  void RefreshIfEmpty(DWORD triggerId);
  CFontInfo m_copy{"Arial", 1.0f, 0};
};

class CInstMeasureText : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;

 private:
  void Measure(DWORD triggerId);
  Gdiplus::RectF m_result;
  DWORD m_measuredId = 0xFFFFFFFFu;
};
