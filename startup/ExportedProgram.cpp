#include "startup/ExportedProgram.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/AudioRoad.h"
#include "catalogue/TypeIdNames.h"
#include "components/logic/InstOptionSelector.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/DeviceStreams.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageLoop_posix.h"
#include "platform/RunMode.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportedSchematic.h"
#include "startup/ProductFile.h"
#include "util/Folders.h"

namespace wb {

int WriteExeProduct(CInstCustom& module, const CExeExportOptions& options, bool x64, const CString& templatePath,
                    const CString& targetPath, std::vector<CString>* missing) {
  CMemFile stream(100000);
  {
    CCompressedSchematicArchive zip(&stream, false, 5);
    WriteExeSchematic(module, zip.GetArchive(), options, x64);
    zip.Close();
  }
  const CString folder = GetFolderOfPath(targetPath);
  CreateFolderPath(folder);
  CArchiveWriter writer(templatePath, folder);
  writer.AddData("mod.wbsc", kArchiveEntrySchematic, kStoreInMemory, &stream);
  if (options.m_embedAllDlls) {
    std::vector<CString> left = EmbedModuleLibraries(module, writer, x64);
    if (missing) *missing = std::move(left);
  }
  if (options.m_embedRubyLibs >= 16) EmbedRubyLibraries(writer, x64);
  return writer.Finish(targetPath);
}

void EmbedRubyLibraries(CArchiveWriter& writer, bool x64) {
  const CString root = GetInstallFolder();
  for (const char* folder : {"RubyInc", x64 ? "RubyBin64" : "RubyBin32"}) {
    std::vector<CString> found;
    FindFilesRecursive(root, found, ".rb", false, folder, 2147483647);
    for (const CString& path : found) writer.AddFile(path, kArchiveEntryRubyFile, kStoreAsFile, root + "/" + path);
  }
  writer.AddFile("cert.pem", kArchiveEntryCertificate, kStoreAsFile, root + (x64 ? "/x64/cert.pem" : "/x86/cert.pem"));
}

CInstCustom* ReadProgramStream(CArchive& ar, CSynth& engine, ProgramStreamFields& fields) {
  BYTE noWaveTables = 1;
  ar >> fields.title >> fields.panelWidth >> fields.panelHeight >> fields.optionBits >> fields.zoom >>
      fields.referenceZoom >> fields.moduleCount >> noWaveTables >> fields.codeBufferSize >> fields.scriptTimeout;
  fields.noWaveTableFiles = noWaveTables != 0;
  engine.GetRootModule()->SetViewZoom(fields.zoom);
  ReadExportedTables(ar, engine, false);
  engine.Phases().SetCollectingAfterLoad(true);
  std::unique_ptr<CInstCustom> top = ReadExportedModule(ar, engine);
  CInstCustom* module = top.release();
  engine.GetRootModule()->GetContents()->AddComponent(module);
  fields.presetManagerPath = ReadItemPath(ar);
  ar >> fields.red >> fields.green >> fields.blue;
  engine.Registries().ResolveWirelessLinks();
  engine.Phases().RunQueuedAfterLoad();
  engine.Phases().ClearAfterLoadQueue();
  engine.Phases().SetCollectingAfterLoad(false);
  return module;
}

namespace {

// The program's schematic entry, read from its own file.
bool ReadSchematicEntry(const CString& path, std::vector<BYTE>& bytes, CString& error) {
  CFile file;
  CFileException openError;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &openError)) {
    error = CString("cannot open ") + path + ": " + openError.what();
    return false;
  }
  std::vector<CArchiveDirEntry> entries;
  if (!ReadArchiveDirectory(file, entries, &error)) return false;
  for (const CArchiveDirEntry& entry : entries) {
    if (entry.m_type != kArchiveEntrySchematic || entry.m_storageFlag != kStoreInMemory) continue;
    CAppendedArchiveContents contents;
    ExtractArchiveEntry(contents, file, entry, CString());
    if (contents.m_memoryEntries.empty()) break;
    bytes = std::move(contents.m_memoryEntries.front().m_data);
    return true;
  }
  error = "the program holds no schematic";
  return false;
}

// With no device chosen: the ASIO output's first driver, else the DirectSound output's first
// device.
void StartDefaultAudio(CSynth& engine) {
  if (IsAsioDeviceSelected(engine) || IsDirectSoundDeviceSelected(engine)) return;
  DeviceStreamComponents streams;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    streams = DeviceStreamsOf(engine);
  }
  if (auto* asio = dynamic_cast<CInstOptionSelector*>(streams.asioOutput); asio && asio->GetOptionCount() > 0) {
    asio->SelectOption(0, true);
    if (GetDeviceLayer() == DeviceLayer::Asio) return;
  }
  if (auto* directSound = dynamic_cast<CInstOptionSelector*>(streams.directSoundOutput);
      directSound && directSound->GetOptionCount() > 0)
    directSound->SelectOption(0, true);
}

}  // namespace

int RunExportedProgram(const CString& path, double seconds) {
  ScopedRunMode mode(1);
  std::vector<BYTE> bytes;
  CString error;
  if (!ReadSchematicEntry(path, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.GetString(), error.GetString());
    return 1;
  }
  CPosixMessageLoop loop;
  try {
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    auto engine = std::make_unique<CSynth>();
    ProgramStreamFields fields;
    AudioRoadOf(*engine).SetRebuildSuspended(true);
    if (IsZipStream(&memory)) {
      CCompressedSchematicArchive zip(&memory, true, 5);
      ReadProgramStream(zip.GetArchive(), *engine, fields);
      zip.Close();
    } else {
      CArchive ar(&memory, CArchive::load, 4096);
      ReadProgramStream(ar, *engine, fields);
      ar.Close();
    }
    AudioRoadOf(*engine).SetRebuildSuspended(false);
    AudioRoadOf(*engine).RebuildAudio();
    // The program's engine owns the device layers, as the engine of the active window does.
    SelectAsioSynth(engine.get());
    SelectDirectSoundSynth(engine.get());
    if (fields.optionBits & kProgramStartDefaultAudio) StartDefaultAudio(*engine);
    AudioRoadOf(*engine).RebuildAudio();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (seconds < 0 || std::chrono::steady_clock::now() < end) {
      loop.PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReleaseDirectSoundSynth(engine.get());
    ReleaseAsioSynth(engine.get());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path.GetString(), e.what());
    return 1;
  }
  return 0;
}

}  // namespace wb
