// The icons' shapes: the star's inner corners are the crossings of the lines between its tips.
#include <gtest/gtest.h>

#include <memory>

#include "code/ConnectorTypeIds.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "editor/controls/EditorIcons.h"
#include "editor/controls/IOModifierButtons.h"
#include "editor/controls/GOButton.h"

namespace {

TEST(EditorIcons, StarCornersAreTheCrossingsOfItsLines) {
  // A 2 x 2 square round the origin: the factors are the corners themselves.
  const auto p = FavoriteStarPoints(Gdiplus::RectF(-1, -1, 2, 2));
  // Even indexes are the five tips, odd ones the inner corners between them. Corner 1 is where the
  // line from tip 0 to tip 4 meets the level line y = -0.25 through tips 8 and 2: 0.75 of the 2
  // units down is 0.375 of the way, so x = 0.375 * 0.65 = 0.24375.
  const struct {
    int index;
    float x, y;
  } expected[] = {
      {0, 0, -1},          {1, 0.24375f, -0.25f}, {2, 1, -0.25f},   {3, 0.3932f, 0.2097f}, {4, 0.65f, 1},
      {5, 0, 0.5076f},     {6, -0.65f, 1},        {7, -0.3932f, 0.2097f}, {8, -1, -0.25f}, {9, -0.24375f, -0.25f},
  };
  for (const auto& e : expected) {
    // The table rounds to four decimals (corner 3 is really at x = 0.39316), so an exact
    // comparison would fail.
    EXPECT_NEAR(p[static_cast<size_t>(e.index)].X, e.x, 1e-4) << e.index;
    EXPECT_NEAR(p[static_cast<size_t>(e.index)].Y, e.y, 1e-4) << e.index;
  }
  const auto tag = TagIconPoints(Gdiplus::RectF(0, 0, 20, 20));
  EXPECT_EQ(tag[0].X, 11);
  EXPECT_EQ(tag[3].Y, 20);
  // With a side of 100 at the origin, the hole's offsets read as hundredths of the side.
  const Gdiplus::RectF hole = TagIconHole(Gdiplus::RectF(0, 0, 100, 100));
  EXPECT_NEAR(hole.X, 18, 1e-4);
  EXPECT_NEAR(hole.Y, 64, 1e-4);
}

TEST(EditorIcons, ButtonFlagsTellAChange) {
  CGOIconFavorite star(Gdiplus::RectF(0, 0, 1, 1));
  EXPECT_EQ(star.GetId(), 12);
  struct Button : CGOButton {
    void Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) override {}
  } b;
  // A setter answers whether the flag changed, not its new value: hover is already off on a new
  // button.
  EXPECT_FALSE(b.SetHover(false));
  EXPECT_TRUE(b.SetHover(true));
  EXPECT_EQ(b.StateIndex(), 1);
  EXPECT_TRUE(b.SetPressed(true));
  EXPECT_EQ(b.StateIndex(), 2);  // pressed wins over hover
  EXPECT_TRUE(b.SetChecked(true));
  EXPECT_FALSE(b.SetChecked(true));
}

TEST(EditorIcons, ConnectorIconCachesItsPicture) {
  wb::ScopedRunMode mode(0);
  // GDI+ has to be started before the first Bitmap or Graphics is made.
  Gdiplus::Startup();
  Gdiplus::Bitmap target(64, 64);
  std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&target));
  // The icon is not visible, yet Draw below still makes its picture once the rectangle is large
  // enough.
  CGOIconConnector icon(ConnectorTypes::Float, Gdiplus::RectF(0, 0, 0.5f, 12), false);
  EXPECT_FALSE(icon.IsVisible());
  icon.Draw(g.get(), 1, Gdiplus::PointF(0, 0));  // under one pixel wide: nothing
  EXPECT_EQ(icon.GetCachedBitmap(), nullptr);
  icon.SetRect(Gdiplus::RectF(0, 0, 12, 12));
  icon.Draw(g.get(), 1, Gdiplus::PointF(0, 0));
  const Gdiplus::Bitmap* first = icon.GetCachedBitmap();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 12u);
  // Only the place differs from the last call, so the cached bitmap's address must stay the same.
  icon.Draw(g.get(), 1, Gdiplus::PointF(3, 3));  // the same size: copied again
  EXPECT_EQ(icon.GetCachedBitmap(), first);
  icon.Draw(g.get(), 2, Gdiplus::PointF(0, 0));  // another size: made again
  // 12 units at zoom 2 give 24 pixels. After this redraw, first may point to a deleted bitmap and
  // must not be used.
  EXPECT_EQ(icon.GetCachedBitmap()->GetWidth(), 24u);
  CGOIconConnector none(-3, Gdiplus::RectF(0, 0, 12, 12), true);  // no symbol: nothing kept
  none.Draw(g.get(), 1, Gdiplus::PointF(0, 0));
  EXPECT_EQ(none.GetCachedBitmap(), nullptr);
}

TEST(EditorIcons, ConnectorPopupButtonsCentreTheirIcons) {
  const Gdiplus::RectF r(10, 20, 22, 22);
  const struct {
    const char* name;
    // Held by value, because the buttons in the table are temporaries that are gone once it is
    // built.
    Gdiplus::RectF icon;
    int id;
  } cases[] = {
      {"add", CGOIOModifierAddBtn(r, true).GetIcon().GetRect(), kAddConnectorButtonId},
      {"remove", CGOIOModifierRemoveBtn(r, true).GetIcon().GetRect(), kRemoveConnectorButtonId},
      {"rename", CGOIOModifierRenameBtn(r, true).GetIcon().GetRect(), kRenameConnectorButtonId},
      {"up", CGOIOModifierMoveUpBtn(r, true).GetIcon().GetRect(), kMoveConnectorUpButtonId},
      {"type", CGOIOModifierConnectorBtn(ConnectorTypes::Float, r, true).GetIcon().GetRect(), kConnectorTypeButtonId},
  };
  // Same order as cases, since the loop pairs them by index. Halves do not all round one way: add
  // has (22 - 11) / 2 = 5.5, and 15.5 becomes 15, while remove has 6.5, and 16.5 becomes 17.
  const Gdiplus::RectF expected[] = {{15, 25, 11, 11}, {17, 27, 9, 9}, {17, 26, 8, 11}, {16, 26, 10, 11}, {11, 21, 20, 20}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(cases[k].icon.X, expected[k].X) << cases[k].name;
    EXPECT_EQ(cases[k].icon.Y, expected[k].Y) << cases[k].name;
    EXPECT_EQ(cases[k].icon.Width, expected[k].Width) << cases[k].name;
    EXPECT_EQ(cases[k].icon.Height, expected[k].Height) << cases[k].name;
  }
  CGOIOModifierMoveDownBtn down(r, true);
  EXPECT_EQ(down.GetId(), kMoveConnectorDownButtonId);
  EXPECT_EQ(down.GetIcon().m_direction, 1);
  EXPECT_TRUE(down.SetRect(r));  // the same rectangle still answers true
  // The point lies inside 10..32 x 20..42, and the hit is the button itself.
  EXPECT_EQ(down.HitTest(Gdiplus::PointF(20, 30)), &down);
}

}  // namespace
