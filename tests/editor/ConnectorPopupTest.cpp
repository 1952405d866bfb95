// The connector pop-up: its button layout for the kinds of connector, its press and release
// rules, and a type chosen in it as one edit of the schematic window that Ctrl+Z takes back to
// the same saved bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "editor/actions/UndoHistory.h"
#include "editor/controls/ConnectorPopup.h"
#include "editor/window/SchematicWnd.h"
#include "engine/AudioRoad.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/HintReceiver.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

namespace {

using Gdiplus::RectF;

using wb::test::Place;

struct ConnectorPopup : ::testing::Test {
  ConnectorPopup() {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    module = static_cast<CInstCustom*>(Place(s.root(), TypeIds::Custom, 10, 10));
    in = Place(module, TypeIds::AllIn, 2, 4);
    add = Place(module, TypeIds::AllAdd, 12, 4);
    ruby = static_cast<CInstRubyEdit*>(Place(module, TypeIds::RubyEdit, 12, 20));
    ruby->SetConnectors({{ConnectorTypes::Float, "x"}, {ConnectorTypes::Int, "n"}}, {{ConnectorTypes::Float, "y"}});
    ruby->SetOff(true, false);
    module->RebuildConnectors();
    SessionOf(s.synth).SetCurrentModule(module);
    AudioRoadOf(s.synth).ApplyChanges(false, false, true);
  }
  ~ConnectorPopup() override {
    SessionOf(s.synth).SetCurrentModule(nullptr);
    wb::SetWindowBackend(nullptr);
  }
  // The window rectangle the pop-up asks for at (0, 0).
  static SIZE SizeOf(const CIOModifierWnd& popup) {
    float right = 0, bottom = 0;
    for (const auto& b : popup.GetButtons()) {
      right = std::max(right, b->GetRect().X + b->GetRect().Width);
      bottom = std::max(bottom, b->GetRect().Y + b->GetRect().Height);
    }
    return SIZE{static_cast<LONG>(right) + 5, static_cast<LONG>(bottom) + 5};
  }
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop{true};
  wbtest::Schematic s{false};
  CInstCustom* module = nullptr;
  CInst *in = nullptr, *add = nullptr;
  CInstRubyEdit* ruby = nullptr;
};

TEST_F(ConnectorPopup, LayoutByKindOfConnector) {
  const int moduleInputTypes = static_cast<int>(CItemHandle(in).Connectors().GetConnectorTypes(0).size());
  ASSERT_EQ(moduleInputTypes, 40);
  struct Case {
    const char* name;
    CItemHandle item;
    int connector;
    bool column;
    int commands;  // command buttons
    float firstTypeX;
  };
  const float s16 = 16;  // the command buttons' side where the style gives none
  const Case cases[] = {
      {"module input component", CItemHandle(in), 0, false, 0, 3},
      // A module's connector may be renamed (its inner input's label), nothing more.
      {"module's input", CItemHandle(module), 0, true, 1, s16 + 10},
      {"Ruby input", CItemHandle(ruby), 0, true, 5, s16 + 10},
  };
  for (const Case& c : cases) {
    CIOModifierWnd popup(nullptr, c.item, c.connector);
    popup.BuildButtons();
    EXPECT_EQ(popup.HasCommandColumn(), c.column) << c.name;
    const auto& buttons = popup.GetButtons();
    const int commands = static_cast<int>(std::count_if(buttons.begin(), buttons.end(), [](const auto& b) {
      return b->GetId() != kConnectorTypeButtonId;
    }));
    EXPECT_EQ(commands, c.commands) << c.name;
    const auto first = std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b->GetId() == kConnectorTypeButtonId; });
    ASSERT_NE(first, buttons.end()) << c.name;
    EXPECT_EQ((*first)->GetRect().X, c.firstTypeX) << c.name;
    EXPECT_EQ((*first)->GetRect().Y, 3) << c.name;
    // Command buttons one below the other, s + 4 apart, from (3, 3).
    for (int k = 0; k < commands; ++k) {
      EXPECT_EQ(buttons[static_cast<size_t>(k)]->GetRect().X, 3) << c.name;
      EXPECT_EQ(buttons[static_cast<size_t>(k)]->GetRect().Y, 3 + k * (s16 + 4)) << c.name;
    }
  }
  // A module input's 40 types: 16 rows in 12 groups, 11 separators, a 76 x 441 window.
  CIOModifierWnd popup(nullptr, CItemHandle(in), 0);
  popup.BuildButtons();
  EXPECT_EQ(SizeOf(popup), (SIZE{76, 441}));
  ASSERT_EQ(popup.GetSeparators().size(), 11u);
  // The first group (20, 51, 21) fills one row: its separator lies 3 below the row's buttons,
  // the next group begins 4 below it. The second group (6 types) fills two rows.
  EXPECT_EQ(popup.GetSeparators()[0], 3 + 22 + 3);
  EXPECT_EQ(popup.GetButtons()[3]->GetRect().Y, popup.GetSeparators()[0] + 4);
  EXPECT_EQ(popup.GetSeparators()[1], popup.GetButtons()[8]->GetRect().Y + 22 + 3);
}

