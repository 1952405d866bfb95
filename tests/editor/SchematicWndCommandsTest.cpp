// The action bar's commands through the window's own pointer handling: the pointer rests on a
// button of the bar under the selection, a left press and release run its command, and each
// command that edits leaves exactly one step in the undo history (undone in one step too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "editor/actions/UndoHistory.h"
#include "editor/controls/EditAutoClose.h"
#include "editor/session/EditorSession.h"
#include "editor/session/FollowState.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/Connector.h"
#include "model/ModuleContents.h"
#include "model/ModulePanels.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "model/Inst.h"
#include "tests/support/TestKinds.h"
#include "util/Folders.h"

namespace {

// A module appended to the parent at (x, y).
CInstCustom* AddModule(CInstCustom* parent, WORD x, WORD y) {
  auto* m = new CInstCustom(TypeIds::Custom, parent, Gdiplus::PointF(0, 0));
  parent->GetContents()->AddComponent(m);
  m->SetPosition(x, y);
  return m;
}

// The window (headless, 600 x 400 at the screen's origin) on a module of the engine, with an undo
// history, for as long as it lives.
struct WindowOn {
  WindowOn(CSynth& engine, CInstCustom* open) : synth(engine) {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    loop.emplace();
    EXPECT_TRUE(wnd.Create(RECT{0, 0, 600, 400}, nullptr, 0, true));
    SessionOf(synth).SetCurrentModule(open);
    wnd.AttachSynth(&synth);
    wnd.Commands().SetUndoHistory(&history);
  }
  ~WindowOn() {
    wnd.Commands().SetUndoHistory(nullptr);
    wnd.AttachSynth(nullptr);
    SessionOf(synth).SetCurrentModule(nullptr);
    wnd.DestroyWindow();
    wb::SetWindowBackend(nullptr);
  }
  CSynth& synth;
  std::optional<wb::CHeadlessMessageLoop> loop;
  CUndoHistory history;
  CSchematicWnd wnd;
};

// The pointer comes to rest on the bar's button of that kind (from elsewhere, or straight from
// where it is), then presses and releases it.
void ClickActionButton(CSchematicWnd& wnd, int kind, bool fromElsewhere = true) {
  CSchematicView& view = wnd.GetView();
  const std::vector<int> kinds = view.ActionBar().GetActionBarButtons();
  const auto found = std::find(kinds.begin(), kinds.end(), kind);
  ASSERT_NE(found, kinds.end()) << kind;
  const Gdiplus::RectF button =
      view.ViewToClientRect(view.ActionBar().GetActionBarButtonRect(static_cast<int>(found - kinds.begin())));
  const LPARAM at = MAKELPARAM(static_cast<int>(button.X + button.Width / 2), static_cast<int>(button.Y + button.Height / 2));
  if (fromElsewhere) wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  wnd.SendMessage(WM_MOUSEMOVE, 0, at);
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  wnd.SendMessage(WM_LBUTTONUP, 0, at);
}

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
    CInstCustom* module = AddModule(s.root(), 4, 16);
    WindowOn on(s.synth, s.root());
    CSchematicWnd& wnd = on.wnd;
    CSchematicView& view = wnd.GetView();
    if (c.selected == 3) {
      view.SetSelected(CItemHandle(module), true);
    } else {
      view.SetSelected(CItemHandle(from), true);
      if (c.selected == 2) view.SetSelected(CItemHandle(to), true);
    }
    ClickActionButton(wnd, c.kind);
    // "Link Selected" makes its proposal after four ticks of its timer.
    for (int tick = 0; tick < 6; ++tick) wnd.SendMessage(WM_TIMER, CSchematicWnd::kAutoLinkTimer, 0);
    c.check(s.root(), wnd);
    if (*c.undoName) {
      EXPECT_EQ(on.history.GetUndoCount(), 1u);
      EXPECT_EQ(std::string(on.history.GetUndoName()), c.undoName);
      EXPECT_TRUE(wnd.Commands().Undo());
      EXPECT_EQ(CountItems(s.root()), 3u);
      EXPECT_TRUE(s.root()->GetContents()->GetLinks().empty());
    } else {
      EXPECT_EQ(on.history.GetUndoCount(), 0u);
    }
  }
}

