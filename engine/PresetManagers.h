// CPresetManagers: the preset managers of the schematic (borrowed; no duplicate check), which
// the engine refreshes together after edits. Each is a preset manager component, the plug-in's
// IPluginPresets (engine/PluginPresets.h).
//
// The engine owns one; code reaches it with PresetManagersOf(engine).
#pragma once

#include <vector>

#include "engine/EngineService.h"

class CInst;
class CSynth;

class CPresetManagers : private CEngineService {
 public:
  using CEngineService::CEngineService;  // the owner: its redraw hold

  // False for null.
  bool Add(CInst* manager);
  bool Remove(CInst* manager);
  // With redraws held, every preset manager re-reads its program inputs, quietly
  // (IPluginPresets::ApplyProgramInputs); the audio road's ApplyChanges does it after a refresh.
  void Refresh();

 private:
  std::vector<CInst*> m_managers;
};

CPresetManagers& PresetManagersOf(CSynth& engine);
