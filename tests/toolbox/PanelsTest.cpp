// The drawn panels' geometry, texts and input: the status bar's zoom slider, meter texts, layout
// and zoom buttons, the toolbox rows' heights and cut labels, the list's scrolling to the selected
// row, its scroll bar, hover and hints, tags typed and the filters cancelled after an insert, the
// panel window's presses (a double-click's second one too), and the navigator's cells, animation,
// bookmark button and wireless marks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/session/EditorSession.h"
#include "editor/view/SchematicView.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "editor/controls/GraphicsControlWnd.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/PanelWnd.h"
#include "toolbox/Statusbar.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxList.h"
#include "toolbox/ToolboxPanel.h"
#include "toolbox/ToolboxTags.h"
#include "tests/support/TestKinds.h"
#include "tests/support/HintReceiver.h"
#include "toolbox/ViewportStrip.h"
#include "look/StyleTable.h"
#include "look/UiStyleIds.h"

namespace {

using Gdiplus::RectF;

TEST(Statusbar, ZoomSliderAndMeterTexts) {
  CStatusbar bar;
  const struct {
    float zoom, position;
  } zooms[] = {{1, 0}, {8, std::log(1 + 7 * 99 / 199.0f) / std::log(100.0f)}, {100, 0.851f}, {200, 1}, {0.5f, 0}, {300, 1}};
  for (const auto& z : zooms) {
    bar.SetZoom(z.zoom);
    EXPECT_NEAR(bar.GetSliderPosition(), z.position, 0.001) << z.zoom;
  }
  bar.SetZoom(8);
  EXPECT_NEAR(bar.GetSliderPosition(), 0.326, 0.001);
  const struct {
    float value;
    const char* text;
  } meters[] = {{0.005f, "0.50%"}, {0.25f, "25.0%"}, {1.7f, "100.0%"}, {-1, "---"}, {0, "0.00%"}};
  for (const auto& m : meters) {
    EXPECT_TRUE(bar.SetMeterValue(m.value));
    EXPECT_EQ(bar.GetMeterText(), m.text) << m.value;
  }
  EXPECT_FALSE(bar.SetMeterValue(0));  // the same value again
}

TEST(Statusbar, PartsFromTheRight) {
  CStatusbar bar;
  bar.Relayout(RectF(0, 0, 400, 29));
  const CStatusbar::Parts& p = bar.GetParts();
  EXPECT_EQ(p.title.Width, 400 - 20 - 26 - 220 - 142);  // -8: no room, nothing shrinks
  EXPECT_EQ(p.keyboard.X, 10 + 380 - 16);
  EXPECT_EQ(p.meters.Width, 210);
  // A meter block 210 x 26: rows 12 high at y and y + 14, values 55 wide at x + 45 and x + 155.
  bar.Relayout(RectF(0, 0, 800, 31));
  const RectF m = p.meters;
  ASSERT_EQ(m.Height, 26);
  EXPECT_EQ(p.meterCells[1].X - m.X, 45);
  EXPECT_EQ(p.meterCells[1].Width, 55);
  EXPECT_EQ(p.meterCells[1].Height, 12);
  EXPECT_EQ(p.meterCells[3].Y - m.Y, 14);
  EXPECT_EQ(p.meterCells[4].X - m.X, 110);
  EXPECT_EQ(p.meterCells[5].X - m.X, 155);
  EXPECT_EQ(p.meterCells[5].Width, 55);
  // A title 24 high: the lower line fills it at 0.38 x 24 while the upper one is empty.
  bar.Relayout(RectF(0, 0, 800, 27));
  EXPECT_EQ(p.title.Height, 24);
  EXPECT_NEAR(p.lowerFont, 9.12, 1e-4);
  bar.SetTitle("Upper", "Lower");
  bar.Relayout(RectF(0, 0, 800, 27));
  EXPECT_NEAR(p.upperText.Y - p.title.Y, 1.33, 0.01);
  EXPECT_NEAR(p.upperText.Height, 10.67, 0.01);
  EXPECT_NEAR(p.upperFont, 9.07, 0.01);
  EXPECT_NEAR(p.lowerText.Y - p.title.Y, 12, 1e-4);
  EXPECT_NEAR(p.lowerFont, 8.53, 0.01);
}

// Rows named as given, laid out at a width with a measuring graphics.
struct Rows {
  bool started = (Gdiplus::Startup(), true);  // before the measuring graphics
  Gdiplus::Bitmap bitmap{1, 1};
  std::unique_ptr<Gdiplus::Graphics> g{Gdiplus::Graphics::FromImage(&bitmap)};
  CToolbox toolbox;
  std::vector<CGOToolboxItem*> rows;
  Rows(size_t count, const char* name = "Row") {
    for (size_t i = 0; i < count; ++i) {
      auto* entry = new CModuleFileEntry();
      entry->SetName(FormatString("%s %zu", name, i));
      rows.push_back(toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, entry, false)));
    }
  }
};

