// The schematic view's selection, insert point, zoom reset and neighbours as tables, and what its
// selection overlay paints: the resize handle of a single resizable item (never under a rubber
// band), the gray-out cover of selected components (modules keep their highlight), the plain
// drawing without highlight, and the panning snapshot as the static layer at scroll (0, 0).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/view/SchematicView.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicDrawing.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"
#include "tests/support/ViewedSchematic.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

// Every test starts with two modules and a pin in the root module, added in the order a, b, pin,
// which the neighbour tests rely on. Positions are in grid units; multiplying by z gives view
// pixels, so at zoom 8 the pin at grid x 40 lies at pixel 320.
struct View : ::testing::Test, wbtest::ViewedSchematic {
  View() {
    StartupGdiplus();
    wb::RegisterSchematicDrawing();
    a = Module("A", 4, 4, 10);  // grid 4..16 x 4..8
    b = Module("B", 24, 4, 6);  // 24..32 x 4..8
    pin = AddViewedPin(40, 12);
  }
  // The box is two grid units wider than the width passed in: a width of 10 at x 4 spans 4..16.
  CInstCustom* Module(const char* label, int x, int y, int width) { return AddViewedModule(x, y, width + 2, label); }
  std::vector<CInst*> Selected() const { return view.GetSelectedItems(); }
  PointF Centre(CInst* item) const {
    const RectF r = CItemHandle(item).GetRect(z);
    return PointF(r.X + r.Width / 2, r.Y + r.Height / 2);
  }
  // The overlay alone on a transparent picture of the client area.
  std::unique_ptr<Gdiplus::Bitmap> Overlay(bool rubberBand, bool grayOut) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    // Zero is fully transparent, so whatever colour a test later reads was put there by the
    // overlay.
    g.Clear(0);
    view.Painter().PaintSelectionOverlay(&g, RectF(0, 0, w, h), 0, rubberBand, true, grayOut);
    return bitmap;
  }
  // Fractions are cut off, not rounded, when a point is turned into a pixel position.
  static ARGB Pixel(Gdiplus::Bitmap& bitmap, PointF p) {
    ARGB pixel = 0;
    bitmap.GetPixel(static_cast<int>(p.X), static_cast<int>(p.Y), &pixel);
    return pixel;
  }

  const int w = 480, h = 160;
  CInstCustom* a = nullptr;
  CInstCustom* b = nullptr;
  CInst* pin = nullptr;
};

// Each row sets a selection, performs one action and compares both its answer and the resulting
// list. The lists are compared in order, so the rows also fix the order in which items join the
// selection.
TEST_F(View, SelectingByPointRectangleAndToggle) {
  using Items = std::vector<CInst*>;
  struct Case {
    const char* what;
    Items before;
    std::function<bool(CSchematicView&)> act;
    bool answer;
    Items after;
  };
  const PointF onA = Centre(a), onB = Centre(b), nowhere(300, 150);
  // Grid 2..34 by 2..10: it holds all of A and B, while the pin at y 12 stays outside.
  const RectF aroundAandB(2 * z, 2 * z, 32 * z, 8 * z);
  // Toggling appends a new item at the end, hence {b, a}. With a and pin selected, the added
  // rectangle takes a out and puts b in, which leaves {pin, b}. The backwards rectangle starts at
  // the bottom right corner with negative sizes and covers the same area as the normal one.
  const Case cases[] = {
      {"a point selects that item alone", {b, pin}, [&](CSchematicView& v) { return v.SelectAt(onA, false); }, true, {a}},
      {"toggle adds", {b}, [&](CSchematicView& v) { return v.SelectAt(onA, true); }, true, {b, a}},
      {"toggle removes", {a, b}, [&](CSchematicView& v) { return v.SelectAt(onA, true); }, true, {b}},
      {"nothing there keeps the selection", {b}, [&](CSchematicView& v) { return v.SelectAt(nowhere, false); }, false, {b}},
      {"inside a rectangle", {pin}, [&](CSchematicView& v) { v.SelectInRect(aroundAandB, false); return true; }, true, {a, b}},
      {"inside, added: toggles each", {a, pin}, [&](CSchematicView& v) { v.SelectInRect(aroundAandB, true); return true; }, true, {pin, b}},
      {"touching only a part of B", {}, [&](CSchematicView& v) { v.SelectTouchingRect(RectF(onB.X, onB.Y, 400, 8), false); return true; }, true, {b}},
      {"inside needs all of B", {}, [&](CSchematicView& v) { v.SelectInRect(RectF(onB.X, onB.Y, 400, 8), false); return true; }, true, {}},
      {"backwards rectangle", {}, [&](CSchematicView& v) { v.SelectInRect(RectF(34 * z, 10 * z, -32 * z, -8 * z), false); return true; }, true, {a, b}},
  };
  for (const Case& c : cases) {
    // One view serves all rows, so the selection left by the row before must go first.
    view.ClearSelection();
    for (CInst* item : c.before) view.SetSelected(CItemHandle(item), true);
    EXPECT_EQ(c.act(view), c.answer) << c.what;
    EXPECT_EQ(Selected(), c.after) << c.what;
  }
}

