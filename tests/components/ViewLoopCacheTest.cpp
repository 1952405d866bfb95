// The view loops (passes, counter and index values, empty ranges, reverse walks, dropped
// re-entering draws) and the view cache (one drawing of the chain below until a redraw request,
// a clear trigger or another scale).
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/ViewCache.h"
#include "components/gui/ViewLoop.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// Below a chain: records each draw with what it pulls from the loop's outputs 1 and 2.
class CRecorder : public wbtest::CPinned {
 public:
  // The value pin is a Template so that the same recorder can be linked to an Int, a Float or an
  // array loop.
  explicit CRecorder(CInstCustom* parent) : CPinned(parent, {View, Template, Int}, {}) {}
  std::vector<float> values;
  std::vector<int> indexes;
  std::vector<DWORD> ids;
  int draws = 0;
  void L2R_TriggerIdDraw(DWORD id, Gdiplus::Graphics*, Gdiplus::PointF*, float, const Gdiplus::RectF*, int, WORD) override {
    ++draws;
    ids.push_back(id);
    // Pulled inside the draw and with the draw's own id, so the list shows what the loop answers
    // during that very pass. An Int counter is read as a float too, which lets one list serve both
    // types. The link checks matter for the cache test, which links the view pin alone.
    if (GetInput(1)->HasLinks()) values.push_back(GetInput(1)->GetFloat(id));
    if (GetInput(2)->HasLinks()) indexes.push_back(GetInput(2)->GetInt(id));
  }
  void Redraw() { GetInput(0)->R2L_Redraw(NewTriggerId()); }
};

// Above a chain: answers its view area.
class CViewLoopCacheHost : public wbtest::CPinned {
 public:
  explicit CViewLoopCacheHost(CInstCustom* parent) : CPinned(parent, {}, {View}) {}
  Gdiplus::RectF area{0, 0, 4, 2};
  // Hands out the address of a member: the host keeps ownership, and the area lasts as long as the
  // host does.
  Gdiplus::RectF* R2L_GetViewArea(DWORD, WORD) override { return &area; }
};

struct Loop {
  // Must stay the first member, because the initialisers of the others build their components on
  // its root.
  wbtest::Schematic s;
  CViewLoopCacheHost* host = s.Add(new CViewLoopCacheHost(s.root()));
  CRecorder* below = s.Add(new CRecorder(s.root()));
  CInst* loop;
  Loop(int typeId) : loop(s.Add(wbtest::MakeKind(typeId, s.root()))) {
    s.Link(host, 0, loop, 0);
    s.Link(loop, 0, below, 0);
    s.Link(loop, 1, below, 1);
    s.Link(loop, 2, below, 2);
  }
  // Links a new probe to an input and has the loop adapt its types to it. The caller sets the
  // value on the returned probe before drawing.
  CProbe* Feed(int input, int type) {
    CProbe* p = s.Probe({}, {type});
    s.Link(p, 0, loop, input);
    loop->AdaptInputTypes(input);
    return p;
  }
  // Sends one draw down from the host under a new id. The bitmap only supplies a Graphics; its
  // pixels are not checked.
  void Draw() {
    Gdiplus::Bitmap picture(8, 8, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&picture);
    Gdiplus::PointF offset(0, 0);
    host->GetOutput(0)->L2R_TriggerIdDraw(host->NewTriggerId(), &g, &offset, 8.0f, nullptr, 0);
  }
};