TEST_F(ConnectorPopup, TypesTheConnectorMayNotTakeLeaveNoGapsAndEmptyGroupsNoSeparator) {
  // The Ruby component's script types: each group keeps only its allowed types.
  CIOModifierWnd popup(nullptr, CItemHandle(ruby), 0);
  popup.BuildButtons();
  const auto allowed = CItemHandle(ruby).Connectors().GetConnectorTypes(0);
  std::vector<const CGOIOModifierBtn*> types;
  for (const auto& b : popup.GetButtons())
    if (b->GetId() == kConnectorTypeButtonId) types.push_back(b.get());
  ASSERT_EQ(types.size(), allowed.size());
  // Walking the type order: every group with an allowed type gives rows of three, 23 apart; a
  // separator between groups; nothing for the others.
  size_t k = 0;
  float y = 0;
  int groups = 0;
  const std::vector<int>& order = CIOModifierWnd::GetTypeOrder();
  for (size_t i = 0; i < order.size() && k < types.size();) {
    int column = 0;
    bool any = false;
    for (; i < order.size() && order[i] != 0; ++i) {
      if (std::find(allowed.begin(), allowed.end(), order[i]) == allowed.end()) continue;
      ASSERT_LT(k, types.size());
      EXPECT_EQ(static_cast<const CGOIOModifierConnectorBtn*>(types[k])->GetType(), order[i]);
      EXPECT_EQ(types[k]->GetRect().X, 26 + 23 * column);
      EXPECT_EQ(types[k]->GetRect().Y, y + 3);
      ++k;
      any = true;
      if (++column == 3 && k < types.size()) column = 0, y += 23;
    }
    ++i;
    if (any && k < types.size()) {
      const float h = column > 0 ? y + 22 : y - 1;
      EXPECT_EQ(popup.GetSeparators()[static_cast<size_t>(groups)], h + 6);
      ++groups;
      y = h + 7;
    }
  }
  EXPECT_EQ(k, types.size());
  EXPECT_EQ(popup.GetSeparators().size(), static_cast<size_t>(groups));
}

struct PopupOnWindow : ConnectorPopup {
  PopupOnWindow() {
    EXPECT_TRUE(wnd.Create(RECT{0, 0, 400, 300}, nullptr, 0, true));
    wnd.AttachSynth(&s.synth);
    wnd.Commands().SetUndoHistory(&history);
  }
  ~PopupOnWindow() override {
    wnd.Commands().SetUndoHistory(nullptr);
    wnd.AttachSynth(nullptr);
    wnd.DestroyWindow();
    loop.PumpMessages();
  }
  // A press and release at a button's centre (the pop-up's window pixels hold a 1-pixel border).
  void Click(CIOModifierWnd* popup, const CGOIOModifierBtn* button, int dx = 0) {
    const RectF r = button->GetRect();
    const int x = static_cast<int>(r.X + r.Width / 2) + 1, y = static_cast<int>(r.Y + r.Height / 2) + 1;
    popup->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    popup->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y));
    loop.PumpMessages();
  }
  const CGOIOModifierBtn* TypeButton(CIOModifierWnd* popup, int type) {
    for (const auto& b : popup->GetButtons())
      if (b->GetId() == kConnectorTypeButtonId && static_cast<CGOIOModifierConnectorBtn*>(b.get())->GetType() == type)
        return b.get();
    return nullptr;
  }
  std::vector<BYTE> Bytes() { return wb::WriteModuleBlob(*s.root()); }
  CUndoHistory history;
  CSchematicWnd wnd;
};

