// The item edits the undo actions build on: the link rule against a python model of its table,
// connector edits on a Ruby component and on a module, link orders, link sets, Make Module's
// layout, and an item the history frees while the view still could name it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/ruby/InstRubyEdit.h"
#include "components/stream/InstVoicesToPoly.h"
#include "editor/actions/Actions.h"
#include "editor/actions/AutoSaveTracker.h"
#include "editor/actions/UndoHistory.h"
#include "editor/items/LinkHandle.h"
#include "editor/items/PanelReferences.h"
#include "editor/view/SchematicView.h"
#include "engine/AudioRoad.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/Link.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop_headless.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/RunShell.h"
#include "tests/support/TestKinds.h"
#include "tests/support/TestStreams.h"
#include "tests/support/ViewedSchematic.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;
using namespace ConnectorTypes;

CInst* ItemEditsPlace(CInstCustom* module, int typeId, float x, float y, const char* label = "") {
  return wb::test::PlaceLabelled(module, typeId, x, y, label);
}

CLink* Join(CInst* from, int output, CInst* to, int input) {
  const CItemHandle f(from);
  return f.Links().AddLink(f.Connectors().GetInputCount() + output, CItemHandle(to), input, false);
}

TEST(LinkRule, EveryPairOfTypesAsThePythonModelOfTheTableSays) {
  const auto r = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/link_rule.py");
  ASSERT_EQ(r.status, 0) << r.out;
  wbtest::Schematic s{false};
  int disagreements = 0;
  for (int d = 0; d < 53; ++d) {
    for (int e = 0; e < 53; ++e) {
      wbtest::CProbe* from = s.Probe({}, {d});
      wbtest::CProbe* to = s.Probe({e}, {});
      const bool ours = CLinkRecord(CItemHandle(from), 0, CItemHandle(to), 0).CanLink();
      const bool model = r.out[static_cast<size_t>(d * 54 + e)] == '1';
      if (ours != model && ++disagreements < 20) ADD_FAILURE() << "output type " << d << " to input type " << e;
    }
  }
  EXPECT_EQ(disagreements, 0);
}

TEST(LinkRule, ATemplateEndTakesOnlyItsSelectableTypes) {
  wbtest::Schematic s{false};
  // The selector's template output offers Float and Int only.
  const float at[2] = {2, 2};
  CInst* selector = s.Add(wb::CreateComponentChecked(TypeIds::AllAdd, s.root(), at));
  const CItemHandle h(selector);
  const int n = h.Connectors().GetInputCount();
  ASSERT_EQ(h.Connectors().GetConnectorType(n), Template);
  const std::vector<int> offered = h.Connectors().GetConnectorTypes(n);
  for (int e : {String, Float, Int, Mono, Boolean}) {
    wbtest::CProbe* to = s.Probe({e}, {});
    const bool listed = offered.empty() || std::find(offered.begin(), offered.end(), e) != offered.end();
    EXPECT_EQ(CLinkRecord(h, n, CItemHandle(to), 0).CanLink(), listed) << e;
  }
}