TEST_F(View, SelectionKinds) {
  struct Case {
    std::vector<CInst*> selected;
    bool any, all;
  };
  // With nothing selected there is no module among the items, yet "all are modules" holds, since
  // no item contradicts it. Code that needs at least one module has to ask both questions.
  for (const Case& c : {Case{{}, false, true}, Case{{a, b}, true, true}, Case{{a, pin}, true, false}, Case{{pin}, false, false}}) {
    view.ClearSelection();
    for (CInst* item : c.selected) view.SetSelected(CItemHandle(item), true);
    EXPECT_EQ(view.AnySelectedIsModule(), c.any) << c.selected.size();
    EXPECT_EQ(view.AreAllSelectedModules(), c.all) << c.selected.size();
  }
}

TEST_F(View, NeighboursWrapAroundTheModule) {
  // The order is a, b, pin: the next after pin wraps to a, and the one before a wraps to pin. An
  // empty handle has no neighbour.
  EXPECT_EQ(view.GetNextItem(CItemHandle(a)).GetItem(), b);
  EXPECT_EQ(view.GetNextItem(CItemHandle(pin)).GetItem(), a);
  EXPECT_EQ(view.GetPreviousItem(CItemHandle(a)).GetItem(), pin);
  EXPECT_TRUE(view.GetNextItem(CItemHandle()).IsEmpty());
  // Alone in its module: no neighbour.
  CInst* only = wb::CreateComponentChecked(TypeIds::AllIn, a, nullptr);
  a->GetContents()->AddComponent(only);
  // With a single component, wrapping would lead back to the item itself; the answer is an empty
  // handle instead.
  EXPECT_TRUE(view.GetNextItem(CItemHandle(only)).IsEmpty());
  EXPECT_TRUE(view.GetPreviousItem(CItemHandle(only)).IsEmpty());
}

TEST_F(View, InsertPointZoomResetAndClientRectangles) {
  // The insert point before anything has set it, in grid units.
  EXPECT_EQ(view.Edits().GetInsertPoint().X, 6.0f);
  EXPECT_EQ(view.Edits().GetInsertPoint().Y, 6.0f);
  view.ScrollTo(PointF(16, 8), false);
  // The point is given in client pixels: (8, 8) plus the scroll (16, 8) is (24, 16), and divided
  // by the zoom of 8 that is grid (3, 2).
  view.Edits().SetInsertPointAt(PointF(8, 8));
  EXPECT_EQ(view.Edits().GetInsertPoint().X, 3.0f);
  EXPECT_EQ(view.Edits().GetInsertPoint().Y, 2.0f);
  // Client to view only adds the scroll and does not divide by the zoom: (1, 2) becomes (17, 10).
  const POINT p = view.ClientToViewInt(POINT{1, 2});
  EXPECT_EQ(p.x, 17);
  EXPECT_EQ(p.y, 10);
  // The RECT holds edges, the result an origin and a size: 10..110 becomes x 26 with width 100.
  const RectF r = view.ClientRectToView(RECT{10, 20, 110, 70});
  EXPECT_EQ(r.X, 26.0f);
  EXPECT_EQ(r.Y, 28.0f);
  EXPECT_EQ(r.Width, 100.0f);
  EXPECT_EQ(r.Height, 50.0f);

  struct Case {
    float setting, zoom;
  };
  // The setting is rounded to a whole zoom and kept at 1 or more: 5.6 gives 6, 0.2 would round to
  // 0 and gives 1, and 12 stays.
  for (const Case& c : {Case{5.6f, 6}, Case{0.2f, 1}, Case{12, 12}}) {
    wb::SetDefaultZoom(c.setting);
    // Scroll away first, otherwise the check that the reset returns to (0, 0) would prove nothing.
    view.ScrollTo(PointF(40, 40), false);
    view.ResetZoom();
    EXPECT_EQ(view.GetZoom(), c.zoom) << c.setting;
    EXPECT_EQ(view.GetScroll().X, 0.0f);
    EXPECT_EQ(view.GetScroll().Y, 0.0f);
  }
  // The default zoom is shared by the whole program, so later tests need it back at 8.
  wb::SetDefaultZoom(8);
}

