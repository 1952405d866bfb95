// CModuleExportOptions: the export options remembered per module for the session (the export
// dialogs fill them in and read them back): null when a module has none; setting makes an entry
// and copies the records into it; a module's entries go with it (EraseModule).
//
// The engine owns one; code reaches it with ExportOptionsOf(engine).
#pragma once

#include <array>
#include <map>

#include "util/ExportOptions.h"

class CInst;
class CSynth;

class CModuleExportOptions {
 public:
  CModuleExportOptions() = default;
  CModuleExportOptions(const CModuleExportOptions&) = delete;
  CModuleExportOptions& operator=(const CModuleExportOptions&) = delete;

  // The program records of both bitnesses (32-bit first), as the plug-in's are kept together.
  using ExeRecords = std::array<CExeExportOptions, 2>;
  const ExeRecords* FindExe(const CInst* module) const;
  void SetExe(const CInst* module, const ExeRecords& records);
  const CPluginExportOptions* FindPlugin(const CInst* module) const;
  void SetPlugin(const CInst* module, const CPluginExportOptions& options);
  // Forgets both kinds of the module.
  void EraseModule(const CInst* module);

 private:
  std::map<const CInst*, ExeRecords> m_exe;
  std::map<const CInst*, CPluginExportOptions> m_plugin;
};

CModuleExportOptions& ExportOptionsOf(CSynth& engine);
