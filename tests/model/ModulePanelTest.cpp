// A module's panels: the panel states of the body record and the switches between them, the
// built-in panel chains (made, suspended by a panel of their kind, enabled again, switched off),
// their record parts at the file versions the reader branches on (against blobs written by
// tests/model/make_module_fixtures.py), nested front-panel chains joined by their wireless
// components and addressed by item paths past the contents, and the panel's content margins.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/InstModuleGuiSupersed.h"
#include "engine/Synth.h"
#include "engine/WirelessOutputs.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/ItemPath.h"
#include "model/FileVersion.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "model/ModulePanels.h"
#include "model/TimedEvent.h"
#include "model/PanelChains.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/PlaceComponent.h"

namespace {

using wb::test::ReadFixture;

using wb::test::Place;

CInstModuleGui* PlacePanel(CInstCustom* module, int typeId) {
  return static_cast<CInstModuleGui*>(Place(module, typeId));
}

void Delete(CInstCustom* module, CInst* component) {
  module->GetContents()->RemoveComponent(component);
  delete component;
}

struct Tree {
  CSynth synth;
  std::unique_ptr<CInstCustom> root{new CInstCustom(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &synth)};
};

// A module with a front panel and a property panel of its own, put into a panel state the way the
// record's panel mode puts it.
struct States {
  Tree t;
  CInstModuleGui* front = PlacePanel(t.root.get(), TypeIds::ModuleGui_1191);
  CInstModuleGui* property = PlacePanel(t.root.get(), TypeIds::ModuleGui_1192);
  explicit States(BYTE mode) { t.root->ChoosePanels(mode); }
  BYTE Mode() const { return t.root->GetPanelMode(); }
};

TEST(ModulePanels, StatesAndSwitches) {
  struct Case {
    BYTE from;
    bool front;  // ToggleFrontPanel, else TogglePropertyPanel
    BYTE to;
  } cases[] = {
      {3, true, 0}, {1, true, 254}, {254, true, 0}, {0, true, 254},
      {254, false, 3}, {3, false, 254}, {0, false, 1}, {1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.from) << (c.front ? " front" : " property"));
    States s(c.from);
    ASSERT_EQ(s.Mode(), c.from);
    c.front ? s.t.root->ToggleFrontPanel() : s.t.root->TogglePropertyPanel();
    EXPECT_EQ(s.Mode(), c.to);
    EXPECT_EQ(s.t.root->IsShowingPropertyPanel(), c.to == 1 || c.to == 3);
    if (c.to == 254) EXPECT_EQ(s.t.root->GetShownPanel(), s.front);
  }
  // Without a property panel the property switch leaves the plain body.
  Tree t;
  t.root->TogglePropertyPanel();
  EXPECT_EQ(t.root->GetPanelMode(), 0);
  // Any mode byte but 0, 1 and 3 shows the front panel.
  States two(2);
  EXPECT_EQ(two.Mode(), 254);
}

// The editor's questions answered by the module itself (no answers installed): its "front panel
// object" is the shown panel, the "superseded" panel the property panel, the regular panel object
// the front panel field.
TEST(ModulePanels, EditorQuestionsAnsweredByTheModule) {
  struct Case {
    BYTE mode;
    bool shown, superseded, keepsRegular;
  } cases[] = {{0, false, false, false}, {254, true, false, true}, {1, true, true, false}, {3, true, true, true}};
  IModulePanels& answers = wb::ModulePanels();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    States s(c.mode);
    CInstCustom& m = *s.t.root;
    EXPECT_EQ(answers.HasFrontPanel(m), c.shown);
    EXPECT_EQ(answers.HasShownPanel(m), c.shown);
    EXPECT_EQ(answers.HasSupersededGui(m), c.superseded);
    EXPECT_EQ(answers.KeepsRegularPanelObject(m), c.keepsRegular);
    EXPECT_TRUE(answers.ListHasSupersededGui(m));
    EXPECT_EQ(answers.CountRegularPanels(m), 1);
    // Both kinds listed: neither chain may be switched on.
    EXPECT_FALSE(answers.LacksRegularPanel(m));
    EXPECT_FALSE(answers.LacksSupersededPanel(m));
    EXPECT_EQ(answers.IsInPanelView(m, Gdiplus::PointF(1.5f, 1.5f)), c.shown);
    EXPECT_FALSE(answers.IsInPanelView(m, Gdiplus::PointF(0.5f, 1.5f)));
    EXPECT_EQ(answers.GetGuiRect(m), c.shown ? s.t.root->GetShownPanel()->GetLayout().content : Gdiplus::RectF());
  }
  // A plain module may switch its front-panel chain on, and the switch shows its panel.
  Tree t;
  CInstCustom& m = *t.root;
  EXPECT_TRUE(answers.LacksRegularPanel(m));
  answers.SetPropertyPanel(m, true);
  EXPECT_TRUE(answers.HasPropertyPanel(m));
  EXPECT_TRUE(answers.HasFrontPanel(m));
  answers.SetPropertyPanel(m, false);
  EXPECT_FALSE(answers.HasPropertyPanel(m));
  answers.SetOldPropertyPanel(m, true);
  EXPECT_TRUE(answers.HasOldPropertyPanel(m));
}

