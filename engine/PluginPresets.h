// IPluginPresets: the schematic's preset manager as the plug-in sees it. The plug-in shows its
// programs and its host parameters to the host, passes the host's parameter changes and
// program switches to it, and saves and restores the plug-in's state through it (all programs
// in one chunk whose format is the manager's own).
//
// The preset manager component (CInstPresetManager, TypeIds::PresetManager) implements it. The
// engine's list of the schematic's preset managers is a service of its own
// (engine/PresetManagers.h), which the plug-in does not see.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

class IPluginPresets {
 public:
  virtual ~IPluginPresets() = default;
  // At least 1 for a manager that has programs.
  virtual int GetProgramCount() = 0;
  virtual int GetCurrentProgram() = 0;
  // Collects the preset components and numbers the host parameters.
  virtual void BuildParameterIndex() = 0;
  virtual int GetParameterCount() = 0;
  // 0 float, 1 float array, 2 string, 3 boolean, 4 bypass.
  virtual int GetParameterKind(int i) = 0;
  virtual CString GetParameterTitle(int i) = 0;
  virtual CString GetParameterUnits(int i) = 0;
  // The normalised value of parameter i; 0 when i is out of range.
  virtual float GetParameterValue(int i) = 0;
  virtual void SetParameterValue(int i, float value) = 0;
  // "Program %d" (counted from 1) for a program without a name.
  virtual CString GetProgramName(int i) = 0;
  // Selects the program (limited to the program count) and recalls its values.
  virtual void SetCurrentProgram(int index, bool send, bool flag) = 0;
  // Serialises the programs into a buffer the manager owns until its next save; the length.
  virtual int SaveState(const BYTE** buffer, bool currentProgramOnly) = 0;
  // Reads programs from the bytes (the caller keeps them); false when they are not accepted.
  virtual bool LoadState(const BYTE* bytes, DWORD length, bool currentProgramOnly) = 0;
  // Re-reads the program count and program inputs (the engine's refresh after edits).
  virtual void ApplyProgramInputs(bool /*quiet*/) {}
};

}  // namespace wb
