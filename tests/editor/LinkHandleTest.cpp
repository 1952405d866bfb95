// Link handles and link records: a link's bounds with and without bend points, hit tests on and
// beside its line (only in the open module), rubber bands that cross it, bend points moved within
// the grid and found near the pointer, and a record that finds its link again.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/items/LinkHandle.h"
#include "editor/view/SchematicView.h"
#include "model/Connector.h"
#include "model/Link.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"
#include "tests/support/ViewedSchematic.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

// A link from module `from` (a module output inside) to module `to` (a module input inside).
struct Links : ::testing::Test, wbtest::ViewedSchematic {
  Links() {
    Gdiplus::Startup();
    from = AddViewedModule(2, 4, 8, nullptr, {TypeIds::AllOut});
    to = AddViewedModule(30, 4, 8, nullptr, {TypeIds::AllIn});
    link = s.root()->CreateLink(from, 0, to, 0);
  }
  wb::ScopedRunMode mode{0};
  CInstCustom* from = nullptr;
  CInstCustom* to = nullptr;
  CLink* link = nullptr;
};

TEST_F(Links, BoundsHitsAndRubberBands) {
  ASSERT_NE(link, nullptr);
  const CLinkHandle h(link);
  const PointF a = h.GetOutputPoint(), b = h.GetInputPoint();
  ASSERT_LT(a.X, b.X);
  const RectF straight = h.GetBounds(z);
  EXPECT_EQ(straight.X, std::min(a.X, b.X) * z);
  EXPECT_EQ(straight.Width, std::fabs(b.X - a.X) * z);
  const PointF middle((a.X + b.X) / 2 * z, (a.Y + b.Y) / 2 * z);
  struct Case {
    const char* what;
    PointF point;
    bool hit;
  };
  for (const Case& c : {Case{"on the line", middle, true}, Case{"three units below", PointF(middle.X, middle.Y + 3 * z), false},
                        Case{"beyond its end", PointF(b.X * z + 4 * z, b.Y * z), false}})
    EXPECT_EQ(h.HitTest(c.point, z, 4), c.hit) << c.what;
  EXPECT_EQ(view.FindLinksInRect(RectF(middle.X - 4, middle.Y - 4, 8, 8), -1), std::vector<CLink*>{link});
  EXPECT_TRUE(view.FindLinksInRect(RectF(middle.X - 4, middle.Y - 4, 8, 8), 0).empty());
  EXPECT_TRUE(view.FindLinksInRect(RectF(middle.X - 4, middle.Y + 40, 8, 8), -1).empty());

  // A bend point far below: the curve's bounds reach it.
  h.SetBendPoints({PointF(middle.X, middle.Y + 20 * z)}, z);
  EXPECT_TRUE(h.HasBendPoints());
  EXPECT_GE(h.GetBounds(z).GetBottom(), middle.Y + 20 * z - 1);
  EXPECT_FALSE(h.HitTest(middle, z, 0));

  // Opening another module: the link is no longer under the pointer.
  auto* other = s.Add(new CInstCustom(TypeIds::Custom, s.root(), PointF(0, 0)));
  s.synth.Session().SetCurrentModule(other);
  EXPECT_FALSE(h.HitTest(PointF(middle.X, middle.Y + 20 * z), z, 4));
  s.synth.Session().SetCurrentModule(nullptr);
}

TEST_F(Links, BendPointsStayOnTheGrid) {
  const CLinkHandle h(link);
  h.SetBendPoints({PointF(10 * z, 10 * z), PointF(20 * z, 12 * z)}, z);
  struct Case {
    PointF to;
    PointF stored;
  };
  for (const Case& c : {Case{{13.4f * z, 9.6f * z}, {13, 10}}, Case{{-5 * z, 3 * z}, {0, 3}}, Case{{1e7f, 2 * z}, {32767, 2}}}) {
    h.MoveBendPoint(0, c.to, z);
    EXPECT_EQ(h.GetBendPoints(1)[0].X, c.stored.X);
    EXPECT_EQ(h.GetBendPoints(1)[0].Y, c.stored.Y);
  }
  PointF found;
  EXPECT_EQ(h.FindBendPoint(PointF(20 * z + 3, 12 * z - 3), z, &found), 1);
  EXPECT_EQ(found.X, 20 * z);
  EXPECT_EQ(h.FindBendPoint(PointF(40 * z, 40 * z), z), -1);
  h.RemoveBendPoint(5);  // outside: nothing
  EXPECT_EQ(h.GetBendPoints(z).size(), 2u);
  h.SetBendPoints({}, z);
  EXPECT_FALSE(h.HasBendPoints());
}

TEST_F(Links, ARecordFindsItsLinkAgain) {
  const CLinkRecord record(link);
  EXPECT_EQ(record.m_from.GetItem(), from);
  EXPECT_EQ(record.m_to.GetItem(), to);
  EXPECT_EQ(record.m_outputIndex, 0);
  EXPECT_EQ(record.m_inputIndex, 0);
  EXPECT_EQ(record.FindLink(), link);
  EXPECT_EQ(CLinkRecord(CItemHandle(from), from->GetInputCount(), CItemHandle(to), 0), record);
  EXPECT_EQ(CLinkRecord(CItemHandle(from), from->GetInputCount(), CItemHandle(to), 1).FindLink(), nullptr);
  const CLinkRecord empty(nullptr);
  EXPECT_EQ(empty.m_outputIndex, -1);
  EXPECT_EQ(empty.FindLink(), nullptr);
  const CLinkHandle none;
  EXPECT_EQ(none.GetBounds(z).Width, 0.0f);
  EXPECT_FALSE(none.HitTest(PointF(0, 0), z, 10));
  EXPECT_EQ(none.GetOutputOrder(), -1);
}

