// The action bar's commands through the window's own pointer handling: the pointer rests on a
// button of the bar under the selection, a left press and release run its command, and each
// command that edits leaves exactly one step in the undo history (undone in one step too).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/actions/UndoHistory.h"
#include "editor/session/EditorSession.h"
#include "editor/session/FollowState.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSession.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "model/Inst.h"
#include "tests/support/TestKinds.h"

namespace {

struct Case {
  const char* name;
  int runMode;
  int selected;  // 1: the first probe, 2: both probes, 3: the module
  int kind;      // the button clicked
  const char* undoName;  // "" when no step may be recorded
  // Checks the schematic after the click (the root module, the window).
  std::function<void(CInstCustom*, CSchematicWnd&)> check;
};

size_t CountItems(CInstCustom* module) { return module->GetContents()->GetComponents().size(); }

TEST(SchematicWndCommands, ActionBarClicksRunOneUndoableCommand) {
  Gdiplus::Startup();
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  wb::CHeadlessMessageLoop loop;
  const Case cases[] = {
      {"delete", 0, 1, kActionDelete, "Delete Items",
       [](CInstCustom* root, CSchematicWnd&) { EXPECT_EQ(CountItems(root), 2u); }},
      {"make module", 0, 2, kActionMakeModule, "Make Module",
       [](CInstCustom* root, CSchematicWnd&) { EXPECT_EQ(CountItems(root), 2u); }},
      {"link selected", 0, 2, kActionLinkSelected, "Add Link",
       [](CInstCustom* root, CSchematicWnd&) { EXPECT_EQ(root->GetContents()->GetLinks().size(), 1u); }},
      {"move into module", 0, 3, kActionMoveIntoModule, "",
       [](CInstCustom* root, CSchematicWnd& wnd) { EXPECT_NE(wnd.GetView().GetOpenModule(), root); }},
      {"front panel", 0, 3, kActionToggleFrontPanel, "Change Front-Panel State",
       [](CInstCustom*, CSchematicWnd&) {}},
      {"property panel", 0, 3, kActionEnableProperty, "Change Property-Panel State",
       [](CInstCustom*, CSchematicWnd&) {}},
      {"run mode 3", 3, 2, kActionMakeModule, "",
       [](CInstCustom* root, CSchematicWnd&) { EXPECT_EQ(CountItems(root), 3u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wb::ScopedRunMode run(c.runMode);
    wbtest::Schematic s{false};
    // Two adders side by side (the first's output links to the second's input) and a module.
    const float left[2] = {2, 2}, right[2] = {12, 2};
    CInst* from = s.Add(wb::CreateComponentChecked(TypeIds::AllAdd, s.root(), left));
    CInst* to = s.Add(wb::CreateComponentChecked(TypeIds::AllAdd, s.root(), right));
    auto* module = new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0));
    s.root()->GetContents()->AddComponent(module);
    module->SetPosition(4, 16);
    CUndoHistory history;
    {
      CSchematicWnd wnd;
      ASSERT_TRUE(wnd.Create(RECT{0, 0, 600, 400}, nullptr, 0, true));
      SessionOf(s.synth).SetCurrentModule(s.root());
      wnd.AttachSynth(&s.synth);
      wnd.SetUndoHistory(&history);
      CSchematicView& view = wnd.GetView();
      if (c.selected == 3) {
        view.SetSelected(CItemHandle(module), true);
      } else {
        view.SetSelected(CItemHandle(from), true);
        if (c.selected == 2) view.SetSelected(CItemHandle(to), true);
      }
      const std::vector<int> kinds = view.GetActionBarButtons();
      int index = -1;
      for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == c.kind) index = static_cast<int>(i);
      ASSERT_GE(index, 0);
      const Gdiplus::RectF button = view.ViewToClientRect(view.GetActionBarButtonRect(index));
      const LPARAM at = MAKELPARAM(static_cast<int>(button.X + button.Width / 2), static_cast<int>(button.Y + button.Height / 2));
      wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
      wnd.SendMessage(WM_MOUSEMOVE, 0, at);
      wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
      wnd.SendMessage(WM_LBUTTONUP, 0, at);
      // "Link Selected" makes its proposal after four ticks of its timer.
      for (int tick = 0; tick < 6; ++tick) wnd.SendMessage(WM_TIMER, CSchematicWnd::kAutoLinkTimer, 0);
      c.check(s.root(), wnd);
      if (*c.undoName) {
        EXPECT_EQ(history.GetUndoCount(), 1u);
        EXPECT_EQ(std::string(history.GetUndoName()), c.undoName);
        EXPECT_TRUE(wnd.Undo());
        EXPECT_EQ(CountItems(s.root()), 3u);
        EXPECT_TRUE(s.root()->GetContents()->GetLinks().empty());
      } else {
        EXPECT_EQ(history.GetUndoCount(), 0u);
      }
      wnd.SetUndoHistory(nullptr);
      wnd.AttachSynth(nullptr);
      SessionOf(s.synth).SetCurrentModule(nullptr);
      wnd.DestroyWindow();
    }
  }
  wb::SetWindowBackend(nullptr);
}

}  // namespace

