// The string-format components: CInstStringFormat (TypeIds::StringFormat) makes the StringFormat
// value from three texts on its inputs, each a number or words: the flags ("righttoleft",
// "vertical", "nowrap"), the alignment and the line alignment ("center", "right"/"far",
// "bottom"/"down"/"far"); CInstStringFormatAttributes (TypeIds::StringFormatAttributes) describes
// a string format as three texts of lower-case words.
#pragma once

#include <memory>

#include "model/Inst.h"
#include "model/InstProperty.h"
#include "model/values/StringFormatInfo.h"

namespace wb {
// The values that the three texts name.
int StringFormatFlagsOf(CString text);
int StringAlignmentOf(CString text);
int LineAlignmentOf(CString text);
// A new GDI+ string format (no flags, neutral language) given the flags and both alignments; a
// value GDI+ refuses only sets the wrapper's status.
std::unique_ptr<CStringFormatInfo> MakeStringFormat(int flags, int alignment, int lineAlignment);
}  // namespace wb

class CInstStringFormat : public CInstProperty {
 public:
  using CInstProperty::CInstProperty;

  // The property record, then the format's flags, alignment and line alignment (i32 each).
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // Files older than the saved values rebuild the format from the inputs.
  void AfterLoad() override;
  // Rebuilds from the inputs with the incoming id, then fires output 0 with it.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex) override { return m_format.get(); }
  UINT EditorModuleId() const override { return 4007; }
  // The flags and alignments of the format the editor module answers (kept when it answers
  // none); output 0 fires with the id.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;

 private:
  void Rebuild(DWORD triggerId);
  void Make(int flags, int alignment, int lineAlignment);

  bool m_rebuildAfterLoad = false;
  std::unique_ptr<CStringFormatInfo> m_format;
};

class CInstStringFormatAttributes : public CInst {
 public:
  using CInst::CInst;
  // Describes the format on input 0 with the incoming id, then fires outputs 0, 1 and 2.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Output 0 the flags, 1 the alignment, 2 the line alignment; the first pull describes.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 private:
  void Describe(DWORD triggerId);

  CString m_alignment;
  CString m_lineAlignment;
  CString m_flags;
};