// The poly-end test on a voices fixture: the voice engine's section ends in a mixer (an end point
// the engine serves); another poly stream ends in a signal analyser (one that runs the poly code
// itself). A link that would make one network of both is refused, whether the ends are Poly or
// a Stream input carries it on; links that keep one kind, and links with a non-poly end, pass.
TEST(LinkRule, ALinkThatWouldJoinPolyEndsOfBothKindsIsRefused) {
  wbtest::Schematic s{false};
  const char* copy = "streamin in0; streamout out0; movaps xmm0,in0; movaps out0,xmm0;";
  const auto make = [&](int typeId) {
    const float at[2] = {0, 0};
    return s.Add(wb::CreateComponentChecked(typeId, s.root(), at));
  };
  const auto code = [&](int input, int output) {
    return s.Add(new wbtest::CTestStream(s.root(), copy, {input}, {output}));
  };
  CInst* voices = make(TypeIds::VoicesToPoly);
  CInst* section = code(Poly, Poly);
  s.Link(voices, 1, section, 0);
  CInst* mixer = make(TypeIds::StreamPolyToMonoSum);
  s.Link(section, 0, mixer, 0);
  CInst* observed = code(Poly, Poly);
  s.Link(observed, 0, make(TypeIds::SignalAnalyser), 0);
  CInst* relay = code(Stream, Stream);
  s.Link(relay, 0, make(TypeIds::SignalAnalyser), 0);
  CInst* loose = code(Poly, Poly);
  wbtest::CProbe* value = s.Probe({}, {Float});
  struct Case {
    CInst* from;
    CInst* to;
    bool joins;
  };
  const Case cases[] = {
      {section, observed, true},                          // mixer and analyser
      {observed, section, true},                          // the same the other way
      {section, relay, true},                             // through a Stream input
      {voices, loose, false},                             // mixers only
      {section, make(TypeIds::StreamPolyToMonoSum), false},
      {observed, loose, false},                           // analysers only
      {value, observed, false},                           // a Float end floods nothing
  };
  for (const Case& c : cases) {
    const CItemHandle from(c.from);
    const CLinkRecord record(from, from.Connectors().GetInputCount() + (c.from == voices ? 1 : 0), CItemHandle(c.to),
                             0);
    EXPECT_EQ(record.WouldJoinPolyEnds(), c.joins) << c.from->GetTypeId() << " to " << c.to->GetTypeId();
    EXPECT_EQ(record.CanLink(), !c.joins);
  }
  // A rebuild right after a check still finds the section's mixer: the check's pass is not the
  // rebuild's.
  wb::ScopedRunMode product(3);
  s.synth.SetSampleRate(48000.0f, true);
  auto* output = s.Add(new wbtest::CTestOutput(s.root(), 1));
  s.Link(mixer, 0, output, 0);
  EXPECT_TRUE(
      CLinkRecord(CItemHandle(section), CItemHandle(section).Connectors().GetInputCount(), CItemHandle(observed), 0)
          .WouldJoinPolyEnds());
  AudioRoadOf(s.synth).RebuildAudio();
  EXPECT_EQ(static_cast<CInstVoicesToPoly*>(voices)->GetEndPoints().count(dynamic_cast<IPolyStreamEndPoint*>(mixer)), 1u);
}

TEST(ConnectorEdits, RubyConnectorsStandTwoUnitsApartAndTakeTheTypeBeforeThem) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  auto* ruby = static_cast<CInstRubyEdit*>(ItemEditsPlace(s.root(), TypeIds::RubyEdit, 10, 10));
  ruby->SetConnectors({}, {});
  ruby->SetOff(true, false);
  const CItemHandle h(ruby);
  ASSERT_NE(h.Connectors().InsertInput(-1), nullptr);
  ASSERT_NE(h.Connectors().InsertInput(0), nullptr);
  EXPECT_EQ(h.Connectors().InsertInput(5), nullptr);
  h.Connectors().SetConnectorType(1, Int);
  ASSERT_NE(h.Connectors().InsertInput(1), nullptr);
  struct Expect {
    int type, y;
  } inputs[] = {{String, 1}, {Int, 3}, {Int, 5}};
  ASSERT_EQ(h.Connectors().GetInputCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ruby->GetInput(k)->GetType(), inputs[k].type) << k;
    EXPECT_EQ(ruby->GetInput(k)->GetOffsetY(), inputs[k].y) << k;
    EXPECT_EQ(ruby->GetInput(k)->GetIndex(), k);
  }
  ASSERT_NE(h.Connectors().InsertOutput(-2), nullptr);
  EXPECT_EQ(ruby->GetOutput(0)->GetOffsetX(), static_cast<int>(h.GetRect(1).Width) - 2);
  EXPECT_EQ(ruby->GetOutput(0)->GetOffsetY(), 1);

  // Taken out with its links, back at its place with them.
  wbtest::CProbe* source = s.Probe({}, {Int});
  CLink* link = Join(source, 0, ruby, 1);
  CConnectorIn* second = ruby->GetInput(1);
  CConnectorIn* taken = h.Connectors().RemoveInput(1);
  ASSERT_EQ(taken, second);
  EXPECT_EQ(ruby->GetInput(1)->GetOffsetY(), 3);
  EXPECT_TRUE(source->GetOutput(0)->GetLinks().empty());
  EXPECT_FALSE(s.root()->GetContents()->HasLink(link));
  h.Connectors().RestoreInput(taken);
  EXPECT_EQ(ruby->GetInput(1), second);
  EXPECT_EQ(second->GetOffsetY(), 3);
  EXPECT_EQ(source->GetOutput(0)->GetLinks().front(), link);
  EXPECT_TRUE(s.root()->GetContents()->HasLink(link));

  // Moving the third input up swaps it with the second.
  CConnectorIn* third = ruby->GetInput(2);
  h.Connectors().MoveConnector(2, true);
  EXPECT_EQ(ruby->GetInput(1), third);
  EXPECT_EQ(third->GetOffsetY(), 3);
  EXPECT_EQ(third->GetIndex(), 1);
}

