// CInstGenerateGuid (TypeIds::GenerateGuid): makes a new globally unique identifier on every
// trigger and shows it as text in the braced registry form. The identifier is saved with the
// schematic, and a new component has one before its first trigger.
#pragma once

#include "model/Inst.h"

namespace wb {
// A new random identifier (RFC 4122 version 4) in the braced 38-character form; the empty text
// when the system gives no random bytes.
CString NewGuidText();
}  // namespace wb

class CInstGenerateGuid : public CInst {
 public:
  CInstGenerateGuid(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // A new identifier, then output 0 fires with the incoming id.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 private:
  CString m_guid;
};
