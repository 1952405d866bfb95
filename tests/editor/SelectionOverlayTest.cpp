// The parts of the selection overlay beyond items and outlines: the action bar's buttons for a
// selection (a table), its geometry and hit test at the buttons' edges, its fill under the
// selection area; the sync count badge; the wireless follow steps with their positions, the
// followed item shown as selected and its mark; and the order in which the painter calls the
// front-panel edit layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/session/EditorSession.h"
#include "editor/view/SchematicView.h"
#include "editor/session/FollowState.h"
#include "engine/Synth.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicDrawing.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/ModuleContents.h"
#include "model/ModulePanels.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"
#include "util/Folders.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

// Panel answers per module, as a panel layer would give them.
struct SelectionOverlayFakePanels : IModulePanels {
  std::map<CInstCustom*, bool> front, regular;
  bool HasFrontPanel(CInstCustom& m) override { return front[&m]; }
  int CountRegularPanels(CInstCustom& m) override { return regular[&m] ? 1 : 0; }
  bool LacksRegularPanel(CInstCustom& m) override { return !regular[&m]; }
  bool LacksSupersededPanel(CInstCustom&) override { return false; }
};

// Records the painter's calls into the edit layers.
struct RecordingLayers : IPanelEditLayers {
  CInstCustom* active = nullptr;
  std::vector<std::string> calls;
  CInstCustom* GetActiveModule() override { return active; }
  void PaintActive(Gdiplus::Graphics*) override { calls.push_back("active " + active->GetLabel().str()); }
  void PaintTemporary(Gdiplus::Graphics*, CInstCustom* m) override { calls.push_back("temporary " + m->GetLabel().str()); }
};

struct Overlay : ::testing::Test {
  Overlay() {
    StartupGdiplus();
    wb::RegisterSchematicDrawing();
    wb::SetModulePanels(&panels);
    view.SetSynth(&s.synth);
    view.SetZoomAt(PointF(0, 0), z);
  }
  ~Overlay() override { wb::SetModulePanels(nullptr); }
  CInstCustom* Module(const char* label, int x, int y, int width, int height = 4) {
    auto* m = s.Add(new CInstCustom(TypeIds::Custom, s.root(), PointF(0, 0)));
    m->SetPosition(static_cast<WORD>(x), static_cast<WORD>(y));
    m->SetLabel(label);
    m->Resize(Gdiplus::SizeF(static_cast<float>(width + 2), static_cast<float>(height)));
    return m;
  }
  CInst* Place(CInstCustom* module, int typeId, int x, int y) {
    const float position[2] = {static_cast<float>(x), static_cast<float>(y)};
    CInst* c = wb::CreateComponentChecked(typeId, module, position);
    module->GetContents()->AddComponent(c);
    return c;
  }
  void Select(std::vector<CInst*> items) {
    view.ClearSelection();
    for (CInst* item : items) view.SetSelected(CItemHandle(item), true);
  }
  std::unique_ptr<Gdiplus::Bitmap> Paint() {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    g.Clear(0);
    view.Painter().PaintSelectionOverlay(&g, RectF(0, 0, w, h), 0);
    return bitmap;
  }
  static ARGB Pixel(Gdiplus::Bitmap& bitmap, PointF p) {
    ARGB pixel = 0;
    bitmap.GetPixel(static_cast<int>(p.X), static_cast<int>(p.Y), &pixel);
    return pixel;
  }
  // The pixels of the rectangle that the predicate holds for.
  template <typename Pred>
  static int Count(Gdiplus::Bitmap& bitmap, const RectF& r, Pred pred) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.Y)); y < static_cast<int>(r.GetBottom()) && y < static_cast<int>(bitmap.GetHeight()); ++y)
      for (int x = std::max(0, static_cast<int>(r.X)); x < static_cast<int>(r.GetRight()) && x < static_cast<int>(bitmap.GetWidth()); ++x)
        n += pred(Pixel(bitmap, PointF(x, y)), x, y);
    return n;
  }
  // Within 4 per channel: a translucent colour over nothing loses precision.
  static bool Near(ARGB a, ARGB b) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 4) return false;
    return true;
  }

  const float z = 8;
  const int w = 640, h = 320;
  SelectionOverlayFakePanels panels;
  wbtest::Schematic s{false};
  CSchematicView view{nullptr};
};

