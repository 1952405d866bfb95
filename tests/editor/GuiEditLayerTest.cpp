// The front-panel edit layer: which item a click, Ctrl+click, Shift+click and rubber band select,
// the edge tolerance, the alignment handles, and the coordinates label's text and place.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "editor/controls/GuiEditLayer.h"
#include "look/SchematicStyleIds.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

using wb::test::Place;

// A root module with a front panel, and two sub-modules whose panels lie on it: A below, B above,
// overlapping where A's right part meets B's left part.
struct EditLayer : ::testing::Test {
  EditLayer() {
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    root = static_cast<CInstCustom*>(Place(s.root(), TypeIds::Custom, 10, 10));
    auto* rootPanel = static_cast<CInstModuleGui*>(Place(root, TypeIds::ModuleGui_1191, 2, 2));
    rootPanel->SetViewRect(true, RectF(0, 0, 40, 30));
    for (const char* label : {"A", "B"}) {
      auto* m = static_cast<CInstCustom*>(Place(root, TypeIds::Custom, 4, 4));
      m->SetLabel(label);
      panels.push_back(static_cast<CInstModuleGui*>(Place(m, TypeIds::ModuleGui_1191, 2, 2)));
    }
    panels[0]->SetViewRect(true, RectF(2, 3, 10, 8));
    panels[1]->SetViewRect(true, RectF(8, 5, 10, 8));
    layer = CGuiEditLayer(CItemHandle(root));
    layer.SetItems({COwnerItemList{panels[0], {}}, COwnerItemList{panels[1], {}}});
    EXPECT_TRUE(keys.Create(RECT{0, 0, 10, 10}, nullptr, 0, true));
  }
  ~EditLayer() override {
    keys.DestroyWindow();
    wb::SetWindowBackend(nullptr);
  }
  // A point (drawing coordinates) at grid (x, y) of the edited panel.
  PointF At(float x, float y) const {
    const PointF o = layer.GetPanelOrigin(z);
    return PointF(o.X + x * z, o.Y + y * z);
  }
  void Hold(UINT vk, bool down) {
    keys.PostMessage(down ? WM_KEYDOWN : WM_KEYUP, vk, down ? 1 : static_cast<LPARAM>(0xC0000001u));
    loop.PumpMessages();
  }
  std::string Selected() const {
    std::string names;
    for (const COwnerItemList& item : layer.GetSelection()) names += item.owner == panels[0] ? "A" : "B";
    return names;
  }
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop{true};
  wbtest::Schematic s{false};
  CInstCustom* root = nullptr;
  std::vector<CInstModuleGui*> panels;
  CGuiEditLayer layer;
  CWnd keys;
  float z = 8;
};

TEST_F(EditLayer, ClicksOnStackedItemsCycleWithCtrlAndToggleWithShift) {
  const PointF both = At(10, 7), onlyA = At(3, 4);
  EXPECT_TRUE(layer.SelectOnlyAt(both, z));
  EXPECT_EQ(Selected(), "B");  // the upper one
  Hold(VK_CONTROL, true);
  EXPECT_TRUE(layer.ClickSelect(both, z));
  EXPECT_EQ(Selected(), "A");  // the one beneath
  EXPECT_TRUE(layer.ClickSelect(both, z));
  EXPECT_EQ(Selected(), "B");  // past the lowest: the top one again
  Hold(VK_CONTROL, false);
  Hold(VK_SHIFT, true);
  EXPECT_TRUE(layer.ClickSelect(onlyA, z));
  EXPECT_EQ(Selected(), "BA");
  EXPECT_TRUE(layer.ClickSelect(onlyA, z));
  EXPECT_EQ(Selected(), "B");
  Hold(VK_SHIFT, false);
  EXPECT_FALSE(layer.ClickSelect(At(30, 25), z));  // empty panel space: nothing here
  EXPECT_EQ(Selected(), "B");
  EXPECT_FALSE(layer.SelectOnlyAt(At(30, 25), z));
  EXPECT_EQ(Selected(), "");
}

