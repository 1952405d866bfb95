#include "startup/ExportedSchematic.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "components/gui/InstBackgroundColor.h"
#include "components/media/presets/InstPresetManager.h"
#include "engine/CodeBuffer.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/Synth.h"
#include "model/FileVersion.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "util/Folders.h"

namespace {


CSynth& EngineOf(CInstCustom& module) {
  CSynth* synth = module.GetSynth();
  if (!synth) throw std::invalid_argument("Schematic Save: the exported module belongs to no engine");
  return *synth;
}

// The engine's bitmap table pruned to the entries that components hold, from before the table is
// written until the whole stream is: positions that components write are positions in the
// pruned table. The full table comes back on every way out.
class CPrunedBitmaps {
 public:
  explicit CPrunedBitmaps(CBitmapStore& store) : m_store(store) { m_store.PruneForSave(); }
  ~CPrunedBitmaps() { m_store.RestoreAfterSave(); }
  CPrunedBitmaps(const CPrunedBitmaps&) = delete;
  CPrunedBitmaps& operator=(const CPrunedBitmaps&) = delete;

 private:
  CBitmapStore& m_store;
};

// The index path of an item under the export-exclusion flag: modules excluded from export are
// not counted, and an item inside one has no path (i32 0).
void WritePath(CArchive& ar, CInst* item, CInstCustom& module) {
  CSynth& synth = EngineOf(module);
  CScopedPhaseFlag exclusion(synth.Phases(), &CEnginePhases::IsExportExclusion, &CEnginePhases::SetExportExclusion, true);
  std::vector<int> path;
  if (!item || !wb::BuildItemPath(&module, item, path)) {
    ar << 0;
    return;
  }
  ar << static_cast<int>(path.size());
  for (int index : path) ar << index;
}

// The exported module under the export-save state: the export-exclusion flag (excluded modules
// become empty slots), the serialising and export flags (code components write their compiled
// code and no text) and the code target of the product (1 for x86, 2 for x64).
void SaveExportedModule(CInstCustom& module, CArchive& ar, bool x64) {
  CSynth& synth = EngineOf(module);
  CScopedPhaseFlag exclusion(synth.Phases(), &CEnginePhases::IsExportExclusion, &CEnginePhases::SetExportExclusion, true);
  CScopedPhaseFlag serialising(synth.Phases(), &CEnginePhases::IsSerialising, &CEnginePhases::SetSerialising, true);
  CScopedPhaseFlag exporting(synth.Phases(), &CEnginePhases::GetExportFlag, &CEnginePhases::SetExportFlag, true);
  struct RestoreTarget {
    CSynth& synth;
    int former;
    ~RestoreTarget() { synth.Phases().SetSaveCodeTarget(former); }
  } restore{synth, synth.Phases().GetSaveCodeTarget()};
  synth.Phases().SetSaveCodeTarget(x64 ? CODE_TARGET_X64 : CODE_TARGET_X86);
  module.Save(ar);
}

// The module's preset manager: its own first one; without one, the first in its sub-modules,
// searched depth first. A sub-module's manager (a ready control carries one for its parameter)
// never takes the place of the one the module holds itself.
CInstPresetManager* FindPresetManager(CInstCustom& module) {
  for (CInst* component : module.GetContents()->GetComponents())
    if (component && component->GetTypeId() == TypeIds::PresetManager)
      return dynamic_cast<CInstPresetManager*>(component);
  return dynamic_cast<CInstPresetManager*>(module.FindComponentByType(TypeIds::PresetManager));
}

float ExportZoom(const CInstCustom& module) {
  const CInstCustom* holder = module.GetParent();
  return holder ? holder->GetViewZoom() : module.GetViewZoom();
}

// The colour of the first background-colour component, depth first; opaque white without one.
DWORD PanelColour(const CInstCustom& module) {
  const auto* background = dynamic_cast<const CInstBackgroundColor*>(module.FindComponentByType(TypeIds::BackgroundColor));
  return background ? background->GetColour() : 0xFFFFFFFF;
}

// What both streams hold after their own fields: the font and bitmap tables, the module under the
// export-save state and the preset manager's path, with the bitmap table pruned meanwhile.
void WriteTablesModuleAndPresetPath(CInstCustom& module, CArchive& ar, bool x64) {
  CSynth& synth = EngineOf(module);
  CPrunedBitmaps pruned(synth.GetBitmapStore());
  synth.GetFontTable().Save(ar);
  synth.GetBitmapStore().Save(ar);
  SaveExportedModule(module, ar, x64);
  WritePath(ar, FindPresetManager(module), module);
}

void WritePluginStream(CInstCustom& module, CArchive& ar, const CPluginHeader& header, bool x64) {
  EngineOf(module);  // nothing is written for a module without an engine
  WritePluginHeader(ar, header);
  WriteTablesModuleAndPresetPath(module, ar, x64);
  WritePath(ar, module.FindComponentByType(TypeIds::VSTDelayCompensation), module);
}

}  // namespace

CPluginHeader MakeExportHeader(CInstCustom& module, bool x64) {
  CPluginHeader header;
  header.m_version = static_cast<WORD>(GetCurrentFileVersion());
  header.m_x64 = x64;
  CModuleStats stats;
  module.GetContents()->CountComponents(stats, false);
  header.m_componentCount = stats.modules;
  header.m_panelColour = PanelColour(module);
  header.m_zoom = ExportZoom(module);
  header.m_codeBufferSize = GetCodeBufferSize();
  header.m_scriptTimeout = GetAppSettings().m_rubyTimeout;
  const Gdiplus::SizeF cells = module.GetEditorCells();
  header.m_editorWidth = cells.Width * header.m_zoom;
  header.m_editorHeight = cells.Height * header.m_zoom;
  if (CInstPresetManager* presets = FindPresetManager(module)) {
    header.m_programCount = static_cast<WORD>(std::clamp(presets->GetProgramCount(), 0, 0xFFFF));
    header.m_parameterCount = static_cast<WORD>(std::clamp(presets->GetParameterCount(), 0, 0xFFFF));
  }
  return header;
}