TEST(ModulePanels, RemovingPanels) {
  // The shown property panel goes: the front panel field's panel is shown.
  States a(3);
  Delete(a.t.root.get(), a.property);
  EXPECT_EQ(a.t.root->GetShownPanel(), a.front);
  // The front panel field's panel goes: the shown property panel stays.
  States b(3);
  Delete(b.t.root.get(), b.front);
  EXPECT_EQ(b.t.root->GetShownPanel(), b.property);
  EXPECT_EQ(b.t.root->GetFrontPanelField(), nullptr);
}

TEST(ModulePanels, ChainSuspendedByAPanelOfItsKindAndEnabledAgain) {
  Tree t;
  CInstCustom* root = t.root.get();
  EXPECT_TRUE(root->CanToggleFrontPanelChain());
  root->EnableFrontPanelChain();
  ASSERT_TRUE(root->IsFrontPanelChainOn());
  CInst* chainPanel = root->GetFrontChainPanel();
  EXPECT_EQ(root->GetShownPanel(), chainPanel);
  EXPECT_EQ(root->GetFrontChainInput()->GetOutput(0)->GetLinks().size(), 1u);
  EXPECT_TRUE(root->GetContents()->GetLinks().empty());  // the chain's links stay out of the list

  CInstModuleGui* own = PlacePanel(root, TypeIds::ModuleGui_1191);
  EXPECT_FALSE(root->IsFrontPanelChainOn());
  EXPECT_TRUE(root->GetFrontChain()->IsSuspended());
  EXPECT_EQ(root->GetShownPanel(), own);
  EXPECT_FALSE(root->ListsPanel(static_cast<CInstModuleGui*>(chainPanel)));
  EXPECT_FALSE(root->CanToggleFrontPanelChain());
  EXPECT_TRUE(root->GetFrontChainInput()->GetOutput(0)->GetLinks().empty());

  Delete(root, own);
  EXPECT_TRUE(root->IsFrontPanelChainOn());
  EXPECT_FALSE(root->GetFrontChain()->IsSuspended());
  EXPECT_EQ(root->GetShownPanel(), chainPanel);
  EXPECT_EQ(root->GetFrontPanelField(), chainPanel);
  EXPECT_EQ(root->GetFrontChainInput()->GetOutput(0)->GetLinks().size(), 1u);
  EXPECT_TRUE(root->GetContents()->GetLinks().empty());

  // Switching the chain off resets the module's own height, whatever the outline was.
  static_cast<CInstModuleGui*>(chainPanel)->SetOutlineSize(Gdiplus::SizeF(20, 12));
  root->DisableFrontPanelChain();
  EXPECT_FALSE(root->IsFrontPanelChainOn());
  EXPECT_EQ(root->GetShownPanel(), nullptr);
  EXPECT_EQ(root->GetHeight(), 3);

  // The property-panel chain: suspended by a property panel of the contents.
  root->EnablePropertyPanelChain();
  EXPECT_TRUE(root->IsPropertyPanelChainOn());
  EXPECT_EQ(root->GetPropertyChainOutput()->GetLabel(), "Properties");
  CInstModuleGui* property = PlacePanel(root, TypeIds::ModuleGui_1192);
  EXPECT_TRUE(root->GetPropertyChain()->IsSuspended());
  Delete(root, property);
  EXPECT_TRUE(root->IsPropertyPanelChainOn());
}

