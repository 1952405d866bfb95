// A module's panels in the schematic window: the outline of a panel switch grows or shrinks in
// steps that redraw what the module covers, an opening property panel pushes its module into the
// window and a closing one brings it back, a switch without animation redraws once; the editor's
// mouse and hit tests on the body reach the shown panel; a panel answers the window area of a
// control on the module's body.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/session/EditorSession.h"
#include "engine/Synth.h"
#include "look/DrawingHelpers.h"
#include "look/GdiplusNames.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "model/SchematicControlArea.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/RecordingView.h"

namespace {

using wb::test::Place;

// A module at (x, y) in the module that the schematic window shows (zoom 8, no scroll).
struct Window {
  CSynth synth;
  wb::test::CRecordingView view;
  CInstCustom* open = synth.GetRootModule();
  CInstCustom* module;
  Window(float x, float y) {
    EditorSessionOf(synth).SetSchematicView(&view);
    SessionOf(synth).SetCurrentModule(open);
    module = static_cast<CInstCustom*>(Place(open, TypeIds::Custom, x, y));
  }
  ~Window() { EditorSessionOf(synth).SetSchematicView(nullptr); }

  // A front panel of the module, 10 x 6 units, showing the content rectangle on the body.
  CInstModuleGui* AddPanel(const Gdiplus::RectF& content) {
    auto* panel = static_cast<CInstModuleGui*>(Place(module, TypeIds::ModuleGui_1191));
    panel->SetOutlineSize(Gdiplus::SizeF(10, 6));
    panel->SetContentRect(content, true);
    return panel;
  }
  // A view component of the kind Below at (1, 1) in the module, linked below the panel; null when
  // the link is refused.
  template <typename Below>
  Below* AddBelow(CInstModuleGui* panel) {
    auto* below = new Below(TypeIds::ViewArea, module, Gdiplus::PointF(1, 1));
    module->GetContents()->AddComponent(below);
    return module->CreateLink(panel, 0, below, 0) ? below : nullptr;
  }
};

// The settings a test changes, back to their defaults afterwards.
struct Animation {
  Animation(bool on, int speed) {
    wb::SetAnimateModules(on);
    wb::SetModuleAnimationSpeed(speed);
  }
  ~Animation() {
    wb::SetAnimateModules(true);
    wb::SetModuleAnimationSpeed(3);
  }
};

std::vector<int> Edges(const CPixelRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Each step redraws the union of the body before and after it (pixels of zoom 8), half a cell
// wider on every side; the width moves first, then the height, by the speed times the area's
// count of 400 cells.
TEST(ModulePanelWindow, AnimatedSwitchStepsTheOutline) {
  struct Case {
    Gdiplus::SizeF panel;
    int speed;
    std::vector<int> widths, heights;  // the outline after each step
  } cases[] = {
      {{20, 10}, 3, {9, 12, 15, 18, 20}, {6, 9, 10}},
      {{40, 30}, 3, {15, 24, 33, 40}, {12, 21, 30}},  // 1200 cells: steps of 3 x 3
      {{8, 5}, 0, {7, 8}, {4, 5}},                     // a speed of 0 still moves a cell a step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panel.Width << " x " << c.panel.Height);
    Animation animation(true, c.speed);
    Window w(10, 5);
    auto* panel = static_cast<CInstModuleGui*>(Place(w.module, TypeIds::ModuleGui_1191));
    panel->SetOutlineSize(c.panel);
    w.module->ChoosePanels(0);
    ASSERT_EQ(w.module->GetOutlineWidth(), 6);
    w.view.rects.clear();
    w.module->ToggleFrontPanel();
    std::vector<std::vector<int>> expected;
    int width = 6, height = 3;
    auto step = [&](int wNext, int hNext) {
      // The body's left edge is one cell left of the module's position.
      const int right = std::max(width, wNext), bottom = std::max(height, hNext);
      expected.push_back({9 * 8 - 4, 5 * 8 - 4, (9 + right) * 8 + 4, (5 + bottom) * 8 + 4});
      width = wNext, height = hNext;
    };
    for (int wNext : c.widths) step(wNext, height);
    for (int hNext : c.heights) step(width, hNext);
    std::vector<std::vector<int>> got;
    for (const CPixelRect& r : w.view.rects) got.push_back(Edges(r));
    EXPECT_EQ(got, expected);
    // The panel ends as it was, and shown.
    EXPECT_EQ(w.module->GetShownPanel(), panel);
    EXPECT_EQ(panel->GetOutlineSize().Width, c.panel.Width);
    EXPECT_EQ(panel->GetOutlineSize().Height, c.panel.Height);
    EXPECT_EQ(panel->GetLayout().content, Gdiplus::RectF(1, 1, c.panel.Width - 4, c.panel.Height - 2));
    // Back to the body: the same steps the other way.
    w.view.rects.clear();
    w.module->ToggleFrontPanel();
    EXPECT_EQ(w.view.rects.size(), c.widths.size() + c.heights.size());
    EXPECT_EQ(w.module->GetOutlineWidth(), 6);
    EXPECT_EQ(w.module->GetOutlineHeight(), 3);
  }
}

// A property panel 20 cells wide opening 4 cells from the window's right edge (25 cells of 8
// pixels): each width step moves the module left by the cells it reaches beyond the edge, plus
// one; closing moves it back by the step's cells until it stands where it stood.
TEST(ModulePanelWindow, PropertyPanelMakesRoomAndGivesItBack) {
  Animation animation(true, 3);
  Window w(20, 5);
  w.view.client = Gdiplus::SizeF(200, 400);
  Place(w.module, TypeIds::ModuleGui_1192);
  ASSERT_EQ(w.module->GetShownPanel(), nullptr);
  w.module->TogglePropertyPanel();
  ASSERT_TRUE(w.module->IsShowingPropertyPanel());
  // Widths 9, 12, 15, 18, 20 end at x 16, 13, 10, 7, 5.
  EXPECT_EQ(w.module->GetX(), 5);
  EXPECT_EQ(w.module->GetOpenShift(), std::make_pair(15, 0));
  EXPECT_LE((w.module->GetX() - 1 + w.module->GetOutlineWidth()) * 8, 200);
  w.module->TogglePropertyPanel();
  EXPECT_EQ(w.module->GetShownPanel(), nullptr);
  EXPECT_EQ(w.module->GetX(), 20);
  EXPECT_EQ(w.module->GetOpenShift(), std::make_pair(0, 0));
}

// Without animation the property switch redraws once: the union of the old and new bodies, half
// a cell wider; the front-panel switch just changes the face.
TEST(ModulePanelWindow, SwitchWithoutAnimationRedrawsOnce) {
  Animation animation(false, 3);
  Window w(10, 5);
  w.view.offset = Gdiplus::PointF(16, 8);
  Place(w.module, TypeIds::ModuleGui_1192);
  w.module->TogglePropertyPanel();
  ASSERT_EQ(w.view.rects.size(), 1u);
  EXPECT_EQ(Edges(w.view.rects[0]), std::vector<int>({72 - 4 - 16, 40 - 4 - 8, 72 + 160 + 4 - 16, 40 + 64 + 4 - 8}));
  EXPECT_EQ(w.module->GetOutlineWidth(), 20);
  auto* front = static_cast<CInstModuleGui*>(Place(w.module, TypeIds::ModuleGui_1191));
  w.module->ChoosePanels(0);
  w.view.rects.clear();
  w.module->ToggleFrontPanel();
  EXPECT_EQ(w.module->GetShownPanel(), front);
  EXPECT_TRUE(w.view.rects.empty());
}

// A view below the panel that records what reaches it.
struct Recorder : CInst {
  using CInst::CInst;
  void L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* event, WORD) override { points.emplace_back(event->m_x, event->m_y); }
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD, Gdiplus::PointF* point, WORD) override {
    asked.push_back(*point);
    return point->X < 1 ? &info : nullptr;
  }
  std::vector<Gdiplus::PointF> points, asked;
  CMousePositionInfo info;
};

