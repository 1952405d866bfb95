// The engine's redraw queues: many requests give one paint, overlapping rectangles merge when
// asked, touching ones stay apart, and requests wait while the window is busy.
#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "tests/support/RecordingView.h"

namespace {

class SynthRedraw : public ::testing::Test {
 protected:
  SynthRedraw() : m_component(11, m_synth.GetRootModule(), Gdiplus::PointF(0, 0)) { m_synth.SetSchematicWnd(&m_view); }
  ~SynthRedraw() override { m_synth.SetSchematicWnd(nullptr); }

  CSynth m_synth;
  CInst m_component;
  wb::test::CRecordingView m_view;
};

TEST_F(SynthRedraw, ManyRequestsGiveOnePaint) {
  for (int i = 0; i < 100; ++i) m_synth.QueueRedraw(&m_component, Gdiplus::RectF());
  m_synth.FlushRedraws();
  EXPECT_EQ(m_view.items, (std::vector<CInst*>{&m_component}));
  m_synth.FlushRedraws();
  EXPECT_EQ(m_view.items.size(), 1u);  // the queue is empty now
}

TEST_F(SynthRedraw, OverlappingRectanglesMergeOnlyWhenAsked) {
  const struct {
    Gdiplus::RectF first, second;
    bool merge;
    std::vector<Gdiplus::RectF> queued;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {{0, 0, 15, 15}}},
      {{0, 0, 10, 10}, {5, 5, 10, 10}, false, {{0, 0, 10, 10}, {5, 5, 10, 10}}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, true, {{0, 0, 10, 10}, {10, 0, 5, 5}}},  // touching only
  };
  for (const auto& c : cases) {
    m_synth.QueueRedraw(&m_component, c.first, c.merge);
    m_synth.QueueRedraw(&m_component, c.second, c.merge);
    EXPECT_EQ(m_synth.GetQueuedRects(&m_component), c.queued);
    m_synth.ForgetComponent({&m_component});
  }
}

TEST_F(SynthRedraw, PartialRedrawsBecomeWindowPixels) {
  m_component.SetPosition(2, 3);
  m_view.zoom = 8;
  m_view.offset = Gdiplus::PointF(4, 4);
  m_synth.QueueRedraw(&m_component, Gdiplus::RectF(1, 1, 2, 0.5f));
  m_synth.FlushRedraws();
  ASSERT_EQ(m_view.rects.size(), 1u);
  EXPECT_EQ(m_view.rects[0], (CPixelRect{20, 28, 36, 32}));
}

TEST_F(SynthRedraw, RequestsWaitWhileTheWindowIsBusyAndAreDroppedWhileLoading) {
  m_view.blocked = true;  // a drag is running
  m_synth.QueueRedraw(&m_component, Gdiplus::RectF());
  m_synth.FlushRedraws();
  EXPECT_TRUE(m_view.items.empty());
  m_view.blocked = false;
  m_synth.FlushRedraws();
  EXPECT_EQ(m_view.items.size(), 1u);

  m_synth.SetLoading(true);
  m_synth.QueueRedraw(&m_component, Gdiplus::RectF());
  m_synth.SetLoading(false);
  EXPECT_FALSE(m_synth.HasPendingRedraw(&m_component));

  m_synth.QueueRedraw(nullptr, Gdiplus::RectF());  // the whole window
  m_synth.FlushRedraws();
  EXPECT_EQ(m_view.repaints, 1);
}

TEST_F(SynthRedraw, UiTasksRunUntilTheyAreDone) {
  struct CountDown : IUiTask {
    explicit CountDown(int* runs) : m_runs(runs) {}
    bool Run() override { return ++*m_runs >= 3; }
    int* m_runs;
  };
  int runs = 0;
  m_synth.AddUiTask(new CountDown(&runs));
  for (int i = 0; i < 5; ++i) m_synth.RunPendingTasks();
  EXPECT_EQ(runs, 3);
}

}  // namespace
