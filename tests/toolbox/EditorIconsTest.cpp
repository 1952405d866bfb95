// The icons' shapes: the star's inner corners are the crossings of the lines between its tips.
#include <gtest/gtest.h>

#include "toolbox/EditorIcons.h"
#include "toolbox/GOButton.h"

namespace {

TEST(EditorIcons, StarCornersAreTheCrossingsOfItsLines) {
  // A 2 x 2 square round the origin: the factors are the corners themselves.
  const auto p = FavoriteStarPoints(Gdiplus::RectF(-1, -1, 2, 2));
  const struct {
    int index;
    float x, y;
  } expected[] = {
      {0, 0, -1},          {1, 0.24375f, -0.25f}, {2, 1, -0.25f},   {3, 0.3932f, 0.2097f}, {4, 0.65f, 1},
      {5, 0, 0.5076f},     {6, -0.65f, 1},        {7, -0.3932f, 0.2097f}, {8, -1, -0.25f}, {9, -0.24375f, -0.25f},
  };
  for (const auto& e : expected) {
    EXPECT_NEAR(p[static_cast<size_t>(e.index)].X, e.x, 1e-4) << e.index;
    EXPECT_NEAR(p[static_cast<size_t>(e.index)].Y, e.y, 1e-4) << e.index;
  }
  const auto tag = TagIconPoints(Gdiplus::RectF(0, 0, 20, 20));
  EXPECT_EQ(tag[0].X, 11);
  EXPECT_EQ(tag[3].Y, 20);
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
  EXPECT_FALSE(b.SetHover(false));
  EXPECT_TRUE(b.SetHover(true));
  EXPECT_EQ(b.StateIndex(), 1);
  EXPECT_TRUE(b.SetPressed(true));
  EXPECT_EQ(b.StateIndex(), 2);  // pressed wins over hover
  EXPECT_TRUE(b.SetChecked(true));
  EXPECT_FALSE(b.SetChecked(true));
}

}  // namespace
