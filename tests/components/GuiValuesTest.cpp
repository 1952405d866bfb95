// The colour component's alpha slider: a drag changes the alpha by 40 per grid unit, clamped,
// and the released drag applies the dragged colour as one data change (GetData before it undoes
// it); the swatch and the slider answer with their hints.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/InstColours.h"
#include "model/GuiMouseEvent.h"
#include "tests/support/TestKinds.h"

namespace {

CGuiMouseEvent Mouse(int kind, float x, float y) {
  CGuiMouseEvent e;
  e.m_kind = kind;
  e.m_x = x;
  e.m_y = y;
  return e;
}

TEST(ColourComponent, AlphaDragIsOneDataChange) {
  wbtest::Schematic s;
  auto* colour = s.Add(static_cast<CInstColor*>(wb::CreateComponentChecked(TypeIds::Color, s.root(), nullptr)));
  wbtest::CProbe* source = s.Probe({}, {ConnectorTypes::Colour});
  wbtest::CProbe* sink = s.Probe({ConnectorTypes::Colour}, {});
  s.Link(source, 0, colour, 0);
  s.Link(colour, 0, sink, 0);
  source->colour = 0x80123456;
  colour->L2R_TriggerId(s.root()->NewTriggerId(), 0);
  ASSERT_EQ(colour->GetColour(), 0x80123456u);
  std::unique_ptr<CStateData> before(colour->GetData());

  struct Step {
    int kind;
    float x;
    Gdiplus::ARGB expected;
  };
  const Step drag[] = {
      {CGuiMouseEvent::LeftDown, 1.0f, 0x80123456},      // in the slider band: the drag starts
      {CGuiMouseEvent::MoveCaptured, 2.0f, 0xA8123456},  // +1 unit: +40
      {CGuiMouseEvent::MoveCaptured, 0.3f, 0x64123456},  // -0.7 unit: -28 (truncated)
      {CGuiMouseEvent::MoveCaptured, 9.0f, 0xFF123456},  // clamped at 255
      {CGuiMouseEvent::MoveCaptured, -9.0f, 0x00123456}, // and at 0
      {CGuiMouseEvent::MoveCaptured, 1.6f, 0x98123456},  // +0.6 unit: +24
      {CGuiMouseEvent::LeftUpCaptured, 1.6f, 0x98123456},
      {CGuiMouseEvent::MoveCaptured, 5.0f, 0x98123456},  // the drag is over
  };
  const size_t triggersBefore = sink->triggers.size();
  for (const Step& step : drag) {
    CGuiMouseEvent e = Mouse(step.kind, step.x, 5.0f);
    colour->OnMouse(&e);
    EXPECT_EQ(colour->GetColour(), step.expected) << "x " << step.x;
  }
  // Only the released drag reaches the output, as one change.
  EXPECT_EQ(sink->triggers.size(), triggersBefore + 1);
  colour->SetData(before.get());
  EXPECT_EQ(colour->GetColour(), 0x80123456u);

  // Outside the band a press starts nothing.
  CGuiMouseEvent press = Mouse(CGuiMouseEvent::LeftDown, 1.0f, 4.2f);
  colour->OnMouse(&press);
  CGuiMouseEvent move = Mouse(CGuiMouseEvent::MoveCaptured, 3.0f, 4.2f);
  colour->OnMouse(&move);
  EXPECT_EQ(colour->GetColour(), 0x80123456u);

  EXPECT_NE(colour->GetItemAt(Gdiplus::PointF(1.375f, 2.0f)), nullptr);
  EXPECT_NE(colour->GetItemAt(Gdiplus::PointF(4.6f, 5.7f)), nullptr);
  EXPECT_EQ(colour->GetItemAt(Gdiplus::PointF(3.625f, 3.0f)), nullptr);
  EXPECT_EQ(colour->GetItemAt(Gdiplus::PointF(0.3f, 5.0f)), nullptr);
}

}  // namespace
