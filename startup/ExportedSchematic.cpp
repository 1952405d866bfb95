#include "startup/ExportedSchematic.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/Synth.h"
#include "model/FileVersion.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "util/Folders.h"

namespace {

// Sanity limits of what a reader accepts before it allocates or loops.
constexpr int kMaxTableEntries = 100000;

// LATER(fonts): the engine's font table (i32 count, then per font file i32 length and bytes).
void WriteFontTable(CArchive& ar) { ar << 0; }
// LATER(bitmaps): the engine's bitmap table, pruned for the save and restored after it (i32
// count, then per record u32 length and a PNG file, 0 for an empty record).
void WriteBitmapTable(CArchive& ar) { ar << 0; }

// Skips a table of length-prefixed blobs; LATER(fonts, bitmaps): read into the engine's tables.
void SkipBlobTable(CArchive& ar, const char* what) {
  int count = 0;
  ar >> count;
  if (count < 0 || count > kMaxTableEntries) throw std::runtime_error(std::string("Schematic Load: damaged ") + what);
  BYTE chunk[4096];
  for (int i = 0; i < count; ++i) {
    DWORD length = 0;
    ar >> length;
    if (length > 0x7FFFFFFF) throw std::runtime_error(std::string("Schematic Load: damaged ") + what);
    for (DWORD done = 0; done < length;) {
      const UINT piece = static_cast<UINT>(std::min<DWORD>(length - done, sizeof chunk));
      ar.ReadExact(chunk, piece);  // a length past the end raises the archive's end of file
      done += piece;
    }
  }
}

void WritePath(CArchive& ar, const CInst* item, const CInstCustom& module) {
  std::vector<int> path;
  if (!item || !wb::BuildExportItemPath(item, module, path)) {
    ar << 0;
    return;
  }
  ar << static_cast<int>(path.size());
  for (int index : path) ar << index;
}

// The exported module under the export-save state: the engine's export flag and the code target
// of the product (1 for x86, 2 for x64) around the save, so that code components write no text
// and code for the product's architecture. LATER(engine): the serialising and export-exclusion
// flags, so that excluded modules are written as empty slots.
void SaveExportedModule(CInstCustom& module, CArchive& ar, bool x64) {
  CSynth* synth = module.GetSynth();
  if (!synth) {
    module.Save(ar);
    return;
  }
  struct Restore {
    CSynth* synth;
    bool exportFlag;
    int target;
    ~Restore() {
      synth->SetExportFlag(exportFlag);
      synth->SetSaveCodeTarget(target);
    }
  } restore{synth, synth->GetExportFlag(), synth->GetSaveCodeTarget()};
  synth->SetExportFlag(true);
  synth->SetSaveCodeTarget(x64 ? CODE_TARGET_X64 : CODE_TARGET_X86);
  module.Save(ar);
}

float ExportZoom(const CInstCustom& module) {
  const CInstCustom* holder = module.GetParent();
  return holder ? holder->GetViewZoom() : module.GetViewZoom();
}

DWORD PanelColour(const CInstCustom& module) {
  // LATER(gui): the colour of the first background-colour component found.
  (void)wb::FindComponentByType(module, TypeIds::BackgroundColor);
  return 0xFFFFFFFF;
}

void WritePluginStream(CInstCustom& module, CArchive& ar, const CPluginHeader& header, bool x64) {
  WritePluginHeader(ar, header);
  WriteFontTable(ar);
  WriteBitmapTable(ar);
  SaveExportedModule(module, ar, x64);
  WritePath(ar, nullptr, module);  // LATER(presets): the preset manager's path
  WritePath(ar, wb::FindComponentByType(module, TypeIds::VSTDelayCompensation), module);
}

}  // namespace