TEST(ConnectorEdits, AModuleConnectorsLabelIsItsInnerComponentsLabel) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  auto* m = static_cast<CInstCustom*>(ItemEditsPlace(s.root(), TypeIds::Custom, 10, 10));
  CInst* in = ItemEditsPlace(m, TypeIds::AllIn, 2, 4, "in");
  CInst* out = ItemEditsPlace(m, TypeIds::AllOut, 20, 4, "out");
  m->RebuildConnectors();
  CSchematicView view(nullptr);
  view.SetSynth(&s.synth);
  CUndoHistory history;
  const CItemHandle h(m);
  ExecuteEdit(view, &history, new CSchematicActionRenameConnector(&view, h, 0, "gain"), CItemHandle());
  ExecuteEdit(view, &history, new CSchematicActionRenameConnector(&view, h, 1, "level"), CItemHandle());
  EXPECT_EQ(in->GetLabel(), "gain");
  EXPECT_EQ(out->GetLabel(), "level");
  EXPECT_TRUE(history.Undo());
  EXPECT_TRUE(history.Undo());
  EXPECT_EQ(in->GetLabel(), "in");
  EXPECT_EQ(out->GetLabel(), "out");
}

TEST(LinkEdits, OrdersAtAnInputAndAnOutput) {
  wbtest::Schematic s{false};
  wbtest::CProbe* a = s.Probe({}, {Float});
  wbtest::CProbe* b = s.Probe({}, {Float});
  wbtest::CProbe* c = s.Probe({}, {Float});
  wbtest::CProbe* to = s.Probe({Float}, {});
  CLink* la = Join(a, 0, to, 0);
  CLink* lb = Join(b, 0, to, 0);
  CLink* lc = Join(c, 0, to, 0);
  const CItemHandle t(to);
  auto order = [&] { return to->GetInput(0)->GetLinks(); };
  EXPECT_TRUE(t.Links().ReorderInputLink(0, -1, 0));
  EXPECT_EQ(order(), (std::vector<CLink*>{lc, la, lb}));
  EXPECT_TRUE(t.Links().ReorderInputLink(0, 1, 1));
  EXPECT_EQ(order(), (std::vector<CLink*>{lc, la, lb}));
  EXPECT_FALSE(t.Links().ReorderInputLink(0, 3, 0));
  EXPECT_EQ(lb->GetInputOrder(), 2);

  // Move Link on one input: the last link to the front; undo puts the front one back at the end.
  CSchematicView view(nullptr);
  view.SetSynth(&s.synth);
  CUndoHistory history;
  ExecuteEdit(view, &history, new CSchematicActionMoveLink(&view, t, 0, t, 0), CItemHandle());
  EXPECT_EQ(order(), (std::vector<CLink*>{lb, lc, la}));
  EXPECT_TRUE(history.Undo());
  EXPECT_EQ(order(), (std::vector<CLink*>{lc, la, lb}));

  // At an output whose links carry the orders 0, 1 and 3, order 2 joins third.
  wbtest::CProbe* from = s.Probe({}, {Float});
  std::vector<CLink*> out;
  for (int k = 0; k < 3; ++k) out.push_back(Join(from, 0, s.Probe({Float}, {}), 0));
  out[2]->SetOutputOrder(3);
  CLink* third = CItemHandle(from).Links().AddLink(0, CItemHandle(s.Probe({Float}, {})), 0, false, 2, -1);
  EXPECT_EQ(from->GetOutput(0)->GetLinks()[2], third);
  CLink* last = CItemHandle(from).Links().AddLink(0, CItemHandle(s.Probe({Float}, {})), 0, false);
  EXPECT_EQ(from->GetOutput(0)->GetLinks().back(), last);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(from->GetOutput(0)->GetLinks()[static_cast<size_t>(k)]->GetOutputOrder(), k);
}

