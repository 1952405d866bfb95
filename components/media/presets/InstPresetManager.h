// CInstPresetManager (TypeIds::PresetManager): the programs of a schematic: how many there are,
// their names, which one is current and whether editing is locked. The values of a program live
// in the preset parameter components linked to its Preset output (output 0); the manager drives
// them with the program messages. It is also the one place through which a VST 3 host sees the
// plug-in's parameters, program names, program changes and saved state (wb::IPluginPresets): the
// plug-in calls it on the preset manager its schematic names.
//
// Inputs: 0 Int number of programs, 1 Int select program, 2 String name for the current program,
// 3 Boolean lock, 4 Trigger store the current program, 5 String list of program names, 6 Int
// engine flags for program changes (bit 0: keep the devices running, bit 1: keep the voices,
// bit 2: relink instead of recompiling), 7 and 8 Int lowest and highest accepted host-state
// version, 9 Trigger reset the current program, 10 Trigger reset all programs.
// Outputs: 0 Preset, 1 Int current program, 2 String its name, 3 String all names ("\r\n"),
// 4 and 5 Trigger before and after a program change, 6 Trigger host state loaded, 7 Trigger host
// state refused, 8 Int version of the last loaded host state.
//
// The program count stays within 1 .. 9999 and the current program within the count: a count
// outside that range on input 0 is not taken, and a program index is limited to count - 1.
#pragma once

#include <vector>

#include "components/media/presets/InstPresetStorage.h"
#include "model/StateData.h"
#include "engine/PluginPresets.h"

// The manager's state that its inputs change (GetData, SetData): the program count, the names,
// the current program and the lock.
class CPresetManagerData : public CStateData {
 public:
  CStateData* Clone() const override { return new CPresetManagerData(*this); }
  bool Equals(const CStateData& other) const override {
    const auto fields = [](const CPresetManagerData& d) { return std::tie(d.names, d.count, d.current, d.locked); };
    return SameStateData(*this, other, fields);
  }
  std::vector<CString> names;
  int count = 1;
  int current = 0;
  bool locked = false;
};

class CInstPresetManager : public CInstPresetStorage, public wb::IPluginPresets {
 public:
  static constexpr int kMaxPrograms = 9999;

  CInstPresetManager(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstPresetManager() override;

  // --- wb::IPluginPresets (the plug-in's view) ---
  int GetProgramCount() override { return m_programCount; }
  int GetCurrentProgram() override { return m_currentProgram; }
  void BuildParameterIndex() override;
  int GetParameterCount() override;
  int GetParameterKind(int i) override;
  CString GetParameterTitle(int i) override;
  CString GetParameterUnits(int i) override;
  float GetParameterValue(int i) override;
  void SetParameterValue(int i, float value) override;
  CString GetProgramName(int i) override;
  void SetCurrentProgram(int index, bool notify, bool redraw) override;
  int SaveState(const BYTE** buffer, bool currentProgramOnly) override;
  bool LoadState(const BYTE* bytes, DWORD length, bool currentProgramOnly) override;
  void ApplyProgramInputs(bool quiet) override;

  void SetProgramName(int i, const CString& name);
  int GetLoadedStateVersion() const { return m_loadedStateVersion; }
  // The version a host state is written with: the plug-in's version in an exported product with
  // a host, else 0.
  int GetOwnStateVersion();

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // The programs' count, names, current program and lock (CPresetManagerData).
  CStateData* GetData() override;
  void SetData(CStateData* data) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  void AdaptOutputTypes(int outputIndex) override;
  bool IsInputLinked(int i) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void R2L_PresetFloatAutomation(DWORD hostIndex, float value, WORD outIndex) override;
  void R2L_PresetFloatAutomationRecording(DWORD hostIndex, bool editing, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // The names of input 5's text: split at ",", "\r\n" and "\n", each piece trimmed; an empty
  // piece is kept only between two separators of the same kind.
  static std::vector<CString> SplitProgramNames(const CString& text);

 private:
  enum Inputs {
    kCountIn, kSelectIn, kNameIn, kLockIn, kStoreIn, kNamesIn, kFlagsIn, kLowIn, kHighIn, kResetIn, kResetAllIn
  };
  enum Outputs {
    kPresetOut, kCurrentOut, kNameOut, kNamesOut, kBeforeOut, kAfterOut, kLoadedOut, kRefusedOut, kVersionOut
  };

  bool Linked(int i) const;
  void Trigger(int output);
  void SendSetNProgs(int count, bool clear);
  void SendSetCurrentProg(int index, bool force);
  void ResetCurrentProgram();
  // After a load and the engine's refresh: the count (at least 1) and the selected program from
  // inputs 0 and 1, sent to the components (the selection with `force`).
  void ReadProgramInputs(bool force);

  std::vector<CString> m_programNames{CString("Program 1")};
  std::vector<CInstPresetBase*> m_parameterTable;
  int m_hostParameterCount = -1;
  int m_programCount = 1;
  int m_currentProgram = 0;
  bool m_locked = false;
  DWORD m_lastStoreTriggerId = 0xFFFFFFFFu;
  std::vector<BYTE> m_stateBlock;
  int m_loadedStateVersion = 0;
  bool m_registered = false;
};