TEST_F(Overlay, ActionBarButtonsFollowTheSelection) {
  wb::ScopedRunMode mode(0);
  CInst* probe = s.Probe({}, {});
  CInst* other = s.Probe({}, {});
  CInstCustom* plain = Module("plain", 4, 4, 6);
  // A module with a regular and a front panel, a Mono input and a Mono output.
  CInstCustom* instrument = Module("instrument", 20, 4, 6);
  Place(instrument, TypeIds::AllIn, 1, 1)->GetOutput(0)->SetType(ConnectorTypes::Mono);
  Place(instrument, TypeIds::AllOut, 1, 4)->GetInput(0)->SetType(ConnectorTypes::Mono);
  instrument->RebuildConnectors();
  instrument->GetInput(0)->SetType(ConnectorTypes::Mono);
  instrument->GetOutput(0)->SetType(ConnectorTypes::Mono);
  panels.front[instrument] = panels.regular[instrument] = true;
  using Kinds = std::vector<int>;
  struct Case {
    const char* what;
    std::vector<CInst*> selection;
    bool standalone;
    Kinds kinds;
  } cases[] = {
      {"nothing", {}, false, {0}},
      {"one component", {probe}, false, {0, 1, 3}},
      {"two components", {probe, other}, false, {0, 3, 4}},
      {"a module without panels", {plain}, false, {0, 1, 2, 3, 5, 7}},
      {"a module without panels, standalone possible", {plain}, true, {0, 1, 2, 3, 5, 7, 12}},
      {"a plug-in candidate", {instrument}, true, {0, 1, 2, 3, 5, 8, 9, 10, 11, 12, 13}},
      {"a component and a module", {probe, instrument}, true, {0, 3, 4, 5, 9, 10}},
  };
  for (const Case& c : cases) {
    Select(c.selection);
    SetExecutableTemplatePresent(c.standalone);
    EXPECT_EQ(view.ActionBar().GetActionBarButtons(), c.kinds) << c.what;
    EXPECT_EQ(view.GetActionBarButtonCount(), static_cast<int>(c.kinds.size())) << c.what;
    EXPECT_EQ(view.ActionBar().GetActionBarButton(static_cast<int>(c.kinds.size())), -1) << c.what;
  }
  SetExecutableTemplatePresent(false);
  EXPECT_EQ(GetActionBarButtonName(11), "Create VST/VSTi");
  EXPECT_EQ(GetActionBarButtonHintId(13), 10083);
  EXPECT_TRUE(GetActionBarButtonName(14).IsEmpty());
  EXPECT_EQ(GetActionBarButtonHintId(-1), 0);
}

