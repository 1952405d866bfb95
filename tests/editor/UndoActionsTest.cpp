// The editor's actions through the undo history, as one table: every action is made inside a
// module that has a synchronised copy; doing it changes both copies alike, undoing it saves the
// bytes saved before, and redoing it saves the bytes the first do saved. The history's entry
// order, refused pushes, the link places that undo gives back, and what the destructors free.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllEdit.h"
#include "components/ruby/InstRubyEdit.h"
#include "editor/actions/Actions.h"
#include "editor/actions/UndoHistory.h"
#include "editor/view/SchematicView.h"
#include "engine/AudioRoad.h"
#include "engine/EditorSessionFace.h"
#include "engine/SyncIds.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"
#include "tests/support/ViewedSchematic.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;
using namespace ConnectorTypes;

using wb::test::Place;

// A root holding module A and its synchronised copy B; A holds a module input, an adder, a
// float edit, a module output, a Ruby component and a sub-module S with a front panel. A is open.
struct Bench : wbtest::EditedSchematic {
  CUndoHistory history;
  CInstCustom* a = nullptr;
  CInstCustom* b = nullptr;
  CInst *in = nullptr, *add = nullptr, *edit = nullptr, *out = nullptr;
  CInstRubyEdit* ruby = nullptr;
  CInstCustom* sub = nullptr;
  CInstCustom* plain = nullptr;  // a module without panels
  CInstModuleGui* panel = nullptr;
  CInst* button = nullptr;

  Bench() {
    a = static_cast<CInstCustom*>(Place(s.root(), TypeIds::Custom, 10, 10));
    a->SetLabel("A");
    in = Place(a, TypeIds::AllIn, 2, 4);
    add = Place(a, TypeIds::AllAdd, 12, 4);
    edit = Place(a, TypeIds::AllEdit_11, 4, 12);
    out = Place(a, TypeIds::AllOut, 24, 4);
    ruby = static_cast<CInstRubyEdit*>(Place(a, TypeIds::RubyEdit, 12, 20));
    ruby->SetConnectors({{Float, "x"}, {Int, "n"}}, {{Float, "y"}});
    // Switched off: the script's own record of its connectors follows on its thread, which the
    // byte comparisons cannot wait for; the connectors themselves are what the table checks.
    ruby->SetOff(true, false);
    sub = static_cast<CInstCustom*>(Place(a, TypeIds::Custom, 30, 20));
    panel = static_cast<CInstModuleGui*>(Place(sub, TypeIds::ModuleGui_1191, 2, 2));
    plain = static_cast<CInstCustom*>(Place(a, TypeIds::Custom, 40, 4));
    // Never made a property: Make Property's undo lets go of the property editor its toggle made.
    button = Place(a, TypeIds::ButtonTrigger, 30, 30);
    a->RebuildConnectors();
    const CItemHandle h(add);
    CItemHandle(in).Links().AddLink(0, h, 0, true);
    CLink* bent = CItemHandle(edit).Links().AddLink(CItemHandle(edit).Connectors().GetInputCount(), h, 1, true);
    CLinkHandle(bent).SetBendPoints({PointF(8, 10)}, 1);
    h.Links().AddLink(h.Connectors().GetInputCount(), CItemHandle(out), 0, true);
    a->SetSyncId(SyncIdsOf(s.synth).NewSyncId());
    b = static_cast<CInstCustom*>(CItemHandle(a).Clone(CItemHandle(s.root())).GetItem());
    b->SetLabel("B");
    b->Move(0, 40);
    SessionOf(s.synth).SetCurrentModule(a);
    // Settled as after a load: the module connectors' types derived from their links.
    for (CInstCustom* m : {a, b})
      CItemHandle(m->GetContents()->GetComponents().front()).Connectors().RefreshParentConnectors();
    AudioRoadOf(s.synth).ApplyChanges(false, false, true);
  }
  ~Bench() { SessionOf(s.synth).SetCurrentModule(nullptr); }

  std::vector<BYTE> Bytes() { return wb::WriteModuleBlob(*s.root()); }
  void Edit(CSchematicAction* action) { ExecuteEdit(view, &history, action, CItemHandle(a)); }
  CLink* LinkInto(CInst* item, int input) { return item->GetInput(input)->GetLinks().front(); }
};

