// Item handles as tables: an empty handle answers every query with its neutral value; connectors
// move only within their side; the resize handle is the last grid unit of the bottom-right corner
// with a one-pixel margin outward; link indexes and the last link of an input.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/items/ItemHandle.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "tests/support/TestKinds.h"

namespace {

using Gdiplus::PointF;

// Checks what an item handle answers when it holds no item, and then what it answers for a small
// module. The first test needs no schematic; the others share a fixture whose module contains two
// module inputs and one module output. Connectors are numbered with the inputs first and the
// outputs after them, so 0 and 1 are inputs and 2 is the output, and the expected values rest on
// that numbering.
TEST(ItemHandle, AnEmptyHandleAnswersNeutrally) {
  const CItemHandle none;
  EXPECT_FALSE(none.IsModule());
  EXPECT_FALSE(none.IsContainer());
  EXPECT_EQ(none.GetTypeId(), 0);
  EXPECT_TRUE(none.GetLabel().IsEmpty());
  EXPECT_TRUE(none.GetPathText().IsEmpty());
  EXPECT_TRUE(none.GetTypeHelp().IsEmpty());
  EXPECT_EQ(none.GetZoom(), 8.0f);
  EXPECT_TRUE(none.Panels().IsPanelShown());
  EXPECT_FALSE(none.HasResizeHandle());
  EXPECT_FALSE(none.Pointer().IsOnResizeHandle(PointF(0, 0), 8));
  EXPECT_FALSE(none.Move(PointF(1, 1)));
  EXPECT_EQ(none.Connectors().GetConnectorCount(), 0);
  EXPECT_EQ(none.Connectors().HitTestConnector(PointF(0, 0), 8), -1);
  EXPECT_EQ(none.Connectors().GetConnectorAt(PointF(0, 0), 8), nullptr);
  EXPECT_FALSE(none.Connectors().CanMoveConnector(0, true));
  EXPECT_FALSE(none.Links().IsValidLinkIndex(0, 0));
  EXPECT_EQ(none.Links().GetLastInputLink(0), nullptr);
  EXPECT_TRUE(none.Connectors().GetConnectorTypes(0).empty());
  EXPECT_TRUE(none.Connectors().GetConnectorDefaultLabel(0).IsEmpty());
  EXPECT_FALSE(none.Connectors().HasEditableConnectors());
  EXPECT_TRUE(RetargetItemHandle(none, none, none).IsEmpty());
}

struct Handles : ::testing::Test {
  Handles() {
    m = s.Add(new CInstCustom(TypeIds::Custom, s.root(), PointF(0, 0)));
    m->SetPosition(10, 4);
    for (int kind : {TypeIds::AllIn, TypeIds::AllIn, TypeIds::AllOut})
      m->GetContents()->AddComponent(wb::CreateComponentChecked(kind, m, nullptr));
    // Runs once all three inner components are in place, because the module's own connectors
    // follow from them: two inputs and one output.
    m->RebuildConnectors();
    m->Resize(Gdiplus::SizeF(8, 8));
  }
  wbtest::Schematic s{false};
  CInstCustom* m = nullptr;
};

TEST_F(Handles, ConnectorsMoveWithinTheirSide) {
  const CItemHandle h(m);
  ASSERT_EQ(h.Connectors().GetInputCount(), 2);
  ASSERT_EQ(h.Connectors().GetOutputCount(), 1);
  struct Case {
    int connector;
    bool up, can;
  };
  // A connector can only trade places with a neighbour on its own side. Connector 1 can go up to
  // 0, but going down would take it to 2, which is an output. Connector 2 is the single output and
  // has no neighbour either way, and 3 and -1 name no connector.
  const Case cases[] = {{0, true, false}, {0, false, true}, {1, true, true}, {1, false, false},
                        {2, true, false}, {2, false, false}, {3, false, false}, {-1, true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(h.Connectors().CanMoveConnector(c.connector, c.up), c.can) << c.connector << c.up;
  EXPECT_EQ(h.Connectors().GetInputType(2), 0);   // an output number
  EXPECT_EQ(h.Connectors().GetOutputType(0), 0);  // an input
  EXPECT_EQ(h.Connectors().GetOutputType(2), h.Connectors().GetConnectorType(2));
}

TEST_F(Handles, ResizeHandleCorner) {
  const CItemHandle h(m);
  ASSERT_TRUE(h.HasResizeHandle());
  const float z = 8;
  const Gdiplus::RectF r = h.GetRect(z);
  const float right = r.X + r.Width, bottom = r.Y + r.Height;
  struct Case {
    const char* what;
    PointF point;
    bool on;
  };
  // On each axis the handle covers the half-open range from the far edge minus 8 up to the far
  // edge plus 1. So right - 8 and right + 0.5 are on it, while right - 8.5 and right + 1 are off.
  // The second and fourth rows miss on X alone.
  const Case cases[] = {
      {"the corner's inner edge", {right - z, bottom - z}, true},
      {"just inside the inner edge", {right - z - 0.5f, bottom - 1}, false},
      {"one pixel outside", {right + 0.5f, bottom + 0.5f}, true},
      {"beyond the margin", {right + 1, bottom}, false},
      {"the middle", {r.X + r.Width / 2, r.Y + r.Height / 2}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(h.Pointer().IsOnResizeHandle(c.point, z), c.on) << c.what;
  EXPECT_FALSE(CItemHandle(m->GetContents()->GetComponents()[0]).HasResizeHandle());
}

TEST_F(Handles, LinkIndexesAndTheLastLink) {
  CInst* source = m->GetContents()->GetComponents()[0];  // a module input: one output inside
  CInst* sink = m->GetContents()->GetComponents()[2];    // the module output: one input
  ASSERT_NE(m->CreateLink(source, 0, sink, 0), nullptr);
  CLink* second = m->CreateLink(m->GetContents()->GetComponents()[1], 0, sink, 0);
  ASSERT_NE(second, nullptr);
  const CItemHandle h(sink);
  // Two links end at input 0, so the valid link indexes are 0 and 1, and 2 is one past the end.
  EXPECT_TRUE(h.Links().IsValidLinkIndex(0, 1));
  EXPECT_FALSE(h.Links().IsValidLinkIndex(0, 2));
  EXPECT_FALSE(h.Links().IsValidLinkIndex(0, -1));
  EXPECT_EQ(h.Links().GetLastInputLink(0), second);
  EXPECT_EQ(h.Links().GetLastInputLink(h.Connectors().GetInputCount()), nullptr);  // an output number
  EXPECT_TRUE(h.Links().IsInputLinked(0));
}

}  // namespace
