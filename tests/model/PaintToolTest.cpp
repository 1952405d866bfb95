// The paint-tool value: records of every kind against fixtures made with python's struct, the
// round trip through save and load, copies, the scaled pens and brushes, and the solid brush a
// Colour output answers.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "look/DrawingHelpers.h"
#include "model/Connector.h"
#include "model/values/PaintTool.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestKinds.h"

using namespace Gdiplus;
using Bytes = std::vector<BYTE>;

namespace {

class PaintToolTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupGdiplus(); }

  // Loads a fixture at the current file version, checks it was read in full.
  void Load(CPaintTool& tool, const char* fixture, int version = 175) {
    EXPECT_EQ(wb::test::ReadThrough(wb::test::ReadFixture(fixture), [&](CArchive& ar) { tool.Load(ar, version); }), 0u) << fixture;
  }
  Bytes Save(const CPaintTool& tool) {
    return wb::test::StoreBytes([&](CArchive& ar) { tool.Save(ar); });
  }
};

}  // namespace

TEST_F(PaintToolTest, EmptyToolIsTheKindWordAlone) {
  CPaintTool tool;
  EXPECT_EQ(Save(tool), (Bytes{0, 0, 0, 0}));
  CPaintTool back;
  EXPECT_EQ(wb::test::ReadThrough(Save(tool), [&](CArchive& ar) { back.Load(ar, 175); }), 0u);
  EXPECT_EQ(back.GetKind(), PaintToolKind::None);
  CPaintTool unknown;
  Load(unknown, "paint_kind9.bin");
  EXPECT_EQ(unknown.GetKind(), 9);  // kept, with neither pen nor brush
  EXPECT_EQ(unknown.GetPen(), nullptr);
  EXPECT_EQ(unknown.GetBrush(), nullptr);
  EXPECT_EQ(Save(unknown), wb::test::ReadFixture("paint_kind9.bin"));
}

TEST_F(PaintToolTest, PenOfAnOldFileHasNoKindWord) {
  CPaintTool tool;
  Load(tool, "paint_pen_v166.bin", 166);
  ASSERT_EQ(tool.GetKind(), PaintToolKind::Pen);
  ARGB colour = 0;
  tool.GetPen()->GetColor(&colour);
  EXPECT_EQ(colour, 0xFF336699u);
  EXPECT_FLOAT_EQ(tool.GetPen()->GetWidth(), 2.5f);
  EXPECT_EQ(tool.GetPen()->GetDashStyle(), DashStyleDash);
}

TEST_F(PaintToolTest, KindsWhoseRecordsRoundTripByteForByte) {
  for (const char* fixture : {"paint_pen.bin", "paint_solid.bin", "paint_linear.bin", "paint_hatch.bin"}) {
    CPaintTool tool;
    Load(tool, fixture);
    EXPECT_EQ(Save(tool), wb::test::ReadFixture(fixture)) << fixture;
    const CPaintTool copy(tool);  // a deep copy saves the same
    EXPECT_EQ(Save(copy), wb::test::ReadFixture(fixture)) << fixture;
  }
  CPaintTool linear;
  Load(linear, "paint_linear.bin");
  auto* brush = dynamic_cast<CPtLinearGradientBrush*>(linear.GetBrush());
  ASSERT_NE(brush, nullptr);
  EXPECT_FLOAT_EQ(brush->GetAngle(), 45.0f);
  EXPECT_EQ(brush->GetWrapMode(), WrapModeTileFlipX);
}

