// Inserting toolbox items into the schematic window's open module: one undoable edit whose undo
// gives back the bytes saved before and whose redo the bytes saved after; the toolbox counts the
// kinds inserted; module files go in as clones of their module.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/actions/UndoHistory.h"
#include "editor/items/ModuleFileLocation.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "tests/support/CodeEditorsInstalled.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/QuickSelector.h"
#include "toolbox/Toolbox.h"

namespace {

struct Insert : ::testing::Test {
  Insert() {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    wb::SetModulesUserDataFolder([this] { return CString(data.Path()); });
    const float origin[2] = {0, 0};
    for (int id : {TypeIds::AllAdd, TypeIds::AllMultiply})
      toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, CreateComponent(id, nullptr, origin), false));
  }
  ~Insert() override {
    wb::SetModulesUserDataFolder(nullptr);
    wb::SetWindowBackend(nullptr);
  }
  std::vector<BYTE> Bytes() { return wb::WriteModuleBlob(*s.root()); }
  size_t Count() { return s.root()->GetContents()->GetComponents().size(); }
  // A schematic window on the root module, its edits recorded in `history`; and closed again.
  void Open(CSchematicWnd& wnd, CUndoHistory& history) {
    ASSERT_TRUE(wnd.Create(RECT{0, 0, 400, 300}, nullptr, 0, true));
    wnd.Commands().SetUndoHistory(&history);
    SessionOf(s.synth).SetCurrentModule(s.root());
    wnd.AttachSynth(&s.synth);
  }
  void Close(CSchematicWnd& wnd) {
    toolbox.AttachSchematicWnd(nullptr);
    wnd.AttachSynth(nullptr);
    SessionOf(s.synth).SetCurrentModule(nullptr);
    wnd.DestroyWindow();
  }

  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s{false};
  wb::test::TempFolder data;
  CToolbox toolbox;
};

TEST_F(Insert, AKindIsOneUndoableEdit) {
  CUndoHistory history;
  CSchematicWnd wnd;
  ASSERT_NO_FATAL_FAILURE(Open(wnd, history));
  toolbox.AttachSchematicWnd(&wnd);
  EXPECT_EQ(wnd.GetToolbox(), &toolbox);
  // A toolbox insert goes in at the pointer.
  const float zoom = wnd.GetView().GetZoom();
  const Gdiplus::PointF pointer = wnd.GetView().ViewToClient(Gdiplus::PointF(12 * zoom, 7 * zoom));
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<int>(pointer.X), static_cast<int>(pointer.Y)));

  const std::vector<BYTE> before = Bytes();
  toolbox.SetSearchText("multiply");
  toolbox.ApplyFilter(true);
  ASSERT_NE(toolbox.GetSelectedItem(), nullptr);
  ASSERT_TRUE(toolbox.InsertSelected());
  ASSERT_EQ(Count(), 1u);
  CInst* made = s.root()->GetContents()->GetComponents().front();
  EXPECT_EQ(made->GetTypeId(), TypeIds::AllMultiply);
  EXPECT_TRUE(wnd.GetView().IsSelected(CItemHandle(made)));
  const Gdiplus::RectF r = made->GetRect(1);
  EXPECT_EQ(r.Y, 7);
  EXPECT_EQ(toolbox.FindItem(CToolboxItemKey::ForKind(TypeIds::AllMultiply))->GetInsertCount(), 1u);
  const std::vector<BYTE> after = Bytes();
  EXPECT_EQ(history.GetUndoCount(), 1u);
  ASSERT_TRUE(wnd.Commands().Undo());
  EXPECT_EQ(Bytes(), before);
  ASSERT_TRUE(wnd.Commands().Redo());
  EXPECT_EQ(Bytes(), after);

  // An unknown kind or a module file that is not there inserts nothing.
  EXPECT_FALSE(wnd.InsertToolboxItem(CToolboxItemKey::ForKind(-5)));
  EXPECT_FALSE(wnd.InsertToolboxItem(CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kUser, "None.hom"))));
  EXPECT_EQ(history.GetUndoCount(), 1u);
  toolbox.AttachSchematicWnd(nullptr);
  EXPECT_EQ(wnd.GetToolbox(), nullptr);
  Close(wnd);
}