TEST_F(View, ResizeHandleOfOneResizableItemAndNeverUnderARubberBand) {
  wb::ScopedRunMode mode(0);
  const ARGB handle = GetSchematicStyle(StyleIds::ColorActiveSelectionResizeHandle).GetColour();
  const RectF r = CItemHandle(a).GetRect(z);
  // Inside the mark's vertical stroke, three pixels left of the item's right edge.
  const PointF onMark(r.GetRight() - 3, r.GetBottom() - 9);
  view.SetSelected(CItemHandle(a), true);
  // The two overlays differ only in the rubber band flag and are read at the same pixel, so the
  // flag alone decides whether the mark appears.
  EXPECT_EQ(Pixel(*Overlay(false, false), onMark), handle);
  EXPECT_NE(Pixel(*Overlay(true, false), onMark), handle);
  // A component without a resize handle has no mark.
  view.ClearSelection();
  view.SetSelected(CItemHandle(pin), true);
  const RectF p = CItemHandle(pin).GetRect(z);
  // The same offset from the bottom right corner as for the module above.
  EXPECT_NE(Pixel(*Overlay(false, false), PointF(p.GetRight() - 3, p.GetBottom() - 9)), handle);
}

TEST_F(View, GrayOutCoversSelectedComponentsButNotModules) {
  wb::ScopedRunMode mode(0);
  view.SetSelected(CItemHandle(a), true);
  view.SetSelected(CItemHandle(pin), true);
  auto plain = Overlay(false, false);
  auto gray = Overlay(false, true);
  // Only the gray-out flag differs between the two pictures. The pin's centre must change with it
  // and the module's must not, although both are selected.
  EXPECT_NE(Pixel(*plain, Centre(pin)), Pixel(*gray, Centre(pin)));
  EXPECT_EQ(Pixel(*plain, Centre(a)), Pixel(*gray, Centre(a)));
  // Without the highlight the items are drawn plainly: no outline on the module's left edge.
  const RectF r = CItemHandle(a).GetRect(z);
  // Halfway down the left edge, away from the corners.
  const PointF onEdge(r.X, r.Y + r.Height / 2);
  const ARGB border = GetSchematicStyle(StyleIds::ColorActiveSelectionBorder).GetColour();
  EXPECT_EQ(Pixel(*plain, onEdge), border);
  view.Painter().SetSelectionHighlight(false);
  EXPECT_NE(Pixel(*Overlay(false, false), onEdge), border);
  // The switch stays set on the painter until it is changed, so it is turned on again.
  view.Painter().SetSelectionHighlight(true);
}

TEST_F(View, SnapshotIsTheStaticLayerAtTheExtentsOrigin) {
  wb::ScopedRunMode mode(0);
  Gdiplus::Bitmap layer(w, h, Gdiplus::PixelFormat32bppARGB), snapshot(w, h, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&layer);
    // The reference picture is taken unscrolled. The snapshot below is painted with the view at
    // (40, 16) and must ignore that scroll to match.
    view.ScrollTo(PointF(0, 0), false);
    view.Painter().PaintRect(&g, RectF(0, 0, w, h), 0);
  }
  {
    Gdiplus::Graphics g(&snapshot);
    view.ScrollTo(PointF(40, 16), false);
    view.Painter().PaintSnapshot(&g, RectF(0, 0, w, h));
  }
  // Differences are counted, each comparison adding 0 or 1, so a failure reports one number and
  // not up to 76800 messages.
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differing += Pixel(layer, PointF(x, y)) != Pixel(snapshot, PointF(x, y));
  EXPECT_EQ(differing, 0);
}