TEST_F(EditLayer, RubberBandsInsideAndTouching) {
  // Around A wholly and B's left part.
  const PointF from = At(1, 2), to = At(13, 12);
  const RectF band(from.X, from.Y, to.X - from.X, to.Y - from.Y);
  layer.SelectInside(band, z, false);
  EXPECT_EQ(Selected(), "A");
  layer.SelectTouching(band, z, false);
  EXPECT_EQ(Selected(), "AB");
  // Drawn the other way round: the same rectangle.
  layer.SelectInside(RectF(to.X, to.Y, from.X - to.X, from.Y - to.Y), z, false);
  EXPECT_EQ(Selected(), "A");
  // Adding toggles: A goes, B comes.
  layer.SelectTouching(band, z, true);
  EXPECT_EQ(Selected(), "B");
}

TEST_F(EditLayer, EdgeToleranceIsAtLeastThreePixels) {
  const float edge = GetSchematicStyle(StyleIds::FloatGuiEditorEdge).GetNumber();
  for (const float zoom : {1.0f, 16.0f}) {
    const float t = std::max(zoom * edge, 3.0f);
    const PointF o = layer.GetPanelOrigin(zoom);
    const float midY = o.Y + 15 * zoom;
    EXPECT_EQ(layer.HitPanelEdge(PointF(o.X - t, midY), zoom), 1) << zoom;
    EXPECT_EQ(layer.HitPanelEdge(PointF(o.X - t - 1, midY), zoom), 0) << zoom;
    EXPECT_EQ(layer.HitPanelEdge(PointF(o.X + 40 * zoom + t, midY), zoom), 4) << zoom;
    EXPECT_EQ(layer.HitPanelEdge(PointF(o.X + 5 * zoom, o.Y - 1), zoom), 2) << zoom;
    EXPECT_EQ(layer.HitPanelEdge(PointF(o.X + 5 * zoom, o.Y + 30 * zoom + 1), zoom), 8) << zoom;
    EXPECT_EQ(layer.HitPanelEdge(PointF(o.X + 5 * zoom, midY), zoom), 0) << zoom;
  }
}

TEST_F(EditLayer, CoordinatesInSquaresAndPixelsAndTheirPlace) {
  z = 16;
  panels[0]->SetViewRect(true, RectF(1.25f, 2, 10, 8));
  ASSERT_TRUE(layer.SelectOnlyAt(At(2, 3), z));
  EXPECT_EQ(layer.FormatCoordinates(z, false), CString("A (1.25,2) sqr"));
  EXPECT_EQ(layer.FormatCoordinates(z, true), CString("A (10,16) pxl"));
  // Room above (2 squares >= 1.4): the label sits above; at the top edge it moves below.
  EXPECT_FLOAT_EQ(layer.GetCoordinatesRect(z).Y, 2 * z - 1.4f * z - 0.5f * z);
  panels[0]->SetViewRect(true, RectF(1, 1, 10, 8));
  EXPECT_FLOAT_EQ(layer.GetCoordinatesRect(z).Y, 1 * z + 8 * z + 0.5f * z);
  EXPECT_FLOAT_EQ(layer.GetCoordinatesRect(z).Width, 20 * z);
}

TEST_F(EditLayer, AlignHandlesOnlyWhereTheItemIsLargeEnough) {
  panels[0]->SetViewRect(true, RectF(2, 3, 10, 1.5f));  // 1.5 squares high: no left or right handle
  ASSERT_TRUE(layer.SelectOnlyAt(At(3, 3.5f), z));
  int existing = 0;
  for (const auto& [bit, square] : layer.GetAlignHandles(z))
    if (square.Width > 0) existing |= bit;
  EXPECT_EQ(existing, 2 | 8);
}