TEST_F(PaintToolTest, PathGradientTakesSurroundColoursOnlyWhenTheyFit) {
  CPaintTool four;
  Load(four, "paint_pathgrad_4colours.bin");
  ASSERT_EQ(four.GetKind(), PaintToolKind::PathGradientBrush);
  auto* brush = dynamic_cast<CPtPathGradientBrush*>(four.GetBrush());
  ASSERT_NE(brush, nullptr);
  ASSERT_EQ(brush->GetKeptPoints().size(), 3u);
  INT count = brush->GetSurroundColorCount();
  std::vector<ARGB> colours(static_cast<size_t>(std::max(count, 1)));
  brush->GetSurroundColors(colours.data(), &count);
  EXPECT_NE(colours[0], 0xFFFF0000u);  // four colours for three points: the brush keeps its own
  ARGB centre = 0;
  brush->GetCenterColor(&centre);
  EXPECT_EQ(centre, 0xFFFFFFFFu);

  CPaintTool three;
  Load(three, "paint_pathgrad_3colours.bin");
  auto* taken = dynamic_cast<CPtPathGradientBrush*>(three.GetBrush());
  ASSERT_NE(taken, nullptr);
  count = 3;
  ARGB got[3] = {};
  taken->GetSurroundColors(got, &count);
  EXPECT_EQ(got[0], 0xFFFF0000u);
  EXPECT_EQ(got[2], 0xFF0000FFu);
  PointF centrePoint;
  taken->GetCenterPoint(&centrePoint);
  EXPECT_EQ(centrePoint, PointF(5, 4));
  REAL fx = 0, fy = 0;
  taken->GetFocusScales(&fx, &fy);
  EXPECT_FLOAT_EQ(fx, 0.5f);
  EXPECT_FLOAT_EQ(fy, 0.25f);

  // The points survive a copy, a save and a load.
  const CPaintTool copy(three);
  CPaintTool back;
  EXPECT_EQ(wb::test::ReadThrough(Save(copy), [&](CArchive& ar) { back.Load(ar, 175); }), 0u);
  auto* again = dynamic_cast<CPtPathGradientBrush*>(back.GetBrush());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetKeptPoints(), taken->GetKeptPoints());

  CPaintTool none;
  Load(none, "paint_pathgrad_nopoints.bin");
  EXPECT_EQ(none.GetKind(), PaintToolKind::None);
}

TEST_F(PaintToolTest, PathGradientFromAPathKeepsThePath) {
  GraphicsPath path(FillModeWinding);
  path.AddEllipse(0, 0, 20, 10);
  CPaintTool tool;
  tool.SetBrush(new CPtPathGradientBrush(&path), PaintToolKind::PathGradientBrush);
  CPaintTool back;
  EXPECT_EQ(wb::test::ReadThrough(Save(tool), [&](CArchive& ar) { back.Load(ar, 175); }), 0u);
  auto* brush = dynamic_cast<CPtPathGradientBrush*>(back.GetBrush());
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(brush->GetKeptPath(), nullptr);
  EXPECT_EQ(brush->GetKeptPath()->GetFillMode(), FillModeWinding);
  EXPECT_EQ(brush->GetKeptPath()->GetPoints(), path.GetPoints());
}

TEST_F(PaintToolTest, TextureIsSavedAsPngAndComesBack) {
  Bitmap image(4, 2, PixelFormat32bppARGB);
  image.SetPixel(1, 1, 0xFF123456);
  CPaintTool tool;
  tool.SetBrush(new TextureBrush(&image, WrapModeTileFlipY), PaintToolKind::TextureBrush);
  const Bytes bytes = Save(tool);
  ASSERT_GT(bytes.size(), 16u);
  EXPECT_EQ(bytes[8], 0x89);  // the image record holds a PNG file
  EXPECT_EQ(bytes[9], 'P');
  CPaintTool back;
  EXPECT_EQ(wb::test::ReadThrough(bytes, [&](CArchive& ar) { back.Load(ar, 175); }), 0u);
  auto* texture = dynamic_cast<TextureBrush*>(back.GetBrush());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWrapMode(), WrapModeTileFlipY);
  std::unique_ptr<Image> loaded(texture->GetImage());
  ASSERT_NE(loaded, nullptr);
  ARGB pixel = 0;
  static_cast<Bitmap*>(loaded.get())->GetPixel(1, 1, &pixel);
  EXPECT_EQ(pixel, 0xFF123456u);
  // An empty image record leaves no brush but reads the whole record.
  CPaintTool empty;
  EXPECT_EQ(wb::test::ReadThrough(Bytes{6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, [&](CArchive& ar) { empty.Load(ar, 175); }), 0u);
  EXPECT_EQ(empty.GetBrush(), nullptr);
}