TEST(ModulePanelWindow, BodyMouseAndHitTestsReachTheShownPanel) {
  Window w(10, 5);
  CInstModuleGui* panel = w.AddPanel(Gdiplus::RectF(2, 1, 4, 3));
  auto* below = w.AddBelow<Recorder>(panel);
  ASSERT_NE(below, nullptr);
  // Points relative to the module: inside the content rectangle {2, 1, 4, 3} only.
  EXPECT_TRUE(w.module->ContainsPoint(2, 1));
  EXPECT_FALSE(w.module->ContainsPoint(6, 1));
  EXPECT_EQ(w.module->GetItemAt(Gdiplus::PointF(2.5f, 1.5f)), &below->info);
  EXPECT_EQ(w.module->GetItemAt(Gdiplus::PointF(4, 2)), nullptr);   // below answers nothing there
  EXPECT_EQ(w.module->GetItemAt(Gdiplus::PointF(6, 2)), nullptr);   // right of the content
  EXPECT_EQ(w.module->GetItemAt(Gdiplus::PointF(1.9f, 2)), nullptr);  // left of it
  ASSERT_EQ(below->asked.size(), 2u);
  EXPECT_EQ(below->asked[0], Gdiplus::PointF(0.5f, 0.5f));
  EXPECT_EQ(below->asked[1], Gdiplus::PointF(2, 1));
  // An editor press in the schematic's cells reaches the view relative to the content.
  CGuiMouseEvent event;
  event.m_kind = CGuiMouseEvent::LeftDown;
  event.m_x = 13;
  event.m_y = 7;
  w.module->OnMouse(&event);
  ASSERT_EQ(below->points.size(), 1u);
  EXPECT_EQ(below->points[0], Gdiplus::PointF(1, 1));
  EXPECT_EQ(event.m_x, 13);
  // Without a shown panel nothing answers.
  w.module->ChoosePanels(0);
  EXPECT_FALSE(w.module->ContainsPoint(2, 1));
  EXPECT_EQ(w.module->GetItemAt(Gdiplus::PointF(2.5f, 1.5f)), nullptr);
  w.module->OnMouse(&event);
  EXPECT_EQ(below->points.size(), 1u);
}

