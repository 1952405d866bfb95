// The plain-text preset table reader and writer (TypeIds::PresetFromPlainText,
// TypeIds::PresetToPlainText): the "Preset Table Format" text of the preset components linked
// to their Preset output (output 0), one row per component (name, type, values), one column per
// program.
//
// CInstPresetFromPlainText: inputs 0 String table text, 1 Int engine flags, 2 Boolean one
// program, 3 Trigger read. Outputs 0 Preset, 1 String the program names read, 2 Trigger done,
// 3 Trigger failed. A table that fails anywhere changes no preset component.
//
// CInstPresetToPlainText: inputs 0 String program names, 1 Boolean one program, 2 Trigger write.
// Outputs 0 Preset, 1 String the table, 2 Trigger done.
#pragma once

#include "components/media/presets/InstPresetStorage.h"

class CInstPresetFromPlainText : public CInstPresetTextResult {
 public:
  using CInstPresetTextResult::CInstPresetTextResult;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};

class CInstPresetToPlainText : public CInstPresetTextResult {
 public:
  using CInstPresetTextResult::CInstPresetTextResult;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