TEST(LinkEdits, LinkSetsOfAGroup) {
  wbtest::Schematic s{false};
  wbtest::CProbe* outside = s.Probe({Float}, {Float});
  wbtest::CProbe* a = s.Probe({Float}, {Float});
  wbtest::CProbe* b = s.Probe({Float}, {Float});
  CLink* in = Join(outside, 0, a, 0);
  CLink* inner = Join(a, 0, b, 0);
  CLink* out = Join(b, 0, outside, 0);
  CLink* self = Join(b, 0, b, 0);
  EXPECT_EQ(CItemHandle(b).Links().CollectLinks(true, true), (std::vector<CLink*>{inner, self, out}));
  const std::vector<CItemHandle> group{CItemHandle(a), CItemHandle(b)};
  EXPECT_EQ(CollectItemLinks(group), (std::vector<CLink*>{in, inner, self, out}));
  EXPECT_EQ(CollectInternalLinks(group), (std::vector<CLink*>{inner, self}));
  EXPECT_EQ(CollectIncomingLinks(group), (std::vector<CLink*>{in}));
  EXPECT_EQ(CollectOutgoingLinks(group), (std::vector<CLink*>{out}));
  EXPECT_EQ(CollectBoundaryLinks(group), (std::vector<CLink*>{in, out}));
}

// Make Module of two linked fields fed from one outside field through two links into one input,
// and feeding one outside field.
TEST(MakeModule, ClonesStartTwentyInAndPortsStandFourApart) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  CInstCustom* root = s.root();
  CInst* high = ItemEditsPlace(root, TypeIds::AllEdit_11, 2, 2, "high");
  CInst* low = ItemEditsPlace(root, TypeIds::AllEdit_11, 2, 20, "low");
  CInst* a = ItemEditsPlace(root, TypeIds::AllEdit_11, 30, 10, "a");
  CInst* b = ItemEditsPlace(root, TypeIds::AllEdit_11, 50, 12, "b");
  CInst* sink = ItemEditsPlace(root, TypeIds::AllEdit_11, 80, 12, "sink");
  CLink* fromLow = Join(low, 0, a, 0);
  CLink* fromHigh = Join(high, 0, a, 0);
  Join(a, 0, b, 0);
  Join(b, 0, sink, 0);
  CSchematicView view(nullptr);
  view.SetSynth(&s.synth);
  CUndoHistory history;
  const std::vector<BYTE> before = wb::WriteModuleBlob(*root);
  view.SetSelected(CItemHandle(b), true);
  view.SetSelected(CItemHandle(a), true);
  auto* action = new CSchematicActionMakeModule(&view);
  ExecuteEdit(view, &history, action, CItemHandle());
  ASSERT_EQ(action->GetNewModules().size(), 1u);
  CInstCustom* m = action->GetNewModules().front().AsModule();
  ASSERT_NE(m, nullptr);
  const float z = view.GetZoom();
  // At the top centre of the two fields' box, 4 grid units left of it.
  const RectF ra = CItemHandle(a).GetRect(1), rb = CItemHandle(b).GetRect(1);
  const float left = std::min(ra.X, rb.X), right = std::max(ra.X + ra.Width, rb.X + rb.Width);
  EXPECT_EQ(m->GetRect(1).X + 2, std::round(std::max((left + (right - left) / 2 - 4) * z, z) / z));
  const auto& inside = m->GetContents()->GetComponents();
  ASSERT_EQ(inside.size(), 5u);  // the two clones, two module inputs, one module output
  EXPECT_EQ(inside[0]->GetLabel(), "a");
  EXPECT_EQ(inside[1]->GetLabel(), "b");
  const RectF ca = CItemHandle(inside[0]).GetRect(1);
  EXPECT_EQ(ca.X, 20);
  EXPECT_EQ(ca.Y, 3);
  // The inputs: one per incoming link, the one whose source stands higher first, 4 apart.
  ASSERT_EQ(m->GetInnerInputs().size(), 2u);
  ASSERT_EQ(m->GetInnerOutputs().size(), 1u);
  const float y0 = CItemHandle(m->GetInnerInputs()[0]).GetRect(1).Y;
  const float y1 = CItemHandle(m->GetInnerInputs()[1]).GetRect(1).Y;
  EXPECT_GE(y1, y0 + 4);
  // Outside, the higher source feeds the module's first input, the lower one its second, and the
  // sink hears the module's output.
  ASSERT_EQ(m->GetInputCount(), 2);
  EXPECT_EQ(m->GetInput(0)->GetLinks().front()->GetOutput()->GetOwner(), high);
  EXPECT_EQ(m->GetInput(1)->GetLinks().front()->GetOutput()->GetOwner(), low);
  EXPECT_EQ(sink->GetInput(0)->GetLinks().front()->GetOutput()->GetOwner(), m);
  (void)fromLow, (void)fromHigh;
  EXPECT_TRUE(history.Undo());
  EXPECT_EQ(wb::WriteModuleBlob(*root), before);
}