TEST_F(View, LongLabelBoxesLieBesideTheirSide) {
  CInstCustom* m = Module("M", 30, 12, 8);
  struct Inner {
    int kind;
    const char* label;
  };
  // A labelled input, an unlabelled input and a labelled output, so that the input side has one
  // connector without a box.
  for (const Inner& inner : {Inner{TypeIds::AllIn, "Freq"}, Inner{TypeIds::AllIn, ""}, Inner{TypeIds::AllOut, "Out"}}) {
    CInst* c = wb::CreateComponentChecked(inner.kind, m, nullptr);
    c->SetLabel(inner.label);
    m->GetContents()->AddComponent(c);
  }
  // Connectors follow from the components inside, so they are rebuilt once the last one is in. Two
  // inputs and one output make the three expected below.
  m->RebuildConnectors();
  const CItemHandle handle(m);
  ASSERT_EQ(handle.Connectors().GetConnectorCount(), 3);
  const RectF item = handle.GetRect(z);
  const RectF inputs = view.GetInputLongLabelsRect(handle), outputs = view.GetOutputLongLabelsRect(handle);
  // Only the labelled input has a box: the union is that box.
  const RectF first = view.GetLongLabelRect(handle, 0);
  EXPECT_EQ(inputs.X, first.X);
  EXPECT_EQ(inputs.Width, first.Width);
  EXPECT_EQ(inputs.Height, first.Height);
  // The input box ends at the module's left edge and the output box starts at its right edge, each
  // with one pixel of tolerance. The output box must also be wider than one grid unit.
  EXPECT_LT(inputs.GetRight(), item.X + 1);
  EXPECT_GT(outputs.X, item.GetRight() - 1);
  EXPECT_GT(outputs.Width, z);
}