// The panel of 240 x 400 on the rows, following the list as it changes, the filter applied.
void PanelsShowRows(Rows& t, CToolboxPanel& panel) {
  panel.SetSize(240, 400);
  t.toolbox.SetListChangedHandler([&panel] { panel.Sync(); });
  t.toolbox.ApplyFilter(true);
}

TEST(ToolboxRows, HeightsLabelsAndTheStar) {
  wb::ScopedRunMode mode(0);
  Rows t(1, "A name far too long to be shown whole in a narrow row");
  CGOToolboxItem& row = *t.rows[0];
  row.Layout(t.g.get(), Gdiplus::PointF(0, 0), 400, 0);
  EXPECT_EQ(row.GetRect().Height, 21);  // no picture: scale 0
  EXPECT_FALSE(row.ShowsPicture());
  EXPECT_EQ(row.GetLabelText(), row.GetName());
  row.Layout(t.g.get(), Gdiplus::PointF(0, 0), 120, 0);
  const std::string cut = row.GetLabelText().str();
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ(row.GetName().str().rfind(cut.substr(0, cut.size() - 3), 0), 0u);
  EXPECT_LE(row.GetLabelRect().Width, 120 - 34 - 13);
  EXPECT_THROW(row.GetFavoriteButton().SetChecked(true), std::runtime_error);
  EXPECT_EQ(row.HitTest(Gdiplus::PointF(row.GetFavoriteButton().GetRect().X + 2, row.GetFavoriteButton().GetRect().Y + 2)),
            &row.GetFavoriteButton());
  EXPECT_EQ(row.HitTest(Gdiplus::PointF(60, 10)), &row);
}

TEST(ToolboxRows, PictureRowsFitTheWidth) {
  wb::ScopedRunMode mode(0);
  Rows t(0);
  const float origin[2] = {0, 0};
  CGOToolboxItem* add =
      t.toolbox.AddItem(std::make_unique<CGOToolboxItem>(&t.toolbox, CreateComponent(TypeIds::AllAdd, nullptr, origin), false));
  const Gdiplus::SizeF natural = add->GetPictureSize();
  ASSERT_GT(natural.Width, 0);
  // Scale 2 fits: the picture's height times 2 plus 30.
  add->Layout(t.g.get(), Gdiplus::PointF(0, 0), 400, 2);
  EXPECT_TRUE(add->ShowsPicture());
  EXPECT_EQ(add->GetRect().Height, std::round(natural.Height * 2) + 30);
  // A picture wider than the row less 24 is scaled down to exactly that width.
  const float width = natural.Width * 8 / 2 + 24;
  add->Layout(t.g.get(), Gdiplus::PointF(0, 0), width, 8);
  EXPECT_EQ(add->GetRect().Height, std::round(natural.Height * (width - 24) / natural.Width) + 30);
  EXPECT_NEAR(add->GetPictureRect().Width, width - 24, 0.5);
  // Scale 0: a 21-pixel row without picture.
  add->Layout(t.g.get(), Gdiplus::PointF(0, 0), 400, 0);
  EXPECT_EQ(add->GetRect().Height, 21);
}

TEST(ToolboxRows, TheListScrollsTheSelectedRowIntoView) {
  wb::ScopedRunMode mode(0);
  Rows t(40);
  CToolboxItemList list;
  list.SetClientSize(200, 210, t.g.get());  // ten rows of 21 pixels
  list.SetItems(t.rows, t.g.get());
  EXPECT_EQ(list.GetMinimumScroll(), 210 - 40 * 21);
  list.ScrollIntoView(*t.rows[14], false);  // below: its bottom at the bottom
  EXPECT_EQ(list.GetScroll(), 210 - 15 * 21);
  list.ScrollIntoView(*t.rows[8], false);  // visible: stays
  EXPECT_EQ(list.GetScroll(), 210 - 15 * 21);
  list.ScrollIntoView(*t.rows[2], false);  // above: its top at the top
  EXPECT_EQ(list.GetScroll(), -42);
  // Stepped over more than 10 pixels: ten equal steps.
  list.SetScroll(0);
  std::vector<float> steps;
  list.ScrollIntoView(*t.rows[24], true, &steps);
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_NEAR(steps.front(), -(25 * 21 - 210) / 10.0f, 1e-3);
  EXPECT_NEAR(steps.back(), 210 - 25 * 21, 1e-3);
  // Within 10 pixels it jumps at once.
  list.SetScroll(-(3 * 21) - 8);
  steps.clear();
  list.ScrollIntoView(*t.rows[3], true, &steps);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(list.GetScroll(), -63);
}

