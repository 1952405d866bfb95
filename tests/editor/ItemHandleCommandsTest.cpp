// Item handles beyond geometry, as tables: the rename text of module inputs and outputs and its
// round trip, the hover text, stepping through wireless partners and their positions, the
// wireless inputs a group feeds, resend and retrigger, mouse forwarding, removing, restoring and
// deleting items, the module panel answers through installed panel answers, and link colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/items/ItemHandle.h"
#include "editor/items/LinkHandle.h"
#include "editor/session/EditorSession.h"
#include "engine/Synth.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/InstAllIn.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "model/ModulePanels.h"
#include "platform/RunMode.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/PlaceWireless.h"
#include "tests/support/TestKinds.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;
using namespace ConnectorTypes;

using wb::test::Place;
using wb::test::PlaceSubModule;
using wb::test::PlaceWirelessIn;
using wb::test::PlaceWirelessOut;

TEST(ItemHandleText, TheRenameTextJoinsLabelAndLongLabelAndSplitsBack) {
  wbtest::Schematic s{false};
  CInstCustom* m = PlaceSubModule(s.root(), "M");
  auto* pin = static_cast<CInstAllIn*>(Place(m, TypeIds::AllIn));
  struct Case {
    const char* set;
    const char* label;
    const char* longLabel;
    const char* edit;
  } cases[] = {
      {"gain", "gain", "", "gain"},
      {"gain\\nGain in dB", "gain", "Gain in dB", "gain\\nGain in dB"},
      {"gain\\n", "gain", "<0>", "gain\\n"},  // an explicitly empty long label
      {"\\nonly long", "", "only long", "\\nonly long"},
  };
  for (const Case& c : cases) {
    const CItemHandle h(pin);
    h.SetLabel(CString(c.set));
    EXPECT_EQ(pin->GetLabel(), c.label) << c.set;
    EXPECT_EQ(pin->GetLongLabel(), c.longLabel) << c.set;
    EXPECT_EQ(h.GetEditLabel(), c.edit) << c.set;
    h.SetLabel(h.GetEditLabel());
    EXPECT_EQ(pin->GetLabel(), c.label) << c.set;
    EXPECT_EQ(pin->GetLongLabel(), c.longLabel) << c.set;
  }
  // The module's connector is named by the long label, by the label when the long label is
  // explicitly empty.
  m->RebuildConnectors();
  const CItemHandle h0(m);
  pin->SetLabel("gain\\nGain in dB");
  EXPECT_EQ(h0.Connectors().GetConnectorLabel(0), "Gain in dB");
  pin->SetLabel("gain\\n");
  EXPECT_EQ(h0.Connectors().GetConnectorLabel(0), "gain");
  EXPECT_EQ(h0.Connectors().GetConnectorDefaultLabel(0), "gain");
  // Anything else edits its label as it is.
  m->SetLabel("A\\nB");
  EXPECT_EQ(CItemHandle(m).GetEditLabel(), "A\\nB");
  EXPECT_TRUE(CItemHandle().GetEditLabel().IsEmpty());
}

TEST(ItemHandleText, TheHoverTextOfModules) {
  wbtest::Schematic s{false};
  CInstCustom* m = PlaceSubModule(s.root(), "");
  const CString name = m->GetName(), help = m->GetDescription();
  const CItemHandle h(m);
  // Empty and unlabelled: the kind's name and help.
  EXPECT_EQ(h.GetInfoText(), help.IsEmpty() ? name : name + "\n" + help);
  // A label names it; a component inside brings the module sentence.
  m->SetLabel("Filter");
  Place(m, TypeIds::AllIn);
  const CString sentence("Module component - these are built from low-level primitives and other modules. Double-click to go inside");
  EXPECT_EQ(h.GetInfoText(), CString("Filter\n") + sentence);
  // An error adds the warning on a line of its own.
  m->MarkError();
  const CString text = h.GetInfoText();
  const CString start = CString("Filter\n") + sentence + "\nWARNING: module contains one or more errors.";
  EXPECT_EQ(text.Find(start.GetString()), 0) << text.str();
  EXPECT_TRUE(CItemHandle().GetInfoText().IsEmpty());
}