TEST_F(Insert, AModuleFileGoesInAsItsModule) {
  // A module file in the user's folder, listed as a row of the toolbox.
  CInstCustom source(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  source.SetLabel("Lfo");
  const float at[2] = {4, 4};
  source.GetContents()->AddComponent(CreateComponent(TypeIds::AllAdd, &source, at));
  CModuleFileEntry saved(CString("Lfo"), &source);
  const CModuleFileLocation location(CModuleFileLocation::kUser, "Lfo.hom");
  ASSERT_TRUE(saved.SaveToFile(location));
  auto* entry = new CModuleFileEntry();
  ASSERT_TRUE(entry->LoadHeader(location, false));
  toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, entry, false));

  CUndoHistory history;
  CSchematicWnd wnd;
  ASSERT_NO_FATAL_FAILURE(Open(wnd, history));
  wnd.SetToolbox(&toolbox);
  const std::vector<BYTE> before = Bytes();
  ASSERT_TRUE(wnd.InsertToolboxItem(CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kUser, "LFO.HOM"))));
  ASSERT_EQ(Count(), 1u);
  auto* module = dynamic_cast<CInstCustom*>(s.root()->GetContents()->GetComponents().front());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetContents()->GetComponents().size(), 1u);
  ASSERT_TRUE(wnd.Commands().Undo());
  EXPECT_EQ(Bytes(), before);
  Close(wnd);
}

// The rows a stroke is bound to: one goes in at once; several wait in the quick selector, which
// cycles with the stroke, steps with the arrows and the wheel, and inserts after 50 ticks of
// 40 ms or closes with Escape.
TEST_F(Insert, QuickSelectorOffersSeveralRows) {
  const float origin[2] = {0, 0};
  toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, CreateComponent(TypeIds::AllSubtract, nullptr, origin), false));
  CUndoHistory history;
  CSchematicWnd wnd;
  ASSERT_NO_FATAL_FAILURE(Open(wnd, history));
  toolbox.AttachSchematicWnd(&wnd);
  const CToolboxItemKey add = CToolboxItemKey::ForKind(TypeIds::AllAdd), mul = CToolboxItemKey::ForKind(TypeIds::AllMultiply),
                        sub = CToolboxItemKey::ForKind(TypeIds::AllSubtract);
  const POINT at{50, 50};
  // One row: inserted at once.
  ASSERT_TRUE(toolbox.OfferQuickItems({mul}, CShortcutKey{'Q'}, at));
  EXPECT_EQ(toolbox.GetQuickSelector(), nullptr);
  EXPECT_EQ(Count(), 1u);

  ASSERT_TRUE(toolbox.OfferQuickItems({add, mul, sub, CToolboxItemKey::ForKind(-5)}, CShortcutKey{'Q'}, at));
  CQuickSelectorWnd* selector = toolbox.GetQuickSelector();
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->GetCopies().size(), 3u);  // the unknown key offers nothing
  auto checked = [&] { return selector->GetChecked() ? selector->GetChecked()->GetKey().typeId : -1; };
  EXPECT_EQ(checked(), TypeIds::AllAdd);
  EXPECT_FALSE(wnd.IsWindowEnabled());  // modal over the schematic window
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int expected;
  } steps[] = {
      {WM_KEYDOWN, 'Q', 1, TypeIds::AllMultiply},
      {WM_KEYDOWN, 'Q', 1 | (LPARAM{1} << 30), TypeIds::AllMultiply},  // a held key repeats nothing
      {WM_KEYDOWN, 'Q', 1, TypeIds::AllSubtract},
      {WM_KEYDOWN, 'Q', 1, TypeIds::AllAdd},                            // wraps
      {WM_KEYDOWN, VK_UP, 1, TypeIds::AllSubtract},                     // wraps backwards
      {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-120)) << 16, 0, TypeIds::AllSubtract},  // stops at the end
      {WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0, TypeIds::AllMultiply},
  };
  for (const auto& step : steps) {
    selector->SendMessage(step.message, step.wParam, step.lParam);
    EXPECT_EQ(checked(), step.expected) << step.message << " " << step.wParam;
  }
  loop.AdvanceTime(40 * 49);
  EXPECT_EQ(selector->GetTicks(), 49);
  EXPECT_EQ(Count(), 1u);
  loop.AdvanceTime(40);
  EXPECT_EQ(Count(), 2u);  // the countdown inserted the selected row
  EXPECT_EQ(s.root()->GetContents()->GetComponents().back()->GetTypeId(), TypeIds::AllMultiply);
  loop.AdvanceTime(1);
  EXPECT_EQ(toolbox.GetQuickSelector(), nullptr);
  EXPECT_TRUE(wnd.IsWindowEnabled());

  // Escape closes it without inserting anything.
  ASSERT_TRUE(toolbox.OfferQuickItems({add, sub}, CShortcutKey{'Q'}, at));
  toolbox.GetQuickSelector()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  loop.AdvanceTime(3000);
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(toolbox.GetQuickSelector(), nullptr);
  EXPECT_EQ(history.GetUndoCount(), 2u);

  Close(wnd);
}

}  // namespace
