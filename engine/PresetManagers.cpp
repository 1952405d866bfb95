// The preset managers of an engine.
#include "engine/PresetManagers.h"

#include <algorithm>

#include "engine/PluginPresets.h"
#include "engine/RedrawQueue.h"
#include "model/Inst.h"

bool CPresetManagers::Add(CInst* manager) {
  if (!manager) return false;
  // A manager added twice is refreshed twice, and Remove takes out one entry per call.
  m_managers.push_back(manager);
  return true;
}

// True also when the manager was not listed.
bool CPresetManagers::Remove(CInst* manager) {
  if (!manager) return false;
  auto it = std::find(m_managers.begin(), m_managers.end(), manager);
  if (it != m_managers.end()) m_managers.erase(it);
  return true;
}

void CPresetManagers::Refresh() {
  RedrawsOf(m_engine).SuspendRedraw();
  // Loops over a copy, so a manager may change the list while it applies its inputs.
  for (CInst* manager : std::vector<CInst*>(m_managers))
    if (auto* presets = dynamic_cast<wb::IPluginPresets*>(manager)) presets->ApplyProgramInputs(true);
  RedrawsOf(m_engine).ResumeRedraw();
}
