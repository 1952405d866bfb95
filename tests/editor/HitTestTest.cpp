// What lies under a point of the schematic view, as tables: the later of two overlapping items,
// the selection before everything else, only modules in a product, a label area only with a label
// or Ctrl, never an invisible connector; rubber bands drawn either way, contained or touching.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/view/SchematicView.h"
#include "model/Connector.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"
#include "tests/support/ViewedSchematic.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

// Modules A and B, each with one module input inside (so an input connector), and a module input.
struct HitTests : ::testing::Test, wbtest::ViewedSchematic {
  HitTests() {
    a = AddViewedModule(4, 4, 12, "A", {TypeIds::AllIn});   // grid rectangle 2..14 x 4..8
    b = AddViewedModule(10, 5, 12, "B", {TypeIds::AllIn});  // 8..20 x 5..9, later in the contents: drawn over A
    pin = AddViewedPin(40, 4);
  }
  PointF At(float gx, float gy) const { return PointF(gx * z, gy * z); }
  CInst* Hit(PointF p, bool ctrl = false) {
    CItemHandle h;
    view.HitTestItem(p, h, ctrl);
    return h.GetItem();
  }

  CInstCustom* a = nullptr;
  CInstCustom* b = nullptr;
  CInst* pin = nullptr;
};

TEST_F(HitTests, ItemUnderAPoint) {
  const RectF pinRect = CItemHandle(pin).GetRect(1);
  const PointF onPin(pinRect.X + pinRect.Width / 2, pinRect.Y + pinRect.Height / 2);
  struct Case {
    const char* what;
    PointF grid;
    int runMode;
    bool selectA;
    CInst* expected;
  };
  const Case cases[] = {
      {"only A", {3, 4.5f}, 0, false, a},
      {"overlap: the later one", {12, 6}, 0, false, b},
      {"overlap: the selected one first", {12, 6}, 0, true, a},
      {"outside everything", {30, 20}, 0, false, nullptr},
      {"a component in the editor", onPin, 0, false, pin},
      {"a component in a product", onPin, 3, false, nullptr},
      {"a module in a product", {3, 4.5f}, 3, false, a},
  };
  for (const Case& c : cases) {
    wb::ScopedRunMode mode(c.runMode);
    view.ClearSelection();
    if (c.selectA) view.SetSelected(CItemHandle(a), true);
    EXPECT_EQ(Hit(At(c.grid.X, c.grid.Y)), c.expected) << c.what;
  }
}

TEST_F(HitTests, LabelAreaNeedsALabelOrCtrl) {
  wb::ScopedRunMode mode(0);
  // A's label sits above its body from x - 1, y - 1.5; its edit box is as wide as the text.
  const PointF onLabel = At(3.5f, 3);
  EXPECT_EQ(Hit(onLabel), a);
  a->SetLabel("");
  EXPECT_EQ(Hit(onLabel), nullptr);
  EXPECT_EQ(Hit(onLabel, true), a);
  wb::ScopedRunMode product(3);
  EXPECT_EQ(Hit(onLabel, true), nullptr);
}

TEST_F(HitTests, ConnectorsButNeverInvisibleOnes) {
  CItemHandle handle(a);
  ASSERT_EQ(handle.Connectors().GetInputCount(), 1);
  const PointF at = handle.Connectors().GetConnectorPosition(0, z);
  CItemHandle item;
  int connector = -1;
  ASSERT_TRUE(view.HitTestConnector(at, item, connector));
  EXPECT_EQ(item.GetItem(), a);
  EXPECT_EQ(connector, 0);
  a->GetInput(0)->SetType(ConnectorTypes::Invisible);
  EXPECT_FALSE(view.HitTestConnector(at, item, connector));
  EXPECT_EQ(connector, -1);
  EXPECT_EQ(handle.Connectors().HitTestConnector(at, z), -1);
}

TEST_F(HitTests, RubberBandsEitherWay) {
  struct Case {
    const char* what;
    RectF grid;
    bool contained;
    std::vector<CInst*> expected;
  };
  const Case cases[] = {
      {"around A", {1, 3, 16, 6}, true, {a}},
      {"around A, drawn backwards", {17, 9, -16, -6}, true, {a}},
      {"edges may touch when contained", {2, 4, 14, 4}, true, {a}},
      {"touching A's right edge overlaps nothing of it", {14, 0, 2, 20}, false, {b}},
      {"a corner of both", {13, 5, 1, 1}, false, {a, b}},
      {"nothing", {60, 60, 2, 2}, false, {}},
  };
  for (const Case& c : cases) {
    const RectF r(c.grid.X * z, c.grid.Y * z, c.grid.Width * z, c.grid.Height * z);
    std::vector<CInst*> found;
    for (const CItemHandle& h : view.FindItemsInRect(r, c.contained)) found.push_back(h.GetItem());
    EXPECT_EQ(found, c.expected) << c.what;
  }
}

TEST_F(HitTests, SelectionRedrawRectHoldsTheItemsAndTheirLabels) {
  EXPECT_EQ(view.GetSelectionRedrawRect(true).Width, 0.0f);
  view.SetSelected(CItemHandle(a), true);
  view.SetSelected(CItemHandle(a), true);  // once only
  EXPECT_EQ(view.GetSelection().size(), 1u);
  const RectF item = CItemHandle(a).GetRect(z);
  const RectF redraw = view.GetSelectionRedrawRect(false);
  EXPECT_LE(redraw.X, item.X - z / 4);
  EXPECT_LE(redraw.Y, CItemHandle(a).GetLabelEditRect(z).Y - z / 4);
  EXPECT_GE(redraw.GetRight(), item.GetRight() + 0.75f * z);
  // The input's long label box lies left of its connector.
  const RectF label = view.GetLongLabelRect(CItemHandle(a), 0);
  EXPECT_LT(label.GetRight(), CItemHandle(a).Connectors().GetConnectorPosition(0, z).X);
  EXPECT_GE(label.Width, z);
}

}  // namespace
