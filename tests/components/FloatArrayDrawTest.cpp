// The float array drawn with a pen: strokes joined by straight lines (forwards and backwards, the
// new point's element excluded going back), unchanged strokes firing nothing, pen up ending a
// stroke, indexes clamped to the ends, the content input keeping the size, and the record
// (a negative count or one beyond the record refused before anything is allocated).
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/FloatArrayDraw.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

TEST(FloatArrayDraw, StrokesJoinPointsWithLines) {
  wbtest::Schematic s;
  auto* draw = s.Add(wbtest::MakeKind<CInstFloatArrayDraw>(TypeIds::FloatArrayDraw, s.root()));
  CProbe* size = s.Probe({}, {Int});
  CProbe* index = s.Probe({}, {Int});
  CProbe* value = s.Probe({}, {Float});
  CProbe* pen = s.Probe({}, {Boolean});
  CProbe* apply = s.Probe({}, {Trigger});
  CProbe* content = s.Probe({}, {FloatArray});
  CProbe* out = s.Probe({FloatArray}, {});
  s.Link(size, 0, draw, 0);
  s.Link(index, 0, draw, 1);
  s.Link(value, 0, draw, 2);
  s.Link(pen, 0, draw, 3);
  s.Link(apply, 0, draw, 4);
  s.Link(content, 0, draw, 5);
  s.Link(draw, 0, out, 0);
  size->integer = 8;
  size->GetOutput(0)->SendTrigger(size->NewTriggerId());
  ASSERT_EQ(out->triggers.size(), 1u);
  struct Step {
    bool pen;
    int index;
    float value;
    std::vector<float> array;
    bool fires;
  } steps[] = {
      {true, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, false},  // first point: element 0 was 0 already
      {true, 4, 1, {0, 0.25f, 0.5f, 0.75f, 0, 0, 0, 0}, true},
      {true, 2, 0, {0, 0.25f, 0.5f, 0.5f, 1, 0, 0, 0}, true},  // back: element 2 itself untouched
      {true, 2, 0, {0, 0.25f, 0, 0.5f, 1, 0, 0, 0}, true},
      {true, 2, 0, {0, 0.25f, 0, 0.5f, 1, 0, 0, 0}, false},  // nothing changes
      {false, 7, 1, {0, 0.25f, 0, 0.5f, 1, 0, 0, 0}, false},  // pen up
      {true, 99, 2, {0, 0.25f, 0, 0.5f, 1, 0, 0, 2}, true},  // a new stroke at the last element
      {true, -5, 2, {0, 2, 2, 2, 2, 2, 2, 2}, true},  // back to the first: element 0 excluded
  };
  size_t fired = out->triggers.size();
  for (const Step& st : steps) {
    pen->boolean = st.pen;
    index->integer = st.index;
    value->number = st.value;
    apply->GetOutput(0)->SendTrigger(apply->NewTriggerId());
    EXPECT_EQ(*draw->R2L_GetFloatArray(1, 0), st.array) << st.index;
    EXPECT_EQ(out->triggers.size(), fired + (st.fires ? 1 : 0)) << st.index;
    fired = out->triggers.size();
  }
  content->floats = {5, 6};
  content->GetOutput(0)->SendTrigger(content->NewTriggerId());
  EXPECT_EQ(*draw->R2L_GetFloatArray(1, 0), (std::vector<float>{5, 6, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(out->triggers.size(), fired);
}

TEST(FloatArrayDraw, RecordCountsAreChecked) {
  CInstFloatArrayDraw draw(TypeIds::FloatArrayDraw, nullptr, Gdiplus::PointF(0, 0));
  wb::test::ReadThrough(wb::test::Bytes().i32(2).u32f(1.5f).u32f(-2).data, [&](CArchive& ar) { draw.LoadData(ar, 175); });
  EXPECT_EQ(*draw.R2L_GetFloatArray(1, 0), (std::vector<float>{1.5f, -2}));
  EXPECT_THROW(wb::test::ReadThrough(wb::test::Bytes().i32(-1).data, [&](CArchive& ar) { draw.LoadData(ar, 175); }),
               std::runtime_error);
  EXPECT_ANY_THROW(
      wb::test::ReadThrough(wb::test::Bytes().i32(0x7FFFFFFF).u32f(1).data, [&](CArchive& ar) { draw.LoadData(ar, 175); }));
  EXPECT_EQ(draw.R2L_GetFloatArray(1, 0)->size(), 2u);  // kept
}

}  // namespace