TEST_F(Overlay, ActionBarGeometryAndHitTest) {
  CInstCustom* a = Module("A", 10, 10, 6);
  CInstCustom* b = Module("B", 20, 12, 6);
  Select({a, b});  // Delete, Make Module, Link Selected, Add to Toolbox
  const RectF area = view.GetItemsBounds(view.GetSelection(), true, false, false);
  ASSERT_GT(area.Width, 0);
  const RectF bar = view.ActionBar().GetActionBarRect();
  EXPECT_EQ(bar.X, area.X);
  EXPECT_EQ(bar.Y, area.GetBottom());
  EXPECT_EQ(bar.Width, 2 * z * 4 + 2.5f * z);
  EXPECT_EQ(bar.Height, 2 * z + 2);
  const float top = area.GetBottom() + 1, left = area.X + z / 2;
  struct Case {
    PointF p;
    int index;
  } cases[] = {
      {{left, top}, 0},                        // the first button's top-left corner
      {{left - 0.01f, top}, -1},               // left of it
      {{left + 2 * z - 0.01f, top}, 0},        // just inside its right edge
      {{left + 2 * z, top}, 1},                // its right edge is the next button's left
      {{left + 8 * z - 0.01f, top + 1}, 3},    // the last button
      {{left + 8 * z, top + 1}, -1},           // past the last button
      {{left + 3 * z, top + 2 * z - 0.01f}, 1},
      {{left + 3 * z, top + 2 * z}, -1},       // the bottom edge is outside
      {{left + 3 * z, top - 0.01f}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(view.ActionBar().HitTestActionBar(c.p), c.index) << c.p.X << "," << c.p.Y;
  view.ClearSelection();
  EXPECT_EQ(view.ActionBar().HitTestActionBar(PointF(left, top)), -1);
}

TEST_F(Overlay, TheBarHangsUnderTheSelectionAndHighlightsTheHoveredButton) {
  wb::ScopedRunMode mode(0);
  CInstCustom* m = Module("M", 10, 6, 14);
  Select({m});
  const RectF area = view.ViewToClientRect(view.GetItemsBounds(view.GetSelection(), true, false, false));
  const ARGB panel = GetSchematicStyle(StyleIds::ColorActiveSelectionPanelBackground).GetColour();
  const ARGB hover = GetSchematicStyle(StyleIds::ColorActiveSelectionBtnHoverBackground).GetColour();
  ASSERT_GT(hover, 0x00FFFFFFu);  // the hover background has an alpha part, so it is drawn
  // Between two buttons, just under the bar's top edge: the bar's fill.
  const RectF second = view.ActionBar().GetActionBarButtonRect(1, &area);
  auto bitmap = Paint();
  EXPECT_TRUE(Near(Pixel(*bitmap, PointF(second.X - 1, second.Y + z)), panel));
  // Nothing under the bar's far end.
  EXPECT_EQ(Pixel(*bitmap, PointF(view.ActionBar().GetActionBarRect(&area).GetRight() + 2, second.Y + z)), 0u);
  // The hovered button's square changes: its background under the icon.
  view.ActionBar().SetHoveredActionBarButton(1);
  auto hovered = Paint();
  auto changed = [&](ARGB p, int x, int y) { return p != Pixel(*bitmap, PointF(x, y)); };
  EXPECT_GT(Count(*hovered, second, changed), static_cast<int>(2 * z * z));
  const RectF third = view.ActionBar().GetActionBarButtonRect(2, &area);
  EXPECT_EQ(Count(*hovered, RectF(third.X + 1, third.Y + 1, third.Width - 2, third.Height - 2), changed), 0);
  view.ActionBar().SetHoveredActionBarButton(-1);
  // No bar while a rubber band runs.
  Gdiplus::Bitmap band(w, h, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&band);
    g.Clear(0);
    view.Painter().PaintSelectionOverlay(&g, RectF(0, 0, w, h), 0, true);
  }
  EXPECT_EQ(Pixel(band, PointF(second.X - 1, second.Y + z)), 0u);
}

TEST_F(Overlay, SyncBadgeOnlyForGroupsOfTwoOrMoreAndWideEnoughModules) {
  wb::ScopedRunMode mode(0);
  auto ink = [](ARGB p, int, int) { return p != 0; };
  struct Case {
    const char* what;
    int width;  // grid units of the module's body
    int copies;
    bool error;
    bool badge;
  } cases[] = {
      {"alone", 12, 1, false, false},
      {"two copies", 12, 2, false, true},
      {"too narrow", 4, 2, false, false},
      {"narrow with room", 6, 2, false, true},
      {"narrow with an error mark", 6, 2, true, false},
  };
  short id = 100;
  for (const Case& c : cases) {
    CInstCustom* m = Module("", 4, 4, c.width - 2);
    ASSERT_EQ(CItemHandle(m).GetRect(1).Width, c.width) << c.what;
    std::vector<CInstCustom*> copies{m};
    for (int i = 1; i < c.copies; ++i) copies.push_back(Module("", 40, 20 + 6 * i, 8));
    for (CInstCustom* copy : copies) copy->SetSyncId(id);
    if (c.error) m->MarkError();
    EXPECT_EQ(CItemHandle(m).Sync().GetSyncGroupSize(), c.copies) << c.what;
    Gdiplus::Bitmap bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&bitmap);
      g.Clear(0);
      view.Follow().PaintSyncCountBadge(&g, CItemHandle(m));
    }
    const RectF r = CItemHandle(m).GetRect(z);
    EXPECT_EQ(Count(bitmap, RectF(0, 0, w, h), ink) > 0, c.badge) << c.what;
    if (c.badge) {  // in the lower part of the module, right of the margin
      EXPECT_EQ(Count(bitmap, RectF(0, 0, r.X + 3 * z, h), ink), 0) << c.what;
      EXPECT_EQ(Count(bitmap, RectF(0, 0, w, r.Y + r.Height / 3), ink), 0) << c.what;
    }
    for (CInstCustom* copy : copies) copy->SetSyncId(0);
    ++id;
  }
}