TEST(ToolboxRows, PanelClicksSetTheFilters) {
  wb::ScopedRunMode mode(0);
  Rows t(30);
  t.rows[3]->GetEntry()->GetTags() = {CString("Keys")};
  CToolboxPanel panel(t.toolbox);
  PanelsShowRows(t, panel);
  const auto centre = [](const RectF& r) { return Gdiplus::PointF(r.X + r.Width / 2, r.Y + r.Height / 2); };
  EXPECT_EQ(panel.GetListRect().Y, 110);  // a tag row while any row has a tag
  // The kind button for modules without panel, twice: in and out of the mask.
  EXPECT_TRUE(panel.Click(centre(panel.GetKindButtonRect(1))));
  EXPECT_EQ(t.toolbox.GetKindMask(), static_cast<unsigned>(kKindNoGui));
  EXPECT_TRUE(panel.Click(centre(panel.GetKindButtonRect(1))));
  EXPECT_EQ(t.toolbox.GetKindMask(), 0u);
  EXPECT_TRUE(panel.Click(centre(panel.GetSortButtonRect(kSortMostUsed))));
  EXPECT_EQ(t.toolbox.GetSortMode(), kSortMostUsed);
  EXPECT_TRUE(panel.Click(centre(panel.GetTypeButtonRect(0))));
  EXPECT_EQ(t.toolbox.GetSelectedConnectorTypes(), std::vector<int>{CToolboxPanel::GetFilterTypes()[0]});
  EXPECT_TRUE(t.toolbox.GetShownItems().empty());  // module rows without modules offer no type
  EXPECT_TRUE(panel.Click(centre(panel.GetTypeButtonRect(0))));
  Gdiplus::Bitmap bitmap(1, 1);
  std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
  const std::vector<RectF> chips = panel.GetTagChipRects(g.get());
  ASSERT_EQ(chips.size(), 1u);
  EXPECT_TRUE(panel.Click(centre(chips[0])));
  EXPECT_EQ(t.toolbox.GetShownItems(), std::vector<CGOToolboxItem*>{t.rows[3]});
  EXPECT_TRUE(panel.Click(centre(chips[0])));
  EXPECT_EQ(t.toolbox.GetShownItems().size(), 30u);
  // A row: selected; its star: a favourite.
  const RectF list = panel.GetListRect();
  CGOToolboxItem* second = t.toolbox.GetShownItems()[1];
  EXPECT_TRUE(panel.Click(Gdiplus::PointF(120, list.Y + second->GetRect().Y + 10)));
  EXPECT_EQ(t.toolbox.GetSelectedItem(), second);
  const RectF star = second->GetFavoriteButton().GetRect();
  EXPECT_TRUE(panel.Click(Gdiplus::PointF(star.X + 6, list.Y + star.Y + 6)));
  EXPECT_TRUE(second->IsFavorite());
  EXPECT_TRUE(t.toolbox.IsUsageChanged());
  // The wheel towards the user scrolls the list up.
  EXPECT_TRUE(panel.Wheel(Gdiplus::PointF(120, list.Y + 50), -120));
  EXPECT_LT(panel.GetList().GetScroll(), 0);
  EXPECT_FALSE(panel.Wheel(Gdiplus::PointF(120, 10), -120));  // not over the list
  t.toolbox.SetListChangedHandler(nullptr);
}

TEST(ViewportStrip, CellsAreWiderThanHigh) {
  wb::ScopedRunMode mode(0);
  CSchematicView view(nullptr);
  CViewportStrip strip(&view, false);
  strip.SetSize(300, 60);
  EXPECT_EQ(strip.GetCellWidth(), 79);
  EXPECT_EQ(strip.GetMinScroll(), 0);  // no cells
  strip.SetScroll(-10.5f);
  EXPECT_EQ(strip.GetScroll(), 0);
  EXPECT_EQ(strip.GetCellRect(0).X, 3);
}


// A root module holding A, A holding B; the view has the root open.
struct Modules {
  wb::ScopedRunMode mode{0};
  wbtest::Schematic s{false};
  CSchematicView view{nullptr};
  CInstCustom* a = nullptr;
  CInstCustom* b = nullptr;
  static CInstCustom* Sub(CInstCustom* parent, const char* label, float x, float y) {
    const float at[2] = {x, y};
    auto* m = static_cast<CInstCustom*>(wb::CreateComponentChecked(TypeIds::Custom, parent, at));
    parent->GetContents()->AddComponent(m);
    m->SetLabel(label);
    return m;
  }
  Modules() {
    view.SetSynth(&s.synth);
    a = Sub(s.root(), "A", 10, 10);
    b = Sub(a, "B", 30, 20);
    Sub(b, "C", 2, 2);
  }
};