// Windows opened one after another in one process: each takes the pointer's first move onto the
// button, at the very point where the window before left it, and runs the button's command.
TEST(SchematicWndCommands, ANewWindowHoversThePointAnEarlierOneLeft) {
  wb::ScopedRunMode run(0);
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window);
    wbtest::Schematic s{false};
    CInstCustom* module = AddModule(s.root(), 4, 16);
    WindowOn on(s.synth, s.root());
    on.wnd.GetView().SetSelected(CItemHandle(module), true);
    ClickActionButton(on.wnd, kActionEnableProperty, false);
    EXPECT_EQ(on.history.GetUndoCount(), 1u);
  }
}

// Tab steps through the copies of the selected synchronised module, depth first from the top
// (a module of the group is not searched), opening each copy's module; the caption's index
// wraps, and Shift+Tab steps back.
TEST(SchematicWndCommands, TabFollowsTheCopiesOfASynchronisedModule) {
  wb::ScopedRunMode run(0);
  wbtest::Schematic s{false};
  CInstCustom* first = AddModule(s.root(), 4, 4);
  CInstCustom* a = AddModule(s.root(), 14, 4);
  CInstCustom* b = AddModule(s.root(), 24, 4);
  CInstCustom* second = AddModule(a, 4, 4);
  CInstCustom* third = AddModule(b, 4, 4);
  CInstCustom* inner = AddModule(first, 4, 4);  // inside a copy: never listed
  for (CInstCustom* m : {first, second, third, inner}) CItemHandle(m).Sync().SetSyncId(7);
  WindowOn on(s.synth, s.root());
  CSchematicWnd& wnd = on.wnd;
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
    step.back ? wnd.Commands().TabBackward() : wnd.Commands().TabForward();
    EXPECT_EQ(follow.syncTarget, step.target);
    EXPECT_EQ(follow.syncSource, first);
    EXPECT_EQ(follow.syncIndex, step.index);
    EXPECT_EQ(follow.syncCount, 3);
    EXPECT_EQ(wnd.GetView().GetOpenModule(), step.open);
    ASSERT_EQ(wnd.GetView().GetSelection().size(), 1u);
    EXPECT_EQ(wnd.GetView().GetSelection().front(), CItemHandle(step.target));
  }
}

// Panel answers per module, as a panel layer would give them.
struct RegularPanels : IModulePanels {
  std::map<CInstCustom*, bool> regular;
  bool HasFrontPanel(CInstCustom& m) override { return regular[&m]; }
  int CountRegularPanels(CInstCustom& m) override { return regular[&m] ? 1 : 0; }
  bool LacksRegularPanel(CInstCustom& m) override { return !regular[&m]; }
  bool LacksSupersededPanel(CInstCustom&) override { return false; }
};