// The record at each version: v60 stores only the panels, v61 the input's order value, v101 the
// outputs with their partner paths.
TEST(ModulePanels, ChainRecordsByVersion) {
  const std::vector<BYTE> current = ReadFixture("module_panel_chains_v175.bin");
  for (int version : {60, 61, 101, 175}) {
    SCOPED_TRACE(version);
    CSynth synth;
    synth.Phases().SetLoading(true);
    auto root = wb::ReadModuleBlob(ReadFixture("module_panel_chains_v" + std::to_string(version) + ".bin"), &synth);
    WirelessOutputsOf(synth).ResolveLinks();
    synth.Phases().SetLoading(false);
    auto* inner = static_cast<CInstCustom*>(root->GetContents()->GetComponents()[0]);
    ASSERT_TRUE(root->IsFrontPanelChainOn());
    ASSERT_TRUE(root->IsPropertyPanelChainOn());
    ASSERT_TRUE(inner->IsFrontPanelChainOn());
    EXPECT_EQ(root->GetPanelMode(), 3);
    EXPECT_EQ(root->GetShownPanel(), root->GetPropertyChainPanel());
    EXPECT_EQ(root->GetFrontPanelField(), root->GetFrontChainPanel());
    EXPECT_EQ(inner->GetPanelMode(), 254);
    EXPECT_EQ(inner->GetRect(1.0f).Width, 14.0f);  // the panel's outline and the connector columns
    auto* innerPanel = static_cast<CInstModuleGui*>(inner->GetFrontChainPanel());
    EXPECT_EQ(innerPanel->GetViewRect().X, 2.0f);
    EXPECT_EQ(innerPanel->GetViewRect().Width, 8.0f);
    EXPECT_EQ(root->GetFrontChain()->GetInput()->GetOrderValue(), version >= 61 ? 5 : 20000);
    // The outer chain's output feeds the inner chain's input, stored or found.
    const auto& partners = root->GetFrontChain()->GetOutput()->GetPartners();
    ASSERT_EQ(partners.size(), 1u);
    EXPECT_EQ(partners[0], inner->GetFrontChainInput());
    // Saved at the current version: the bytes that version's writer gives (the order value the
    // search renumbered aside).
    if (version >= 101) EXPECT_EQ(wb::test::FirstDifference(wb::WriteModuleBlob(*root), current), -1);
  }
}

TEST(ModulePanels, ChainMembersHaveItemPathsPastTheContents) {
  Tree t;
  CInstCustom* inner = static_cast<CInstCustom*>(Place(t.root.get(), TypeIds::Custom));
  Place(inner, TypeIds::AllIn);
  Place(t.root.get(), TypeIds::AllOut);
  t.root->EnableFrontPanelChain();
  t.root->EnablePropertyPanelChain();
  inner->EnableFrontPanelChain();
  // Nested chains are joined: the outer chain's output feeds the inner chain's input.
  EXPECT_EQ(t.root->GetFrontChain()->GetOutput()->GetPartners(),
            std::vector<CInstWirelessIn*>{inner->GetFrontChain()->GetInput()});
  struct Case {
    CInst* item;
    std::vector<int> path;
  } cases[] = {
      {inner->GetFrontChainPanel(), {1, 0}},   {inner->GetFrontChainInput(), {2, 0}},
      {inner->GetFrontChainOutput(), {3, 0}},  {t.root->GetFrontChainPanel(), {2}},
      {t.root->GetPropertyChainOutput(), {6}},
  };
  for (const Case& c : cases) {
    std::vector<int> path;
    ASSERT_TRUE(wb::BuildItemPath(t.root.get(), c.item, path));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(wb::ResolveItemPath(t.root.get(), path), c.item);
  }
  EXPECT_EQ(wb::ResolveItemPath(inner, {1 + 3}), nullptr);  // no property-panel chain
  EXPECT_EQ(wb::ResolveItemPath(inner, {1 + 5}), nullptr);
}

// A record whose chain flag is set while the contents hold a front panel of their own (no writer
// produces it): the chain part is read into a chain that stays off, and what follows it is read
// in step.
TEST(ModulePanels, ChainFlagBesideAPanelOfTheContents) {
  auto root = wb::ReadModuleBlob(ReadFixture("module_own_panel_chain_flag_v175.bin"));
  ASSERT_TRUE(root->GetFrontChain());
  EXPECT_FALSE(root->IsFrontPanelChainOn());
  EXPECT_EQ(root->GetFrontChain()->GetInput()->GetOrderValue(), 7);
  EXPECT_FLOAT_EQ(root->GetFrontChain()->GetPanel()->GetOutlineSize().Width, 30.0f);
  EXPECT_TRUE(root->ArePropertiesPinned());
  EXPECT_EQ(root->GetShownPanel(), root->GetContents()->GetComponents()[0]);
  EXPECT_EQ(root->GetRect(1.0f).Width, 12.0f);
}

TEST(ModulePanels, ContentMarginsFollowTheFrame) {
  Tree t;
  CInstModuleGui* panel = PlacePanel(t.root.get(), TypeIds::ModuleGui_1191);
  panel->SetOutlineSize(Gdiplus::SizeF(10, 6));
  // Rounded to whole cells (ties to even) and clamped into the frame's margins (1, 1, W-3, H-1).
  struct Case {
    Gdiplus::RectF asked, got;
    BYTE edges;
  } cases[] = {
      {{2.5f, 1.4f, 3.5f, 2.0f}, {2, 1, 4, 2}, 2},
      {{-4, -2, 20, 20}, {1, 1, 6, 4}, 15},
      {{6, 3, 1, 1}, {6, 3, 1, 1}, 4},
      {{9, 9, 0, 0}, {6, 4, 1, 1}, 12},
  };
  for (const Case& c : cases) {
    panel->SetContentRect(c.asked, true);
    const Gdiplus::RectF& r = panel->GetLayout().content;
    EXPECT_EQ(std::vector<float>({r.X, r.Y, r.Width, r.Height}),
              std::vector<float>({c.got.X, c.got.Y, c.got.Width, c.got.Height}));
    EXPECT_EQ(panel->GetLayout().edgeFlags, c.edges);
  }
  panel->SetContentRect({1, 1, 6, 4}, true);
  EXPECT_TRUE(panel->ContainsPoint(1, 1));
  EXPECT_FALSE(panel->ContainsPoint(7, 1));
}