struct Follow : Overlay {
  Follow() {
    out = static_cast<CInstWirelessOut*>(Place(s.root(), TypeIds::WirelessOutStaticInt, 4, 4));
    out->SetWirelessName("w");
    // An internal output serves the modules inside its own: two partners in S, one in T.
    subs[0] = Module("S", 20, 4, 6);
    subs[1] = Module("T", 40, 4, 6);
    for (int i = 0; i < 3; ++i) {
      ins[i] = static_cast<CInstWirelessIn*>(Place(subs[i / 2], TypeIds::WirelessInStatic, 10 + 10 * i, 10));
      ins[i]->SetWirelessName("w");
    }
    out->Relink();
  }
  CInstWirelessOut* out = nullptr;
  CInstWirelessIn* ins[3] = {};
  CInstCustom* subs[2] = {};
};

TEST_F(Follow, StepsThroughThePartnersAndBackToTheSource) {
  const int expected[] = {1, 2, 3, 0, 1};
  ASSERT_EQ(out->GetPartners().size(), 3u);
  ASSERT_EQ(out->GetPartners()[2], ins[2]);
  for (int step : expected) {
    view.Follow().FollowWirelessNext(CItemHandle(step == 1 && !view.Follow().IsFollowingWireless() ? out : nullptr));
    int count = 0;
    bool side = true;
    EXPECT_EQ(view.Follow().GetFollowWirelessIndex(&count, &side), step);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(side);
    // The step opens the module of the target and selects the followed item shown there.
    EXPECT_EQ(view.GetOpenModule(), step == 0 ? s.root() : subs[(step - 1) / 2]);
    ASSERT_EQ(view.GetSelection().size(), 1u);
    EXPECT_EQ(view.GetSelection().front().GetItem(), step == 0 ? static_cast<CInst*>(out) : ins[step - 1]);
  }
  view.Follow().StopFollowWireless();
  EXPECT_FALSE(view.Follow().IsFollowingWireless());
  EXPECT_EQ(view.Follow().GetFollowWirelessIndex(nullptr, nullptr), -1);
}

// A partner taken out of the schematic (locked, kept for undo) is never opened: it leaves the
// partners, so the steps go from the second partner back to the source.
TEST_F(Follow, ALockedPartnerIsNeverOpened) {
  wb::ScopedRunMode mode(0);
  ins[2]->RemoveFromSchematic();
  ASSERT_TRUE(ins[2]->IsLocked(false));
  view.Follow().FollowWirelessNext(CItemHandle(out));
  for (const int step : {2, 0}) {
    view.Follow().FollowWirelessNext(CItemHandle());
    EXPECT_EQ(view.Follow().GetFollowWirelessIndex(nullptr, nullptr), step);
    EXPECT_EQ(view.GetOpenModule(), step ? subs[0] : s.root());
  }
  ins[2]->ReturnToSchematic();
}

