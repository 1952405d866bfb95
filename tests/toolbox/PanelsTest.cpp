// The drawn panels' geometry and texts: the status bar's zoom slider, meter texts and layout, the
// toolbox rows' heights and cut labels, the list's scrolling to the selected row, and the
// navigator's cells.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/view/SchematicView.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/Statusbar.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxList.h"
#include "toolbox/ToolboxPanel.h"
#include "toolbox/ViewportStrip.h"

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
  panel.SetSize(240, 400);
  t.toolbox.SetListChangedHandler([&] { panel.Sync(); });
  t.toolbox.ApplyFilter(true);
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

}  // namespace