// Insert permissions: module inputs only inside a module, one audio device or goal progress per
// engine wherever it is, one preset manager or delay compensation per module and never at the
// top level; everything else without limit.
TEST_F(View, InsertPermissions) {
  CInstCustom* inner = Module("Inner", 4, 20, 8);
  auto place = [](CInstCustom* module, int typeId) {
    module->GetContents()->AddComponent(new CInst(typeId, module, PointF(0, 0)));
  };
  struct Case {
    const char* what;
    int typeId;
    bool insideInner;
    int placedInInner;  // a component of this type already in Inner (0: none)
    int expected;
  };
  // The expected value is -1 for no limit, 1 when one may be inserted and 0 when none may. Some
  // rows put a component in Inner while the top level is current, which shows that the limit on
  // audio outputs and goal progress counts nested modules too.
  const Case cases[] = {
      {"module input at the top", TypeIds::AllIn, false, 0, 0},
      {"module input inside", TypeIds::AllIn, true, 0, -1},
      {"wireless output to the outer module at the top", TypeIds::WirelessOutStaticExt, false, 0, 0},
      {"older module output id inside", 24, true, 0, -1},
      {"first audio output", TypeIds::StreamAsioOut, false, 0, 1},
      {"second audio output, the first deep inside", TypeIds::StreamAsioOut, false, TypeIds::StreamAsioOut, 0},
      {"first goal progress", TypeIds::GoalProgress, true, 0, 1},
      {"second goal progress", TypeIds::GoalProgress, false, TypeIds::GoalProgress, 0},
      {"preset manager at the top", TypeIds::PresetManager, false, 0, 0},
      {"first preset manager inside", TypeIds::PresetManager, true, 0, 1},
      {"second preset manager inside", TypeIds::PresetManager, true, TypeIds::PresetManager, 0},
      {"first delay compensation inside", TypeIds::VSTDelayCompensation, true, 0, 1},
      {"anything else", TypeIds::Custom, false, 0, -1},
  };
  for (const Case& c : cases) {
    if (c.placedInInner) place(inner, c.placedInInner);
    // The current module is where an insert would go, so it decides between the rules for the top
    // level and those for the inside of a module.
    s.synth.Session().SetCurrentModule(c.insideInner ? inner : s.root());
    EXPECT_EQ(view.Edits().CanInsertItem(c.typeId), c.expected) << c.what;
    // Any value other than 0 allows the insert, so -1 must count as allowed here.
    EXPECT_EQ(view.IsInsertAllowed(c.typeId), c.expected != 0) << c.what;
    s.synth.Session().SetCurrentModule(s.root());
    if (c.placedInInner) {
      // The component just placed is the last in the list. Removing it does not delete it, so the
      // test does, and the next row finds Inner empty again.
      CInst* placed = inner->GetContents()->GetComponents().back();
      inner->GetContents()->RemoveComponent(placed);
      delete placed;
    }
  }
  // Panels: one of each kind inside a module, none at the top.
  s.synth.Session().SetCurrentModule(inner);
  // The two panel kinds are counted apart: adding the first brings only its own answer to 0, and
  // the second stays at 1 until it is added as well.
  EXPECT_EQ(view.Edits().CanInsertItem(TypeIds::ModuleGui_1191), 1);
  EXPECT_EQ(view.Edits().CanInsertItem(TypeIds::ModuleGui_1192), 1);
  inner->GetContents()->AddComponent(wbtest::MakeKind(TypeIds::ModuleGui_1191, inner));
  EXPECT_EQ(view.Edits().CanInsertItem(TypeIds::ModuleGui_1191), 0);
  EXPECT_EQ(view.Edits().CanInsertItem(TypeIds::ModuleGui_1192), 1);
  inner->GetContents()->AddComponent(wbtest::MakeKind(TypeIds::ModuleGui_1192, inner));
  EXPECT_EQ(view.Edits().CanInsertItem(TypeIds::ModuleGui_1192), 0);
  s.synth.Session().SetCurrentModule(s.root());
  EXPECT_EQ(view.Edits().CanInsertItem(TypeIds::ModuleGui_1191), 0);
  EXPECT_EQ(view.Edits().CanInsertItem(TypeIds::ModuleGui_1192), 0);
  // A view without a schematic refuses even a type that otherwise has no limit.
  CSchematicView detached{nullptr};
  EXPECT_EQ(detached.Edits().CanInsertItem(TypeIds::Custom), 0);
}

// With "Links on top" the static layer draws a link over the module it crosses; without, the
// module covers it.
TEST_F(View, LinksOnTopOfComponentsOnlyWhenSet) {
  wb::ScopedRunMode mode(0);
  // A module gets its connector from the single component inside it: an AllOut gives one output,
  // an AllIn one input.
  auto withInner = [&](int x, int kind) {
    CInstCustom* m = Module("", x, 14, 4);
    m->GetContents()->AddComponent(wb::CreateComponentChecked(kind, m, nullptr));
    m->RebuildConnectors();
    return m;
  };
  CInstCustom* source = withInner(4, TypeIds::AllOut);
  CInstCustom* target = withInner(44, TypeIds::AllIn);
  ASSERT_NE(s.Link(source, 0, target, 0), nullptr);
  // Connectors are numbered with the inputs first, so the input count is the index of the first
  // output.
  const PointF out = CItemHandle(source).Connectors().GetConnectorPosition(source->GetInputCount(), z);
  CInstCustom* across = Module("", 22, 14, 6);  // under the link's middle
  // All three modules share the same y, so the link runs level from source to target. This point
  // is at the link's height and 20 pixels inside the module between them.
  const PointF onLink(CItemHandle(across).GetRect(z).X + 20, out.Y);
  auto paint = [&](bool onTop) {
    wb::SetLinksOnTop(onTop);
    Gdiplus::Bitmap bitmap(w, 240, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    view.Painter().PaintRect(&g, RectF(0, 0, w, 240), 0);
    return Pixel(bitmap, onLink);
  };
  // Same pixel, same schematic: first with the setting off, then with it on.
  const ARGB under = paint(false), over = paint(true);
  wb::SetLinksOnTop(false);
  EXPECT_NE(under, over);
  // A third painting with the setting off again must match the first, so switching it on leaves
  // nothing behind.
  EXPECT_EQ(under, paint(false));
}

}  // namespace