TEST_F(PopupOnWindow, ChoosingIntRetypesTheConnectorAsOneEditThatUndoes) {
  const std::vector<BYTE> before = Bytes();
  CIOModifierWnd* popup = CIOModifierWnd::Open(&wnd, POINT{50, 60}, CItemHandle(in), 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(wnd.IsWindowEnabled());  // modal over the schematic window
  EXPECT_EQ(popup->GetCurrentType(), CItemHandle(in).Connectors().GetConnectorType(0));
  RECT placed;
  popup->GetWindowRect(&placed);
  EXPECT_EQ(placed.left, 50);
  EXPECT_EQ(placed.top, 60);
  const HWND handle = popup->GetSafeHwnd();
  Click(popup, TypeButton(popup, ConnectorTypes::Int));
  EXPECT_FALSE(IsWindow(handle));  // closed after the choice (and deleted)
  EXPECT_TRUE(wnd.IsWindowEnabled());
  EXPECT_EQ(CItemHandle(in).Connectors().GetConnectorType(0), ConnectorTypes::Int);
  EXPECT_NE(Bytes(), before);
  ASSERT_TRUE(wnd.Commands().Undo());
  EXPECT_EQ(Bytes(), before);
}

// A pin's help text names the type the connector has now: a script input without a label of its
// own, retyped to View, is no longer called a String; a label of its own is shown as set.
TEST_F(PopupOnWindow, APinsHelpFollowsItsTypeOnceRetyped) {
  const CItemHandle fresh(Place(module, TypeIds::RubyEdit, 40, 20)), named(ruby);
  EXPECT_EQ(fresh.Connectors().GetConnectorHint(0), CString("Script value (String)\nString input"));
  for (const CItemHandle& item : {named, fresh}) {
    CIOModifierWnd* popup = CIOModifierWnd::Open(&wnd, POINT{10, 10}, item, 0);
    ASSERT_NE(popup, nullptr);
    Click(popup, TypeButton(popup, ConnectorTypes::View));
    EXPECT_EQ(item.Connectors().GetConnectorType(0), ConnectorTypes::View);
  }
  EXPECT_EQ(fresh.Connectors().GetConnectorHint(0), CString("Script value (View)\nView input"));
  EXPECT_EQ(fresh.Connectors().GetConnectorLabel(0), CString("Script value (View)"));
  EXPECT_EQ(fresh.Connectors().GetConnectorDefaultLabel(0), CString("Script value (View)"));
  EXPECT_EQ(named.Connectors().GetConnectorHint(0), CString("x\nView input"));
  // The component's own texts stay those of its descriptor and its labels.
  EXPECT_EQ(fresh.Connectors().GetConnector(0)->GetLabel(), CString("Script value (String)"));
  ASSERT_TRUE(wnd.Commands().Undo());
  EXPECT_EQ(fresh.Connectors().GetConnectorHint(0), CString("Script value (String)\nString input"));
}

TEST_F(PopupOnWindow, ReleasedOffTheButtonNothingHappensAndEscapeCloses) {
  const int type = CItemHandle(in).Connectors().GetConnectorType(0);
  CIOModifierWnd* popup = CIOModifierWnd::Open(&wnd, POINT{10, 10}, CItemHandle(in), 0);
  ASSERT_NE(popup, nullptr);
  const CGOIOModifierBtn* button = TypeButton(popup, ConnectorTypes::Int);
  Click(popup, button, 30);
  EXPECT_TRUE(IsWindow(popup->GetSafeHwnd()));
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(CItemHandle(in).Connectors().GetConnectorType(0), type);
  const HWND handle = popup->GetSafeHwnd();
  popup->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  loop.PumpMessages();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_TRUE(wnd.IsWindowEnabled());
  EXPECT_TRUE(wnd.HasFocus());
  EXPECT_EQ(history.GetUndoCount(), 0u);
}

TEST_F(PopupOnWindow, APressInAnotherWindowClosesIt) {
  CIOModifierWnd* popup = CIOModifierWnd::Open(&wnd, POINT{10, 10}, CItemHandle(in), 0);
  ASSERT_NE(popup, nullptr);
  const HWND handle = popup->GetSafeHwnd();
  wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
  loop.PumpMessages();
  EXPECT_FALSE(IsWindow(handle));
}

TEST_F(PopupOnWindow, HoverHintsNameTheTypeOrTheCommand) {
  wbtest::CHintReceiver main;
  ASSERT_TRUE(main.Create(RECT{0, 0, 10, 10}, nullptr, 0, false, true));
  wb::SetMainWindow(main.GetSafeHwnd());
  CIOModifierWnd* popup = CIOModifierWnd::Open(&wnd, POINT{10, 10}, CItemHandle(ruby), 0);
  ASSERT_NE(popup, nullptr);
  const auto centre = [](const CGOIOModifierBtn* b) {
    const RectF r = b->GetRect();
    return MAKELPARAM(static_cast<int>(r.X + r.Width / 2) + 1, static_cast<int>(r.Y + r.Height / 2) + 1);
  };
  const CGOIOModifierBtn* add = nullptr;
  for (const auto& b : popup->GetButtons())
    if (b->GetId() == kAddConnectorButtonId) add = b.get();
  ASSERT_NE(add, nullptr);
  popup->PostMessage(WM_MOUSEMOVE, 0, centre(TypeButton(popup, ConnectorTypes::Int)));
  popup->PostMessage(WM_MOUSEMOVE, 0, centre(add));
  popup->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));  // over no button
  loop.PumpMessages();
  const std::string name = GetConnectorTypeName(ConnectorTypes::Int).str();
  // With a status the tip and the status; without one the tip goes in the status's place.
  EXPECT_EQ(main.hints, (std::vector<std::string>{name + "|Change connector to \"" + name + "\"", "|Add connector", "|"}));
  EXPECT_FALSE(popup->GetToolTip().IsActive());
  popup->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  loop.PumpMessages();
  wb::SetMainWindow(nullptr);
  main.DestroyWindow();
}