// Segments between the path points: a click on the second segment inserts the new bend point
// after the first one; a click beside the link inserts nothing. The distance to the curve and
// its nearest point and normal, and bend points moved by a grid offset.
TEST_F(Links, SegmentsInsertDistanceAndOffset) {
  const CLinkHandle h(link);
  h.SetForcedStraight(true);  // straight segments between the path points
  const PointF a = h.GetOutputPoint(), b = h.GetInputPoint();
  const PointF bend((a.X + b.X) / 2, a.Y + 10);
  h.SetBendPoints({PointF(bend.X * z, bend.Y * z)}, z);
  auto onSegment = [&](PointF p, PointF q) { return PointF((p.X + q.X) / 2 * z, (p.Y + q.Y) / 2 * z); };
  struct Case {
    const char* what;
    PointF point;
    int segment;
  };
  const Case cases[] = {
      {"first segment", onSegment(a, bend), 0},
      {"second segment", onSegment(bend, b), 1},
      {"beside both", PointF(onSegment(a, bend).X, onSegment(a, bend).Y - 6 * z), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(h.HitSegment(c.point, z), c.segment) << c.what;

  EXPECT_EQ(h.InsertBendPoint(cases[2].point, z), -1);
  EXPECT_EQ(h.GetBendPoints(1).size(), 1u);
  const PointF later = onSegment(bend, b);
  EXPECT_EQ(h.InsertBendPoint(later, z), 1);
  ASSERT_EQ(h.GetBendPoints(1).size(), 2u);
  EXPECT_EQ(h.GetBendPoints(1)[1].X, std::round(later.X / z));
  const PointF earlier = onSegment(a, bend);
  EXPECT_EQ(h.InsertBendPoint(earlier, z), 0);
  ASSERT_EQ(h.GetBendPoints(1).size(), 3u);
  EXPECT_EQ(h.GetBendPoints(1)[0].X, std::round(earlier.X / z));

  // Without bend points the straight link runs level between its two connectors.
  h.SetBendPoints({}, z);
  const PointF middle((a.X + b.X) / 2 * z, (a.Y + b.Y) / 2 * z);
  PointF nearest, normal;
  EXPECT_NEAR(h.DistanceTo(PointF(middle.X, middle.Y + 3 * z), z, &nearest, &normal), 3 * z, 0.01f);
  EXPECT_NEAR(nearest.X, middle.X, 0.01f);
  EXPECT_NEAR(nearest.Y, middle.Y, 0.01f);
  EXPECT_NEAR(std::fabs(normal.Y), 1.0f, 1e-4f);
  EXPECT_NEAR(h.DistanceTo(PointF(b.X * z + 4 * z, b.Y * z), z), 4 * z, 0.01f);
  EXPECT_EQ(CLinkHandle().DistanceTo(middle, z), 1e38f);

  h.SetBendPoints({PointF(10 * z, 10 * z)}, z);
  h.OffsetBendPoints(PointF(2, -3));
  EXPECT_EQ(h.GetBendPoints(1)[0].X, 12.0f);
  EXPECT_EQ(h.GetBendPoints(1)[0].Y, 7.0f);
  std::vector<PointF> appended{PointF(1, 1)};
  h.AppendBendPoints(appended);
  EXPECT_EQ(appended.size(), 2u);
  EXPECT_EQ(h.GetOutputType(), link->GetOutput()->GetType());
  EXPECT_EQ(CLinkHandle().GetOutputType(), 0);
}

// A record carried into a copy of the module that holds both ends names the copies' connectors.
TEST_F(Links, ARecordRetargetsIntoACopy) {
  auto* source = s.Add(new CInstCustom(TypeIds::Custom, s.root(), PointF(0, 0)));
  auto* target = s.Add(new CInstCustom(TypeIds::Custom, s.root(), PointF(0, 0)));
  CInst* ends[2][2];
  for (CInstCustom* m : {source, target})
    for (int k = 0; k < 2; ++k) {
      CInst* c = wb::CreateComponentChecked(k == 0 ? TypeIds::AllIn : TypeIds::AllOut, m, nullptr);
      m->GetContents()->AddComponent(c);
      ends[m == target][k] = c;
    }
  // The inner module input's output 0 feeds the inner module output's input 0.
  const CLinkRecord record(CItemHandle(ends[0][0]), ends[0][0]->GetInputCount(), CItemHandle(ends[0][1]), 0);
  const CLinkRecord moved = record.Retarget(CItemHandle(source), CItemHandle(target));
  EXPECT_EQ(moved.m_from.GetItem(), ends[1][0]);
  EXPECT_EQ(moved.m_to.GetItem(), ends[1][1]);
  EXPECT_EQ(moved.m_outputIndex, record.m_outputIndex);
  EXPECT_EQ(moved.m_inputIndex, 0);
  // A module with one component has no place for the second end.
  const CLinkRecord nowhere = record.Retarget(CItemHandle(source), CItemHandle(from));
  EXPECT_TRUE(nowhere.m_to.IsEmpty());
  EXPECT_EQ(nowhere.FindLink(), nullptr);
}

}  // namespace
