// CInstAllLSwitch (TypeIds::AllLSwitch): a latch of the last triggered input. Two inputs and the
// output share one type; a trigger at input i captures input i's value (pulled with that trigger)
// and is passed on; the output gives the captured value until the next trigger. After a load
// nothing is held, and the first pull captures the input saved as the last one.
#pragma once

#include <memory>
#include <optional>

#include "components/generic/InstAllStoredOutput.h"
#include "model/values/FontInfo.h"
#include "model/values/PaintTool.h"
#include "model/values/StringFormatInfo.h"

class CInstAllLSwitch : public CInstAllStoredOutput {
 public:
  CInstAllLSwitch(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0 || i == 1; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override;
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override;
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 protected:
  void RefreshForPull(DWORD triggerId) override;

 private:
  void CaptureInput(DWORD triggerId, int index);
  bool HoldsNothing() const;

  BYTE m_lastInput = 0;
  DWORD m_lastTriggerId = 0xFFFFFFFFu;
  bool m_busy = false;
  // Paint tools, fonts and string formats are held as copies of their own; the other types in
  // m_value.
  std::optional<CPaintTool> m_paintTool;
  std::unique_ptr<CFontInfo> m_font;
  std::unique_ptr<CStringFormatInfo> m_format;
};