// Equal saved bytes, or where they first differ.
testing::AssertionResult Same(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  if (a == b) return testing::AssertionSuccess();
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  auto near = [k](const std::vector<BYTE>& v) {
    std::string text;
    for (size_t i = k; i < v.size() && i < k + 8; ++i) text += " " + std::to_string(v[i]);
    return text;
  };
  return testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << k
                                     << ":" << near(a) << " /" << near(b);
}

struct UndoActionsCase {
  const char* name;
  std::function<CSchematicAction*(Bench&)> make;
  bool copied = true;  // the copy B receives the edit
  // The edit shows in the saved bytes.
  bool changes = true;
};

std::vector<UndoActionsCase> Cases() {
  return {
      {"Add Items",
       [](Bench& t) {
         std::vector<CItemHandle> items{t.view.Edits().CreateItem(PointF(160, 320), TypeIds::AllMultiply)};
         return new CSchematicActionAddItems(&t.view, items);
       }},
      {"Delete Items",
       [](Bench& t) {
         std::vector<CItemHandle> items{CItemHandle(t.add), CItemHandle(t.out)};
         return new CSchematicActionDeleteItems(&t.view, items);
       }},
      {"Make Module",
       [](Bench& t) {
         t.view.SetSelected(CItemHandle(t.add), true);
         t.view.SetSelected(CItemHandle(t.edit), true);
         return new CSchematicActionMakeModule(&t.view);
       }},
      {"Move Items",
       [](Bench& t) {
         std::vector<CItemHandle> items{CItemHandle(t.add), CItemHandle(t.edit)};
         return new CSchematicActionMoveItems(&t.view, items, PointF(16, -8));
       }},
      {"Resize Item",
       [](Bench& t) {
         const RectF r = CItemHandle(t.sub).GetRect(1);
         return new CSchematicActionResizeItem(&t.view, CItemHandle(t.sub), Gdiplus::SizeF(r.Width, r.Height),
                                               Gdiplus::SizeF(r.Width + 6, r.Height + 4));
       }},
      {"Rename Item", [](Bench& t) { return new CSchematicActionRenameItem(&t.view, CItemHandle(t.add), "sum"); }},
      {"Make Property", [](Bench& t) { return new CSchematicActionMakeProperty(&t.view, CItemHandle(t.button)); }},
      {"Add Link",
       [](Bench& t) {
         const CItemHandle e(t.edit);
         return new CSchematicActionAddLink(
             &t.view, CLinkRecord(e, e.Connectors().GetInputCount(), CItemHandle(t.add), 0), false);
       }},
      {"Delete Link",
       [](Bench& t) {
         return new CSchematicActionDeleteLink(&t.view, CLinkRecord(CItemHandle(t.in), 0, CItemHandle(t.add), 0));
       }},
      {"Move Link",
       [](Bench& t) { return new CSchematicActionMoveLink(&t.view, CItemHandle(t.add), 0, CItemHandle(t.ruby), 0); }},
      {"Change Link Points",
       [](Bench& t) {
         return new CSchematicActionChangeLinkPoints(&t.view, CLinkHandle(t.LinkInto(t.add, 0)), {},
                                                     {PointF(40, 40), PointF(48, 56)});
       }},
      {"Change Link Curved state",
       [](Bench& t) {
         return new CSchematicActionChangeLinkForcedStraight(&t.view, CLinkHandle(t.LinkInto(t.add, 1)), true);
       }},
      {"Change Link Trigger Blocking",
       [](Bench& t) {
         return new CSchematicActionChangeLinkBlockingTriggers(&t.view, CLinkHandle(t.LinkInto(t.add, 1)), true);
       }},
      {"Add Connector", [](Bench& t) { return new CSchematicActionAddConnector(&t.view, CItemHandle(t.ruby), 0); }},
      {"Delete Connector",
       [](Bench& t) { return new CSchematicActionDeleteConnector(&t.view, CItemHandle(t.ruby), 0); }},
      {"Move Connector",
       [](Bench& t) { return new CSchematicActionMoveConnector(&t.view, CItemHandle(t.ruby), 1, true); }},
      {"Rename Connector",
       [](Bench& t) { return new CSchematicActionRenameConnector(&t.view, CItemHandle(t.ruby), 0, "gain"); }},
      {"Change Connector Type",
       [](Bench& t) { return new CSchematicActionChangeConnectorType(&t.view, CItemHandle(t.ruby), 1, Float); }},
      {"Change Sync", [](Bench& t) { return new CSchematicActionChangeSync(&t.view, {CItemHandle(t.sub)}, 7, false); },
       false},
      {"Change Data",
       [](Bench& t) {
         return new CSchematicActionChangeData(&t.view, CItemHandle(t.edit), t.edit->GetData(),
                                               new CEditStateData("2.5"), false);
       }},
      {"Change Front-Panel State",
       [](Bench& t) { return new CSchematicActionChangeFrontPanelState(&t.view, CItemHandle(t.plain), 0, 1); }},
      {"Change Property-Panel State",
       [](Bench& t) { return new CSchematicActionChangePropertyPanelState(&t.view, CItemHandle(t.plain), 0, 1); }},
      {"Resize Front Panel",
       [](Bench& t) {
         const float z = t.view.GetZoom();
         return new CSchematicActionResizeFrontPanel(&t.view, CItemHandle(t.sub), RectF(2 * z, z, z, z));
       }},
      {"Move GUI Items",
       [](Bench& t) {
         std::vector<COwnerItemList> items{COwnerItemList{t.panel, {}}};
         return new CSchematicGuiActionMoveItems(&t.view, items, PointF(16, 8));
       }},
      {"Resize GUI-Item",
       [](Bench& t) {
         return new CSchematicGuiActionResizeItem(&t.view, COwnerItemList{t.panel, {}}, RectF(1, 1, 8, 5));
       }},
      {"Change GUI-Item Alignment",
       [](Bench& t) {
         return new CSchematicGuiActionChangeItemAlignment(&t.view, COwnerItemList{t.panel, {}}, 1, true);
       }},
      {"Change Show in Parent",
       [](Bench& t) {
         return new CSchematicActionChangeShowInParent(&t.view, {CItemHandle(t.sub)},
                                                       !CItemHandle(t.sub).Panels().IsPanelEnabled());
       },
       false},
      {"Toggle Minimize", [](Bench& t) { return new CSchematicActionToggleMinimize(&t.view, CItemHandle(t.sub)); }},
      {"Switch Module Properties",
       [](Bench& t) { return new CSchematicActionSwitchProperties(&t.view, {CItemHandle(t.sub)}, true, 1); }, false},
  };
}