CPluginHeader MakeExportHeader(CInstCustom& module, bool x64) {
  CPluginHeader header;
  header.m_version = static_cast<WORD>(GetCurrentFileVersion());
  header.m_x64 = x64;
  header.m_componentCount = wb::CountModules(module);
  header.m_panelColour = PanelColour(module);
  header.m_zoom = ExportZoom(module);
  header.m_codeBufferSize = GetAppSettings().m_lastMaxCodeSize;  // LATER(engine): GetCodeBufferSize
  header.m_scriptTimeout = GetAppSettings().m_rubyTimeout;
  // LATER(panels): the size of the module's front panel rather than its body.
  header.m_editorWidth = static_cast<float>(module.GetWidth()) * header.m_zoom;
  header.m_editorHeight = static_cast<float>(module.GetHeight()) * header.m_zoom;
  // LATER(presets): the preset manager's program and parameter counts.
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
  const CPluginHeader values = MakeExportHeader(module, x64);
  const int optionBits = (options.m_showDevicesMenu ? 1 : 0) | (options.m_showRightClickMenu ? 2 : 0) |
                         (options.m_startDefaultAudio ? 4 : 0) | (options.m_escapeQuits ? 8 : 0) |
                         (options.m_fullScreen ? 16 : 0) | (options.m_showLoadingScreen ? 32 : 0);
  ar << options.m_name << values.m_editorWidth << values.m_editorHeight << optionBits << values.m_zoom << 8.0f
     << values.m_componentCount << static_cast<BYTE>(options.m_waveTableFiles ? 0 : 1) << values.m_codeBufferSize
     << values.m_scriptTimeout;
  WriteFontTable(ar);
  WriteBitmapTable(ar);
  SaveExportedModule(module, ar, x64);
  WritePath(ar, nullptr, module);  // LATER(presets): the preset manager's path
  const DWORD colour = values.m_panelColour;
  ar << static_cast<BYTE>(colour >> 16) << static_cast<BYTE>(colour >> 8) << static_cast<BYTE>(colour);
}

namespace wb {

void ReadSchematicHeader(CFile* file, CPluginHeader& header) {
  file->SeekToBegin();
  if (IsZipStream(file)) {
    CCompressedSchematicArchive zip(file, true, 5);
    ReadPluginHeader(zip.GetArchive(), header);
    zip.Close();
  } else {
    CArchive ar(file, CArchive::load, 4096);
    ReadPluginHeader(ar, header);
    ar.Close();
  }
}

void ReadExportedSchematic(CArchive& ar, ExportedSchematic& out) {
  ReadPluginHeader(ar, out.header);
  const WORD version = static_cast<WORD>(GetCurrentFileVersion());
  SkipBlobTable(ar, "font table");
  SkipBlobTable(ar, "bitmap table");
  CInst* top = LoadComponentChecked(ar, version, nullptr);
  auto* module = dynamic_cast<CInstCustom*>(top);
  if (!module) {
    delete top;
    throw std::runtime_error("Schematic Load: the exported component is not a module");
  }
  out.root.reset(module);
  out.presetManagerPath = wb::ReadItemPath(ar);
  out.delayCompensationPath = wb::ReadItemPath(ar);
}

bool BuildExportItemPath(const CInst* item, const CInstCustom& root, std::vector<int>& path) {
  path.clear();
  std::vector<int> reversed;
  for (const CInst* at = item; at != &root; at = at->GetParent()) {
    const CInstCustom* parent = at ? at->GetParent() : nullptr;
    if (!parent) return false;  // not below the root
    if (const auto* module = dynamic_cast<const CInstCustom*>(at); module && module->IsExcludedFromExport())
      return false;
    const auto& siblings = parent->GetContents()->GetComponents();
    const auto found = std::find(siblings.begin(), siblings.end(), at);
    if (found == siblings.end()) return false;
    reversed.push_back(static_cast<int>(found - siblings.begin()));
  }
  path.assign(reversed.rbegin(), reversed.rend());
  return true;
}

CInst* FindComponentByType(const CInstCustom& module, int typeId) {
  for (CInst* component : module.GetContents()->GetComponents()) {
    if (!component) continue;
    if (component->GetTypeId() == typeId) return component;
    if (const auto* inner = dynamic_cast<const CInstCustom*>(component))
      if (CInst* found = FindComponentByType(*inner, typeId)) return found;
  }
  return nullptr;
}

int CountModules(const CInstCustom& module) {
  int count = 0;
  for (CInst* component : module.GetContents()->GetComponents()) {
    if (const auto* inner = dynamic_cast<const CInstCustom*>(component)) count += 1 + CountModules(*inner);
  }
  return count;
}

}  // namespace wb