TEST_F(Follow, TheOverlayShowsTheFollowedPartnerAsSelectedWithItsMark) {
  wb::ScopedRunMode mode(0);
  view.Follow().FollowWirelessNext(CItemHandle(out));  // target: the first input
  view.ClearSelection();
  const ARGB disc = GetSchematicStyle(StyleIds::ColorFollowWirelessBackground).GetColour();
  auto bitmap = Paint();
  ASSERT_EQ(view.GetSelection().size(), 1u);
  EXPECT_EQ(view.GetSelection().front().GetItem(), ins[0]);
  // The disc reaches 5 grid units beyond the item on every side, centred on it.
  const RectF r = view.ViewToClientRect(CItemHandle(ins[0]).GetRect(z));
  const float radius = std::max(r.Width, r.Height) / 2 + 5 * z;
  const PointF c(r.X + r.Width / 2, r.Y + r.Height / 2);
  const ARGB inside = Pixel(*bitmap, PointF(c.X, c.Y - radius + 0.3f * z + 2));
  EXPECT_NE(inside, 0u);
  EXPECT_EQ(Pixel(*bitmap, PointF(c.X, c.Y - radius - z)), 0u);
  EXPECT_EQ(Pixel(*bitmap, PointF(c.X - radius + 4 * z, c.Y - radius + 4 * z)) & 0xFF000000u, disc & 0xFF000000u);
  // A deleted followed item ends the following.
  CItemHandle(ins[0]).DeleteItem();
  ins[0] = nullptr;
  EXPECT_FALSE(view.Follow().IsFollowingWireless());
}

TEST_F(Overlay, EditLayersTemporaryForUnlockedSelectedModulesActiveLast) {
  wb::ScopedRunMode mode(0);
  CInstCustom* a = Module("A", 4, 4, 8);
  CInstCustom* b = Module("B", 20, 4, 8);
  CInstCustom* c = Module("C", 36, 4, 8);
  for (CInstCustom* m : {a, b, c}) panels.front[m] = true;
  RecordingLayers layers;
  view.Painter().SetPanelEditLayers(&layers);
  struct Case {
    const char* what;
    std::vector<CInst*> selection;
    std::vector<CInstCustom*> unlocked;  // edit-panel toggle on
    CInstCustom* active;
    std::vector<std::string> calls;
  } cases[] = {
      {"locked modules get no layer", {a, b}, {}, nullptr, {}},
      {"each unlocked selected module", {a, b, c}, {a, c}, nullptr, {"temporary A", "temporary C"}},
      {"the active module is drawn last, not as temporary", {a, b}, {a, b}, b, {"temporary A", "active B"}},
      {"one unlocked module", {a}, {a}, nullptr, {"temporary A"}},
      {"the active module unselected", {a}, {a, b}, b, {"temporary A"}},
      {"the active module locked", {b}, {}, b, {}},
  };
  for (const Case& c : cases) {
    Select(c.selection);
    for (CInstCustom* m : c.unlocked) CItemHandle(m).Panels().TogglePanelShown();
    layers.active = c.active;
    layers.calls.clear();
    Paint();
    EXPECT_EQ(layers.calls, c.calls) << c.what;
    for (CInstCustom* m : c.unlocked) CItemHandle(m).Panels().TogglePanelShown();
  }
  view.Painter().SetPanelEditLayers(nullptr);
}