TEST(UndoActions, EveryActionUndoesToTheSavedBytesAndRedoesToTheBytesOfItsDo) {
  const std::vector<UndoActionsCase> cases = Cases();
  ASSERT_EQ(cases.size(), wb::kActionTable.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const UndoActionsCase& c = cases[k];
    SCOPED_TRACE(c.name);
    Bench t;
    ASSERT_TRUE(CItemHandle(t.a).Sync().IsSynced());
    ASSERT_TRUE(CItemHandle(t.a).Sync().CanSyncWith(CItemHandle(t.b)));
    const std::vector<BYTE> before = t.Bytes();
    CSchematicAction* action = c.make(t);
    EXPECT_EQ(action->GetName(), wb::kActionTable[k].name);
    EXPECT_EQ(action->GetFamily(), wb::kActionTable[k].family);
    EXPECT_EQ(action->PropagatesToSyncCopies(), wb::kActionTable[k].propagates);
    EXPECT_EQ(action->UsesSelectedModule(), wb::kActionTable[k].usesSelectedModule);
    const std::vector<BYTE> setUp = t.Bytes();  // Add Items made its item, and took it out again
    EXPECT_TRUE(Same(setUp, before));
    t.Edit(action);
    const std::vector<BYTE> done = t.Bytes();
    EXPECT_EQ(!Same(done, before), c.changes);
    EXPECT_EQ(t.history.GetUndoName(), c.name);
    // The copy took the same edit: the two modules stay alike.
    if (c.copied) EXPECT_TRUE(CItemHandle(t.a).Sync().CanSyncWith(CItemHandle(t.b)));
    ASSERT_TRUE(t.history.Undo());
    EXPECT_TRUE(Same(t.Bytes(), before));
    ASSERT_TRUE(t.history.Redo());
    EXPECT_TRUE(Same(t.Bytes(), done));
    ASSERT_TRUE(t.history.Undo());
    EXPECT_TRUE(Same(t.Bytes(), before));
  }
}

}  // namespace

