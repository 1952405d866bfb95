// Start-up and shut-down of the loaded plug-in. CVst3App, the application object, holds the
// process-wide start-up state: the private temporary folder, the plug-in header of the embedded
// schematic (every part of the plug-in reads its values from this one record) and the embedded
// schematic as a memory file.
//
// InitDll (the exported entry, in the bundle's own file) runs StartUpPlugin: the start-up list
// of process-wide objects, run mode 3, the library's own path, the plug-in's UI thread, then
// InitPluginModule: the temporary folder, the appended archive of the library file (the
// schematic kept in memory, module libraries, Ruby library files and the certificate file
// written to the temporary folder), the Ruby host, and the plug-in header read from the
// schematic, plain or in the ZIP container. ExitDll runs ShutDownPlugin, which undoes it and
// removes the temporary folder.
//
// Nothing throws out of StartUpPlugin or ShutDownPlugin: a file without an archive, with a
// damaged archive, without a schematic, or with a damaged header makes StartUpPlugin answer
// false after it has reported the reason ("File corrupted!" and what was found) and undone what
// it did, the temporary folder included.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/File.h"
#include "startup/PluginHeader.h"
#include "util/Folders.h"  // GetUserDataFolder

struct MemoryDll;

class CVst3App {
 public:
  CVst3App() = default;
  ~CVst3App();
  CVst3App(const CVst3App&) = delete;
  CVst3App& operator=(const CVst3App&) = delete;

  // The private temporary folder, made on the first call after start-up or shut-down.
  CString GetTempFolder();
  // The embedded schematic; null until start-up found it.
  CMemFile* GetSchematicFile() const { return m_schematicFile; }
  // The embedded schematic's bytes (empty until start-up found them); plug-in instances read
  // them through files of their own.
  const std::vector<BYTE>& GetSchematicBytes() const { return m_schematicBytes; }
  // Replaces the schematic with the bytes of an archive entry (the memory file does not own
  // them; the application object keeps them while the library is loaded).
  void SetSchematic(std::vector<BYTE> bytes);
  // The sequencer entry (type 5) the archive carries; empty without one.
  const std::vector<BYTE>& GetSequencerEntry() const { return m_sequencerEntry; }
  void SetSequencerEntry(std::vector<BYTE> bytes) { m_sequencerEntry = std::move(bytes); }
  // Frees what start-up gathered (schematic, libraries) and removes the temporary folder.
  void Release();

  CString m_tempFolder;
  CPluginHeader m_header;
  std::vector<MemoryDll*> m_libraries;  // libraries the archive loaded from memory

 private:
  CMemFile* m_schematicFile = nullptr;
  std::vector<BYTE> m_schematicBytes;
  std::vector<BYTE> m_sequencerEntry;
};

// The one application object.
CVst3App& GetVst3App();

// The start-up body on the application object. Throws std::runtime_error("File corrupted!")
// when the library file has no readable archive or no schematic in it, and what reading the
// header throws (the int 42, archive and container errors).
void InitPluginModule(CVst3App& app);

namespace wb {
// InitDll's body for the library at `libraryPath`; false (after reporting why) on any failure.
bool StartUpPlugin(const CString& libraryPath);
// ExitDll's body; true.
bool ShutDownPlugin();
// Why the last StartUpPlugin failed (empty after a success).
CString LastStartUpError();
// The library's side of the Ruby interpreter that the Wirebench libraries of one process share,
// which the library exports (ruby/RubySharedInterpreter.h).
const void* SharedRubyInterpreter();
}  // namespace wb