// The end is exclusive: 0 to 1 by 0.25 stops at 0.75, and 3 to 0 by -1 stops at 1. An unlinked
// step counts as 1. An equal start and end, or a step leading away from the end, gives no pass.
TEST(ViewLoop, CountsWalksAndStops) {
  struct Case {
    int type;
    float start, end, step;  // step 0: unlinked
    std::vector<float> values;
  } cases[] = {
      {Int, 0, 3, 0, {0, 1, 2}}, {Int, 3, 0, -1, {3, 2, 1}}, {Float, 0, 1, 0.25f, {0, 0.25f, 0.5f, 0.75f}},
      {Int, 2, 2, 0, {}},        {Float, 0, 1, -0.5f, {}},
  };
  for (const Case& c : cases) {
    Loop l(TypeIds::ViewLoop);
    auto feed = [&](int input, float v) {
      CProbe* p = l.Feed(input, c.type);
      // Both fields are set so that one helper feeds Int and Float rows alike.
      p->number = v;
      p->integer = static_cast<int>(v);
    };
    feed(1, c.start);
    if (c.step != 0) feed(2, c.step);
    feed(3, c.end);
    EXPECT_EQ(static_cast<CInstViewLoop*>(l.loop)->GetCounterType(), c.type);
    CProbe* each = l.s.Probe({Trigger}, {});
    CProbe* done = l.s.Probe({Trigger}, {});
    l.s.Link(l.loop, 3, each, 0);
    l.s.Link(l.loop, 4, done, 0);
    l.Draw();
    EXPECT_EQ(l.below->values, c.values) << c.start << " " << c.end;
    // Output 3 fires once per pass; output 4 fires once after a walk and stays silent for an empty
    // range.
    EXPECT_EQ(each->triggers.size(), c.values.size());
    EXPECT_EQ(done->triggers.size(), c.values.empty() ? 0u : 1u);
    // The index counts passes from 0 whatever the counter does: the values 3, 2, 1 come with 0, 1,
    // 2.
    for (size_t k = 0; k < l.below->indexes.size(); ++k) EXPECT_EQ(l.below->indexes[k], static_cast<int>(k));
  }
  // An array walked backwards gives its elements in reverse with their own indexes.
  Loop l(TypeIds::ViewArrayLoop);
  CProbe* array = l.Feed(1, FloatArray);
  array->floats = {1.5f, 2.5f, 3.5f};
  l.Feed(2, Boolean)->boolean = true;
  l.Draw();
  EXPECT_EQ(l.below->values, (std::vector<float>{3.5f, 2.5f, 1.5f}));
  EXPECT_EQ(l.below->indexes, (std::vector<int>{2, 1, 0}));
  array->floats.clear();
  l.Draw();
  // Still the three draws of the first walk: the emptied array adds none.
  EXPECT_EQ(l.below->draws, 3);
  EXPECT_EQ(l.loop->R2L_GetInt(1, 2), 0);
}

TEST(ViewCache, DrawsTheChainBelowOnceUntilAskedAgain) {
  wbtest::Schematic s;
  CViewLoopCacheHost* host = s.Add(new CViewLoopCacheHost(s.root()));
  auto* cache = s.Add(wbtest::MakeKind<CInstViewCache>(TypeIds::ViewCache, s.root()));
  CRecorder* below = s.Add(new CRecorder(s.root()));
  CProbe* clear = s.Probe({}, {Trigger});
  s.Link(host, 0, cache, 0);
  s.Link(clear, 0, cache, 1);
  s.Link(cache, 0, below, 0);
  Gdiplus::Bitmap picture(64, 64, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&picture);
  auto draw = [&](float scale) {
    Gdiplus::PointF offset(0, 0);
    host->GetOutput(0)->L2R_TriggerIdDraw(host->NewTriggerId(), &g, &offset, scale, nullptr, 0);
  };
  draw(8);
  draw(8);
  EXPECT_EQ(below->draws, 1);
  draw(16);  // another scale
  EXPECT_EQ(below->draws, 2);
  below->Redraw();
  EXPECT_FALSE(cache->IsFilled());
  // Drawn at the scale already in use, so only the emptied cache can account for the third
  // drawing.
  draw(16);
  EXPECT_EQ(below->draws, 3);
  clear->GetOutput(0)->SendTrigger(clear->NewTriggerId());
  draw(16);
  EXPECT_EQ(below->draws, 4);
}

}  // namespace
