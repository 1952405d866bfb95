// The schematic window's input on the headless window layer: a right double-click stands for the
// second press and runs the press handling once (its menu shows once, not twice), and outside the
// editor no menu opens; in an exported executable a right press nobody took goes to the parent
// window; the front-panel item menu in an unlocked panel; the long label of a module's connector
// as a rename target; the Space and X keys.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "editor/controls/GuiEditLayer.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "editor/actions/UndoHistory.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/ModuleContents.h"
#include "platform/Menu.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

namespace {

// A window whose application supplies every context menu with one entry.
class CMenuWnd : public CSchematicWnd {
 protected:
  bool LoadContextMenu(int id, CMenu& menu) override {
    menu.AppendItem(static_cast<UINT>(id), "entry");
    return true;
  }
};

TEST(SchematicWndInput, RightDoubleClickShowsTheMenuOnce) {
  Gdiplus::Startup();
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  wb::CHeadlessMessageLoop loop;
  for (int mode : {0, 3}) {
    wb::ScopedRunMode run(mode);
    wbtest::Schematic s{false};
    auto* module = new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0));
    s.root()->GetContents()->AddComponent(module);
    module->SetPosition(10, 10);
    std::vector<UINT> shown;
    CMenu::Tracker old = CMenu::SetTracker([&](const CMenu& menu, POINT, CWnd*) {
      shown.push_back(menu.GetItems().front().first);
      return 0u;
    });
    {
      CMenuWnd wnd;
      ASSERT_TRUE(wnd.Create(RECT{0, 0, 400, 300}, nullptr, 0, true));
      SessionOf(s.synth).SetCurrentModule(s.root());
      wnd.AttachSynth(&s.synth);
      // On the module (the background menu is 103, the component's 104), then on empty space.
      for (LPARAM at : {MAKELPARAM(88, 88), MAKELPARAM(300, 250)}) {
        wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
        wnd.SendMessage(WM_RBUTTONUP, 0, at);
        wnd.SendMessage(WM_RBUTTONDBLCLK, MK_RBUTTON, at);
        wnd.SendMessage(WM_RBUTTONUP, 0, at);
      }
      wnd.AttachSynth(nullptr);
      SessionOf(s.synth).SetCurrentModule(nullptr);
      wnd.DestroyWindow();
    }
    CMenu::SetTracker(std::move(old));
    if (mode == 0) {
      // On empty space the double-click opens the parent (there is none at the top) and then
      // stands for the press.
      EXPECT_EQ(shown, (std::vector<UINT>{104, 104, 103, 103}));
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
  wb::SetWindowBackend(nullptr);
}

// A window of ours that keeps the messages it is sent.
class CRecordingWnd : public CWnd {
 public:
  std::vector<std::pair<UINT, LPARAM>> heard;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RBUTTONDOWN) heard.emplace_back(message, lParam);
    if (message == WM_COMMAND) heard.emplace_back(message, static_cast<LPARAM>(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

using wb::test::Place;

// The window inside a parent window of ours, 10 pixels right and 20 down, on a root module that
// holds module m (at 10, 10) with a front panel and an inner input labelled "gain"; the panel
// shows the panel of m's sub-module S at (2, 3), 6 x 4 units, through the wireless group "g".
struct WindowInput : ::testing::Test {
  WindowInput() {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    module = static_cast<CInstCustom*>(Place(s.root(), TypeIds::Custom, 10, 10));
    Place(module, TypeIds::AllIn, 2, 4)->SetLabel("gain");
    auto* panel = static_cast<CInstModuleGui*>(Place(module, TypeIds::ModuleGui_1191, 2, 2));
    panel->SetViewRect(true, Gdiplus::RectF(0, 0, 20, 10));
    auto* out = static_cast<CInstWirelessOut*>(Place(module, TypeIds::WirelessOutStaticInt, 30, 2));
    out->SetWirelessName("g");
    out->GetInput(0)->SetType(ConnectorTypes::View);
    EXPECT_NE(module->CreateLink(panel, 0, out, 0), nullptr);
    auto* sub = static_cast<CInstCustom*>(Place(module, TypeIds::Custom, 6, 20));
    auto* in = static_cast<CInstWirelessIn*>(Place(sub, TypeIds::WirelessInStatic, 2, 2));
    in->SetWirelessName("g");
    in->GetOutput(0)->SetType(ConnectorTypes::View);
    subPanel = static_cast<CInstModuleGui*>(Place(sub, TypeIds::ModuleGui_1191, 8, 2));
    subPanel->SetViewRect(true, Gdiplus::RectF(2, 3, 6, 4));
    EXPECT_NE(sub->CreateLink(in, 0, subPanel, 0), nullptr);
    out->Relink();
    module->RebuildConnectors();
    module->ChoosePanels(254);
    module->Resize(Gdiplus::SizeF(static_cast<float>(module->GetOutlineWidth()) + 2.0f,
                                  static_cast<float>(module->GetOutlineHeight())));
    EXPECT_TRUE(parent.Create(RECT{0, 0, 800, 600}, nullptr, 0, true, true));
  }
  ~WindowInput() override {
    parent.DestroyWindow();
    wb::SetWindowBackend(nullptr);
  }
  // Runs the body with the window made and bound to the root.
  template <typename Body>
  void WithWindow(CSchematicWnd& wnd, Body body) {
    ASSERT_TRUE(wnd.Create(RECT{10, 20, 610, 420}, &parent, 0, true));
    SessionOf(s.synth).SetCurrentModule(s.root());
    wnd.AttachSynth(&s.synth);
    body();
    wnd.AttachSynth(nullptr);
    SessionOf(s.synth).SetCurrentModule(nullptr);
    wnd.DestroyWindow();
  }
  wb::CHeadlessMessageLoop loop;
  // A client point at grid (x, y) of m's panel, as the edit layer places it.
  LPARAM AtPanel(CSchematicWnd& wnd, float x, float y) {
    const float z = wnd.GetView().GetZoom();
    const Gdiplus::RectF r = CGuiEditLayer(CItemHandle(module)).GetPanelRect(CItemHandle(module), z, true);
    const Gdiplus::PointF p = wnd.GetView().ViewToClient(Gdiplus::PointF(r.X + x * z, r.Y + y * z));
    return MAKELPARAM(static_cast<int>(p.X), static_cast<int>(p.Y));
  }
  wbtest::Schematic s{false};
  CInstCustom* module = nullptr;
  CInstModuleGui* subPanel = nullptr;
  CRecordingWnd parent;
};

TEST_F(WindowInput, RightPressInAnExecutableGoesToTheParentInItsPixels) {
  for (int mode : {0, 1, 3}) {
    SCOPED_TRACE(mode);
    wb::ScopedRunMode run(mode);
    parent.heard.clear();
    CMenu::Tracker old = CMenu::SetTracker([](const CMenu&, POINT, CWnd*) { return 0u; });
    CMenuWnd wnd;
    WithWindow(wnd, [&] { wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 250)); });
    CMenu::SetTracker(std::move(old));
    using Heard = std::vector<std::pair<UINT, LPARAM>>;
    const Heard want = mode == 1 ? Heard{{WM_RBUTTONDOWN, MAKELPARAM(310, 270)}} : Heard{};
    EXPECT_EQ(parent.heard, want);
  }
}

// A toolbox with 120 recently used items and no favourites.
class CListsToolbox : public ISchematicToolbox {
 public:
  void AttachSchematicWnd(ISchematicInsertTarget*) override {}
  void RedrawItems() override {}
  bool IsOverItems(POINT) const override { return false; }
  std::vector<CString> GetMenuItemNames(bool recent) const override {
    std::vector<CString> names;
    for (int k = 0; recent && k < 120; ++k) names.push_back(CString("item ") + CString(std::to_string(k).c_str()));
    return names;
  }
};

// The background menu as an application gives it: two submenus with a placeholder each.
class CBackgroundMenuWnd : public CSchematicWnd {
 protected:
  bool LoadContextMenu(int id, CMenu& menu) override {
    if (id != 103) return false;
    menu.AppendSubMenu("Favourites").AppendItem(1, "placeholder");
    menu.AppendSubMenu("Recent").AppendItem(2, "placeholder");
    menu.AppendItem(3, "Undo");
    return true;
  }
};

TEST_F(WindowInput, TheBackgroundMenuListsAtMost99RecentItems) {
  wb::ScopedRunMode run(0);
  std::vector<UINT> favourites, recent;
  CMenu::Tracker old = CMenu::SetTracker([&](const CMenu& menu, POINT, CWnd*) {
    for (const auto& [id, text] : menu.GetSubMenu(0)->GetItems()) favourites.push_back(id);
    for (const auto& [id, text] : menu.GetSubMenu(1)->GetItems()) recent.push_back(id);
    EXPECT_EQ(menu.GetSubMenu(1)->GetItems().front().second, "item 0");
    return 0u;
  });
  CBackgroundMenuWnd wnd;
  CListsToolbox toolbox;
  WithWindow(wnd, [&] {
    wnd.SetToolbox(&toolbox);
    wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(500, 350));
    wnd.SetToolbox(nullptr);
  });
  CMenu::SetTracker(std::move(old));
  EXPECT_EQ(favourites, std::vector<UINT>{1});  // no favourites: the placeholder stays
  ASSERT_EQ(recent.size(), 99u);
  EXPECT_EQ(recent.front(), 10200u);
  EXPECT_EQ(recent.back(), 10298u);
}