// The tests that edit a schematic in the editing environment through a view of it.
struct ItemEditsBench : ::testing::Test, wbtest::EditedSchematic {};
using UndoHistory = ItemEditsBench;
using CreateItem = ItemEditsBench;
using LinkProposals = ItemEditsBench;

// An item that a dropped redo entry frees is no longer named by the view; painting after it is
// safe (AddressSanitizer watches).
TEST_F(UndoHistory, ItemsFreedWhenTheRedoSideIsDroppedAreForgotten) {
  CUndoHistory history;
  auto* m = static_cast<CInstCustom*>(ItemEditsPlace(s.root(), TypeIds::Custom, 10, 10, "m"));
  CInst* field = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 30, 10, "f");
  std::vector<CItemHandle> items{CItemHandle(m), CItemHandle(field)};
  view.SetSelected(CItemHandle(field), true);
  EXPECT_TRUE(view.Navigation().SetBookmark(CItemHandle(m), 0));
  int edits = 0;
  history.SetEditedHandler([&] { ++edits; });
  ExecuteEdit(view, &history, new CSchematicActionAddItems(&view, items), CItemHandle());
  EXPECT_TRUE(history.Undo());  // the items are out again, owned by the action on the redo side
  EXPECT_TRUE(view.GetSelection().empty());
  EXPECT_TRUE(view.Navigation().GetBookmarkRows().empty());
  ExecuteEdit(view, &history, new CSchematicActionRenameItem(&view, CItemHandle(s.root()), "root"), CItemHandle());
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(edits, 3);
  EXPECT_EQ(s.root()->GetContents()->GetComponents().size(), 0u);
  Gdiplus::Bitmap picture(64, 64);
  Gdiplus::Graphics g(&picture);
  view.Painter().PaintWithSelection(&g, RectF(0, 0, 64, 64));
}

TEST_F(UndoHistory, ARefusedPushDropsTheEditAndTheSavedMarkFollowsTheHistory) {
  CUndoHistory history;
  CInst* field = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 30, 10, "f");
  EXPECT_FALSE(history.IsModified());
  // An action that tries to push a second edit while the history runs it.
  struct Nested : CSchematicActionRenameItem {
    Nested(CSchematicView* v, CInst* f, CUndoHistory& h) : CSchematicActionRenameItem(v, CItemHandle(f), "g"), history(h) {}
    void Do(int d, int p) override {
      CSchematicActionRenameItem::Do(d, p);
      ActionList inner{new CSchematicActionRenameItem(GetView(), CItemHandle(GetView()->GetOpenModule()), "x")};
      refused = !history.Push(inner);
      for (CSchematicAction* a : inner) delete a;
    }
    CUndoHistory& history;
    bool refused = false;
  };
  auto* nested = new Nested(&view, field, history);
  ExecuteEdit(view, &history, nested, CItemHandle());
  EXPECT_TRUE(nested->refused);
  EXPECT_EQ(history.GetUndoCount(), 1u);
  EXPECT_EQ(s.root()->GetLabel(), "");
  EXPECT_TRUE(history.IsModified());
  history.MarkSaved();
  EXPECT_FALSE(history.IsModified());
  EXPECT_TRUE(history.Undo());
  EXPECT_TRUE(history.IsModified());
  EXPECT_TRUE(history.Redo());
  EXPECT_FALSE(history.IsModified());
  EXPECT_TRUE(history.Undo());
  // A new edit drops the saved state from reach.
  ExecuteEdit(view, &history, new CSchematicActionRenameItem(&view, CItemHandle(field), "h"), CItemHandle());
  EXPECT_TRUE(history.IsModified());
  EXPECT_TRUE(history.Undo());
  EXPECT_TRUE(history.IsModified());
}

