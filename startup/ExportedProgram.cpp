#include "startup/ExportedProgram.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "components/devices/sdk/SdkModuleRegistry.h"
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
#include "platform/MemoryLibrary.h"
#include "platform/MessageLoop_posix.h"
#include "platform/RunMode.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportPayload.h"
#include "startup/ExportedSchematic.h"
#include "startup/ProductFile.h"
#include "startup/RubyHost.h"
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
  EmbedProgramIcon(writer, options.m_iconPath);
  if (options.m_embedAllDlls) {
    std::vector<CString> left = EmbedModuleLibraries(module, writer, x64);
    if (missing) *missing = std::move(left);
  }
  EmbedRubyLibrariesForMode(writer, options.m_embedRubyLibs, x64);
  return writer.Finish(targetPath);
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

// What a program carries, extracted at start: the files (Ruby library files, the certificate
// file, module libraries kept as files) go to a private temporary folder that goes with it.
class CProgramPayload {
 public:
  ~CProgramPayload() {
    for (MemoryDll* library : m_payload.libraries) FreeDllFromMemory(library);
    if (!m_folder.IsEmpty()) DeleteFolderRecursive(m_folder);
  }
  bool Read(const CString& path, CString& error) {
    m_folder = CreateTempFolder();
    if (m_folder.IsEmpty()) {
      error = "cannot make the temporary folder";
      return false;
    }
    CAppendedArchiveContents contents;
    if (!ReadAppendedArchive(contents, path, m_folder, &error)) return false;
    CSdkModuleRegistry::GetInstance().SetBaseFolder(m_folder);
    TakeProductPayload(contents, m_payload);
    if (!m_payload.hasSchematic) error = "the program holds no schematic";
    return m_payload.hasSchematic;
  }
  const CString& Folder() const { return m_folder; }
  std::vector<BYTE>& Schematic() { return m_payload.schematic; }

 private:
  CString m_folder;
  ProductPayload m_payload;
};

// The Ruby host works in the program's folder, where its library files and the certificate file
// were written; Ruby's TLS takes that certificate file unless the environment names another.
void StartRuby(const CString& folder) {
  const CString certificate = folder + "/cert.pem";
  if (FileExists(certificate)) setenv("SSL_CERT_FILE", certificate.GetString(), 0);
  IRubyHost& ruby = GetRubyHost();
  ruby.SetFolder(folder);
  ruby.Start();  // a Ruby host that cannot start has said so; the program plays without it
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
  CProgramPayload payload;
  CString error;
  if (!payload.Read(path, error)) {
    std::fprintf(stderr, "%s: %s\n", path.GetString(), error.GetString());
    return 1;
  }
  StartRuby(payload.Folder());
  std::vector<BYTE>& bytes = payload.Schematic();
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
    engine.reset();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path.GetString(), e.what());
    GetRubyHost().Destroy();
    return 1;
  }
  GetRubyHost().Destroy();
  return 0;
}

}  // namespace wb
