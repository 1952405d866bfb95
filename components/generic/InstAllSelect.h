// CInstAllSelect (TypeIds::AllSelect): output 0 gives input 1's value while the selector (input
// 2, Boolean) is true and input 0's while it is false, read afresh once per trigger wave. Triggers
// pass only from the selected input, and from the selector when it differs from the last selector
// trigger's state (which is saved).
#pragma once

#include "components/generic/InstAllStoredOutput.h"

class CInstAllSelect : public CInstAllStoredOutput {
 public:
  CInstAllSelect(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0 || i == 1; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // File version 148 holds the older single-type record.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 protected:
  void RefreshForPull(DWORD triggerId) override;

 private:
  bool Selector(DWORD triggerId);

  DWORD m_computedId = 0xFFFFFFFFu;
  bool m_selector = false;
};