// The recovery copies: made at the edit after a tick, or at the tick after an edit; a failed one
// switches auto recovery off and tells why.
TEST_F(UndoHistory, RecoveryCopiesFollowTheEditsAndTheTicks) {
  // The editor's thread has its loop; a timer made where none runs is not kept.
  wb::CHeadlessMessageLoop loop;
  bool enabled = true, succeeds = true;
  int saves = 0;
  CAutoSaveTracker tracker({[&] { return enabled; }, [&](bool on) { enabled = on; }, [] { return 30; },
                            [&] { return ++saves, succeeds; }});
  CUndoHistory history(&tracker);
  CInst* field = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 30, 10, "f");
  auto edit = [&](const char* label) {
    ExecuteEdit(view, &history, new CSchematicActionRenameItem(&view, CItemHandle(field), label), CItemHandle());
  };
  wb::TakeLoggedMessages();
  edit("a");
  EXPECT_TRUE(tracker.IsTimerRunning());
  EXPECT_EQ(saves, 0);
  tracker.OnTimer();  // nothing changed since the edit: the next edit saves
  EXPECT_TRUE(tracker.IsPending());
  edit("b");
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(history.Undo());  // changed before the tick: the tick saves
  tracker.OnTimer();
  EXPECT_EQ(saves, 2);
  succeeds = false;
  tracker.OnTimer();
  edit("c");
  EXPECT_EQ(saves, 3);
  EXPECT_FALSE(enabled);
  const std::vector<CString> shown = wb::TakeLoggedMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front(), wb::LoadStringResource(11248));
  edit("d");
  EXPECT_EQ(saves, 3);
}

// "Recovery Save Frequency" counts seconds: a schematic modified after an edit is saved at the
// tick that many seconds on; a frequency of 0 starts no timer.
TEST(AutoSaveTracker, TheFrequencyCountsSeconds) {
  wb::CHeadlessMessageLoop loop{true};
  for (const int frequency : {0, 1, 30}) {
    int saves = 0;
    CAutoSaveTracker tracker({[] { return true; }, [](bool) {}, [frequency] { return frequency; },
                              [&] { return ++saves, true; }});
    tracker.Restart(false);
    EXPECT_EQ(tracker.IsTimerRunning(), frequency > 0) << frequency;
    if (frequency == 0) continue;
    tracker.MarkModified();
    loop.AdvanceTime(1000ull * static_cast<unsigned>(frequency) - 1);
    EXPECT_EQ(saves, 0) << frequency;
    loop.AdvanceTime(1);
    EXPECT_EQ(saves, 1) << frequency;
  }
}

}  // namespace