namespace {

// Tab steps through the copies of the selected synchronised module, depth first from the top
// (a module of the group is not searched), opening each copy's module; the caption's index
// wraps, and Shift+Tab steps back.
TEST(SchematicWndCommands, TabFollowsTheCopiesOfASynchronisedModule) {
  Gdiplus::Startup();
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  wb::CHeadlessMessageLoop loop;
  wb::ScopedRunMode run(0);
  wbtest::Schematic s{false};
  auto addModule = [](CInstCustom* parent, WORD x, WORD y) {
    auto* m = new CInstCustom(TypeIds::Custom, parent, Gdiplus::PointF(0, 0));
    parent->GetContents()->AddComponent(m);
    m->SetPosition(x, y);
    return m;
  };
  CInstCustom* first = addModule(s.root(), 4, 4);
  CInstCustom* a = addModule(s.root(), 14, 4);
  CInstCustom* b = addModule(s.root(), 24, 4);
  CInstCustom* second = addModule(a, 4, 4);
  CInstCustom* third = addModule(b, 4, 4);
  CInstCustom* inner = addModule(first, 4, 4);  // inside a copy: never listed
  for (CInstCustom* m : {first, second, third, inner}) CItemHandle(m).SetSyncId(7);
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 600, 400}, nullptr, 0, true));
  SessionOf(s.synth).SetCurrentModule(s.root());
  wnd.AttachSynth(&s.synth);
  wnd.GetView().SetSelected(CItemHandle(first), true);
  const CFollowState& follow = EditorSessionOf(s.synth).GetFollowState();
  struct Step {
    bool back;
    CInstCustom* target;
    CInstCustom* open;
    int index;
  };
  for (const Step& step : {Step{false, second, a, 1}, Step{false, third, b, 2}, Step{false, first, s.root(), 0},
                           Step{true, third, b, 2}}) {
    step.back ? wnd.TabBackward() : wnd.TabForward();
    EXPECT_EQ(follow.syncTarget, step.target);
    EXPECT_EQ(follow.syncSource, first);
    EXPECT_EQ(follow.syncIndex, step.index);
    EXPECT_EQ(follow.syncCount, 3);
    EXPECT_EQ(wnd.GetView().GetOpenModule(), step.open);
    ASSERT_EQ(wnd.GetView().GetSelection().size(), 1u);
    EXPECT_EQ(wnd.GetView().GetSelection().front(), CItemHandle(step.target));
  }
  wnd.AttachSynth(nullptr);
  SessionOf(s.synth).SetCurrentModule(nullptr);
  wnd.DestroyWindow();
  wb::SetWindowBackend(nullptr);
}

}  // namespace
