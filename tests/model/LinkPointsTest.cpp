// The bend points of a link: adding, inserting, removing and moving points, and the limits.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Link.h"

namespace {

std::vector<std::pair<int, int>> Points(const CLinkPoints& p) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < p.GetCount(); ++i) out.emplace_back(p.GetX(i), p.GetY(i));
  return out;
}

TEST(LinkPoints, EditingKeepsPairsTogether) {
  CLinkPoints p;
  p.Add(1.9f, 2);
  p.Add(5, 6);
  p.Insert(-3, 0, 0);  // a negative index counts as 0
  p.Insert(2, 3, 4);
  p.Insert(4, 9, 9);   // not below the number of points: ignored
  EXPECT_EQ(Points(p), (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {3, 4}, {5, 6}}));
  p.Remove(1);
  p.Remove(7);
  p.Set(0, 10, 11);
  p.Set(3, 1, 1);
  p.Offset(1.5f, -1);
  EXPECT_EQ(Points(p), (std::vector<std::pair<int, int>>{{11, 10}, {4, 3}, {6, 5}}));
  EXPECT_EQ(p.GetX(3), 0);
  EXPECT_EQ(p.GetY(-1), 0);
  p.Clear();
  EXPECT_EQ(p.GetCount(), 0);
}

TEST(LinkPoints, OddValuesStayDefined) {
  CLinkPoints p;
  p.Add(std::nanf(""), 1e20f);
  p.Add(40000, -40000);  // stored as 16 bits
  EXPECT_EQ(Points(p), (std::vector<std::pair<int, int>>{{0, 0}, {40000 - 65536, 65536 - 40000}}));
}

TEST(LinkPoints, AtMost16383Points) {
  CLinkPoints p;
  for (int i = 0; i < 20000; ++i) p.Add(1, 1);
  EXPECT_EQ(p.GetCount(), 16383);  // added while the list held at most 32764 coordinates
}

}  // namespace
