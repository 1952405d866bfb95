// The schematic window's pointer work on a module of 400 Add components in a 20 x 20 grid with
// 400 links, in a headless window of 960 x 640 pixels at zoom 8: each iteration is one pointer
// message (the time per iteration, in microseconds); "pixels_per_move" counts the pixels the window shows
// anew for it (the areas its back buffer presents to the window back end, counted by a back end
// of the benchmark's own).
//   - MoveTwenty: 20 selected components dragged, the pointer going one grid unit right and back;
//   - BandGrows: a rubber band from the empty top-left corner, its far corner walking outwards;
//   - WheelStep: the wheel zooming in and out again about the window's centre.
#include <benchmark/benchmark.h>

#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "codeedit/CodeEditors.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend_headless.h"

namespace {

constexpr int kSide = 20;

// The headless back end that counts what is presented.
class CCountingBackend : public wb::CHeadlessWindowBackend {
 public:
  explicit CCountingBackend(double* pixels) : m_pixels(pixels) {}
  const char* GetName() const override { return "counting"; }
  void Present(std::uintptr_t, const wb::CWindowSurface&, const RECT& area) override {
    *m_pixels += static_cast<double>(area.right - area.left) * static_cast<double>(area.bottom - area.top);
  }

 private:
  double* m_pixels;
};

struct Scene {
  double pixels = 0;
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop;
  std::unique_ptr<CSynth> synth;
  std::unique_ptr<CSchematicWnd> wnd;
  std::vector<CInst*> items;

  Scene() {
    Gdiplus::Startup();
    wb::SetWindowBackend(std::make_unique<CCountingBackend>(&pixels));
    synth = std::make_unique<CSynth>(false);
    CInstCustom* root = synth->GetRootModule();
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) {
        const float at[2] = {4.0f + 10.0f * static_cast<float>(i), 4.0f + 7.0f * static_cast<float>(j)};
        CInst* c = CreateComponent(TypeIds::StreamMathAdd, root, at);
        root->GetContents()->AddComponent(c);
        items.push_back(c);
      }
    // Each component feeds its right neighbour's first input and the one below's second.
    int links = 0;
    for (int k = 0; k < kSide * kSide && links < 400; ++k) {
      if ((k % kSide) + 1 < kSide && root->CreateLink(items[k], 0, items[k + 1], 0)) ++links;
      if (k + kSide < kSide * kSide && links < 400 && root->CreateLink(items[k], 0, items[k + kSide], 1)) ++links;
    }
    wb::InstallCodeEditors();
    wnd = std::make_unique<CSchematicWnd>();
    wnd->Create(RECT{0, 0, 960, 640}, nullptr, 0, true);
    SessionOf(*synth).SetCurrentModule(root);
    wnd->AttachSynth(synth.get());
    wnd->Repaint(0);
  }
  ~Scene() {
    wnd->AttachSynth(nullptr);
    wnd->DestroyWindow();
    wnd.reset();
    SessionOf(*synth).SetCurrentModule(nullptr);
    synth.reset();
    wb::SetWindowBackend(nullptr);
  }
  void Send(UINT message, WPARAM flags, int x, int y) { wnd->SendMessage(message, flags, MAKELPARAM(x, y)); }
};

void Report(benchmark::State& state, const Scene& scene, double before) {
  state.counters["pixels_per_move"] =
      benchmark::Counter((scene.pixels - before) / static_cast<double>(state.iterations()));
}

void BM_MoveTwenty(benchmark::State& state) {
  Scene scene;
  CSchematicView& view = scene.wnd->GetView();
  for (int k = 0; k < 20; ++k) view.SetSelected(CItemHandle(scene.items[static_cast<size_t>(k)]), true);
  const int x = 48, y = 48;  // the body of the first component
  scene.Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
  const double before = scene.pixels;
  int step = 0;
  for (auto _ : state) scene.Send(WM_MOUSEMOVE, MK_LBUTTON, x + ((++step) % 2) * 8, y);
  Report(state, scene, before);
  scene.Send(WM_LBUTTONUP, 0, x + (step % 2) * 8, y);
}

void BM_BandGrows(benchmark::State& state) {
  Scene scene;
  scene.Send(WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
  const double before = scene.pixels;
  int step = 0;
  for (auto _ : state) {
    ++step;
    scene.Send(WM_MOUSEMOVE, MK_LBUTTON, 10 + (step * 3) % 900, 10 + (step * 2) % 600);
  }
  Report(state, scene, before);
  scene.Send(WM_LBUTTONUP, 0, 10, 10);
}

void BM_WheelStep(benchmark::State& state) {
  Scene scene;
  POINT centre{480, 320};
  scene.wnd->ClientToScreen(&centre);
  const double before = scene.pixels;
  int step = 0;
  for (auto _ : state) {
    const short delta = (++step % 2) ? 120 : -120;
    scene.wnd->SendMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<unsigned short>(delta)) << 16,
                           MAKELPARAM(centre.x, centre.y));
  }
  Report(state, scene, before);
}

}  // namespace

BENCHMARK(BM_MoveTwenty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandGrows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMicrosecond);