TEST_F(WindowInput, RightPressInAnUnlockedPanelShowsTheFrontPanelItemMenu) {
  wb::ScopedRunMode run(0);
  std::vector<UINT> shown;
  CMenu::Tracker old = CMenu::SetTracker([&](const CMenu& menu, POINT, CWnd*) {
    shown.push_back(menu.GetItems().front().first);
    return 0u;
  });
  CMenuWnd wnd;
  WithWindow(wnd, [&] {
    CSchematicView& view = wnd.GetView();
    const CItemHandle m(module);
    const float z = view.GetZoom();
    const Gdiplus::RectF panel = CGuiEditLayer(m).GetPanelRect(m, z, true);
    const Gdiplus::PointF inside = view.ViewToClient(Gdiplus::PointF(panel.X + panel.Width / 2, panel.Y + panel.Height / 2));
    const LPARAM at = MAKELPARAM(static_cast<int>(inside.X), static_cast<int>(inside.Y));
    wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);  // selects m: its component menu
    m.Panels().TogglePanelShown();                    // "Toggle Edit Panel"
    wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    EXPECT_EQ(wnd.PanelEditing().GetEditLayer().GetRoot().GetItem(), module);
    EXPECT_TRUE(wnd.PanelEditing().GetEditLayer().GetSelection().empty());
    // Over S's panel, its group is selected before the menu shows.
    wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, AtPanel(wnd, 4, 4));
    ASSERT_EQ(wnd.PanelEditing().GetEditLayer().GetSelection().size(), 1u);
    EXPECT_EQ(wnd.PanelEditing().GetEditLayer().GetSelection().front().owner, subPanel);
    m.Panels().TogglePanelShown();
    wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
  });
  CMenu::SetTracker(std::move(old));
  EXPECT_EQ(shown, (std::vector<UINT>{104, 106, 106, 104}));
}

