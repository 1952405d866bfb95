// The cost of painting a front panel: a 192 x 128 pixel panel (24 x 16 grid units at 8 pixels
// per unit) whose view loop draws 100 passes of a picture, a text and a rectangle, painted whole
// into a picture as a product's editor view paints it; once with the loop straight below the
// panel, once behind a view cache (which then copies its picture). Each row reports us per paint.
#include <benchmark/benchmark.h>

#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "model/InstModuleGui.h"
#include "model/values/PaintTool.h"
#include "model/values/SharedBitmap.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// Answers every value the drawing components below pull.
class CValues : public wbtest::CProbe {
 public:
  CValues(CInstCustom* parent, int type, Gdiplus::RectF where) : CProbe(parent, {}, {type}), area(where) {
    auto* pixels = new Gdiplus::Bitmap(16, 16, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(pixels);
      g.Clear(0xFF336699);
    }
    picture = std::make_unique<CSharedBitmap>(pixels);
    tool.SetBrush(new Gdiplus::SolidBrush(0xFFCC3300), PaintToolKind::Brush);
    text = "Wirebench";
    colour = 0xFF000000;
  }
  Gdiplus::RectF area;
  std::unique_ptr<CSharedBitmap> picture;
  CPaintTool tool;
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD) override { return &area; }
  CSharedBitmap* R2L_GetBitmap(DWORD, WORD) override { return picture.get(); }
  CPaintTool* R2L_GetPaintTool(DWORD, WORD) override { return &tool; }
};

void BM_PanelPaint(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  Gdiplus::Startup();
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s;
  auto* panel = s.Add(wbtest::MakeKind<CInstModuleGui>(TypeIds::ModuleGui_1191, s.root()));
  panel->SetViewRect(false, Gdiplus::RectF(0, 0, 24, 16));
  CInst* above = panel;
  if (cached) {
    CInst* cache = s.Add(wbtest::MakeKind(TypeIds::ViewCache, s.root()));
    s.Link(panel, 0, cache, 0);
    above = cache;
  }
  CInst* loop = s.Add(wbtest::MakeKind(TypeIds::ViewLoop, s.root()));
  s.Link(above, 0, loop, 0);
  for (int input : {1, 3}) {
    wbtest::CProbe* bound = s.Probe({}, {Int});
    bound->integer = input == 1 ? 0 : 100;
    s.Link(bound, 0, loop, input);
    loop->AdaptInputTypes(input);
  }
  auto* pictureValues = s.Add(new CValues(s.root(), Area, Gdiplus::RectF(1, 1, 4, 4)));
  auto* textValues = s.Add(new CValues(s.root(), Area, Gdiplus::RectF(6, 1, 16, 4)));
  auto* rectValues = s.Add(new CValues(s.root(), Area, Gdiplus::RectF(1, 8, 20, 6)));
  CInst* bitmap = s.Add(wbtest::MakeKind(TypeIds::DrawBitmap, s.root()));
  CInst* text = s.Add(wbtest::MakeKind(TypeIds::DrawText, s.root()));
  CInst* rect = s.Add(wbtest::MakeKind(TypeIds::ViewDrawRect, s.root()));
  s.Link(loop, 0, bitmap, 0);
  s.Link(pictureValues, 0, bitmap, 1);
  s.Link(pictureValues, 0, bitmap, 2);
  s.Link(bitmap, 0, text, 0);
  s.Link(textValues, 0, text, 1);
  s.Link(textValues, 0, text, 2);
  s.Link(textValues, 0, text, 3);
  s.Link(text, 0, rect, 0);
  s.Link(rectValues, 0, rect, 1);
  s.Link(rectValues, 0, rect, 2);
  for (auto _ : state) {
    std::unique_ptr<Gdiplus::Bitmap> picture = panel->RenderPicture(192, 128, 8.0f, 0);
    benchmark::DoNotOptimize(picture.get());
  }
  state.SetLabel(cached ? "behind a view cache" : "the loop drawn at every paint");
  state.counters["us"] = benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PanelPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