// A panel read from a file may hold any rectangle: the frame margins clamp it once into a
// rectangle that a second clamp leaves as it is (so the module saves what it read back), never
// above or left of the margins.
TEST(ModulePanels, ClampedContentIsAFixedPoint) {
  Tree t;
  CInstModuleGui* panel = PlacePanel(t.root.get(), TypeIds::ModuleGui_1191);
  struct Case {
    Gdiplus::SizeF outline;
    Gdiplus::RectF stored, clamped;
    BYTE edges = 0;
  } cases[] = {
      {{12, 6}, {3.5e-15f, 1.0f, 8.0f, 4.125f}, {1, 1, 7, 4}},  // taller than the margins
      {{10, 6}, {9, 9, -2, 0.25f}, {6, 4, 1, 1}},               // narrower than a cell
      {{3.5f, 1.5f}, {0, 0, 5, 5}, {1, 1, 1, 1}},               // margins smaller than a cell
      // A damaged record's rectangle far beyond any panel, on the left and bottom margins.
      {{131210, 1e6f}, {-9.11299e34f, -8.50706e37f, 1.33806e-40f, 0}, {1, 1, 1, 999998}, 9},
  };
  for (const Case& c : cases) {
    // The layout record: view origin, outline, no anchor, the edges on a margin, the rectangle, on.
    wb::test::Bytes b;
    b.u32f(0).u32f(0).u32f(c.outline.Width).u32f(c.outline.Height).u8(0).u8(c.edges);
    b.u32f(c.stored.X).u32f(c.stored.Y).u32f(c.stored.Width).u32f(c.stored.Height).u8(1);
    wb::test::ReadThrough(b.data, [&](CArchive& ar) { panel->LoadData(ar, wb::kCurrentFileVersion); });
    panel->ApplyFrameMargins();
    const Gdiplus::RectF once = panel->GetLayout().content;
    EXPECT_EQ(std::vector<float>({once.X, once.Y, once.Width, once.Height}),
              std::vector<float>({c.clamped.X, c.clamped.Y, c.clamped.Width, c.clamped.Height}));
    panel->ApplyFrameMargins();
    const Gdiplus::RectF twice = panel->GetLayout().content;
    EXPECT_EQ(std::vector<float>({twice.X, twice.Y, twice.Width, twice.Height}),
              std::vector<float>({once.X, once.Y, once.Width, once.Height}));
  }
}

}  // namespace

namespace {

// The GUI events of scripts that size a front panel and show it in its parent, reaching the
// panel behind a view input.
TEST(ModulePanels, TimedEventsSizeAndShowThePanelBehindAView) {
  Tree t;
  CInstModuleGui* panel = PlacePanel(t.root.get(), TypeIds::ModuleGui_1191);
  CInst* below = Place(t.root.get(), TypeIds::ViewArea);
  ASSERT_TRUE(t.root->CreateLink(panel, 0, below, 0));
  panel->SetViewRect(false, Gdiplus::RectF(2, 3, 10, 6));
  CConnectorBase* view = below->GetInput(0);
  // Width and height only: the panel stays where it is.
  CTimedEventSetViewSize(0, view, 7, 40, 50, 12, 8, false).Fire();
  EXPECT_EQ(panel->GetViewRect(), Gdiplus::RectF(2, 3, 12, 8));
  CTimedEventSetViewSize(0, view, 8, 1, 1, 5, 4, true).Fire();
  EXPECT_EQ(panel->GetViewRect(), Gdiplus::RectF(1, 1, 5, 4));
  CTimedEventSetShowInParent(0, view, 9, false).Fire();
  EXPECT_FALSE(panel->IsEnabled());
  CTimedEventSetShowInParent(0, view, 10, true).Fire();
  EXPECT_TRUE(panel->IsEnabled());
  // Without a view input, or with one that reaches no panel, nothing happens.
  CTimedEventSetViewSize(0, nullptr, 11, 0, 0, 3, 3, true).Fire();
  CTimedEventSetShowInParent(0, panel->GetInput(0), 12, false).Fire();
  EXPECT_EQ(panel->GetViewRect(), Gdiplus::RectF(1, 1, 5, 4));
  EXPECT_TRUE(panel->IsEnabled());
}

}  // namespace
