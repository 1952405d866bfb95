// The exported schematic streams: what an exported product carries as its archive entry
// "mod.wbsc". The plug-in stream (VST 2 and VST 3) is the plug-in header, the font table, the
// bitmap table, the exported module (u16 type id and its record) and the index paths of the
// preset manager and of the delay-compensation component (i32 n, then n i32 child indexes from
// the exported module down; n = 0 for none). The program stream has no header: the program's
// title, panel size, options, zoom and counts, the same tables, module and preset-manager path,
// and the panel colour as three bytes.
#pragma once

#include <memory>
#include <vector>

#include "startup/AppSettings.h"
#include "startup/PluginHeader.h"

class CArchive;
class CFile;
class CInst;
class CInstCustom;

// Writers: the stream of `module` into a storing archive; archive errors propagate.
void WriteVst2Schematic(CInstCustom& module, CArchive& ar, const CVst2ExportOptions& options, bool x64);
void WriteVst3Schematic(CInstCustom& module, CArchive& ar, const CVst3ExportOptions& options, bool x64);
void WriteExeSchematic(CInstCustom& module, CArchive& ar, const CExeExportOptions& options, bool x64);

// The header values that both plug-in writers share (the table of the export), before the
// record's own fields are set.
CPluginHeader MakeExportHeader(CInstCustom& module, bool x64);

namespace wb {

// Reads the plug-in header at the start of a schematic file, plain or in the ZIP container
// (told apart by "PK"); throws what ReadPluginHeader and the container throw.
void ReadSchematicHeader(CFile* file, CPluginHeader& header);

// A plug-in stream read back: the processor's reading, for tools and tests.
struct ExportedSchematic {
  CPluginHeader header;
  std::unique_ptr<CInstCustom> root;
  std::vector<int> presetManagerPath;
  std::vector<int> delayCompensationPath;
};

// Reads a whole plug-in stream with the current file version, whatever the header's version
// field holds. Throws what ReadPluginHeader throws, the archive's exceptions for short data,
// and std::runtime_error for a table or path whose count cannot be right or a top component
// that is no module.
void ReadExportedSchematic(CArchive& ar, ExportedSchematic& out);

// The child indexes that lead from `root` down to `item` (its position in each module's
// contents); false when the item does not lie below the root, or lies inside (or is) a module
// excluded from export.
bool BuildExportItemPath(const CInst* item, const CInstCustom& root, std::vector<int>& path);
// The first component of the type id inside the module, depth first, sub-modules included.
CInst* FindComponentByType(const CInstCustom& module, int typeId);
// The number of modules inside the module (itself not counted).
int CountModules(const CInstCustom& module);

}  // namespace wb
