// CInstPresetFloatArray (TypeIds::PresetFloatArray): an array of floats per program; each element
// is a host parameter of its own (titled "name-n", n from 1).
//
// Inputs: 0 Preset, 1 Int size (resizes every program's array; only in the editing environment),
// 2 Int selected element, 3 Float value of the selected element, 4 String name, 5 String short
// text, 6 String units, 7 Boolean automatable (unlinked: true), 8 Boolean stored in presets
// (unlinked: true), 9 Float default, 10 FloatArray the whole array, 11 Trigger reset to the
// default, 12 Boolean editing (a user gesture), 13 Float order. Outputs: 0 FloatArray the live
// array, 1 Float the live selected element, 2 Int the selected element, 3 and 4 Trigger before
// and after a change.
#pragma once

#include <vector>

#include "components/media/presets/InstPresetBase.h"
#include "model/values/InstTypes.h"

class CInstPresetFloatArray : public CInstPresetBase {
 public:
  CInstPresetFloatArray(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  int GetPresetKind() const override { return wb::kPresetFloatArray; }
  CString GetTypeName() const override { return "Float Array"; }
  int GetStoredValueCount() const override { return static_cast<int>(m_programs.size()); }
  int GetParameterCount() override { return m_programs.empty() ? 0 : static_cast<int>(m_programs.front().size()); }
  CString GetParameterName() override;
  bool IsStoredInPresets() override;
  bool IsAutomatable() override;
  void SaveValues(CArchive& ar, bool oneProgram, bool liveCurrent) override;
  Applier ParseValues(CArchive& ar, bool oneProgram, int fileVersion) override;
  void ValuesToText(CString& text, bool oneProgram) override;
  Applier ParseValuesFromText(CString& text, bool oneProgram) override;
  void ResetToDefault(bool oneProgram) override;
  void SetFromHost(int hostIndex, float value) override;
  float GetValue(int hostIndex) override;
  CString GetParameterTitle(int hostIndex) override;
  CString GetShortText() override;
  CString GetUnits() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_SetNProgs(DWORD clear, int count, WORD inIndex) override;
  void L2R_SetCurrentProg(DWORD force, int program, WORD inIndex) override;
  void L2R_ClearCurrentProg(DWORD notify, WORD inIndex) override;
  void L2R_SaveCurrentProg(DWORD triggerId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  CStateData* GetData() override;
  void SetData(CStateData* data) override;
  void AfterLoad() override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;

  const std::vector<wb::FloatArray>& GetPrograms() const { return m_programs; }
  const wb::FloatArray& GetLiveArray() const { return m_live; }

 private:
  enum PresetFloatArrayIn {
    kPreset, kSize, kSelect, kElement, kName, kShort, kUnits, kAutomatable, kStored, kDefault, kArray, kReset, kEditing,
    kOrder
  };
  enum Out { kArrayOut, kElementOut, kSelectedOut, kBeforeOut, kAfterOut };

  float GetDefault();
  bool CurrentValid() const { return m_currentProgram >= 0 && m_currentProgram < static_cast<int>(m_programs.size()); }
  int Length() const { return m_programs.empty() ? 0 : static_cast<int>(m_programs.front().size()); }
  void Changed(bool automateAll);
  void Recalled();

  std::vector<wb::FloatArray> m_programs{wb::FloatArray()};
  wb::FloatArray m_live;
  int m_selected = 0;
  bool m_editing = false;
};
