// CInstAllChanged (TypeIds::AllChanged): passes a trigger on only when the value at input 0
// differs from the one it saw the time before (exactly: floats without tolerance, a NaN always
// differs, texts case-sensitive). Input and output share one type (any of the eleven kinds of
// wb::StoredValue); output 0 gives the last value seen. That value is saved with the component,
// so a reloaded schematic does not fire for a value unchanged since it was saved.
#pragma once

#include "components/generic/InstAllStoredOutput.h"

class CInstAllChanged : public CInstAllStoredOutput {
 public:
  CInstAllChanged(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0; }
  // After a type change: takes the input's value in the new kind (that always counts as a change).
  void OnTypesChanged(DWORD triggerId) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // Whether input 0's value (pulled with the trigger id) differs from the held one; a change is
  // held.
  bool DetectChange(DWORD triggerId);
};