TEST_F(PaintToolTest, ShortRecordRaisesTheArchiveError) {
  Bytes bytes = wb::test::ReadFixture("paint_linear.bin");
  ASSERT_GT(bytes.size(), 3u);
  bytes.erase(bytes.end() - 3, bytes.end());
  CPaintTool tool;
  EXPECT_THROW(wb::test::ReadThrough(bytes, [&](CArchive& ar) { tool.Load(ar, 175); }), CArchiveException);
  // Path gradients whose point count is far beyond the bytes left (one point follows): the count
  // is refused before anything is allocated for it.
  const Bytes damaged[] = {
      // kind 4, a path: fill mode 0, 0x01000000 points
      {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // kind 4, no path: 0x01000000 points
      {4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Bytes& record : damaged) {
    CPaintTool path;
    EXPECT_THROW(wb::test::ReadThrough(record, [&](CArchive& ar) { path.Load(ar, 175); }), CArchiveException);
  }
}

TEST_F(PaintToolTest, ScaledPensAndBrushes) {
  CPaintTool pen;
  Load(pen, "paint_pen.bin");
  Pen* scaled = pen.GetScaledPen(PointF(0, 0), 8);
  ASSERT_NE(scaled, nullptr);
  EXPECT_FLOAT_EQ(scaled->GetWidth(), 24);
  auto* fromPen = dynamic_cast<SolidBrush*>(pen.GetScaledBrush(PointF(0, 0), 8));
  ASSERT_NE(fromPen, nullptr);
  ARGB colour = 0;
  fromPen->GetColor(&colour);
  EXPECT_EQ(colour, 0x80FF0000u);

  CPaintTool hatch;
  Load(hatch, "paint_hatch.bin");
  EXPECT_EQ(hatch.GetScaledPen(PointF(0, 0), 8), nullptr);
  auto* hatchBrush = dynamic_cast<HatchBrush*>(hatch.GetScaledBrush(PointF(3, 3), 8));
  ASSERT_NE(hatchBrush, nullptr);
  EXPECT_EQ(hatchBrush->GetHatchStyle(), 31);

  Bitmap image(2, 2, PixelFormat32bppARGB);
  CPaintTool texture;
  texture.SetBrush(new TextureBrush(&image), PaintToolKind::TextureBrush);
  auto* scaledTexture = dynamic_cast<TextureBrush*>(texture.GetScaledBrush(PointF(10, 20), 8));
  ASSERT_NE(scaledTexture, nullptr);
  Matrix m;
  scaledTexture->GetTransform(&m);
  REAL e[6] = {};
  m.GetElements(e);
  EXPECT_FLOAT_EQ(e[0], 1);  // zoom 8 x 0.125
  EXPECT_FLOAT_EQ(e[3], 1);
  EXPECT_FLOAT_EQ(e[4], -10);
  EXPECT_FLOAT_EQ(e[5], -20);

  CPaintTool linear;
  Load(linear, "paint_linear.bin");
  auto* scaledLinear = dynamic_cast<CPtLinearGradientBrush*>(linear.GetScaledBrush(PointF(0, 0), 2));
  ASSERT_NE(scaledLinear, nullptr);
  EXPECT_FLOAT_EQ(scaledLinear->GetAngle(), 45.0f);
}

namespace {
// A Colour output whose owner answers no colour.
class CNoColour : public wbtest::CProbe {
 public:
  CNoColour() : CProbe(nullptr, {}, {ConnectorTypes::Colour}) {}
  Gdiplus::ARGB* R2L_GetColor(DWORD, WORD) override { return nullptr; }
};
}  // namespace

// A paint-tool input linked to a Colour output paints with a solid brush of the pulled colour
// (opaque black when there is none); the output keeps that brush and makes it again each time.
TEST_F(PaintToolTest, AColourOutputAnswersASolidBrushOfItsColour) {
  wbtest::CProbe colour(nullptr, {}, {ConnectorTypes::Colour, ConnectorTypes::Float});
  CNoColour none;
  struct Case {
    CConnectorOut* output;
    ARGB set;
    ARGB painted;
  } cases[] = {{colour.GetOutput(0), 0x80FF2000u, 0x80FF2000u},
               {colour.GetOutput(0), 0xFF0000FFu, 0xFF0000FFu},
               {none.GetOutput(0), 0, 0xFF000000u}};
  for (const Case& c : cases) {
    colour.colour = c.set;
    CPaintTool* tool = c.output->GetPaintTool(colour.NewTriggerId());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetKind(), PaintToolKind::Brush);
    auto* brush = dynamic_cast<SolidBrush*>(tool->GetBrush());
    ASSERT_NE(brush, nullptr);
    ARGB got = 0;
    EXPECT_EQ(brush->GetColor(&got), Ok);
    EXPECT_EQ(got, c.painted);
  }
  // Other outputs answer their owner's paint tool: a probe has none.
  EXPECT_EQ(colour.GetOutput(1)->GetPaintTool(colour.NewTriggerId()), nullptr);
}
