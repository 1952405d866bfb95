// CInstAllTSwitch (TypeIds::AllTSwitch): a type-adaptive sample and hold. A trigger at input 1
// reads input 0 once, keeps a copy of the value (of input 0's type: a number, text, truth, point,
// colour, area, paint tool, font, string format or list) and sends the trigger on from output 0,
// whether or not the value changed; between triggers every pull is answered from the copy. A
// trigger at input 0 goes no further. The copy is saved, so a loaded schematic answers with the
// last sampled value. Older ids preset and pin input 0 (Int, Float, String, Area and the lists).
// String formats are kept and saved as their flags and alignments.
#pragma once

#include <memory>

#include "components/generic/InstAllStoredOutput.h"
#include "model/RetiredConversion.h"
#include "model/values/FontInfo.h"
#include "model/values/PaintTool.h"
#include "model/values/StringFormatInfo.h"

class CInstAllTSwitch : public CInstAllStoredOutput, public IStoredValueHolder {
 public:
  // The kinds of value the component keeps, by input 0's connector type.
  enum Kind {
    kNone = 0, kFloat, kInt, kString, kBoolean, kPoint, kColour, kPaintTool, kFont, kStringFormat, kArea,
    kFloatArray, kIntArray, kStringArray, kPointArray
  };

  CInstAllTSwitch(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // The kinds of a stored value are answered by CInstAllStoredOutput; these three are kept beside it.
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override;
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override;
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex) override;

  // Makes the kept kind follow input 0's type (a value of another kind is released).
  void PrepareStoredValue();
  // Samples input 0; whether the kept value or its kind changed. The placeholders of retired
  // value controls also call it once after they have converted their stored values.
  bool UpdateStoredValue(DWORD triggerId) override;
  Kind GetStoredKind() const { return m_kind; }

 private:
  static Kind KindOf(int connectorType);

  Kind m_kind = kNone;
  bool m_hasValue = false;
  CPaintTool m_paintTool;
  CFontInfo m_font{"Arial", 1.0f, 0};
  int m_format[3] = {0, 0, 0};  // format flags, alignment, line alignment
  // The string format answered for them, made at the first pull after they changed.
  std::unique_ptr<CStringFormatInfo> m_formatValue;
};