// A control below a panel on the module's body: the area moves by the module's position and the
// content's, scaled by the window's zoom and moved by its scroll. Only a module inside the open
// module has a place in the window.
TEST(ModulePanelWindow, WindowAreaOnTheModuleBody) {
  Window w(10, 5);
  w.view.zoom = 16;
  w.view.offset = Gdiplus::PointF(32, 8);
  CInstModuleGui* panel = w.AddPanel(Gdiplus::RectF(2, 1, 4, 3));
  Gdiplus::RectF area(0.5f, 1, 2, 1.5f);
  const CSchematicControlArea* answer = panel->R2L_GetWndArea(panel->NewTriggerId(), &area, 3, 0);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->owner, panel);
  EXPECT_EQ(answer->zoom, 3);
  EXPECT_EQ(answer->area, Gdiplus::RectF((0.5f + 10 + 2) * 16 - 32, (1 + 5 + 1) * 16 - 8, 32, 24));
  // The area asked for is left as it was.
  EXPECT_EQ(area, Gdiplus::RectF(0.5f, 1, 2, 1.5f));
  // A module one level deeper, and a window that is gone.
  auto* inner = static_cast<CInstCustom*>(Place(w.module, TypeIds::Custom));
  auto* deeper = static_cast<CInstModuleGui*>(Place(inner, TypeIds::ModuleGui_1191));
  EXPECT_EQ(deeper->R2L_GetWndArea(deeper->NewTriggerId(), &area, 1, 0), nullptr);
  EditorSessionOf(w.synth).SetSchematicView(nullptr);
  EXPECT_EQ(panel->R2L_GetWndArea(panel->NewTriggerId(), &area, 1, 0), nullptr);
}

