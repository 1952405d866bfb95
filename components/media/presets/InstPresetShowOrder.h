// CInstPresetShowOrder (TypeIds::PresetShowOrder): lists the preset components linked to its
// Preset output (output 0) by name, one per line, in preset order or, with input 0 true, in host
// order (automatable ones first), when input 1 triggers; the list on output 1.
#pragma once

#include "components/media/presets/InstPresetStorage.h"

class CInstPresetShowOrder : public CInstPresetTextResult {
 public:
  using CInstPresetTextResult::CInstPresetTextResult;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
