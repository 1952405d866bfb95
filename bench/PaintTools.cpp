// The paint tools of the front panel's drawing values, filling 512 x 512 pixels of a 32-bit
// premultiplied bitmap: a libgdiplus solid brush made and used directly (the baseline), then each
// brush kind as the brush components make it, scaled to the surface (zoom 8) by its paint tool;
// and a 256 x 256 picture drawn through a colour matrix (alpha x 0.5, red and blue exchanged).
// Each fill reports microseconds per fill ("us", beside the libgdiplus solid fill, the anchor), the
// draw microseconds per draw ("us_draw").
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

#include "components/gui/InstColorMatrix.h"
#include "look/GdiplusNames.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

constexpr int kSide = 512;
constexpr float kZoom = 8.0f;  // pixels per grid unit
// The filled area in grid units: the whole 512 x 512 surface.
const Gdiplus::RectF kArea(0, 0, kSide / kZoom, kSide / kZoom);

void Time(benchmark::State& state, const std::function<void()>& once, const char* counter = "us") {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    once();
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters[counter] = total / static_cast<double>(state.iterations());
}

void FillWith(benchmark::State& state, CPaintTool& tool) {
  Gdiplus::Startup();
  Gdiplus::Bitmap target(kSide, kSide, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(&target);
  Time(state, [&] {
    Gdiplus::Brush* brush = tool.GetScaledBrush(Gdiplus::PointF(0, 0), kZoom);
    if (brush) g.FillRectangle(brush, Gdiplus::RectF(0, 0, kSide, kSide));
  });
}

void BM_LibgdiplusSolidFill(benchmark::State& state) {
  Gdiplus::Startup();
  Gdiplus::Bitmap target(kSide, kSide, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(&target);
  const Gdiplus::SolidBrush brush(0xFF336699);
  state.SetLabel("anchor: libgdiplus solid fill");
  Time(state, [&] { g.FillRectangle(&brush, Gdiplus::RectF(0, 0, kSide, kSide)); });
}

void BM_SolidBrush(benchmark::State& state) {
  CPaintTool tool;
  tool.SetBrush(new Gdiplus::SolidBrush(0xFF336699), PaintToolKind::Brush);
  FillWith(state, tool);
}

void BM_HatchBrush(benchmark::State& state) {
  CPaintTool tool;
  tool.SetBrush(new Gdiplus::HatchBrush(ParseHatchStyle("diagonalcross"), 0xFF000000, 0xFFFFFFFF),
                PaintToolKind::HatchBrush);
  FillWith(state, tool);
}

void BM_LinearGradientBrush(benchmark::State& state) {
  Gdiplus::Startup();
  CPaintTool tool;
  tool.SetBrush(new CPtLinearGradientBrush(kArea, 0xFFFF0000, 0xFF0000FF, 30.0f), PaintToolKind::LinearGradientBrush);
  FillWith(state, tool);
}

void BM_PathGradientBrush(benchmark::State& state) {
  Gdiplus::Startup();
  Gdiplus::GraphicsPath path;
  path.AddEllipse(kArea);
  auto* brush = new CPtPathGradientBrush(&path);
  Gdiplus::ARGB surround = 0xFF0000FF;
  INT count = 1;
  brush->SetSurroundColors(&surround, &count);
  brush->SetCenterColor(0xFFFFFFFF);
  CPaintTool tool;
  tool.SetBrush(brush, PaintToolKind::PathGradientBrush);
  FillWith(state, tool);
}

void BM_TextureBrush(benchmark::State& state) {
  Gdiplus::Startup();
  Gdiplus::Bitmap tile(16, 16, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tile.SetPixel(x, y, (x + y) % 2 ? 0xFFFF8000 : 0xFF0080FF);
  CPaintTool tool;
  tool.SetBrush(new Gdiplus::TextureBrush(&tile, Gdiplus::WrapModeTile), PaintToolKind::TextureBrush);
  FillWith(state, tool);
}

void BM_ColourMatrixDraw(benchmark::State& state) {
  Gdiplus::Startup();
  constexpr int side = 256;
  Gdiplus::Bitmap picture(side, side, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) picture.SetPixel(x, y, 0xFF000000u | static_cast<Gdiplus::ARGB>(x) << 16 | y);
  Gdiplus::ColorMatrix m{};
  wb::ParseColourMatrixText("0,0,1,0,0, 0,1,0,0,0, 1,0,0,0,0, 0,0,0,0.5,0, 0,0,0,0,1", m);
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&m);
  Gdiplus::Bitmap target(side, side, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(&target);
  Time(state, [&] {
    g.DrawImage(&picture, Gdiplus::RectF(0, 0, side, side), 0, 0, side, side, Gdiplus::UnitPixel, &attributes);
  }, "us_draw");
}

}  // namespace

BENCHMARK(BM_LibgdiplusSolidFill);
BENCHMARK(BM_SolidBrush);
BENCHMARK(BM_HatchBrush);
BENCHMARK(BM_LinearGradientBrush);
BENCHMARK(BM_PathGradientBrush);
BENCHMARK(BM_TextureBrush);
BENCHMARK(BM_ColourMatrixDraw);