// "Create VST/VSTi" and "Create Standalone" hand the one selected module to the editing
// environment's export commands, with the window's client area on screen for their dialogs;
// each refuses what its rule refuses, and neither records an edit.
TEST(SchematicWndCommands, CreateButtonsExportTheSelectedModule) {
  RegularPanels panels;
  wb::SetModulePanels(&panels);
  wbtest::Schematic s{false};
  // A plug-in candidate: a regular panel, one Mono input and one Mono output.
  CInstCustom* instrument = AddModule(s.root(), 4, 4);
  const float in[2] = {1, 1}, out[2] = {1, 4};
  instrument->GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::AllIn, instrument, in));
  instrument->GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::AllOut, instrument, out));
  instrument->GetContents()->GetComponents()[0]->GetOutput(0)->SetType(ConnectorTypes::Mono);
  instrument->GetContents()->GetComponents()[1]->GetInput(0)->SetType(ConnectorTypes::Mono);
  instrument->RebuildConnectors();
  instrument->GetInput(0)->SetType(ConnectorTypes::Mono);
  instrument->GetOutput(0)->SetType(ConnectorTypes::Mono);
  panels.regular[instrument] = true;
  CInstCustom* plain = AddModule(s.root(), 20, 4);
  const float at[2] = {30, 4};
  CInst* adder = s.Add(wb::CreateComponentChecked(TypeIds::AllAdd, s.root(), at));

  struct Call {
    std::string command;
    CInstCustom* module;
    RECT view;
  };
  std::vector<Call> calls;
  const wb::ModuleExportCommands previous = wb::SetModuleExportCommands(
      {[&](CInstCustom& m, const RECT& view) { calls.push_back({"program", &m, view}); },
       [&](CInstCustom& m, const RECT& view) { calls.push_back({"plug-in", &m, view}); }});
  WindowOn on(s.synth, s.root());
  CSchematicWnd& wnd = on.wnd;
  CSchematicView& view = wnd.GetView();
  const auto select = [&](std::vector<CInst*> items) {
    view.ClearSelection();
    for (CInst* item : items) view.SetSelected(CItemHandle(item), true);
  };

  struct Case {
    const char* what;
    int runMode;
    bool programTemplate;
    std::vector<CInst*> selection;
    bool plugin;  // CreatePluginFromSelection, else ExportSelectedModule
    const char* command;  // the export expected, "" for none
  };
  const Case cases[] = {
      {"program of a module", 0, true, {plain}, false, "program"},
      {"program without its template", 0, false, {plain}, false, ""},
      {"program of a component", 0, true, {adder}, false, ""},
      {"program of two modules", 0, true, {plain, instrument}, false, ""},
      {"program in run mode 3", 3, true, {plain}, false, ""},
      {"plug-in of a candidate", 0, false, {instrument}, true, "plug-in"},
      {"plug-in of a module without panel", 0, true, {plain}, true, ""},
      {"plug-in of two modules", 0, true, {instrument, plain}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wb::ScopedRunMode run(c.runMode);
    SetExecutableTemplatePresent(c.programTemplate);
    select(c.selection);
    calls.clear();
    c.plugin ? view.ActionBar().CreatePluginFromSelection() : wnd.Commands().ExportSelectedModule();
    if (!*c.command) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, c.command);
    EXPECT_EQ(CItemHandle(calls[0].module), c.selection.front() == plain ? CItemHandle(plain) : CItemHandle(instrument));
    EXPECT_EQ(calls[0].view, (RECT{0, 0, 600, 400}));
  }

  // The buttons of the bar run the same commands.
  wb::ScopedRunMode run(0);
  SetExecutableTemplatePresent(true);
  select({instrument});
  calls.clear();
  for (const int kind : {kActionCreatePlugin, kActionCreateStandalone}) ClickActionButton(wnd, kind);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command, "plug-in");
  EXPECT_EQ(calls[1].command, "program");
  EXPECT_EQ(calls[1].module, instrument);
  EXPECT_EQ(on.history.GetUndoCount(), 0u);
  SetExecutableTemplatePresent(false);
  wb::SetModuleExportCommands(previous);
  wb::SetModulePanels(nullptr);
}