TEST(Statusbar, ZoomButtonsAndSliderZoomTheView) {
  Modules m;
  CStatusbar bar;
  bar.Relayout(RectF(0, 0, 800, 30));
  EXPECT_FALSE(bar.Click(Gdiplus::PointF(bar.GetParts().zoomIn.X + 6, bar.GetParts().zoomIn.Y + 6)));  // no view
  bar.AttachView(&m.view);
  int zoomed = 0;
  bar.SetZoomedHandler([&] { ++zoomed; });
  const auto centre = [](const RectF& r) { return Gdiplus::PointF(r.X + r.Width / 2, r.Y + r.Height / 2); };
  const CStatusbar::Parts& p = bar.GetParts();
  ASSERT_EQ(m.view.GetZoom(), 8);
  // Steps as the wheel's: x 1.2 rounded up, / 1.2 rounded down.
  const struct {
    Gdiplus::PointF at;
    float zoom;
  } steps[] = {{centre(p.zoomIn), 10}, {centre(p.zoomIn), 12}, {centre(p.zoomOut), 10}, {centre(p.zoomOut), 8}};
  for (const auto& step : steps) {
    EXPECT_TRUE(bar.Click(step.at));
    EXPECT_TRUE(bar.Release());
    EXPECT_EQ(m.view.GetZoom(), step.zoom);
  }
  EXPECT_EQ(zoomed, 4);
  EXPECT_NEAR(bar.GetSliderPosition(), 0.326, 0.001);  // the view told the bar
  // The slider's ends are zoom 1 and 200; a drag follows the pointer while the button is held.
  EXPECT_FLOAT_EQ(CStatusbar::ZoomAtPosition(0), 1);
  EXPECT_FLOAT_EQ(CStatusbar::ZoomAtPosition(1), 200);
  EXPECT_NEAR(CStatusbar::ZoomAtPosition(std::log(1 + 7 * 99 / 199.0f) / std::log(100.0f)), 8, 1e-3);
  EXPECT_TRUE(bar.Click(Gdiplus::PointF(p.slider.X + 5, p.slider.Y + 9)));
  EXPECT_EQ(m.view.GetZoom(), 1);
  EXPECT_TRUE(bar.Move(Gdiplus::PointF(p.slider.X + p.slider.Width + 40, p.slider.Y + 9), MK_LBUTTON));
  EXPECT_EQ(m.view.GetZoom(), 200);
  EXPECT_FALSE(bar.Move(Gdiplus::PointF(p.slider.X + p.slider.Width + 60, p.slider.Y + 9), MK_LBUTTON));
  EXPECT_TRUE(bar.Release());
  // Hover follows the parts; a detached bar takes no clicks.
  EXPECT_TRUE(bar.Move(centre(p.zoomOut), 0));
  EXPECT_EQ(bar.GetHoveredPart(), 1);
  EXPECT_FALSE(bar.Move(centre(p.zoomOut), 0));
  bar.AttachView(nullptr);
  EXPECT_FALSE(bar.Click(centre(p.zoomIn)));
}

TEST(ToolboxRows, ScrollBarThumbDragsAndPages) {
  wb::ScopedRunMode mode(0);
  Rows t(60);
  CToolboxPanel panel(t.toolbox);
  PanelsShowRows(t, panel);
  const RectF list = panel.GetListRect();
  const float minimum = panel.GetList().GetMinimumScroll();
  ASSERT_LT(minimum, 0);
  const RectF thumb = panel.GetThumbRect();
  ASSERT_GT(thumb.Height, 0);
  EXPECT_EQ(thumb.Y, list.Y);
  // Taken in its middle and dragged to the bottom: the list shows its end.
  EXPECT_FALSE(panel.Click(Gdiplus::PointF(thumb.X + 3, thumb.Y + thumb.Height / 2)));
  EXPECT_TRUE(panel.IsDraggingThumb());
  EXPECT_TRUE(panel.Move(Gdiplus::PointF(thumb.X + 3, list.Y + list.Height + 50), MK_LBUTTON));
  EXPECT_EQ(panel.GetList().GetScroll(), minimum);
  EXPECT_NEAR(panel.GetThumbRect().Y + panel.GetThumbRect().Height, list.Y + list.Height, 1e-3);
  // Halfway: half the way.
  EXPECT_TRUE(panel.Move(Gdiplus::PointF(thumb.X + 3, list.Y + (list.Height - thumb.Height) / 2 + thumb.Height / 2), MK_LBUTTON));
  EXPECT_NEAR(panel.GetList().GetScroll(), minimum / 2, 0.5);
  EXPECT_TRUE(panel.Release());
  EXPECT_FALSE(panel.IsDraggingThumb());
  // Beside the thumb a press pages by the list's height.
  const float before = panel.GetList().GetScroll();
  EXPECT_TRUE(panel.Click(Gdiplus::PointF(thumb.X + 3, list.Y + 2)));
  EXPECT_NEAR(panel.GetList().GetScroll(), std::min(0.0f, before + list.Height), 1e-3);
  t.toolbox.SetListChangedHandler(nullptr);
}

