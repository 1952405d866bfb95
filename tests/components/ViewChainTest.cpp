// The view chain below a front panel: which mouse events the panel lets through (bounds, the
// mouse-move input, the capture), and how the geometry components move positions and redraw
// areas: a section, a rotation, the scale and the older scale with a factor of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/DrawComponents.h"
#include "components/gui/ViewChain.h"
#include "model/GuiMouseEvent.h"
#include "model/InstModuleGui.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// The end of a chain: records the mouse events and the points it is asked about.
class CViewChainBelow : public wbtest::CPinned {
 public:
  explicit CViewChainBelow(CInstCustom* parent) : CPinned(parent, {View}, {}) {}
  struct Seen {
    int kind;
    float x, y;
  };
  std::vector<Seen> events;
  std::vector<Gdiplus::PointF> asked;
  void L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* e, WORD) override { events.push_back({e->m_kind, e->m_x, e->m_y}); }
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD, Gdiplus::PointF* p, WORD) override {
    asked.push_back(*p);
    return nullptr;
  }
  void Capture() { GetInput(0)->R2L_SetCapture(NewTriggerId()); }
};

// The top of a chain: records redraw areas.
class CViewChainAbove : public wbtest::CPinned {
 public:
  explicit CViewChainAbove(CInstCustom* parent) : CPinned(parent, {}, {View}) {}
  std::vector<Gdiplus::RectF> redraws;
  void R2L_RedrawArea(DWORD, Gdiplus::RectF* area, WORD) override { redraws.push_back(*area); }
};

struct Chain {
  wbtest::Schematic s;
  CViewChainAbove* above = s.Add(new CViewChainAbove(s.root()));
  CViewChainBelow* below = s.Add(new CViewChainBelow(s.root()));
  CInst* middle = nullptr;
  std::vector<CProbe*> values;
  // Above -> the kind -> below, its inputs from 1 on fed by floats.
  Chain(int typeId, std::vector<float> inputs) {
    middle = s.Add(wbtest::MakeKind(typeId, s.root()));
    s.Link(above, 0, middle, 0);
    s.Link(middle, 0, below, 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
      CProbe* p = s.Probe({}, {Float});
      p->number = inputs[i];
      s.Link(p, 0, middle, static_cast<int>(i + 1));
    }
  }
  void Mouse(int kind, float x, float y) {
    CGuiMouseEvent e;
    e.m_kind = kind;
    e.m_x = x;
    e.m_y = y;
    above->GetOutput(0)->L2R_TriggerIdMouse(above->NewTriggerId(), &e);
  }
};

TEST(ViewChain, SectionRotationAndScalesMovePositionsAndAreas) {
  {
    Chain c(TypeIds::ViewSection, {10, 5});
    Gdiplus::PointF outside(9, 7), inside(12, 7);
    EXPECT_EQ(c.above->GetOutput(0)->L2R_GetMousePositionInfo(1, &outside), nullptr);
    c.above->GetOutput(0)->L2R_GetMousePositionInfo(2, &inside);
    ASSERT_EQ(c.below->asked.size(), 1u);
    EXPECT_FLOAT_EQ(c.below->asked[0].X, 2);
    EXPECT_FLOAT_EQ(c.below->asked[0].Y, 2);
    EXPECT_FLOAT_EQ(inside.X, 12);  // put back
  }
  {
    Chain c(TypeIds::DrawRotate, {10, 10, 90});
    c.Mouse(CGuiMouseEvent::LeftDown, 10, 12);
    ASSERT_EQ(c.below->events.size(), 1u);
    EXPECT_NEAR(c.below->events[0].x, 12, 1e-5);
    EXPECT_NEAR(c.below->events[0].y, 10, 1e-5);
    Gdiplus::RectF area(10, 10, 4, 2);
    c.below->GetInput(0)->R2L_RedrawArea(3, &area);
    ASSERT_EQ(c.above->redraws.size(), 1u);
    const Gdiplus::RectF r = c.above->redraws[0];
    EXPECT_NEAR(r.X, 8, 1e-5);
    EXPECT_NEAR(r.Y, 10, 1e-5);
    EXPECT_NEAR(r.Width, 2, 1e-5);
    EXPECT_NEAR(r.Height, 4, 1e-5);
  }
  // Factors of 0 count as 1 (the older scale divided the mouse by them); -2 counts as 2.
  struct Case {
    int id;
    std::vector<float> factors;
    float x;
  } cases[] = {{TypeIds::ViewScale, {0}, 6}, {TypeIds::ViewScale, {-2}, 3}, {TypeIds::ViewScaleSupersed, {0, 0}, 6},
               {TypeIds::ViewScaleSupersed, {2, 0}, 3}};
  for (const Case& k : cases) {
    Chain c(k.id, k.factors);
    c.Mouse(CGuiMouseEvent::LeftDown, 6, 6);
    ASSERT_EQ(c.below->events.size(), 1u);
    EXPECT_FLOAT_EQ(c.below->events[0].x, k.x) << k.id;
    EXPECT_TRUE(std::isfinite(c.below->events[0].y));
  }
}