namespace {

// Offsets and points in view pixels become grid units at the open module's zoom; relinks follow
// the connector types.
TEST(UndoActions, PixelsAtZoomTwoAndTheRecompileAnswers) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  s.root()->SetViewZoom(2);
  CSchematicView view(nullptr);
  view.SetSynth(&s.synth);
  CUndoHistory history;
  CInst* a = Place(s.root(), TypeIds::AllEdit_11, 20, 20);
  CInst* b = Place(s.root(), TypeIds::AllEdit_11, 40, 20);
  CLink* link = CItemHandle(a).Links().AddLink(CItemHandle(a).Connectors().GetInputCount(), CItemHandle(b), 0, false);
  const RectF before = CItemHandle(a).GetRect(1);
  std::vector<CItemHandle> moved{CItemHandle(a)};
  ExecuteEdit(view, &history, new CSchematicActionMoveItems(&view, moved, PointF(10, -6)), CItemHandle());
  EXPECT_EQ(CItemHandle(a).GetRect(1).X, before.X + 5);
  EXPECT_EQ(CItemHandle(a).GetRect(1).Y, before.Y - 3);
  EXPECT_TRUE(history.Undo());
  EXPECT_EQ(CItemHandle(a).GetRect(1).X, before.X);
  ExecuteEdit(view, &history, new CSchematicActionChangeLinkPoints(&view, CLinkHandle(link), {}, {PointF(10, 21)}),
              CItemHandle());
  ASSERT_NE(link->GetPoints(), nullptr);
  EXPECT_EQ(link->GetPoints()->GetX(0), 5);
  EXPECT_EQ(link->GetPoints()->GetY(0), 11);  // 10.5 rounds away from zero

  wbtest::CProbe* mono = s.Probe({Mono, Float}, {Mono});
  wbtest::CProbe* number = s.Probe({Float}, {Float});
  const CItemHandle m(mono), n(number);
  EXPECT_TRUE(CSchematicActionAddLink(&view, CLinkRecord(m, 2, m, 0), false).NeedsRelink());
  EXPECT_FALSE(CSchematicActionAddLink(&view, CLinkRecord(n, 1, m, 1), false).NeedsRelink());
  EXPECT_TRUE(CSchematicActionChangeConnectorType(&view, n, 0, Mono).NeedsRelink());
  EXPECT_FALSE(CSchematicActionChangeConnectorType(&view, n, 0, Int).NeedsRelink());
  EXPECT_TRUE(CSchematicActionDeleteLink(&view, CLinkRecord(m, 2, m, 0)).NeedsRelink());
  EXPECT_FALSE(CSchematicActionDeleteLink(&view, CLinkRecord(n, 1, n, 0)).NeedsRelink());
}