// An internal output serves the modules inside its own: its partners lie in S.
struct Wireless : ::testing::Test {
  Wireless() {
    out = PlaceWirelessOut(s.root(), TypeIds::WirelessOutStaticInt, "w");
    CInstCustom* sub = PlaceSubModule(s.root(), "S");
    for (auto*& in : ins) in = PlaceWirelessIn(sub, "w");
    PlaceWirelessIn(sub, "other");
    PlaceWirelessIn(s.root(), "w");  // beside the output: not served
    out->Relink();
  }
  wbtest::Schematic s{false};
  CInstWirelessOut* out = nullptr;
  CInstWirelessIn* ins[3] = {};
};

TEST_F(Wireless, StepsCycleThroughThePartnersAndBack) {
  ASSERT_EQ(out->GetPartners().size(), 3u);
  const CItemHandle source(out);
  struct Case {
    bool reverse;
    std::vector<CInst*> cycle;
  } cases[] = {
      {false, {out, ins[0], ins[1], ins[2], out}},
      {true, {out, ins[2], ins[1], ins[0], out}},
  };
  for (const Case& c : cases) {
    CItemHandle at(out);
    for (size_t i = 1; i < c.cycle.size(); ++i) {
      at = source.Wireless().GetNextWirelessPartner(at, c.reverse);
      EXPECT_EQ(at.GetItem(), c.cycle[i]) << "reverse " << c.reverse << " step " << i;
    }
  }
  // A current item that is no partner gives the item itself; a non-wireless item nothing.
  CInst* probe = s.Probe({}, {});
  EXPECT_EQ(source.Wireless().GetNextWirelessPartner(CItemHandle(probe), false).GetItem(), out);
  EXPECT_TRUE(CItemHandle(probe).Wireless().GetNextWirelessPartner(CItemHandle(probe), false).IsEmpty());
  // An input steps through the outputs feeding it.
  EXPECT_EQ(CItemHandle(ins[1]).Wireless().GetNextWirelessPartner(CItemHandle(ins[1]), false).GetItem(), out);
  EXPECT_EQ(CItemHandle(ins[1]).Wireless().GetNextWirelessPartner(CItemHandle(out), false).GetItem(), ins[1]);
}

TEST_F(Wireless, PartnerPositions) {
  CInst* probe = s.Probe({}, {});
  struct Case {
    CInst* item;
    CInst* current;
    int position, count;
    bool isInput;
  } cases[] = {
      {out, out, 0, 3, false},   {out, ins[0], 1, 3, false}, {out, ins[2], 3, 3, false},
      {out, probe, -1, 3, false}, {ins[0], out, 1, 1, true},  {ins[0], ins[0], 0, 1, true},
      {probe, probe, -1, 0, false}, {nullptr, nullptr, -1, 0, false},
  };
  for (const Case& c : cases) {
    int count = -7;
    bool isInput = true;
    EXPECT_EQ(CItemHandle(c.item).Wireless().GetWirelessPartnerPosition(CItemHandle(c.current), &count, &isInput),
              c.position);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(isInput, c.isInput);
  }
}

// A locked item (taken out of the schematic) relinks nothing: an undo step that renames or
// retypes it leaves the partners it lost alone.
TEST_F(Wireless, ALockedOutputRelinksNothing) {
  wb::ScopedRunMode mode(0);
  ASSERT_FALSE(ins[0]->GetFeedingOutputs().empty());
  out->RemoveFromSchematic();
  ASSERT_TRUE(out->IsLocked(false));
  const auto fed = [&] {
    int count = 0;
    for (CInstWirelessIn* in : ins) count += static_cast<int>(in->GetFeedingOutputs().size());
    return count;
  };
  const int before = fed();
  CItemHandle(out).Wireless().RelinkOldWirelessGroup();
  EXPECT_EQ(fed(), before);
  out->ReturnToSchematic();
  CItemHandle(out).Wireless().RelinkOldWirelessGroup();
  EXPECT_EQ(fed(), 3);
}