TEST(ToolboxRows, HoverGivesHintsAndTagsAreTyped) {
  wb::ScopedRunMode mode(0);
  Rows t(5);
  CToolboxPanel panel(t.toolbox);
  PanelsShowRows(t, panel);
  CString tip, status;
  RectF tool;
  panel.SetHintHandler([&](const CString& text, const RectF& r, const CString& line) { tip = text, tool = r, status = line; });
  CGOToolboxItem* row = t.toolbox.GetShownItems()[2];
  const RectF r = panel.GetRowRect(*row);
  EXPECT_TRUE(panel.Move(Gdiplus::PointF(120, r.Y + 5), 0));
  EXPECT_TRUE(row->IsHover());
  EXPECT_EQ(tip, row->GetName());
  EXPECT_EQ(tool.Y, r.Y);
  EXPECT_FALSE(panel.Move(Gdiplus::PointF(121, r.Y + 5), 0));  // the same row
  // The star: its own hint, and the star alone hovered.
  const RectF star = row->GetFavoriteButton().GetRect();
  EXPECT_TRUE(panel.Move(Gdiplus::PointF(r.X + star.X + 6, r.Y + star.Y - row->GetRect().Y + 6), 0));
  EXPECT_TRUE(row->GetFavoriteButton().IsHover());
  EXPECT_EQ(tip, "Add to favourites");
  // Leaving clears the hover and the hint.
  EXPECT_TRUE(panel.Move(Gdiplus::PointF(-999, -999), 0));
  EXPECT_FALSE(row->IsHover());
  EXPECT_TRUE(tip.IsEmpty());
  EXPECT_TRUE(status.IsEmpty());
  // A press on the tag button asks for the tag edit over the row's text line.
  CGOToolboxItem* edited = nullptr;
  RectF line;
  panel.SetTagEditHandler([&](CGOToolboxItem& which, const RectF& at) { edited = &which, line = at; });
  const RectF tag = row->GetAddTagButton().GetRect();
  EXPECT_TRUE(panel.Click(Gdiplus::PointF(r.X + tag.X + 5, r.Y + tag.Y - row->GetRect().Y + 5)));
  EXPECT_EQ(edited, row);
  EXPECT_EQ(line.Y + line.Height, r.Y + r.Height - 1);
  // What was typed: pieces between commas or semicolons, trimmed, each once.
  const struct {
    const char* typed;
    std::vector<CString> tags;
  } typed[] = {{"Keys, Bass", {"Keys", "Bass"}}, {" a ;b,,a ", {"a", "b"}}, {"", {}}, {" , ;", {}}};
  for (const auto& c : typed) EXPECT_EQ(ParseTagList(c.typed), c.tags) << c.typed;
  EXPECT_EQ(JoinTagList({"Keys", "Bass"}), "Keys, Bass");
  t.toolbox.SetListChangedHandler(nullptr);
}

TEST(ToolboxRows, AutoCancelFiltersAfterAnInsertFromTheList) {
  wb::ScopedRunMode mode(0);
  Rows t(6);
  t.toolbox.SetSearchText("Row 3");
  t.toolbox.SetKindMask(kKindNoGui | kKindGui);
  t.toolbox.ApplyFilter(true);
  CGOToolboxItem* inserted = t.toolbox.GetSelectedItem();
  ASSERT_NE(inserted, nullptr);
  t.toolbox.AfterListInsert(inserted);  // off: the filters stay
  EXPECT_EQ(t.toolbox.GetSearchText(), "Row 3");
  t.toolbox.SetAutoCancelFilters(true);
  t.toolbox.AfterListInsert(inserted);
  EXPECT_TRUE(t.toolbox.GetSearchText().IsEmpty());
  EXPECT_EQ(t.toolbox.GetKindMask(), 0u);
  EXPECT_EQ(t.toolbox.GetShownItems().size(), 6u);
  EXPECT_EQ(t.toolbox.GetSelectedItem(), inserted);
}

