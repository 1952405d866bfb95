// The exported schematic streams: what an exported product carries as its archive entry
// "mod.wbsc". The plug-in stream (VST 2 and VST 3) is the plug-in header, the font table, the
// bitmap table, the exported module (u16 type id and its record) and the index paths of the
// preset manager and of the delay-compensation component (i32 n, then n i32 child indexes from
// the exported module down; n = 0 for none). The program stream has no header: the program's
// title, panel size, options, zoom and counts, the same tables, module and preset-manager path,
// and the panel colour as three bytes.
#pragma once

#include <functional>

#include <memory>
#include <vector>

#include "startup/AppSettings.h"
#include "startup/PluginHeader.h"

class CArchive;
class CFile;
class CInst;
class CInstCustom;
class CSynth;

// Writers: the stream of `module` into a storing archive. The module belongs to an engine (its
// font and bitmap tables are written, and it is saved in the engine's export-save state); a
// module without one throws std::invalid_argument before anything is written. Archive errors
// propagate; the engine's flags, code target and bitmap table are restored on every way out.
void WriteVst2Schematic(CInstCustom& module, CArchive& ar, const CVst2ExportOptions& options, bool x64);
void WriteVst3Schematic(CInstCustom& module, CArchive& ar, const CVst3ExportOptions& options, bool x64);
// Option bits of the program stream.
constexpr int kProgramDevicesMenu = 1, kProgramRightClickMenu = 2, kProgramStartDefaultAudio = 4,
              kProgramEscapeQuits = 8, kProgramStartFullScreen = 16, kProgramLoadingScreen = 32;
void WriteExeSchematic(CInstCustom& module, CArchive& ar, const CExeExportOptions& options, bool x64);

// The header values that both plug-in writers share (the table of the export), before the
// record's own fields are set.
CPluginHeader MakeExportHeader(CInstCustom& module, bool x64);

namespace wb {

// Reads the plug-in header at the start of a schematic file, plain or in the ZIP container
// (told apart by "PK"); throws what ReadPluginHeader and the container throw.
void ReadSchematicHeader(CFile* file, CPluginHeader& header);
// Runs `read` on the start of a schematic file, plain or in the ZIP container, as above.
void ReadSchematicStart(CFile* file, const std::function<void(CArchive&)>& read);

// The font table and then the bitmap table of a stream, at the current file version, into the
// engine's tables: font files are kept when asked (to be written again), bitmaps become entries
// of use count 0 that the loading components take by position. A table cut short or with a
// length beyond the stream throws the archive's end of file before anything is allocated.
void ReadExportedTables(CArchive& ar, CSynth& engine, bool keepFonts);
// The top module of a stream (u16 type id, then its record) at the current file version, read in
// the engine's reading state (loading, serialising and export flags: code components read no
// text), with the engine's root module as parent but not added to its contents. Throws what
// LoadComponentChecked throws, and std::runtime_error when the component is no module.
std::unique_ptr<CInstCustom> ReadExportedModule(CArchive& ar, CSynth& engine);

// A plug-in stream read back as the processor reads it, into an engine of its own, for tools and
// tests. The engine holds the tables (font files kept); the module is deleted before it.
struct ExportedSchematic {
  ExportedSchematic();
  ~ExportedSchematic();
  CPluginHeader header;
  std::unique_ptr<CSynth> engine;
  std::unique_ptr<CInstCustom> root;
  std::vector<int> presetManagerPath;
  std::vector<int> delayCompensationPath;
};

// Reads a whole plug-in stream with the current file version, whatever the header's version
// field holds. Throws what ReadPluginHeader throws, the archive's exceptions for short data,
// and std::runtime_error for a path whose count cannot be right or a top component that is no
// module.
void ReadExportedSchematic(CArchive& ar, ExportedSchematic& out);

}  // namespace wb