// The sync pick: while a module hands out its group, a click on a module whose contents are
// alike joins it (the source getting a group first), a click on a member takes it out, anything
// else changes nothing; each change is one undoable step, and only Escape ends the pick.
TEST(SchematicWndCommands, SyncPickJoinsAndLeavesTheSourcesGroup) {
  wb::ScopedRunMode run(0);
  wbtest::Schematic s{false};
  CInstCustom* source = AddModule(s.root(), 4, 4);
  CInstCustom* alike = AddModule(s.root(), 14, 4);
  CInstCustom* other = AddModule(s.root(), 24, 4);
  const float at[2] = {2, 2};
  other->GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::AllAdd, other, at));
  WindowOn on(s.synth, s.root());
  CSchematicWnd& wnd = on.wnd;
  const CUndoHistory& history = on.history;
  CSchematicView& view = wnd.GetView();
  EXPECT_FALSE(wnd.Gestures().BeginSyncPick(CItemHandle(other->GetContents()->GetComponents()[0])));  // not a module
  ASSERT_TRUE(wnd.Gestures().BeginSyncPick(CItemHandle(source)));
  const auto click = [&](CInstCustom* m, bool ctrl) {
    const Gdiplus::RectF r = view.ViewToClientRect(CItemHandle(m).GetRect(view.GetZoom()));
    const LPARAM point = MAKELPARAM(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height * 3 / 4));
    const WPARAM flags = ctrl ? MK_CONTROL : 0;
    wnd.SendMessage(WM_MOUSEMOVE, flags, point);
    wnd.SendMessage(WM_LBUTTONDOWN, flags | MK_LBUTTON, point);
    wnd.SendMessage(WM_LBUTTONUP, flags, point);
  };
  struct Step {
    const char* what;
    CInstCustom* clicked;
    bool ctrl;
    size_t undoSteps;  // after the click
    bool alikeInGroup;
  };
  const Step steps[] = {
      {"the alike module joins", alike, false, 1, true},
      {"a module unlike the source", other, false, 1, true},
      {"the source itself", source, false, 1, true},
      {"Ctrl held", alike, true, 1, true},
      {"the member leaves", alike, false, 2, false},
      {"and joins again", alike, false, 3, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    click(step.clicked, step.ctrl);
    EXPECT_EQ(wnd.Gestures().GetDragMode(), CSchematicWnd::kSyncPick);
    EXPECT_EQ(history.GetUndoCount(), step.undoSteps);
    EXPECT_GT(source->GetSyncId(), 0);
    EXPECT_EQ(CItemHandle(alike).Sync().IsSyncedWith(CItemHandle(source)), step.alikeInGroup);
    EXPECT_EQ(other->GetSyncId(), 0);
  }
  EXPECT_EQ(std::string(history.GetUndoName()), "Change Sync");
  EXPECT_TRUE(wnd.Commands().Undo());
  EXPECT_EQ(alike->GetSyncId(), 0);
  wnd.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(wnd.Gestures().GetDragMode(), CSchematicWnd::kIdle);
}

// "Set Name" edits a module input's label and long label as one text; closing the edit with that
// text unchanged renames nothing, and Tab goes on to the next component in reading order (by
// columns left to right, each top to bottom), wrapping.
TEST(SchematicWndCommands, SetNameEditsTheWholeLabelAndTabGoesOnInReadingOrder) {
  wb::ScopedRunMode run(0);
  wbtest::Schematic s{false};
  CInstCustom* module = AddModule(s.root(), 4, 4);
  // In the contents x, y, z; in reading order z, y (the left column, top first), then x.
  const auto input = [&](float x, float y, const char* label) {
    const float at[2] = {x, y};
    CInst* c = wb::CreateComponentChecked(TypeIds::AllIn, module, at);
    module->GetContents()->AddComponent(c);
    c->SetLabel(label);
    return c;
  };
  CInst* x = input(20, 4, "x\\nLong");
  CInst* y = input(4, 12, "y");
  CInst* z = input(4, 4, "z");
  WindowOn on(s.synth, module);
  CSchematicWnd& wnd = on.wnd;
  const CUndoHistory& history = on.history;
  wnd.GetView().SetSelected(CItemHandle(x), true);
  const std::vector<int> kinds = wnd.GetView().ActionBar().GetActionBarButtons();
  ASSERT_EQ(kinds[1], kActionSetName);
  wnd.Commands().OnActionBarClick(1);
  CEditAutoClose& edit = wnd.Gestures().GetRenameEdit();
  struct Step {
    const char* what;
    CInst* edited;
    const char* shown;
    const char* typed;  // null: left as it is
    bool tabbed, cancel;
    size_t undoSteps;
  };
  const Step steps[] = {
      {"unchanged, Tab", x, "x\\nLong", nullptr, true, false, 0},
      {"wrapped to the left column's top", z, "z", "w", true, false, 1},
      {"then below it", y, "y", "v", false, true, 1},  // Escape puts the text back
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(edit.IsOpen());
    EXPECT_EQ(wnd.Overlays().GetEditItem().GetItem(), step.edited);
    EXPECT_EQ(edit.GetText(), CString(step.shown));
    if (step.typed) edit.SetText(step.typed);
    edit.Finish(step.tabbed, step.cancel);
    EXPECT_EQ(history.GetUndoCount(), step.undoSteps);
  }
  EXPECT_FALSE(edit.IsOpen());
  EXPECT_EQ(CItemHandle(x).GetEditLabel(), CString("x\\nLong"));
  EXPECT_EQ(z->GetLabel(), CString("w"));
  EXPECT_EQ(y->GetLabel(), CString("y"));
}

}  // namespace