TEST(ViewChain, ThePanelPassesTheMouseByItsRules) {
  wbtest::Schematic s;
  auto* panel = s.Add(wbtest::MakeKind<CInstModuleGui>(TypeIds::ModuleGui_1191, s.root()));
  panel->SetViewRect(false, Gdiplus::RectF(2, 1, 4, 3));
  auto* below = s.Add(new CViewChainBelow(s.root()));
  s.Link(panel, 0, below, 0);
  auto mouse = [&](int kind, float x, float y) {
    CGuiMouseEvent e;
    e.m_kind = kind;
    e.m_x = x;
    e.m_y = y;
    panel->L2R_TriggerIdMouse(panel->NewTriggerId(), &e, 0);
  };
  mouse(CGuiMouseEvent::LeftDown, 3, 2);     // inside: relative (1, 1)
  mouse(CGuiMouseEvent::LeftDown, 6, 2);     // x = view x + w: outside
  mouse(CGuiMouseEvent::Move, 3, 2);         // moves pass only by input 1
  mouse(CGuiMouseEvent::MoveCaptured, 3, 2);  // no capture: nowhere
  mouse(CGuiMouseEvent::DragOver, 40, 40);   // always
  ASSERT_EQ(below->events.size(), 2u);
  EXPECT_EQ(below->events[0].kind, CGuiMouseEvent::LeftDown);
  EXPECT_FLOAT_EQ(below->events[0].x, 1);
  EXPECT_FLOAT_EQ(below->events[0].y, 1);
  EXPECT_EQ(below->events[1].kind, CGuiMouseEvent::DragOver);
  below->Capture();
  EXPECT_TRUE(panel->HoldsCapture());
  mouse(CGuiMouseEvent::MoveCaptured, 40, 40);  // to the capture, wherever it is
  ASSERT_EQ(below->events.size(), 3u);
  EXPECT_FLOAT_EQ(below->events[2].x, 38);
  panel->SetInput1Default(true);
  mouse(CGuiMouseEvent::Move, 3, 2);
  EXPECT_EQ(below->events.size(), 4u);
  // A disabled panel passes nothing.
  panel->SetEnabled(false);
  mouse(CGuiMouseEvent::LeftDown, 3, 2);
  EXPECT_EQ(below->events.size(), 4u);
}

}  // namespace

// The kept OpenGL renderer is the chain's pass-through with nothing of its own: positions and
// redraw areas go through unchanged.
TEST(ViewChain, TheOpenGLRendererPassesTheViewUnchanged) {
  Chain c(TypeIds::OpenGLRenderer, {});
  EXPECT_EQ(c.middle->GetTypeId(), TypeIds::OpenGLRenderer);
  c.Mouse(CGuiMouseEvent::LeftDown, 6, 7);
  ASSERT_EQ(c.below->events.size(), 1u);
  EXPECT_FLOAT_EQ(c.below->events[0].x, 6);
  EXPECT_FLOAT_EQ(c.below->events[0].y, 7);
  Gdiplus::RectF area(1, 2, 3, 4);
  c.below->GetInput(0)->R2L_RedrawArea(c.below->NewTriggerId(), &area);
  ASSERT_EQ(c.above->redraws.size(), 1u);
  EXPECT_FLOAT_EQ(c.above->redraws[0].X, 1);
  EXPECT_FLOAT_EQ(c.above->redraws[0].Y, 2);
  EXPECT_FLOAT_EQ(c.above->redraws[0].Width, 3);
  EXPECT_FLOAT_EQ(c.above->redraws[0].Height, 4);
}