namespace {

// A view that shows what is below it at twice its size.
class CDouble : public IGuiItemTransform {
 public:
  void ToOuter(RectF& out, const RectF& in) override { out = RectF(2 * in.X, 2 * in.Y, 2 * in.Width, 2 * in.Height); }
  void ToInner(RectF& out, const RectF& in) override { out = RectF(in.X / 2, in.Y / 2, in.Width / 2, in.Height / 2); }
};

TEST(PanelReferences, RectanglesCrossTheTransformsBothWays) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  auto* m = static_cast<CInstCustom*>(ItemEditsPlace(s.root(), TypeIds::Custom, 10, 10));
  auto* panel = static_cast<CInstModuleGui*>(ItemEditsPlace(m, TypeIds::ModuleGui_1191, 2, 2));
  auto* other = static_cast<CInstModuleGui*>(ItemEditsPlace(static_cast<CInstCustom*>(ItemEditsPlace(s.root(), TypeIds::Custom, 40, 10)),
                                                   TypeIds::ModuleGui_1191, 2, 2));
  CDouble twice;
  const COwnerItemList plain{panel, {}}, scaled{panel, {&twice}}, none{nullptr, {}};
  ASSERT_TRUE(panel->SetViewRect(true, RectF(3, 4, 6, 5)));
  const RectF inner = panel->GetViewRect();
  const RectF seen = wb::GetPanelRect(plain);
  EXPECT_EQ(seen.X, inner.X);
  EXPECT_EQ(seen.Width, inner.Width);
  const RectF outer = wb::GetPanelRect(scaled);
  EXPECT_EQ(outer.X, 2 * inner.X);
  EXPECT_EQ(outer.Height, 2 * inner.Height);
  wb::SetPanelRect(scaled, RectF(10, 12, outer.Width, outer.Height));
  EXPECT_EQ(panel->GetViewRect().X, 5);
  EXPECT_EQ(panel->GetViewRect().Y, 6);
  EXPECT_EQ(wb::GetPanelRect(none).Width, 0);
  EXPECT_FALSE(wb::SetPanelRect(none, RectF(1, 1, 1, 1)));
  EXPECT_FALSE(wb::HasPanelFlag(none, 1));
  // Moved by (8, 4) as the edited panel shows it, through the doubling view: (4, 2) below it.
  ASSERT_TRUE(other->SetViewRect(true, RectF(3, 4, 6, 5)));
  const RectF before = panel->GetViewRect(), otherBefore = other->GetViewRect();
  wb::MovePanels({scaled, none, COwnerItemList{other, {}}}, PointF(8, 4));
  EXPECT_EQ(panel->GetViewRect().X, before.X + 4);
  EXPECT_EQ(panel->GetViewRect().Y, before.Y + 2);
  EXPECT_EQ(other->GetViewRect().X, otherBefore.X + 8);
  EXPECT_EQ(wb::GetPanelModuleLabel(COwnerItemList{panel, {}}), m->GetLabel());
  wb::SetPanelFlag(plain, 4, true);
  EXPECT_TRUE(wb::HasPanelFlag(plain, 4));
  wb::SetPanelFlag(plain, 4, false);
  EXPECT_FALSE(wb::HasPanelFlag(plain, 4));
}

}  // namespace

namespace {

// The script keeps its inputs' values in @ins; each connector edit tells it where the input went.
TEST(ConnectorEdits, TheScriptHearsOfInsertedRemovedAndMovedInputs) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s;
  auto* ruby = static_cast<CInstRubyEdit*>(ItemEditsPlace(s.root(), TypeIds::RubyEdit, 10, 10));
  ruby->SetConnectors({{Float, "a"}, {Float, "b"}}, {{String, "y"}});
  wbtest::CProbe* a = s.Probe({}, {Float});
  wbtest::CProbe* b = s.Probe({}, {Float});
  Join(a, 0, ruby, 0);
  Join(b, 0, ruby, 1);
  ruby->SetScript("output 0, @ins.inspect");
  a->number = 1;
  b->number = 2;
  a->GetOutput(0)->SendTrigger(a->NewTriggerId());
  b->GetOutput(0)->SendTrigger(b->NewTriggerId());
  auto seen = [&] {
    // Input a sends its value again, wherever it stands now: the script runs again.
    a->GetOutput(0)->SendTrigger(a->NewTriggerId());
    return CString(ruby->R2L_GetString(0, 0));
  };
  ASSERT_EQ(seen(), "[1.0, 2.0]");
  const CItemHandle h(ruby);
  h.Connectors().MoveConnector(1, true);
  EXPECT_EQ(seen(), "[2.0, 1.0]");
  // The new first input is a String input without links: its value is the empty text.
  h.Connectors().InsertInput(-1);
  EXPECT_EQ(seen(), "[\"\", 2.0, 1.0]");
  delete h.Connectors().RemoveInput(1);
  EXPECT_EQ(seen(), "[\"\", 1.0]");
}

}  // namespace