TEST_F(Overlay, ToggleGroupsFlipEveryMemberTheSameWay) {
  CInstCustom* a = Module("A", 4, 4, 8);
  CInstCustom* b = Module("B", 20, 4, 8);
  for (CInstCustom* m : {a, b}) panels.front[m] = true;
  Select({a, b});
  EXPECT_TRUE(view.ActionBar().AnyEditPanelLocked());
  CItemHandle(a).Panels().TogglePanelShown();  // a unlocked, b locked
  view.ActionBar().ToggleEditPanelLock();      // the locked one unlocks
  EXPECT_FALSE(CItemHandle(a).Panels().IsPanelShown());
  EXPECT_FALSE(CItemHandle(b).Panels().IsPanelShown());
  EXPECT_FALSE(view.ActionBar().AnyEditPanelLocked());
  view.ActionBar().ToggleEditPanelLock();  // none locked: all lock
  EXPECT_TRUE(CItemHandle(a).Panels().IsPanelShown());
  EXPECT_TRUE(CItemHandle(b).Panels().IsPanelShown());
}

}  // namespace

namespace {

// The followed synchronised copy: its disc in the sync colours, in the error colours with the
// "OUT OF SYNC" line when it cannot be kept in sync; nothing when it lies in another module.
TEST_F(Overlay, SyncFollowMarkInSyncAndOutOfSync) {
  wb::ScopedRunMode mode(0);
  CInstCustom* source = Module("source", 4, 20, 8);
  CInstCustom* copy = Module("copy", 30, 12, 8);
  CFollowState& follow = EditorSessionOf(s.synth).GetFollowState();
  follow.syncSource = source;
  follow.syncTarget = copy;
  follow.syncIndex = 1;
  follow.syncCount = 4;
  Select({copy});
  const RectF r = view.ViewToClientRect(CItemHandle(copy).GetRect(z));
  const float radius = std::max(r.Width, r.Height) / 2 + 5 * z;
  const PointF c(r.X + r.Width / 2, r.Y + r.Height / 2);
  const PointF inDisc(c.X - radius + 3 * z, c.Y);  // left of the item, inside the circle
  const PointF messageRow(c.X, c.Y - radius + 2.5f * z);
  auto paint = [&](bool outOfSync) {
    follow.outOfSync = outOfSync;
    return Paint();
  };
  auto inSync = paint(false);
  auto broken = paint(true);
  EXPECT_TRUE(Near(Pixel(*inSync, inDisc), GetSchematicStyle(StyleIds::ColorFollowSyncBackground).GetColour())) << std::hex << Pixel(*inSync, inDisc);
  EXPECT_TRUE(Near(Pixel(*broken, inDisc), GetSchematicStyle(StyleIds::ColorFollowSyncErrorBackground).GetColour()));
  // The message is written near the circle's top only when out of sync.
  const RectF line(c.X - 4 * z, messageRow.Y - z, 8 * z, 2 * z);
  // Over the translucent disc only the text's pixels are nearly opaque.
  auto ink = [](ARGB p, int, int) { return (p >> 24) > 0x80; };
  EXPECT_EQ(Count(*inSync, line, ink), 0);
  EXPECT_GT(Count(*broken, line, ink), 0);
  // The copy in another module: no mark.
  s.synth.Session().SetCurrentModule(source);
  view.ClearSelection();
  view.SetSelected(CItemHandle(Place(source, TypeIds::AllIn, 2, 2)), true);
  auto elsewhere = Paint();
  EXPECT_EQ(Pixel(*elsewhere, inDisc), 0u);
  follow.StopSync();
}

// With nothing selected the overlay shows the followed wireless target of the open module as
// selected, else its source when that is shown there.
TEST_F(Follow, WithoutSelectionTheFollowedTargetOrElseTheSourceIsShown) {
  view.Follow().FollowWirelessNext(CItemHandle(out));  // opens S and selects the first input
  struct Case {
    CInstCustom* open;
    CInst* shown;
  } cases[] = {{subs[0], ins[0]}, {s.root(), out}, {subs[1], nullptr}};
  for (const Case& c : cases) {
    s.synth.Session().SetCurrentModule(c.open);
    view.ClearSelection();
    Paint();
    EXPECT_EQ(view.GetSelection().empty() ? nullptr : view.GetSelection().front().GetItem(), c.shown);
  }
}

}  // namespace