TEST_F(Wireless, ResendAndRetriggerReachTheFarSide) {
  wbtest::CProbe* source = s.Probe({}, {Float});
  wbtest::CProbe* sink = s.Probe({Float}, {});
  // Nothing linked: nothing sent.
  CItemHandle(ins[0]).Wireless().ResendWirelessInput();
  CItemHandle(out).Wireless().RetriggerWirelessOutput();
  EXPECT_TRUE(sink->triggers.empty());
  ASSERT_NE(s.Link(source, 0, out, 0), nullptr);
  ASSERT_NE(s.Link(ins[0], 0, sink, 0), nullptr);
  CItemHandle(ins[0]).Wireless().ResendWirelessInput();
  ASSERT_EQ(sink->triggers.size(), 1u);
  CItemHandle(out).Wireless().RetriggerWirelessOutput();
  ASSERT_EQ(sink->triggers.size(), 2u);
  EXPECT_NE(sink->triggers[0].id, sink->triggers[1].id);  // each a fresh trigger
  // Only inputs resend and only internal outputs retrigger.
  CItemHandle(out).Wireless().ResendWirelessInput();
  CItemHandle(ins[0]).Wireless().RetriggerWirelessOutput();
  CItemHandle(sink).Wireless().ResendWirelessInput();
  EXPECT_EQ(sink->triggers.size(), 2u);
}

TEST(WirelessGroups, TheInputsAGroupFeeds) {
  wbtest::Schematic s{false};
  CInstCustom* m = PlaceSubModule(s.root(), "M");
  CInstWirelessOut* inner = PlaceWirelessOut(m, TypeIds::WirelessOutStaticInt, "a");
  CInstWirelessIn* innerA = PlaceWirelessIn(m, "a");  // beside the internal output: not served
  PlaceWirelessIn(m, "b");
  CInstCustom* deeper = PlaceSubModule(m, "D");
  CInstWirelessIn* deeperA = PlaceWirelessIn(deeper, "a");
  CInstWirelessOut* ext = PlaceWirelessOut(m, TypeIds::WirelessOutStaticExt, "x");
  PlaceWirelessIn(m, "x");           // an external output never serves its own module
  PlaceWirelessIn(s.root(), "x");    // nor the module above directly
  CInstWirelessIn* besideX = PlaceWirelessIn(PlaceSubModule(s.root(), "N"), "x");
  PlaceWirelessIn(s.root(), "a");  // outside the internal output's scope
  using Items = std::vector<CItemHandle>;
  struct Case {
    const char* what;
    CInstCustom* module;
    Items items;
    std::vector<CInst*> expected;
  } cases[] = {
      {"an internal output feeds matching inputs of the modules inside its own", m, {CItemHandle(inner)}, {deeperA}},
      {"an external output feeds the modules beside its own", m, {CItemHandle(ext)}, {besideX}},
      {"a module stands for its external outputs", s.root(), {CItemHandle(m)}, {besideX}},
      {"no wireless output among the items", m, {CItemHandle(innerA)}, {}},
  };
  for (const Case& c : cases) {
    Items found;
    CollectFedWirelessInputs(CItemHandle(c.module), c.items, found);
    std::vector<CInst*> items;
    for (const CItemHandle& h : found) items.push_back(h.GetItem());
    EXPECT_EQ(items, c.expected) << c.what;
  }
}

// A component that records the mouse events it is given and uses those it is told to.
class CMouseProbe : public CInst {
 public:
  explicit CMouseProbe(CInstCustom* parent) : CInst(wbtest::kTestTypeId, parent, PointF(0, 0)) {}
  std::vector<CGuiMouseEvent> events;
  bool use = true;
  void OnMouse(CGuiMouseEvent* event) override {
    events.push_back(*event);
    event->m_handled = use;
  }
};