// A module's panel follows edits of the module beyond what they edit: a resize clamps the shown
// panel's content rectangle to the outline (made live first, as the window's drag does: smaller,
// then larger again, which leaves the rectangle clamped), and Module Outputs made inside grow the
// outline for their connectors. Undone, each gives the saved bytes before it; redone, those after.
TEST(UndoActions, ThePanelGeometryAResizeOrAnInsertChangesComesBackWithItsUndo) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  CSchematicView view(nullptr);
  view.SetSynth(&s.synth);
  CUndoHistory history;
  auto* m = static_cast<CInstCustom*>(Place(s.root(), TypeIds::Custom, 10, 10));
  auto* panel = static_cast<CInstModuleGui*>(Place(m, TypeIds::ModuleGui_1191, 2, 2));
  panel->SetOutlineSize(Gdiplus::SizeF(12, 6));
  panel->SetContentRect(RectF(2, 2, 5, 2), true);  // no edge on the margins
  m->RelayoutPanel();
  const CItemHandle module(m);
  const auto bytes = [&] { return wb::WriteModuleBlob(*s.root()); };

  const std::vector<BYTE> start = bytes();
  CModulePlace before;
  before.Take(module);
  const RectF r0 = module.GetRect(1);
  module.Resize(Gdiplus::SizeF(6, 4));
  EXPECT_EQ(panel->GetLayout().content.Width, 1);
  module.Resize(Gdiplus::SizeF(r0.Width + 2, r0.Height));
  const RectF r1 = module.GetRect(1);
  ExecuteEdit(view, &history,
              new CSchematicActionResizeItem(&view, module, Gdiplus::SizeF(r0.Width, r0.Height),
                                             Gdiplus::SizeF(r1.Width, r1.Height), before),
              CItemHandle());
  const std::vector<BYTE> resized = bytes();
  ASSERT_TRUE(history.Undo());
  EXPECT_TRUE(Same(bytes(), start));
  EXPECT_EQ(panel->GetLayout().content.Width, 5);
  ASSERT_TRUE(history.Redo());
  EXPECT_TRUE(Same(bytes(), resized));
  ASSERT_TRUE(history.Undo());

  // Three outputs need a height of 8.
  before.Take(module);
  std::vector<CItemHandle> items;
  for (float y : {16.0f, 32.0f, 48.0f}) {
    items.push_back(view.Edits().CreateItem(PointF(160, y), TypeIds::AllOut, m));
    ASSERT_FALSE(items.back().IsEmpty());
  }
  ExecuteEdit(view, &history, new CSchematicActionAddItems(&view, items, before), CItemHandle());
  EXPECT_GT(panel->GetOutlineSize().Height, 6);
  const std::vector<BYTE> inserted = bytes();
  ASSERT_TRUE(history.Undo());
  EXPECT_TRUE(Same(bytes(), start));
  ASSERT_TRUE(history.Redo());
  EXPECT_TRUE(Same(bytes(), inserted));
}

}  // namespace

namespace {

// A view below a panel that counts the draws reaching it.
class CCountingView : public wbtest::CProbe {
 public:
  explicit CCountingView(CInstCustom* parent) : CProbe(parent, {View}, {}) {}
  void L2R_TriggerIdDraw(DWORD, Gdiplus::Graphics*, Gdiplus::PointF*, float, const RectF*, int, WORD) override {
    ++draws;
  }
  int draws = 0;
};

// Three nested modules whose panels show each in the one above (outer, middle, inner), each kept
// as a picture on its module's body. An edit of the inner panel (do, undo, and a copy's edit that
// skips the refresh) makes the middle and outer panels draw their views again; before it, each
// draw of a panel comes from its kept picture.
TEST(UndoActions, AFrontPanelItemEditDrawsThePanelsAboveItAgain) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  CSchematicView view(nullptr);
  view.SetSynth(&s.synth);
  CUndoHistory history;
  CInstModuleGui* panels[3] = {};
  CCountingView* below[3] = {};
  CInstCustom* module = s.root();
  for (int k = 0; k < 3; ++k) {
    module = static_cast<CInstCustom*>(Place(module, TypeIds::Custom, 4, 4));
    panels[k] = static_cast<CInstModuleGui*>(Place(module, TypeIds::ModuleGui_1191, 2, 2));
    panels[k]->SetOutlineSize(Gdiplus::SizeF(12, 10));
    panels[k]->SetContentRect(RectF(1, 1, 10, 8), true);
    below[k] = new CCountingView(module);
    module->GetContents()->AddComponent(below[k]);
    ASSERT_TRUE(module->CreateLink(panels[k], 0, below[k], 0));
    if (k > 0) ASSERT_TRUE(module->CreateLink(panels[k - 1], 0, panels[k], 0));
  }
  Gdiplus::Bitmap target(200, 200, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&target);
  // Which panels drew their view for a draw on the body (the others showed their kept picture).
  const auto drawn = [&] {
    std::string which;
    for (int k = 0; k < 3; ++k) {
      const int before = below[k]->draws;
      panels[k]->DrawPanel(PointF(0, 0), &g, 8, nullptr, 0);
      which += below[k]->draws > before ? "1" : "0";
    }
    return which;
  };
  drawn();
  EXPECT_EQ(drawn(), "000");
  const auto move = [&](bool suppressed) {
    std::vector<COwnerItemList> items{COwnerItemList{panels[2], {}}};
    auto* action = new CSchematicGuiActionMoveItems(&view, items, PointF(8, 0));
    action->SetSuppressRefresh(suppressed);
    ExecuteEdit(view, &history, action, CItemHandle());
  };
  move(false);
  EXPECT_EQ(drawn(), "110");
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(drawn(), "110");
  EXPECT_EQ(drawn(), "000");
  move(true);
  EXPECT_EQ(drawn(), "110");
}

}  // namespace