TEST_F(WindowInput, CtrlClickOnTheCoordinatesLabelSwitchesItsUnitWithoutAnEdit) {
  wb::ScopedRunMode run(0);
  CSchematicWnd wnd;
  CUndoHistory history;
  WithWindow(wnd, [&] {
    wnd.Commands().SetUndoHistory(&history);
    const CItemHandle m(module);
    wnd.GetView().SetSelected(m, true);
    m.Panels().TogglePanelShown();
    // A click selects S's panel; its label (pixels at first) lies above it.
    const LPARAM onS = AtPanel(wnd, 4, 4);
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, onS);
    wnd.SendMessage(WM_LBUTTONUP, 0, onS);
    ASSERT_EQ(wnd.PanelEditing().GetEditLayer().GetSelection().size(), 1u);
    const float z = wnd.GetView().GetZoom();
    const Gdiplus::RectF label = wnd.PanelEditing().GetEditLayer().GetCoordinatesRect(z);
    const LPARAM onLabel = AtPanel(wnd, (label.X + 2) / z, (label.Y + label.Height / 2) / z);
    EXPECT_TRUE(wnd.PanelEditing().GetPanelEditLayers().GetPixels());
    for (const bool pixels : {false, true}) {
      wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, onLabel);
      EXPECT_EQ(wnd.Gestures().GetDragMode(), CSchematicWnd::kPanelUnit);
      wnd.SendMessage(WM_LBUTTONUP, MK_CONTROL, onLabel);
      EXPECT_EQ(wnd.PanelEditing().GetPanelEditLayers().GetPixels(), pixels);
      EXPECT_EQ(wnd.Gestures().GetDragMode(), CSchematicWnd::kIdle);
    }
    EXPECT_EQ(history.GetUndoCount(), 0u);
    wnd.Commands().SetUndoHistory(nullptr);
  });
}