void WriteVst2Schematic(CInstCustom& module, CArchive& ar, const CVst2ExportOptions& options, bool x64) {
  CPluginHeader header = MakeExportHeader(module, x64);
  header.m_vst3 = false;
  header.m_waveTableFiles = options.m_waveTableFiles;
  header.m_hostMayResize = false;
  header.m_spareText = options.m_pluginId;
  header.m_category = static_cast<BYTE>(options.m_exportType);
  header.m_pluginName = options.m_name;
  header.m_vendor = options.m_vendor;
  header.m_versionNumber = static_cast<DWORD>(options.m_version);
  WritePluginStream(module, ar, header, x64);
}

void WriteVst3Schematic(CInstCustom& module, CArchive& ar, const CVst3ExportOptions& options, bool x64) {
  CPluginHeader header = MakeExportHeader(module, x64);
  header.m_vst3 = true;
  header.m_waveTableFiles = options.m_waveTableFiles;
  header.m_hostMayResize = options.m_hostEditorResizing;
  header.m_category = static_cast<BYTE>(options.m_exportType);
  header.m_pluginName = options.m_name;
  header.m_vendor = options.m_vendor;
  header.m_email = options.m_email;
  header.m_url = options.m_url;
  header.m_versionNumber = static_cast<DWORD>(options.m_version);
  static_assert(sizeof(GUID) == 16);
  std::memcpy(header.m_classId.data(), &options.m_classId, 16);
  WritePluginStream(module, ar, header, x64);
}

void WriteExeSchematic(CInstCustom& module, CArchive& ar, const CExeExportOptions& options, bool x64) {
  EngineOf(module);  // nothing is written for a module without an engine
  const CPluginHeader values = MakeExportHeader(module, x64);
  const int optionBits = (options.m_showDevicesMenu ? kProgramDevicesMenu : 0) |
                         (options.m_showRightClickMenu ? kProgramRightClickMenu : 0) |
                         (options.m_startDefaultAudio ? kProgramStartDefaultAudio : 0) |
                         (options.m_escapeQuits ? kProgramEscapeQuits : 0) |
                         (options.m_fullScreen ? kProgramStartFullScreen : 0) |
                         (options.m_showLoadingScreen ? kProgramLoadingScreen : 0);
  ar << options.m_name << values.m_editorWidth << values.m_editorHeight << optionBits << values.m_zoom << 8.0f
     << values.m_componentCount << static_cast<BYTE>(options.m_waveTableFiles ? 0 : 1) << values.m_codeBufferSize
     << values.m_scriptTimeout;
  WriteTablesModuleAndPresetPath(module, ar, x64);
  const DWORD colour = values.m_panelColour;
  ar << static_cast<BYTE>(colour >> 16) << static_cast<BYTE>(colour >> 8) << static_cast<BYTE>(colour);
}

namespace wb {

void ReadSchematicStart(CFile* file, const std::function<void(CArchive&)>& read) {
  file->SeekToBegin();
  if (IsZipStream(file)) {
    CCompressedSchematicArchive zip(file, true, 5);
    read(zip.GetArchive());
    zip.Close();
  } else {
    CArchive ar(file, CArchive::load, 4096);
    read(ar);
    ar.Close();
  }
}

void ReadSchematicHeader(CFile* file, CPluginHeader& header) {
  ReadSchematicStart(file, [&](CArchive& ar) { ReadPluginHeader(ar, header); });
}

void ReadExportedTables(CArchive& ar, CSynth& engine, bool keepFonts) {
  const WORD version = static_cast<WORD>(GetCurrentFileVersion());
  engine.GetFontTable().Load(ar, version, keepFonts);
  engine.GetBitmapStore().Load(ar);
}

std::unique_ptr<CInstCustom> ReadExportedModule(CArchive& ar, CSynth& engine) {
  CScopedPhaseFlag loading(engine.Phases(), &CEnginePhases::IsLoading, &CEnginePhases::SetLoading, true);
  CScopedPhaseFlag serialising(engine.Phases(), &CEnginePhases::IsSerialising, &CEnginePhases::SetSerialising, true);
  CScopedPhaseFlag exported(engine.Phases(), &CEnginePhases::GetExportFlag, &CEnginePhases::SetExportFlag, true);
  CInst* top = LoadComponentChecked(ar, static_cast<WORD>(GetCurrentFileVersion()), engine.GetRootModule());
  std::unique_ptr<CInst> owned(top);
  auto* module = dynamic_cast<CInstCustom*>(top);
  if (!module) throw std::runtime_error("Schematic Load: the exported component is not a module");
  owned.release();
  return std::unique_ptr<CInstCustom>(module);
}

ExportedSchematic::ExportedSchematic() = default;
ExportedSchematic::~ExportedSchematic() {
  root.reset();  // its components leave the engine's lists first
  engine.reset();
}

void ReadExportedSchematic(CArchive& ar, ExportedSchematic& out) {
  ReadPluginHeader(ar, out.header);
  out.root.reset();
  out.engine = std::make_unique<CSynth>(false);
  ReadExportedTables(ar, *out.engine, true);
  out.root = ReadExportedModule(ar, *out.engine);
  out.presetManagerPath = wb::ReadItemPath(ar);
  out.delayCompensationPath = wb::ReadItemPath(ar);
}

}  // namespace wb