TEST(ItemHandleMouse, EveryKindArrivesInGridUnitsWithTheZoom) {
  wbtest::Schematic s{false};
  auto* probe = s.Add(new CMouseProbe(s.root()));
  const CItemHandle h(probe);
  const std::vector<CString> files{CString("/tmp/a.wav"), CString("/tmp/b.png")};
  const PointF p(40, 20);
  const float z = 8;
  struct Case {
    std::function<bool()> send;
    int kind;
    float wheel;
    bool withFiles;
  } cases[] = {
      {[&] { return h.Pointer().SendLButtonDown(p, z); }, 0, 0, false},
      {[&] { return h.Pointer().SendLButtonUp(p, z); }, 1, 0, false},
      {[&] { return h.Pointer().SendCaptureLost(p, z); }, 2, 0, false},
      {[&] { return h.Pointer().SendMouseMove(p, z); }, 3, 0, false},
      {[&] { return h.Pointer().SendCapturedMouseMove(p, z); }, 4, 0, false},
      {[&] { return h.Pointer().SendRButtonDown(p, z); }, 5, 0, false},
      {[&] { return h.Pointer().SendRButtonUp(p, z); }, 6, 0, false},
      {[&] { return h.Pointer().SendLButtonDblClk(p, z); }, 7, 0, false},
      {[&] { return h.Pointer().SendRButtonDblClk(p, z); }, 8, 0, false},
      {[&] { return h.Pointer().SendMouseWheel(p, z, 1.5f); }, 9, 1.5f, false},
      {[&] { return h.Pointer().SendCapturedMouseWheel(p, z, -2); }, 10, -2, false},
      {[&] { return h.Pointer().SendDragOver(p, z, files); }, 11, 0, true},
      {[&] { return h.Pointer().SendDragLeave(p, z, files); }, 12, 0, true},
      {[&] { return h.Pointer().SendDrop(p, z, files); }, 13, 0, true},
  };
  for (const Case& c : cases) {
    probe->events.clear();
    probe->use = c.kind % 2 == 0;
    EXPECT_EQ(c.send(), probe->use) << c.kind;
    ASSERT_EQ(probe->events.size(), 1u) << c.kind;
    const CGuiMouseEvent& e = probe->events.front();
    EXPECT_EQ(e.m_kind, c.kind);
    EXPECT_EQ(e.m_x, 5.0f);
    EXPECT_EQ(e.m_y, 2.5f);
    EXPECT_EQ(e.m_zoom, z);
    EXPECT_EQ(e.m_wheel, c.wheel);
    EXPECT_EQ(e.m_files, c.withFiles ? files : std::vector<CString>()) << c.kind;
  }
  EXPECT_FALSE(CItemHandle().Pointer().SendLButtonDown(p, z));
}