TEST_F(WindowInput, PressOnAModuleConnectorsLongLabelRenamesIt) {
  wb::ScopedRunMode run(0);
  CSchematicWnd wnd;
  WithWindow(wnd, [&] {
    CSchematicView& view = wnd.GetView();
    const CItemHandle m(module);
    ASSERT_TRUE(m.Connectors().CanRenameConnector(0));
    const Gdiplus::RectF label = view.ViewToClientRect(view.GetLongLabelRect(m, 0));
    const LPARAM at = MAKELPARAM(static_cast<int>(label.X + label.Width / 2), static_cast<int>(label.Y + label.Height / 2));
    // Not selected: the long label is not shown and takes nothing.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    wnd.SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(wnd.Gestures().GetRenameEdit().IsOpen());
    view.SetSelected(m, true);
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(wnd.Gestures().GetRenameEdit().IsOpen());
    EXPECT_EQ(wnd.Overlays().GetEditItem().GetItem(), module);
    EXPECT_EQ(wnd.Overlays().GetEditConnectorIndex(), 0);
    EXPECT_EQ(wnd.Gestures().GetDragMode(), CSchematicWnd::kIdle);
    wnd.SendMessage(WM_LBUTTONUP, 0, at);
  });
}

TEST_F(WindowInput, SpaceGoesToTheMainWindowAndXHidesTheEditMarks) {
  wb::ScopedRunMode run(0);
  CSchematicWnd wnd;
  WithWindow(wnd, [&] {
    wb::SetMainWindow(parent.GetSafeHwnd());
    wnd.SendMessage(WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_FALSE(wnd.Commands().WasLastKeyUsed());
    EXPECT_EQ(parent.heard, (std::vector<std::pair<UINT, LPARAM>>{{WM_COMMAND, 10115}}));
    wnd.SendMessage(WM_KEYDOWN, 'X', 1);
    EXPECT_TRUE(wnd.Commands().WasLastKeyUsed());
    EXPECT_TRUE(wnd.PanelEditing().GetEditLayer().IsHidden());
    wnd.SendMessage(WM_KEYDOWN, 'X', 1);
    EXPECT_FALSE(wnd.PanelEditing().GetEditLayer().IsHidden());
    wb::SetMainWindow(nullptr);
  });
}

}  // namespace