TEST(ViewportStrip, ScrollsToTheOpenCellByHalves) {
  Modules m;
  CViewportStrip strip(&m.view, false);
  m.view.OpenModule(m.b);
  ASSERT_EQ(strip.GetModules().size(), 3u);
  strip.SetSize(150, 60);  // cells 79 wide: 3 + 3 x 79 + 3 = 243, the minimum scroll -93
  EXPECT_EQ(strip.GetMinScroll(), -93);
  // The open module's cell (the third) lies beyond the right edge: 3 + 158 + 79 - 150 = 90.
  std::vector<float> steps;
  DWORD now = 0;
  strip.SetClock([&] { return now; });
  strip.SetScroll(0);
  strip.SmoothScroll(-90, &steps);
  const std::vector<float> halves{-45, -67.5f, -78.75f, -84.375f, -87.1875f, -88.59375f, -89.296875f, -90};
  EXPECT_EQ(steps, halves);
  // When 50 ms pass the rest goes in one step.
  steps.clear();
  strip.SetScroll(0);
  strip.SetClock([&] { return now += 30; });
  strip.SmoothScroll(-90, &steps);
  EXPECT_EQ(steps, (std::vector<float>{-45, -90}));
  // The bar: thumb size (150 - 93) / 150, at the left while the scroll is 0; dragged to the
  // right end it shows the last cell, a press beside it pages by the width.
  strip.SetScroll(0);
  EXPECT_FLOAT_EQ(strip.GetThumbSize(), 57.0f / 150);
  const RectF thumb = strip.GetThumbRect();
  EXPECT_FLOAT_EQ(thumb.Width, 57);
  EXPECT_EQ(thumb.X, 0);
  EXPECT_TRUE(strip.Click(Gdiplus::PointF(10, 57)));
  EXPECT_TRUE(strip.Move(Gdiplus::PointF(10 + 200, 57)));
  EXPECT_EQ(strip.GetScroll(), -93);
  EXPECT_FLOAT_EQ(strip.GetBarPosition(), 1);
  EXPECT_TRUE(strip.Release());
  EXPECT_TRUE(strip.Click(Gdiplus::PointF(5, 57)));  // left of the thumb: a page back
  EXPECT_EQ(strip.GetScroll(), 0);
  // ScrollToCurrent: the cell's right edge to the window's right edge.
  strip.SetScroll(0);
  strip.ScrollToCurrent(false);
  EXPECT_EQ(strip.GetScroll(), -90);
  EXPECT_EQ(strip.GetCellRect(2).X + strip.GetCellRect(2).Width, 150);
  // A cell cut at the left: its left edge to 0; half a pixel or less does not scroll.
  m.view.OpenModule(m.a);
  strip.ScrollToCurrent(false);
  EXPECT_EQ(strip.GetCellRect(1).X, 0);
  strip.SetScroll(strip.GetScroll() - 0.4f);
  const float kept = strip.GetScroll();
  strip.ScrollToCurrent(true);
  EXPECT_EQ(strip.GetScroll(), kept);
}

// A strip drawn into a bitmap of the given size, read pixel by pixel.
struct DrawnStrip {
  DrawnStrip(CViewportStrip& strip, int width, int height) : bitmap(width, height, Gdiplus::PixelFormat32bppARGB) {
    Gdiplus::Graphics g(&bitmap);
    strip.Draw(&g);
  }
  Gdiplus::ARGB At(int x, int y) {
    Gdiplus::ARGB c = 0;
    bitmap.GetPixel(x, y, &c);
    return c;
  }
  Gdiplus::Bitmap bitmap;
};

// An empty module's cell says "Empty" above its add-bookmark button, as tall as the editor's
// strip: no grey of the text lies within three pixels around the button.
TEST(ViewportStrip, TheEmptyTextKeepsClearOfTheBookmarkButton) {
  Modules m;
  CInstCustom* empty = static_cast<CInstCustom*>(m.b->GetContents()->GetComponents()[0]);
  ASSERT_TRUE(empty->GetContents()->GetComponents().empty());
  CViewportStrip navigator(&m.view, false);
  m.view.OpenModule(empty);
  navigator.SetSize(400, 64);
  const int cell = navigator.GetCurrentIndex();
  const RectF button = navigator.GetBookmarkButtonRect(cell);
  ASSERT_GT(button.Width, 0);
  DrawnStrip drawn(navigator, 400, 64);
  const auto at = [&](int x, int y) { return drawn.At(x, y); };
  // The thumbnail (its frame left out) without the text: its colour at the bottom-left corner.
  const RectF cellRect = navigator.GetCellRect(cell);
  const int left = static_cast<int>(cellRect.X) + 6, right = static_cast<int>(cellRect.GetRight()) - 6;
  const Gdiplus::ARGB plain = at(left + 1, 64 - 8 - 2);
  int text = 0, nearButton = 0;
  for (int y = 16; y < 64 - 8 - 1; ++y)
    for (int x = left; x < right; ++x) {
      const auto within = [&](float d) {
        return x >= button.X - d && x < button.GetRight() + d && y >= button.Y - d && y < button.GetBottom() + d;
      };
      if (within(1) || at(x, y) == plain) continue;
      ++text;
      if (within(3)) ++nearButton;
    }
  EXPECT_GT(text, 20);
  EXPECT_EQ(nearButton, 0);
}

