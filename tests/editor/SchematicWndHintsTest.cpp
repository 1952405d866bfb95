// What the pointer's place shows in the schematic window: the cursor, the tooltip and the two
// status lines, decided after each move, as a table of places and gestures.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/controls/GraphicsControlWnd.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "tests/support/TestKinds.h"

namespace {

TEST(SchematicWndHints, EachPlaceAndGestureShowsItsCursorTipAndStatus) {
  Gdiplus::Startup();
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  wb::CHeadlessMessageLoop loop;
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  const float at[3][2] = {{4, 4}, {20, 4}, {36, 4}};
  CInst* items[3];
  for (int i = 0; i < 3; ++i) items[i] = s.Add(wb::CreateComponentChecked(TypeIds::AllAdd, s.root(), at[i]));
  {
    CSchematicWnd wnd;
    ASSERT_TRUE(wnd.Create(RECT{0, 0, 600, 400}, nullptr, 0, true));
    SessionOf(s.synth).SetCurrentModule(s.root());
    wnd.AttachSynth(&s.synth);
    CSchematicView& view = wnd.GetView();
    const float z = view.GetZoom();
    const auto move = [&](float x, float y) {
      wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<int>(x), static_cast<int>(y)));
      loop.PumpMessages();
      return wnd.Overlays().GetLastHints();
    };
    const auto select = [&](int n) {
      view.ClearSelection();
      for (int i = 0; i < n; ++i) view.SetSelected(CItemHandle(items[i]), true);
    };
    const Gdiplus::RectF second = view.ViewToClientRect(CItemHandle(items[1]).GetRect(z));

    // Empty space with three selected: their number.
    select(3);
    CSchematicWnd::CHints h = move(500, 300);
    EXPECT_EQ(h.cursor, IDC_ARROW);
    EXPECT_EQ(h.text, CString("3 Components Selected"));
    EXPECT_TRUE(h.tip.IsEmpty());
    // One selected: its kind and help; a hovered unselected item: its info as the tip, whose first
    // line becomes the title.
    select(1);
    h = move(second.X + second.Width / 2, second.Y + 2);
    EXPECT_EQ(h.cursor, 5014u);
    EXPECT_EQ(h.tip, CItemHandle(items[1]).GetInfoText());
    EXPECT_EQ(h.title, items[1]->GetName());
    EXPECT_FALSE(wnd.Gestures().GetToolTip().GetLines().empty());
    h = move(500, 301);
    EXPECT_EQ(h.title, "Selected Component: " + items[0]->GetName());
    EXPECT_EQ(h.text, CItemHandle(items[0]).GetTypeHelp());
    // An action-bar button: its hint split into title and text, its name as the tip.
    const Gdiplus::RectF button = view.ViewToClientRect(view.ActionBar().GetActionBarButtonRect(0));
    h = move(button.X + button.Width / 2, button.Y + button.Height / 2);
    EXPECT_EQ(h.tip, CString("Delete"));
    EXPECT_EQ(h.title, CString("Delete"));
    EXPECT_EQ(h.text, CString("Deletes the selected components and their links"));
    // Gestures decide alone.
    const struct {
      int mode;
      HCURSOR cursor;
    } gestures[] = {{CSchematicWnd::kPanning, 5005},     {CSchematicWnd::kResizingItem, IDC_SIZENWSE},
                    {CSchematicWnd::kRubberBand, IDC_ARROW}, {CSchematicWnd::kMovingLinkPoint, 5001},
                    {CSchematicWnd::kPanelAlignment, 5017}};
    for (const auto& g : gestures) {
      wnd.Gestures().SetDragMode(g.mode);
      EXPECT_EQ(wnd.Overlays().DecideHints(POINT{500, 300}).cursor, g.cursor) << g.mode;
    }
    // A panel's edge and a panel item's corner: the sizing cursor along the way they move.
    const struct {
      int mode, edge, corner;
      HCURSOR cursor;
    } handles[] = {{CSchematicWnd::kResizingPanel, 1, 0, IDC_SIZEWE},      {CSchematicWnd::kResizingPanel, 4, 0, IDC_SIZEWE},
                   {CSchematicWnd::kResizingPanel, 2, 0, IDC_SIZENS},      {CSchematicWnd::kResizingPanel, 8, 0, IDC_SIZENS},
                   {CSchematicWnd::kResizingPanelItem, 1, 1, IDC_SIZENWSE}, {CSchematicWnd::kResizingPanelItem, 1, 8, IDC_SIZENWSE},
                   {CSchematicWnd::kResizingPanelItem, 1, 2, IDC_SIZENESW}, {CSchematicWnd::kResizingPanelItem, 1, 4, IDC_SIZENESW}};
    for (const auto& g : handles) {
      wnd.Gestures().SetDragMode(g.mode);
      wnd.Gestures().SetResizeHandles(g.edge, g.corner);
      EXPECT_EQ(wnd.Overlays().DecideHints(POINT{500, 300}).cursor, g.cursor) << g.mode << " " << g.edge << " " << g.corner;
    }
    wnd.Gestures().SetDragMode(CSchematicWnd::kIdle);
    // The left Alt key held: ready to pan.
    wnd.PostMessage(WM_KEYDOWN, VK_MENU, 1);
    loop.PumpMessages();
    EXPECT_EQ(wnd.Overlays().DecideHints(POINT{500, 300}).cursor, 5006u);
    wnd.PostMessage(WM_KEYUP, VK_MENU, 1);
    loop.PumpMessages();
    wnd.AttachSynth(nullptr);
  }
  wb::SetWindowBackend(nullptr);
}

}  // namespace
