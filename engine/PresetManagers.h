// CPresetManagers: the preset managers of the schematic (borrowed; no duplicate check), which
// the engine refreshes together after edits. Each is a preset manager component, the plug-in's
// IPluginPresets (engine/PluginPresets.h).
//
// The engine owns one; code reaches it with PresetManagersOf(engine).
#pragma once

#include <vector>

class CInst;
class CSynth;

class CPresetManagers {
 public:
  explicit CPresetManagers(CSynth& engine) : m_engine(engine) {}
  CPresetManagers(const CPresetManagers&) = delete;
  CPresetManagers& operator=(const CPresetManagers&) = delete;

  // False for null.
  bool Add(CInst* manager);
  bool Remove(CInst* manager);
  // With redraws held, every preset manager re-reads its program inputs, quietly
  // (IPluginPresets::ApplyProgramInputs); the audio road's ApplyChanges does it after a refresh.
  void Refresh();

 private:
  CSynth& m_engine;  // the owner: its redraw hold
  std::vector<CInst*> m_managers;
};

CPresetManagers& PresetManagersOf(CSynth& engine);
