#include "engine/WirelessOutputs.h"
#include "startup/ExportedProgram.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "components/devices/sdk/SdkModuleRegistry.h"
#include "codeedit/CodeEditors.h"
#include "codeedit/DialogWindows.h"
#include "editor/controls/PopupMenu.h"
#include "editor/window/SchematicWnd.h"
#include "engine/AudioRoad.h"
#include "catalogue/TypeIdNames.h"
#include "components/logic/InstOptionSelector.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/DeviceStreams.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "look/SchematicDrawing.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MemoryLibrary.h"
#include "platform/MessageLoop_posix.h"
#include "platform/WindowBackend.h"
#include "platform/WindowsTimer.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/RunMode.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportPayload.h"
#include "startup/ExportedSchematic.h"
#include "startup/ProductFile.h"
#include "startup/ProgramMenu.h"
#include "startup/RubyHost.h"
#include "util/Folders.h"

namespace wb {

int WriteExeProduct(CInstCustom& module, const CExeExportOptions& options, bool x64, const CString& templatePath,
                    const CString& targetPath, std::vector<CString>* missing, std::string* why) {
  CMemFile stream(100000);
  {
    CCompressedSchematicArchive zip(&stream, false, 5);
    WriteExeSchematic(module, zip.GetArchive(), options, x64);
    zip.Close();
  }
  if (IsExportStopped(module)) return kProductStopped;
  const CString folder = GetFolderOfPath(targetPath);
  CMadeFolders made(folder);  // a failed write leaves none of them behind
  CArchiveWriter writer(templatePath, folder);
  writer.AddData("mod.wbsc", kArchiveEntrySchematic, kStoreInMemory, &stream);
  EmbedProgramIcon(writer, options.m_iconPath);
  if (options.m_embedAllDlls) {
    std::vector<CString> left = EmbedModuleLibraries(module, writer, x64);
    if (missing) *missing = std::move(left);
  }
  EmbedRubyLibrariesForMode(writer, options.m_embedRubyLibs, x64);
  const int result = writer.Finish(targetPath);
  if (result == 0) made.Keep();
  else if (why) *why = made.Why().empty() ? writer.Why() : made.Why();
  return result;
}

void ReadProgramStreamHead(CArchive& ar, ProgramStreamFields& fields) {
  BYTE noWaveTables = 1;
  ar >> fields.title >> fields.panelWidth >> fields.panelHeight >> fields.optionBits >> fields.zoom >>
      fields.referenceZoom >> fields.moduleCount >> noWaveTables >> fields.codeBufferSize >> fields.scriptTimeout;
  fields.noWaveTableFiles = noWaveTables != 0;
}

CInstCustom* ReadProgramStream(CArchive& ar, CSynth& engine, ProgramStreamFields& fields) {
  // No tick reaches the schematic while it is half read.
  ScopedTimerSuppression loading;
  ReadProgramStreamHead(ar, fields);
  engine.GetRootModule()->SetViewZoom(fields.zoom);
  ReadExportedTables(ar, engine, false);
  engine.Phases().SetCollectingAfterLoad(true);
  std::unique_ptr<CInstCustom> top = ReadExportedModule(ar, engine);
  CInstCustom* module = top.release();
  engine.GetRootModule()->GetContents()->AddComponent(module);
  fields.presetManagerPath = ReadItemPath(ar);
  ar >> fields.red >> fields.green >> fields.blue;
  WirelessOutputsOf(engine).ResolveLinks();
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
  const std::vector<BYTE>& Icon() const { return m_payload.icon; }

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

// The program's window: the top module's front panel (its body without one) at the stream's size,
// in the stream's panel colour, titled with the program's title. Closing it ends the program, and
// so does Escape when the option allows it.
std::atomic<CPosixMessageLoop*> g_programLoop{nullptr};

void EndProgramLoop(HWND, UINT, UINT_PTR, DWORD) {
  if (CPosixMessageLoop* loop = g_programLoop.load()) loop->Quit();
}

class CProgramWindow : public CSchematicWnd {
 public:
  CProgramWindow(CSynth& engine, int optionBits) : m_engine(engine), m_optionBits(optionBits) {}

 protected:
  void OnClose() override { EndProgramLoop(nullptr, 0, 0, 0); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE && (m_optionBits & kProgramEscapeQuits)) {
      EndProgramLoop(nullptr, 0, 0, 0);
      return 0;
    }
    // The program's menu takes the right button when the options give it one.
    if (message == WM_RBUTTONDOWN && HasProgramMenu(m_optionBits)) {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(&at);
      const CMenu menu = BuildProgramMenu(m_engine, m_optionBits, IsFullScreen());
      if (RunProgramMenuCommand(m_engine, menu.Track(at, this), *this)) EndProgramLoop(nullptr, 0, 0, 0);
      return 0;
    }
    if ((message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK) && HasProgramMenu(m_optionBits)) return 0;
    return CSchematicWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CSynth& m_engine;
  int m_optionBits;
};

// Whether windows show (the desktop's window layer, with drawing started).
bool HasDisplay(CMessageLoop& loop) {
  return std::string(UseDesktopWindowBackend(&loop)) != "headless" && Gdiplus::Startup() == Gdiplus::Ok;
}

// With a display: the window, shown, with the icon the program carries; without one (the
// headless window layer) none.
std::unique_ptr<CProgramWindow> OpenProgramWindow(CMessageLoop& loop, CSynth& engine, CInstCustom& top,
                                                  const ProgramStreamFields& fields, const std::vector<BYTE>& icon) {
  if (!HasDisplay(loop)) return nullptr;
  // The panel's menus and dialogs are windows, and so is the program's own menu.
  UsePopupMenus();
  UseDialogWindows();
  RegisterSchematicDrawing();
  // The code components draw their code through the code editors.
  InstallCodeEditors();
  auto wnd = std::make_unique<CProgramWindow>(engine, fields.optionBits);
  wnd->GetView().Painter().SetProductColour(0xFF000000u | fields.red << 16 | fields.green << 8 | fields.blue);
  const float zoom = std::max(1.0f, fields.zoom);
  const RECT rect{0, 0, std::max<LONG>(1, static_cast<LONG>(fields.panelWidth)), std::max<LONG>(1, static_cast<LONG>(fields.panelHeight))};
  if (!wnd->Create(rect, nullptr, 0, true, true, fields.title.str())) return nullptr;
  if (!icon.empty()) wnd->SetIcon(IconImages(icon));
  wnd->AttachSynth(&engine);
  // The panel's rectangle on the body starts at the window's top-left corner, as in a plug-in.
  const Gdiplus::RectF panel = top.GetGuiRect();
  wnd->GetView().ScrollTo(Gdiplus::PointF((top.GetX() + panel.X) * zoom, (top.GetY() + panel.Y) * zoom), false);
  if (fields.optionBits & kProgramStartFullScreen) wnd->SetFullScreen(true);
  return wnd;
}

void CloseProgramWindow(std::unique_ptr<CProgramWindow>& wnd) {
  if (!wnd) return;
  wnd->StopTimer();
  wnd->AttachSynth(nullptr);
  wnd->DestroyWindow();
  wnd.reset();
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
  // The timers that the schematic starts while it loads run on the loop once it runs.
  loop.BindToCallingThread();
  // The windows' back end watches the loop's descriptors: it goes before the loop does.
  struct BackendGoesFirst {
    ~BackendGoesFirst() { SetWindowBackend(nullptr); }
  } backendGoesFirst;
  std::unique_ptr<CLoadingScreen> loading;
  try {
    // The loading screen, asked for by the stream's first fields, shows while the rest loads.
    ProgramStreamFields head;
    CMemFile start(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    ReadSchematicStart(&start, [&](CArchive& ar) { ReadProgramStreamHead(ar, head); });
    if ((head.optionBits & kProgramLoadingScreen) && HasDisplay(loop)) {
      loading = std::make_unique<CLoadingScreen>(head.title);
      if (loading->Open()) loop.PumpMessages();
    }
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    auto engine = std::make_unique<CSynth>();
    ProgramStreamFields fields;
    AudioRoadOf(*engine).SetRebuildSuspended(true);
    CInstCustom* top = nullptr;
    if (IsZipStream(&memory)) {
      CCompressedSchematicArchive zip(&memory, true, 5);
      top = ReadProgramStream(zip.GetArchive(), *engine, fields);
      zip.Close();
    } else {
      CArchive ar(&memory, CArchive::load, 4096);
      top = ReadProgramStream(ar, *engine, fields);
      ar.Close();
    }
    AudioRoadOf(*engine).SetRebuildSuspended(false);
    AudioRoadOf(*engine).RebuildAudio();
    // The program's engine owns the device layers, as the engine of the active window does.
    SelectAsioSynth(engine.get());
    SelectDirectSoundSynth(engine.get());
    if (fields.optionBits & kProgramStartDefaultAudio) StartDefaultAudio(*engine);
    AudioRoadOf(*engine).RebuildAudio();
    // Built: the schematic has opened, and its After Load components fire, as in a plug-in.
    engine->NotifyOpened();
    // The loop runs until the time is up or the window asks to end.
    g_programLoop.store(&loop);
    // A timer of its own (id 0: a fresh one): a thread timer named by an id that the schematic's
    // timers already hold would replace one of them.
    if (seconds >= 0)
      loop.SetTimer(nullptr, 0, static_cast<UINT>(std::min(seconds * 1000.0, 4.0e9)), &EndProgramLoop);
    std::unique_ptr<CProgramWindow> wnd;
    loop.Post([&] {  // windows are made on the loop
      loading.reset();
      wnd = OpenProgramWindow(loop, *engine, *top, fields, payload.Icon());
    });
    loop.Run();
    g_programLoop.store(nullptr);
    CloseProgramWindow(wnd);
    ReleaseDirectSoundSynth(engine.get());
    ReleaseAsioSynth(engine.get());
    engine.reset();
  } catch (const std::exception& e) {
    loading.reset();
    std::fprintf(stderr, "%s: %s\n", path.GetString(), e.what());
    GetRubyHost().Destroy();
    return 1;
  }
  GetRubyHost().Destroy();
  return 0;
}

}  // namespace wb
