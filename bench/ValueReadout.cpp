// One 20 ms tick of the schematic window's animation while the pointer rests on a four-lane
// stream output (Mono4): the tick redraws the connector's ring and its readout, an oscilloscope
// of the probe's 256 samples per lane with the lanes' newest values, in a headless window of
// 960 x 640 pixels. Each iteration is one tick (the time per tick, in microseconds), at zoom 8
// and 16 (the argument).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "code/DataBlock.h"
#include "codeedit/CodeEditors.h"
#include "editor/window/SchematicWnd.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/EditorSessionFace.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"

namespace {

// A component with one Mono4 output whose stream the main sound process probes at an offset.
class CScopeSource : public CInst {
 public:
  explicit CScopeSource(CInstCustom* parent) : CInst(5000, parent, Gdiplus::PointF(10, 10), nullptr) {
    AddOutput(ConnectorTypes::Mono4, 4, 1);
  }
  int R2L_GetOffset(DWORD, WORD) override { return 64; }
};

// The engine's main sound process, as an audio output gives it.
struct CProbedOutput : IAudioOutputProcessing {
  CInst* GetComponent() override { return nullptr; }
  void StoreOutputs(int, int) override {}
  void Use(CMonoSoundProcess* process) { m_mainSoundProcess = process; }
  ~CProbedOutput() override { m_mainSoundProcess = nullptr; }
};

constexpr int kRecord = CMonoSoundProcess::kProbeRecordOffset;

struct Scene {
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop;
  std::unique_ptr<CSynth> synth;
  std::unique_ptr<CMonoSoundProcess> process;
  CProbedOutput output;
  std::unique_ptr<CSchematicWnd> wnd;
  CScopeSource* source = nullptr;

  explicit Scene(float zoom) {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    synth = std::make_unique<CSynth>(false);
    CInstCustom* root = synth->GetRootModule();
    source = new CScopeSource(root);
    root->GetContents()->AddComponent(source);
    process = std::make_unique<CMonoSoundProcess>(synth.get(), kRecord + 80 + 256 * 32);
    output.Use(process.get());
    AudioRoadOf(*synth).SetHostAudioOutput(&output);
    source->SetOwnSoundProcess(process.get());
    // The first read arms the record; then the ring holds four sines, the newest at entry 255.
    float lanes[4][256];
    source->GetOutput(0)->ReadStreamProbe(lanes[0], lanes[1], lanes[2], lanes[3]);
    BYTE* record = process->GetDataBlock() + kRecord;
    for (int j = 0; j < 256; ++j)
      for (int l = 0; l < 4; ++l) {
        const float v = std::sin(0.05f * static_cast<float>(j * (l + 1))) * static_cast<float>(l + 1);
        std::memcpy(record + 80 + (j * 4 + l) * 4, &v, 4);
      }
    const int newest = 255;
    std::memcpy(record + 8, &newest, 4);
    wb::InstallCodeEditors();
    wnd = std::make_unique<CSchematicWnd>();
    wnd->Create(RECT{0, 0, 960, 640}, nullptr, 0, true);
    SessionOf(*synth).SetCurrentModule(root);
    wnd->AttachSynth(synth.get());
    wnd->GetView().SetZoomAt(Gdiplus::PointF(0, 0), zoom);
    wnd->Repaint(0);
    wnd->Overlays().ShowConnectorInfo(CItemHandle(source), 0);
    wnd->Overlays().SetHoverConnectorLinkable(true);
    wnd->Overlays().SetInfoPhases(0, 1);
  }
  ~Scene() {
    wnd->AttachSynth(nullptr);
    wnd->DestroyWindow();
    wnd.reset();
    SessionOf(*synth).SetCurrentModule(nullptr);
    AudioRoadOf(*synth).SetHostAudioOutput(nullptr);
    synth.reset();
    wb::SetWindowBackend(nullptr);
  }
};

void BM_ScopeReadoutTick(benchmark::State& state) {
  Scene scene(static_cast<float>(state.range(0)));
  float lanes[4][256];
  if (!scene.source->GetOutput(0)->ReadStreamProbe(lanes[0], lanes[1], lanes[2], lanes[3])) {
    state.SkipWithError("the probe shows no stream");
    return;
  }
  for (auto _ : state) scene.wnd->SendMessage(WM_TIMER, CSchematicWnd::kAnimTimer, 0);
}

}  // namespace

BENCHMARK(BM_ScopeReadoutTick)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