// A cell's caption over its thumbnail: centred across the cell (to the glyphs' bearings), sitting
// on the thumbnail (nearer the band's bottom than its top), and a label too long for one line
// wraps, so that its last word alone is on the bottom line (one line would run across the band).
TEST(ViewportStrip, TheCaptionIsCentredAtTheBottomAndWraps) {
  Modules m;
  CViewportStrip navigator(&m.view, false);
  m.view.OpenModule(m.a);
  navigator.SetSize(400, 60);
  const int cell = navigator.GetCurrentIndex();
  const RectF c = navigator.GetCellRect(cell);
  const int left = static_cast<int>(c.X) + 5, right = static_cast<int>(c.GetRight()) - 5;
  // The caption's ink in the band (columns left to right, rows from `top` to 15).
  struct Ink {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  };
  const auto ink = [&](const char* label, int top) {
    m.a->SetLabel(label);
    DrawnStrip drawn(navigator, 400, 60);
    const auto at = [&](int x, int y) { return drawn.At(x, y); };
    const Gdiplus::ARGB plain = at(left, 14);
    Ink box;
    for (int y = top; y < 15; ++y)
      for (int x = left; x < right; ++x)
        if (at(x, y) != plain) {
          box = {std::min(box.left, x), std::max(box.right, x), std::min(box.top, y), std::max(box.bottom, y)};
        }
    return box;
  };
  const Ink shortOne = ink("Hb", 0);
  ASSERT_GE(shortOne.right, 0);
  EXPECT_LE(std::abs((shortOne.left - left) - (right - 1 - shortOne.right)), 2);
  EXPECT_LT(14 - shortOne.bottom + 2, shortOne.top) << shortOne.top << " " << shortOne.bottom;
  // "Mmmmmm Mmm" is wider than the band, "Mmmmmm" is not: the bottom line holds "Mmm".
  const Ink wrapped = ink("Mmmmmm Mmm", 6);
  ASSERT_GE(wrapped.right, 0);
  EXPECT_LT(wrapped.right - wrapped.left, (right - left) / 2);
  EXPECT_LE(std::abs((wrapped.left - left) - (right - 1 - wrapped.right)), 2);
}

TEST(ViewportStrip, AddBookmarkButtonAndWirelessMarks) {
  Modules m;
  CViewportStrip navigator(&m.view, false);
  m.view.OpenModule(m.a);
  navigator.SetSize(400, 60);
  // The open module's cell offers the button; the root's cell has none.
  EXPECT_GT(navigator.GetBookmarkButtonRect(1).Width, 0);
  EXPECT_EQ(navigator.GetBookmarkButtonRect(0).Width, 0);
  const RectF t(navigator.GetCellRect(1).X + 5, 15, navigator.GetCellWidth() - 10, 60 - 23);
  const RectF button = navigator.GetBookmarkButtonRect(1);
  EXPECT_EQ(button.X, t.X + t.Width - 24 - 5);
  EXPECT_EQ(button.Y, t.Y + t.Height - 12 - 5);
  // F1 and F2 taken: a press on the button gives the module F3.
  m.view.Navigation().SetBookmark(CItemHandle(m.b), 0);
  m.view.Navigation().SetBookmark(CItemHandle(m.s.root()), 1);
  EXPECT_TRUE(navigator.Click(Gdiplus::PointF(button.X + 12, button.Y + 6)));
  EXPECT_EQ(m.view.Navigation().GetBookmarkKeyText(CItemHandle(m.a)), "F3");
  {
    // Held down, the badge fills with its pressed colour; released, with its normal one.
    CStyleTable& style = GetUiStyleTable();
    const CStyleEntry kept = style.Find(UiStyleIds::ColorNavigatorItemBookmarkDownBackground);
    style.SetEntry(UiStyleIds::ColorNavigatorItemBookmarkDownBackground, CStyleEntry::Colour(0xFFFF0000));
    const auto badgeFill = [&] {
      return DrawnStrip(navigator, 400, 60).At(static_cast<int>(button.X) + 3, static_cast<int>(button.Y) + 6);
    };
    // The thumbnail's shade lies over the badge: red, darkened.
    const Gdiplus::ARGB pressed = badgeFill();
    EXPECT_GT((pressed >> 16) & 0xFF, 0x80u);
    EXPECT_EQ(pressed & 0xFFFF, 0u);
    EXPECT_TRUE(navigator.Release());
    EXPECT_NE(badgeFill(), pressed);
    style.SetEntry(UiStyleIds::ColorNavigatorItemBookmarkDownBackground, kept);
  }
  EXPECT_GT(navigator.GetBookmarkButtonRect(0).Width, 0);  // the root has F2 now
  // A press elsewhere on a cell opens its module.
  EXPECT_TRUE(navigator.Click(Gdiplus::PointF(navigator.GetCellRect(0).X + 20, 30)));
  EXPECT_EQ(m.view.GetOpenModule(), m.s.root());
  EXPECT_TRUE(navigator.Move(Gdiplus::PointF(navigator.GetCellRect(0).X + 20, 30)));
  EXPECT_EQ(navigator.GetHoveredCell(), 0);
  // Wireless marks: none while nothing is followed. Following began at C (in B: B's cell) and
  // shows B now (in A: A's cell).
  m.view.OpenModule(m.b);
  CViewportStrip::WirelessMarks marks;
  EXPECT_FALSE(navigator.GetWirelessMarks(marks));
  CFollowState& follow = EditorSessionOf(m.s.synth).GetFollowState();
  CInst* c = m.b->GetContents()->GetComponents()[0];
  follow.wirelessSource = c;
  follow.wirelessTarget = m.b;
  ASSERT_TRUE(navigator.GetWirelessMarks(marks));
  EXPECT_EQ(marks.cellA, 1);  // B lies in A
  EXPECT_EQ(marks.cellB, 2);  // C lies in B
  EXPECT_FALSE(marks.same);
  const RectF expected = navigator.GetChildRect(1, m.b, 5);
  EXPECT_EQ(marks.a.X, expected.X);
  follow.wirelessTarget = c;
  marks = CViewportStrip::WirelessMarks();
  ASSERT_TRUE(navigator.GetWirelessMarks(marks));
  EXPECT_TRUE(marks.same);
  follow.StopWireless();
}

