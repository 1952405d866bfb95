// CInstLoop (TypeIds::Loop): a counted loop. A trigger at input 4 runs the counter from input 0
// (start) by input 1 (step) while it stays short of input 2 (end), firing output 2 at each step
// with the counter on output 0 and the step's index on output 1, then output 3 when done. The
// counter type (Float or Int) follows the first linked pin; a run stops after 5 s when input 3
// is true, else after 300 s. CInstIfThenElse (TypeIds::IfThenElse): a lookup that answers the
// "then" entry beside the first "if" entry that the value matches under the operator, compared
// as integers, floats or texts by the mode.
#pragma once

#include "components/generic/InstAfterLoadQueued.h"
#include "model/Inst.h"

class CInstLoop : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  void AfterLoad() override { ResolveType(); }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void AdaptInputTypes(int inputIndex) override;
  void AdaptOutputTypes(int outputIndex) override;
  bool CanRetypeInput(int i) override { return i >= 0 && i <= 2; }
  bool CanRetypeOutput(int i) override { return i == 0; }
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  void SetInputType(int i, int type) override;
  void SetOutputType(int i, int type) override;
  // i32 counter type, i32 index, f32 float counter, i32 int counter.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void ResolveType();
  bool IntMode() const;

  int m_type = 20;  // Template until a pin decides
  int m_index = 0;
  float m_float = 0.0f;
  int m_int = 0;
  bool m_running = false;
};

class CInstIfThenElse : public CInst {
 public:
  using CInst::CInst;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