// A view below the panel that counts its draws and the clip of each.
struct Painter : CInst {
  using CInst::CInst;
  void L2R_TriggerIdDraw(DWORD, Gdiplus::Graphics* g, Gdiplus::PointF*, float, const Gdiplus::RectF* clip, int flags,
                         WORD) override {
    clips.push_back(clip ? *clip : Gdiplus::RectF());
    this->flags.push_back(flags);
    Gdiplus::SolidBrush fill(colour);
    g->FillRectangle(&fill, Gdiplus::RectF(0, 0, 1000, 1000));
  }
  std::vector<Gdiplus::RectF> clips;
  std::vector<int> flags;
  Gdiplus::ARGB colour = 0xFFFF0000;
};

// The panel on the module's body is drawn from its kept picture: made whole at the first draw and
// at a new size, drawn again only in the part a draw with bit 0x100 names; a request of kind 2
// takes the kept picture as it is. In a product only the panels of modules directly in the shown
// module keep their picture.
TEST(ModulePanelWindow, PanelOnTheBodyKeepsItsPicture) {
  StartupGdiplus();
  Window w(10, 5);
  CInstModuleGui* panel = w.AddPanel(Gdiplus::RectF(1, 1, 4, 3));
  auto* below = w.AddBelow<Painter>(panel);
  ASSERT_NE(below, nullptr);
  Gdiplus::Bitmap target(200, 200, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&target);
  auto pixel = [&](int x, int y) {
    Gdiplus::ARGB p = 0;
    target.GetPixel(x, y, &p);
    return p;
  };
  struct Step {
    float zoom;
    int flags;
    bool clipped;            // the part (2, 2, 4, 4) of the panel's pixels
    size_t draws;            // draws below the panel so far
    Gdiplus::RectF lastClip;
  } steps[] = {
      {8, 0, false, 1, {0, 0, 32, 24}},      // made whole
      {8, 0, false, 1, {0, 0, 32, 24}},      // kept
      {8, 0x100, true, 2, {2, 2, 4, 4}},     // the named part again
      {8, 0x100, false, 3, {0, 0, 32, 24}},  // the whole again
      {8, 2, false, 3, {0, 0, 32, 24}},      // kind 2: the kept picture
      {16, 0, false, 4, {0, 0, 64, 48}},     // a new size: made whole
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.zoom << " " << s.flags << " " << s.clipped);
    const Gdiplus::RectF part(2, 2, 4, 4);
    panel->DrawPanel(Gdiplus::PointF(1, 1), &g, s.zoom, s.clipped ? &part : nullptr, s.flags);
    ASSERT_EQ(below->clips.size(), s.draws);
    EXPECT_EQ(below->clips.back(), s.lastClip);
  }
  // The picture shows what was drawn last where it was drawn: at (zoom x position).
  below->colour = 0xFF0000FF;
  g.Clear(0);
  const Gdiplus::RectF part(2, 2, 4, 4);
  panel->DrawPanel(Gdiplus::PointF(1, 1), &g, 16, &part, 0x100);
  EXPECT_EQ(pixel(16 + 3, 16 + 3), 0xFF0000FFu);  // the part drawn again, and only it is drawn
  EXPECT_EQ(pixel(16 + 10, 16 + 10), 0u);
  g.Clear(0);
  panel->DrawPanel(Gdiplus::PointF(1, 1), &g, 16, nullptr, 0);
  EXPECT_EQ(pixel(16 + 3, 16 + 3), 0xFF0000FFu);
  EXPECT_EQ(pixel(16 + 10, 16 + 10), 0xFFFF0000u);  // the rest kept from before
  // In a product: kept directly in the shown module, drawn each time one level deeper.
  wb::ScopedRunMode product(2);
  const size_t before = below->clips.size();
  panel->DrawPanel(Gdiplus::PointF(1, 1), &g, 16, nullptr, 0);
  panel->DrawPanel(Gdiplus::PointF(1, 1), &g, 16, nullptr, 0);
  EXPECT_EQ(below->clips.size(), before);
  // Once the module is not in the shown module, the kept picture goes after its last draw.
  SessionOf(w.synth).SetCurrentModule(nullptr);
  for (int k = 0; k < 3; ++k) panel->DrawPanel(Gdiplus::PointF(1, 1), &g, 16, nullptr, 0);
  EXPECT_EQ(below->clips.size(), before + 2);
}

}  // namespace