// Five rows in a toolbox panel, on a headless loop, for a panel window the test makes.
class PanelWindow : public testing::Test {
 protected:
  wb::ScopedRunMode mode{0};
  bool backend = (wb::HasWindowBackend() || (wb::SetWindowBackend(wb::MakeHeadlessWindowBackend()), true));
  wb::CHeadlessMessageLoop loop{true};
  Rows t{5};
  CToolboxPanel panel{t.toolbox};
  CPanelWnd::Handlers handlers;
};

TEST_F(PanelWindow, HoverShowsTheTooltipAndTellsTheMainWindow) {
  handlers.size = [&](float w, float h) { panel.SetSize(w, h); };
  handlers.draw = [&](Gdiplus::Graphics* g) { panel.Draw(g); };
  handlers.move = [&](Gdiplus::PointF at, UINT flags) { return panel.Move(at, flags); };
  CPanelWnd wnd(handlers);
  wbtest::CHintReceiver main;
  ASSERT_TRUE(main.Create(RECT{0, 0, 10, 10}, nullptr, 0, false, true));
  wb::SetMainWindow(main.GetSafeHwnd());
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 240, 400}, nullptr, 0, true, true));
  panel.SetSize(240, 400);
  panel.SetHintHandler([&](const CString& tip, const RectF& tool, const CString& status) { wnd.ShowHint(tip, tool, status); });
  t.toolbox.SetListChangedHandler([&] { panel.Sync(); });
  t.toolbox.ApplyFilter(true);
  loop.PumpMessages();
  main.hints.clear();
  const RectF r = panel.GetRowRect(*t.toolbox.GetShownItems()[1]);
  wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(120, static_cast<int>(r.Y) + 5));
  wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(121, static_cast<int>(r.Y) + 5));  // the same hint: not again
  loop.PumpMessages();
  EXPECT_EQ(main.hints, std::vector<std::string>{"Row 1|Row 1"});
  EXPECT_EQ(wnd.GetToolTip().GetLines(), std::vector<CString>{"Row 1"});
  loop.AdvanceTime(1000);
  EXPECT_TRUE(wnd.GetToolTip().IsShown());
  // Leaving the window hides the tip and empties the status texts.
  wnd.PostMessage(WM_MOUSELEAVE, 0, 0);
  loop.PumpMessages();
  EXPECT_FALSE(wnd.GetToolTip().IsShown());
  EXPECT_EQ(main.hints.back(), "|");
  t.toolbox.SetListChangedHandler(nullptr);
  wb::SetMainWindow(nullptr);
  wnd.DestroyWindow();
  main.DestroyWindow();
}

// The second press of a quick pair reaches a panel as a double-click: it is a press like the
// first (the search field starts the search again, a row is selected).
TEST_F(PanelWindow, TheSecondPressOfADoubleClickIsAPress) {
  handlers.click = [&](Gdiplus::PointF at) { return panel.Click(at); };
  CPanelWnd wnd(handlers);
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 240, 400}, nullptr, 0, true, true));
  PanelsShowRows(t, panel);
  const RectF search = panel.GetSearchRect();
  const LPARAM field = MAKELPARAM(static_cast<int>(search.X + 20), static_cast<int>(search.Y + search.Height / 2));
  wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, field);
  wnd.PostMessage(WM_LBUTTONUP, 0, field);
  loop.PumpMessages();
  ASSERT_TRUE(t.toolbox.IsSearchActive());
  ASSERT_TRUE(t.toolbox.HandleSearchKey(VK_ESCAPE, false));
  ASSERT_FALSE(t.toolbox.IsSearchActive());
  wnd.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, field);
  wnd.PostMessage(WM_LBUTTONUP, 0, field);
  loop.PumpMessages();
  EXPECT_TRUE(t.toolbox.IsSearchActive());
  CGOToolboxItem* third = t.toolbox.GetShownItems()[2];
  const LPARAM row = MAKELPARAM(120, static_cast<int>(panel.GetRowRect(*third).Y) + 5);
  wnd.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, row);
  wnd.PostMessage(WM_LBUTTONUP, 0, row);
  loop.PumpMessages();
  EXPECT_EQ(t.toolbox.GetSelectedItem(), third);
  t.toolbox.SetListChangedHandler(nullptr);
  wnd.DestroyWindow();
}

}  // namespace