TEST(ItemHandleLifetime, RemoveRestoreAndDelete) {
  wbtest::Schematic s{false};
  wbtest::CProbe* a = s.Probe({}, {Float});
  wbtest::CProbe* b = s.Probe({Float}, {});
  wbtest::CProbe* c = s.Probe({Float}, {});
  ASSERT_NE(s.Link(a, 0, b, 0), nullptr);
  const auto& listed = s.root()->GetContents()->GetComponents();
  ASSERT_EQ(listed.size(), 3u);

  const CItemHandle hb(b);
  hb.RemoveFromModule();
  EXPECT_EQ(listed, (std::vector<CInst*>{a, c}));
  EXPECT_EQ(a->GetOutput(0)->GetLinkCount(), 0);  // the far end let go of the link
  hb.RestoreToModule();
  EXPECT_EQ(listed, (std::vector<CInst*>{a, b, c}));
  EXPECT_EQ(a->GetOutput(0)->GetLinkCount(), 1);

  // Deleting an item still in its module takes it out first: nothing keeps a pointer to it (the
  // address sanitizer checks the far end and the list), and a follow step on it stops.
  EditorSessionOf(s.synth).GetFollowState().wirelessSource = b;
  EditorSessionOf(s.synth).GetFollowState().wirelessTarget = b;
  hb.DeleteItem();
  EXPECT_EQ(listed, (std::vector<CInst*>{a, c}));
  EXPECT_EQ(a->GetOutput(0)->GetLinkCount(), 0);
  EXPECT_EQ(EditorSessionOf(s.synth).GetFollowState().wirelessSource, nullptr);
  EXPECT_FALSE(s.synth.Phases().IsClosing());  // the closing flag is restored
  EXPECT_EQ(c->GetIndex(), 1);

  // Clones go into modules only.
  CInstCustom* m = PlaceSubModule(s.root(), "M");
  EXPECT_TRUE(CItemHandle(c).Clone(CItemHandle(a)).IsEmpty());
  const CItemHandle copy = CItemHandle(m).Clone(CItemHandle(s.root()));
  ASSERT_FALSE(copy.IsEmpty());
  EXPECT_NE(copy.GetItem(), m);
  EXPECT_EQ(copy.GetLabel(), "M");
  EXPECT_EQ(s.synth.Redraws().GetRedrawSuspendCount(), 0);
  // Wherever the copy was put, deleting it leaves no pointer behind.
  copy.DeleteItem();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), copy.GetItem()), 0);
}

// Panel answers as a panel layer would give them, per module.
struct FakePanels : IModulePanels {
  std::map<CInstCustom*, bool> front, superseded;
  int regular = 0;
  RectF lastRect;
  bool HasFrontPanel(CInstCustom& m) override { return front[&m]; }
  int CountRegularPanels(CInstCustom&) override { return regular; }
  bool ListHasSupersededGui(CInstCustom& m) override { return superseded[&m]; }
  bool HasSupersededGui(CInstCustom& m) override { return superseded[&m]; }
  void SetPanelRect(CInstCustom&, const RectF& r) override { lastRect = r; }
};

struct Panels : ::testing::Test {
  Panels() { wb::SetModulePanels(&fake); }
  ~Panels() override { wb::SetModulePanels(nullptr); }
  FakePanels fake;
  wbtest::Schematic s{false};
};

TEST_F(Panels, TheEditToggleHidesOnlyAFrontPanel) {
  CInstCustom* withPanel = PlaceSubModule(s.root(), "P");
  CInstCustom* without = PlaceSubModule(s.root(), "Q");
  fake.front[withPanel] = true;
  struct Case {
    CInstCustom* module;
    bool shownAfterToggle;
  } cases[] = {{withPanel, false}, {without, true}};
  for (const Case& c : cases) {
    const CItemHandle h(c.module);
    EXPECT_TRUE(h.Panels().IsPanelShown());
    h.Panels().TogglePanelShown();
    EXPECT_EQ(h.Panels().IsPanelShown(), c.shownAfterToggle);
    h.Panels().TogglePanelShown();
    EXPECT_TRUE(h.Panels().IsPanelShown());
  }
  EXPECT_TRUE(CItemHandle(s.Probe({}, {})).Panels().IsPanelShown());
}

