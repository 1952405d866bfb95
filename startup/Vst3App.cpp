#include "startup/Vst3App.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "code/WaveTables.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "engine/BitmapStore.h"
#include "engine/MidiDevices.h"
#include "platform/CString.h"
#include "platform/Debug.h"
#include "platform/MemoryLibrary.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "ruby/RubySharedInterpreter.h"
#include "startup/AppSettings.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportedSchematic.h"
#include "startup/ProductFile.h"
#include "startup/RubyHost.h"
#include "startup/StaticObjects.h"
#include "startup/UiThread.h"
#include "util/Folders.h"

namespace {

constexpr const char* kFileCorrupted = "File corrupted!";

std::mutex g_errorMutex;
CString g_lastError;

void SetLastStartUpError(const CString& text) {
  std::lock_guard lock(g_errorMutex);
  g_lastError = text;
}

// Start-up failures reach the host's log: they leave the plug-in without its schematic.
void ReportStartUpError(const CString& text) {
  SetLastStartUpError(text);
  OutputDebugString("Wirebench start-up: " + text);
  std::fprintf(stderr, "Wirebench start-up: %s\n", text.GetString());
}

}  // namespace

CVst3App::~CVst3App() {
  delete m_schematicFile;
}

CString CVst3App::GetTempFolder() {
  if (m_tempFolder.IsEmpty()) m_tempFolder = CreateTempFolder();
  return m_tempFolder;
}

void CVst3App::SetSchematic(std::vector<BYTE> bytes) {
  delete m_schematicFile;
  m_schematicFile = nullptr;
  m_schematicBytes = std::move(bytes);
  m_schematicFile = new CMemFile(m_schematicBytes.data(), static_cast<UINT>(m_schematicBytes.size()), 0);
}

void CVst3App::Release() {
  for (MemoryDll* library : m_libraries) FreeDllFromMemory(library);
  m_libraries.clear();
  delete m_schematicFile;
  m_schematicFile = nullptr;
  m_schematicBytes.clear();
  m_schematicBytes.shrink_to_fit();
  m_sequencerEntry.clear();
  m_sequencerEntry.shrink_to_fit();
  m_header = CPluginHeader();
  if (!m_tempFolder.IsEmpty()) DeleteFolderRecursive(m_tempFolder);
  m_tempFolder.Empty();
}

CVst3App& GetVst3App() {
  static CVst3App app;
  return app;
}

void InitPluginModule(CVst3App& app) {
  const CString tempFolder = app.GetTempFolder();
  if (tempFolder.IsEmpty()) throw std::runtime_error("cannot make the temporary folder");
  CAppendedArchiveContents contents;
  CString reason;
  if (!ReadAppendedArchive(contents, GetModulePath(), tempFolder, &reason))
    throw std::runtime_error(CString(kFileCorrupted) + " (" + reason + ")");
  // The libraries that the product carries as files were written there.
  CSdkModuleRegistry::GetInstance().SetBaseFolder(tempFolder);

  wb::ProductPayload payload;
  wb::TakeProductPayload(contents, payload);
  if (payload.hasSchematic) app.SetSchematic(std::move(payload.schematic));
  if (!payload.sequencer.empty()) app.SetSequencerEntry(std::move(payload.sequencer));
  app.m_libraries.insert(app.m_libraries.end(), payload.libraries.begin(), payload.libraries.end());
  if (!payload.hasSchematic) throw std::runtime_error(CString(kFileCorrupted) + " (the archive holds no schematic)");

  wb::IRubyHost& ruby = wb::GetRubyHost();
  ruby.SetFolder(tempFolder);
  ruby.Start();  // a Ruby host that cannot start has said so; start-up goes on

  wb::ReadSchematicHeader(app.GetSchematicFile(), app.m_header);
}

namespace wb {

bool StartUpPlugin(const CString& libraryPath) {
  try {
    ConstructStaticObjects();
    SetRunMode(3);
    GetAppSettings();  // made in run mode 3: the defaults, no settings file
    SetModulePath(libraryPath);
    SetLastStartUpError(CString());
    if (!StartUiThread()) throw std::runtime_error("cannot start the UI thread");
    InitPluginModule(GetVst3App());
    // GDI+ runs once per process and is never shut down by the plug-in (see ShutDownPlugin).
    if (Gdiplus::Startup() != Gdiplus::Ok) OutputDebugString("Wirebench start-up: GDI+ did not start");
    return true;
  } catch (const std::exception& e) {
    ReportStartUpError(e.what());
  } catch (int code) {
    ReportStartUpError(CString(kFileCorrupted) + FormatString(" (the plug-in header is damaged: %d)", code));
  } catch (const CString& text) {
    ReportStartUpError(text);
  } catch (const char* text) {
    ReportStartUpError(text ? text : kFileCorrupted);
  } catch (...) {
    ReportStartUpError(kFileCorrupted);
  }
  ShutDownPlugin();
  return false;
}

const void* SharedRubyInterpreter() { return OwnSharedInterpreter(); }

bool ShutDownPlugin() {
  try {
    GetRubyHost().Destroy();  // parked: the interpreter outlives the shut-down
    GetGlobalBitmapStore().FreeAll();
    FreeMidiInDevices();
    FreeMidiOutDevices();
    // The descriptor and connector-type tables are built once per process and cannot be built
    // again, so they stay until the process ends (the library is never unloaded).
    CSdkModuleRegistry::GetInstance().UnloadAll();
    // GDI+ stays up: its library is shared with every other library of the process (another
    // product, the host), and shutting it down while any of their fonts lives ends the process.
    FreeWaveTables();
    // The note-frequency table of the voices is static storage (GetNoteFrequencyTable): nothing to free.
    GetVst3App().Release();  // the schematic, the libraries and the temporary folder
    StopUiThread();
  } catch (const std::exception& e) {
    ReportStartUpError(CString("shut-down: ") + e.what());
  } catch (...) {
    ReportStartUpError("shut-down failed");
  }
  return true;
}

CString LastStartUpError() {
  std::lock_guard lock(g_errorMutex);
  return g_lastError;
}

}  // namespace wb