namespace {

TEST_F(CreateItem, PointsBecomeGridUnitsInsideTheExtentAtEveryZoom) {
  s.root()->SetViewZoom(8);
  const CItemHandle corner = view.Edits().CreateItem(PointF(3, -20), TypeIds::AllEdit_11);
  ASSERT_FALSE(corner.IsEmpty());
  const RectF r = corner.GetRect(1);
  const RectF far = view.Edits().CreateItem(PointF(1e6f, 1e6f), TypeIds::AllEdit_11).GetRect(1);
  // The extent is 1024 grid units whatever the zoom: the new item's right and bottom edges stay
  // inside it at zoom 8 as at zoom 1.
  EXPECT_LE(far.X + far.Width, 1024);
  EXPECT_LE(far.Y + far.Height, 1024);
  s.root()->SetViewZoom(1);
  const RectF near = view.Edits().CreateItem(PointF(1e6f, 1e6f), TypeIds::AllEdit_11).GetRect(1);
  EXPECT_EQ(near.X, far.X);
  EXPECT_EQ(near.Y, far.Y);
  // The component's own position is grid (1, 0); its rectangle starts where its body does.
  const RectF at10 = CItemHandle(ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 1, 0)).GetRect(1);
  EXPECT_EQ(r.X, at10.X);
  EXPECT_EQ(r.Y, at10.Y);
}

}  // namespace

namespace {

PointF HotCentre(const CItemHandle& item, int n, float z) {
  const RectF r = item.Connectors().GetConnectorHotRect(n, z);
  return PointF(r.X + r.Width / 2, r.Y + r.Height / 2);
}

TEST_F(LinkProposals, PointsSelectionAndSplice) {
  const float z = view.GetZoom();
  // The connectors under two points: a second link from the same output into the same input
  // only when duplicates are allowed; nothing under a point, no link. (Which types may be joined
  // is the table of LinkRule above.)
  CInst* left = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 2, 2);
  CInst* right = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 30, 2);
  const CItemHandle l(left), r(right);
  const PointF out = HotCentre(l, l.Connectors().GetInputCount(), z), in = HotCentre(r, 0, z);
  EXPECT_TRUE(view.Edits().CanLinkPoints(out, in, false));
  EXPECT_FALSE(view.Edits().CanLinkPoints(in, out, false));  // an input as the source
  Join(left, 0, right, 0);
  EXPECT_FALSE(view.Edits().CanLinkPoints(out, in, false));
  EXPECT_TRUE(view.Edits().CanLinkPoints(out, in, true));
  EXPECT_FALSE(view.Edits().CanLinkPoints(PointF(-50, -50), in, true));

  // "Link Selected" on three fields in a row: the first to the second, the second to the third.
  CInst* a = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 2, 30);
  CInst* b = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 30, 30);
  CInst* c = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 60, 30);
  for (CInst* item : {c, a, b}) view.SetSelected(CItemHandle(item), true);
  const std::vector<CLinkRecord> proposed = view.Edits().ProposeLinksForSelection();
  ASSERT_EQ(proposed.size(), 2u);
  EXPECT_EQ(proposed[0], CLinkRecord(CItemHandle(a), 1, CItemHandle(b), 0));
  EXPECT_EQ(proposed[1], CLinkRecord(CItemHandle(b), 1, CItemHandle(c), 0));

  // A field dropped onto the Float link between two fields: in at its input, out of its output.
  CInst* from = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 2, 60);
  CInst* to = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 60, 60);
  CLink* link = Join(from, 0, to, 0);
  CInst* dropped = ItemEditsPlace(s.root(), TypeIds::AllEdit_11, 30, 59);
  const CSchematicView::CSpliceProposal splice = view.Edits().ProposeSpliceIntoLink(CItemHandle(dropped));
  EXPECT_EQ(splice.link, link);
  EXPECT_EQ(splice.into, CLinkRecord(CItemHandle(from), 1, CItemHandle(dropped), 0));
  EXPECT_EQ(splice.from, CLinkRecord(CItemHandle(dropped), 1, CItemHandle(to), 0));
  EXPECT_EQ(view.Edits().ProposeSpliceIntoLink(CItemHandle(left)).link, nullptr);
}

}  // namespace