TEST_F(PopupOnWindow, TextCommands) {
  const CItemHandle r(ruby);
  ExecuteConnectorCommand(&wnd, r, 0, "*Add");
  EXPECT_EQ(r.Connectors().GetInputCount(), 3);
  ExecuteConnectorCommand(&wnd, r, 1, "*Delete$");  // the one added after the first
  EXPECT_EQ(r.Connectors().GetInputCount(), 2);
  ExecuteConnectorCommand(&wnd, r, 0, "*MoveUp");  // the first cannot move up
  ExecuteConnectorCommand(&wnd, r, 0, "*Unknown");
  EXPECT_EQ(history.GetUndoCount(), 2u);
  ExecuteConnectorCommand(&wnd, r, 0, "*MoveDn");
  EXPECT_EQ(history.GetUndoCount(), 3u);
  EXPECT_EQ(r.Connectors().GetConnectorLabel(1), CString("x"));
  // The rename button's text opens the rename edit on the connector.
  ExecuteConnectorCommand(&wnd, r, 1, "*Name");
  EXPECT_TRUE(wnd.Gestures().GetRenameEdit().IsOpen());
  EXPECT_EQ(wnd.Overlays().GetEditConnectorIndex(), 1);
  wnd.Gestures().GetRenameEdit().Finish(false, true);
}

}  // namespace