TEST_F(EditLayer, OutOfBoundMarksOnlyForItemsWhollyOutside) {
  const float w = z * GetSchematicStyle(StyleIds::FloatGuiEditorEdge).GetNumber();
  const struct {
    RectF item;  // grid units of the 40 x 30 panel
    int marks;
    RectF first;  // pixels, panel coordinates
  } cases[] = {
      {RectF(-12, 5, 10, 8), 1, RectF(-w, 5 * z, w, 8 * z)},            // left of it
      {RectF(-5, 5, 10, 8), 0, RectF()},                                  // partly outside: none
      {RectF(40, 5, 10, 8), 1, RectF(40 * z, 5 * z, w, 8 * z)},          // touching the right edge
      {RectF(45, -20, 10, 8), 2, RectF(40 * z, -w, w, z)},               // beyond a corner: two
      {RectF(5, 35, 10, 8), 1, RectF(5 * z, 30 * z, 10 * z, w)},         // below
  };
  for (const auto& c : cases) {
    panels[0]->SetViewRect(true, c.item);
    layer.SetItems({COwnerItemList{panels[0], {}}});
    const auto marks = layer.GetOutOfBoundMarks(z);
    ASSERT_EQ(static_cast<int>(marks.size()), c.marks) << c.item.X << "," << c.item.Y;
    if (c.marks == 0) continue;
    EXPECT_FLOAT_EQ(marks[0].X, c.first.X) << c.item.X << "," << c.item.Y;
    EXPECT_FLOAT_EQ(marks[0].Y, c.first.Y) << c.item.X << "," << c.item.Y;
    EXPECT_FLOAT_EQ(marks[0].Width, c.first.Width) << c.item.X << "," << c.item.Y;
    EXPECT_FLOAT_EQ(marks[0].Height, c.first.Height) << c.item.X << "," << c.item.Y;
  }
}