TEST_F(Panels, ModuleFlagsAndPanelGeometry) {
  CInstCustom* m = PlaceSubModule(s.root(), "M");
  m->SetPosition(10, 4);
  m->Resize(Gdiplus::SizeF(10, 6));
  const CItemHandle h(m);
  // The legacy flag is kept only while the panel list holds a superseded panel.
  h.Panels().SetLegacyPanelFlag(true);
  EXPECT_FALSE(h.Panels().GetLegacyPanelFlag());
  fake.superseded[m] = true;
  h.Panels().SetLegacyPanelFlag(true);
  EXPECT_TRUE(h.Panels().GetLegacyPanelFlag());
  // A panel rectangle arrives in grid units.
  h.Panels().SetPanelRect(RectF(16, 24, 80, 40), 8);
  EXPECT_EQ(fake.lastRect.X, 2);
  EXPECT_EQ(fake.lastRect.Width, 10);
  // The panel switch: the 2z square three units left of the bottom-right corner.
  const RectF r = h.GetRect(8);
  const float right = r.X + r.Width, bottom = r.Y + r.Height;
  struct Case {
    PointF p;
    bool on;
  } cases[] = {
      {{right - 24, bottom - 16}, true},   {{right - 8.01f, bottom - 0.01f}, true},
      {{right - 8, bottom - 8}, false},    {{right - 24.01f, bottom - 8}, false},
      {{right - 16, bottom - 16.01f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(h.Pointer().IsOnPanelSwitch(c.p, 8), c.on) << c.p.X << "," << c.p.Y;
  // The sync mark hides while dragged.
  h.Sync().HideSyncMark();
  EXPECT_TRUE(m->IsSyncMarkHidden());
  h.Sync().ShowSyncMark();
  EXPECT_FALSE(m->IsSyncMarkHidden());
  // A module without a regular panel is no plug-in candidate whatever its connectors.
  EXPECT_FALSE(h.IsPluginCandidate());
}

TEST(ItemHandlePanels, WithoutPanelLayerModulesAnswerAsPanelless) {
  wbtest::Schematic s{false};
  const CItemHandle h(PlaceSubModule(s.root(), "M"));
  EXPECT_FALSE(h.Panels().HasFrontPanel());
  EXPECT_FALSE(h.Panels().HasRegularPanel());
  EXPECT_TRUE(h.Panels().LacksRegularPanel());
  EXPECT_TRUE(h.Panels().LacksModuleGui());  // no panel shown
  EXPECT_FALSE(h.Panels().IsPanelEnabled());
  EXPECT_EQ(h.Panels().GetGuiRect(8).Width, 0.0f);
  EXPECT_EQ(h.Pointer().HitTestGuiElement(PointF(1, 1), 8), nullptr);
  // Components answer neutrally.
  const CItemHandle probe(s.Probe({}, {}));
  EXPECT_FALSE(probe.Panels().LacksRegularPanel());
  EXPECT_FALSE(probe.Panels().LacksModuleGui());
  EXPECT_FALSE(probe.Pointer().IsInPanelView(PointF(1, 1), 8));
}

TEST(LinkColours, ALinkItsRecordAndTheirDefaults) {
  wbtest::Schematic s{false};
  wbtest::CProbe* a = s.Probe({}, {Float});
  wbtest::CProbe* b = s.Probe({Float}, {});
  CLink* link = s.Link(a, 0, b, 0);
  ASSERT_NE(link, nullptr);
  const Gdiplus::ARGB fallback = GetSchematicStyle(StyleIds::ColorLinkDefault).GetColour();
  const Gdiplus::ARGB accent = GetSchematicStyle(StyleIds::ColorLinkContrastDefault).GetColour();
  EXPECT_EQ(CLinkHandle().GetColor(0.5f), fallback);
  EXPECT_EQ(CLinkHandle().GetAccentColor(0.5f), accent);
  EXPECT_EQ(CLinkHandle(link).GetColor(0.25f), link->GetColor(0.25f));
  EXPECT_EQ(CLinkHandle(link).GetAccentColor(0.25f), link->GetAccentColor(0.25f));
  EXPECT_EQ(CLinkRecord(link).GetColor(0.25f), a->GetOutput(0)->GetColourAt(0.25f));
  EXPECT_EQ(CLinkRecord().GetColor(0.25f), fallback);
  // A record naming an output the item does not have.
  EXPECT_EQ(CLinkRecord(CItemHandle(b), 1, CItemHandle(b), 0).GetColor(0.25f), fallback);
}

}  // namespace
