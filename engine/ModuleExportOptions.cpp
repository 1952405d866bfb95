// The export options an engine remembers per module.
#include "engine/ModuleExportOptions.h"

namespace {

// The pointer leads into the map itself. It outlives changes to other modules' entries, shows a
// later Set for the same module, and dangles once that entry is erased.
template <class Options>
const Options* Find(const std::map<const CInst*, Options>& table, const CInst* module) {
  const auto it = table.find(module);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace

const CModuleExportOptions::ExeRecords* CModuleExportOptions::FindExe(const CInst* module) const {
  return Find(m_exe, module);
}

void CModuleExportOptions::SetExe(const CInst* module, const ExeRecords& records) { m_exe[module] = records; }

const CPluginExportOptions* CModuleExportOptions::FindPlugin(const CInst* module) const {
  return Find(m_plugin, module);
}

void CModuleExportOptions::SetPlugin(const CInst* module, const CPluginExportOptions& options) {
  m_plugin[module] = options;
}

// A module with one kind or neither is fine, since erasing an absent key does nothing. Pointers
// from FindExe and FindPlugin die here.
void CModuleExportOptions::EraseModule(const CInst* module) {
  m_exe.erase(module);
  m_plugin.erase(module);
}