// Item groups: the panel's view goes to a wireless output; a wireless input "g" in sub-module S
// reaches two panels there (a group drawn with its dotted outline), one in U reaches one panel.
TEST_F(EditLayer, GroupsSelectTheirPanelsAndRepaintTheirOutline) {
  CInstModuleGui* rootPanel = root->GetFrontPanel();
  ASSERT_NE(rootPanel, nullptr);
  auto* out = static_cast<CInstWirelessOut*>(Place(root, TypeIds::WirelessOutStaticInt, 30, 2));
  out->SetWirelessName("g");
  out->GetInput(0)->SetType(ConnectorTypes::View);
  ASSERT_NE(root->CreateLink(rootPanel, 0, out, 0), nullptr);
  const auto sub = [&](const char* label, std::vector<RectF> views) {
    auto* m = static_cast<CInstCustom*>(Place(root, TypeIds::Custom, 6, 20));
    m->SetLabel(label);
    auto* in = static_cast<CInstWirelessIn*>(Place(m, TypeIds::WirelessInStatic, 2, 2));
    in->SetWirelessName("g");
    in->GetOutput(0)->SetType(ConnectorTypes::View);
    std::vector<CInstModuleGui*> fed;
    for (const RectF& view : views) {
      auto* panel = static_cast<CInstModuleGui*>(Place(m, TypeIds::ModuleGui_1191, 8, 2 + 4 * fed.size()));
      panel->SetViewRect(true, view);
      EXPECT_NE(m->CreateLink(in, 0, panel, 0), nullptr);
      fed.push_back(panel);
    }
    return std::pair{in, fed};
  };
  const auto [groupS, fedS] = sub("S", {RectF(2, 3, 10, 8), RectF(20, 15, 10, 8)});
  const auto [groupU, fedU] = sub("U", {RectF(25, 17, 6, 4)});  // over S's second panel
  const std::vector<CInstModuleGui*> inS = fedS, inU = fedU;
  out->Relink();
  layer = CGuiEditLayer(CItemHandle(root));
  ASSERT_EQ(layer.GetItems().size(), 3u);
  ASSERT_EQ(layer.GetGroups().size(), 2u);
  std::string shown;
  for (const CGuiItemGroup& group : layer.GetGroups()) shown += group.HasSeveralPanels() ? "2" : "1";
  EXPECT_EQ(shown, "21");
  const RectF bounds = layer.GetGroups()[0].GetBounds();
  EXPECT_FLOAT_EQ(bounds.X, 2);
  EXPECT_FLOAT_EQ(bounds.Y, 3);
  EXPECT_FLOAT_EQ(bounds.Width, 28);
  EXPECT_FLOAT_EQ(bounds.Height, 20);
  const auto selected = [&] {
    std::string names;
    for (const COwnerItemList& item : layer.GetSelection())
      names += item.owner == inS[0] ? "X" : item.owner == inS[1] ? "Y" : item.owner == inU[0] ? "Z" : "?";
    return names;
  };
  // A press on either panel of S selects both, in item order.
  EXPECT_TRUE(layer.SelectGroupAt(At(21, 16), z));
  EXPECT_EQ(selected(), "XY");
  ASSERT_NE(layer.GetActiveGroup(), nullptr);
  EXPECT_EQ(layer.GetActiveGroup()->GetGroup(), groupS);
  // Where U's panel lies over S's, the group listed last answers.
  EXPECT_TRUE(layer.SelectGroupAt(At(26, 18), z));
  EXPECT_EQ(selected(), "Z");
  EXPECT_EQ(layer.GetActiveGroup()->GetGroup(), groupU);
  // Between S's panels lies no group: the active one is forgotten, the selection stays.
  EXPECT_FALSE(layer.SelectGroupAt(At(15, 5), z));
  EXPECT_EQ(layer.GetActiveGroup(), nullptr);
  EXPECT_EQ(selected(), "Z");
  // With X selected alone the repaint reaches S's outline (down to Y's bottom right), and with Z
  // alone (a group of one panel) it does not.
  ASSERT_TRUE(layer.SelectOnlyAt(At(3, 4), z));
  ASSERT_EQ(selected(), "X");
  const PointF o = layer.GetPanelOrigin(z);
  RectF repaint = layer.GetSelectionRepaintRect(PointF(0, 0), z);
  EXPECT_GE(repaint.X + repaint.Width, o.X + 30 * z);
  EXPECT_GE(repaint.Y + repaint.Height, o.Y + 23 * z);
  ASSERT_TRUE(layer.SelectOnlyAt(At(30, 20), z));
  ASSERT_EQ(selected(), "Z");
  repaint = layer.GetSelectionRepaintRect(PointF(0, 0), z);
  EXPECT_GT(repaint.X, o.X + 20 * z);
  // The dotted outline of S's group runs along its top edge between the panels; nothing of U's.
  Gdiplus::Bitmap picture(400, 300, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&picture);
    g.Clear(0xFFFFFFFF);
    layer.ClearSelection();
    layer.Draw(&g, z, o, true);
  }
  // Pixels drawn in the rows y - 1 .. y + 1, between x0 and x1.
  const auto drawn = [&](int y, int x0, int x1) {
    int n = 0;
    for (int row = y - 1; row <= y + 1; ++row)
      for (int x = x0; x < x1; ++x) {
        Gdiplus::ARGB c = 0;
        picture.GetPixel(x, row, &c);
        n += ((c >> 16) & 0xFF) < 240 ? 1 : 0;
      }
    return n;
  };
  EXPECT_GT(drawn(static_cast<int>(3 * z), static_cast<int>(13 * z), static_cast<int>(19 * z)), 5);
  EXPECT_EQ(drawn(static_cast<int>(1.5f * z), static_cast<int>(13 * z), static_cast<int>(19 * z)), 0);
  // A group without its wireless input answers nothing.
  const CGuiItemGroup none(nullptr, nullptr);
  EXPECT_FALSE(none.HitTest(PointF(3, 4)));
  EXPECT_FALSE(none.HasSeveralPanels());
  EXPECT_FALSE(none.Contains(layer.GetItems()[0]));
}

}  // namespace