namespace {

std::vector<CInstWirelessIn*> PartnersOf(CInst* output) {
  return static_cast<CInstWirelessOut*>(output)->GetPartners();
}

// Make Module of a sub-module with a front-panel chain (and no connectors): the copy's chain input
// takes the original's place among the partners of the chain output above, in every direction;
// the original, left with the history, still names that output when the history deletes it, and
// the output goes after it.
TEST(UndoActions, MakeModuleOfASubModuleWithAPanelChainKeepsItInTheTreeOfViews) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  CSchematicView view(nullptr);
  view.SetSynth(&s.synth);
  std::optional<CUndoHistory> history;
  history.emplace();
  auto* top = static_cast<CInstCustom*>(Place(s.root(), TypeIds::Custom, 10, 10));
  top->EnableFrontPanelChain();
  auto* inner = static_cast<CInstCustom*>(Place(top, TypeIds::Custom, 10, 4));
  inner->EnableFrontPanelChain();
  ASSERT_EQ(inner->GetInputCount() + inner->GetOutputCount(), 0);
  CInst* output = top->GetFrontChainOutput();
  const std::vector<CInstWirelessIn*> original{static_cast<CInstWirelessIn*>(inner->GetFrontChainInput())};
  ASSERT_EQ(PartnersOf(output), original);
  SessionOf(s.synth).SetCurrentModule(top);
  view.SetSelected(CItemHandle(inner), true);
  ExecuteEdit(view, &*history, new CSchematicActionMakeModule(&view), CItemHandle(top));
  ASSERT_EQ(top->GetContents()->GetComponents().size(), 1u);
  auto* made = static_cast<CInstCustom*>(top->GetContents()->GetComponents().front());
  ASSERT_NE(made, inner);
  ASSERT_EQ(made->GetContents()->GetComponents().size(), 1u);
  auto* copy = static_cast<CInstCustom*>(made->GetContents()->GetComponents().front());
  const std::vector<CInstWirelessIn*> copied{static_cast<CInstWirelessIn*>(copy->GetFrontChainInput())};
  EXPECT_EQ(PartnersOf(output), copied);
  ASSERT_TRUE(history->Undo());
  EXPECT_EQ(PartnersOf(output), original);
  ASSERT_TRUE(history->Redo());
  EXPECT_EQ(PartnersOf(output), copied);
  // As the end of the editor's command: the history, then the module.
  history.reset();
  SessionOf(s.synth).SetCurrentModule(nullptr);
  s.root()->GetContents()->RemoveComponent(top);
  delete top;
}

// A connector without a label of its own shows its help text; renamed and undone, it has no label
// of its own again, and the saved bytes are those from before.
TEST(UndoActions, ARenamedConnectorThatShowedItsHelpTextGetsNoLabelBack) {
  Bench t;
  auto* fresh = static_cast<CInstRubyEdit*>(Place(t.a, TypeIds::RubyEdit, 12, 40));
  fresh->SetOff(true, false);
  CConnectorBase* in = fresh->GetInput(0);
  ASSERT_TRUE(in->GetStoredLabel().IsEmpty());
  ASSERT_FALSE(in->GetLabel().IsEmpty());  // its help text
  const std::vector<BYTE> before = t.Bytes();
  t.Edit(new CSchematicActionRenameConnector(&t.view, CItemHandle(fresh), 0, "level"));
  EXPECT_EQ(in->GetStoredLabel(), CString("level"));
  ASSERT_TRUE(t.history.Undo());
  EXPECT_TRUE(in->GetStoredLabel().IsEmpty()) << in->GetStoredLabel().GetString();
  EXPECT_TRUE(Same(t.Bytes(), before));
}

}  // namespace
