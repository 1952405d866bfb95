// The engine's redraw queues: many requests give one paint, overlapping rectangles merge when
// asked, touching ones stay apart, and requests wait while the window is busy; a resume that
// rebuilds repaints the visible window when asked.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/session/EditorSession.h"
#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "tests/support/RecordingView.h"

namespace {

class SynthRedraw : public ::testing::Test {
 protected:
  SynthRedraw() : m_component(11, m_synth.GetRootModule(), Gdiplus::PointF(0, 0)) { EditorSessionOf(m_synth).SetSchematicView(&m_view); }
  ~SynthRedraw() override { EditorSessionOf(m_synth).SetSchematicView(nullptr); }

  CSynth m_synth;
  CInst m_component;
  wb::test::CRecordingView m_view;
};

TEST_F(SynthRedraw, ManyRequestsGiveOnePaint) {
  for (int i = 0; i < 100; ++i) m_synth.Redraws().QueueRedraw(&m_component, Gdiplus::RectF());
  m_synth.Redraws().FlushRedraws();
  EXPECT_EQ(m_view.items, (std::vector<CInst*>{&m_component}));
  m_synth.Redraws().FlushRedraws();
  EXPECT_EQ(m_view.items.size(), 1u);  // the queue is empty now
}

TEST_F(SynthRedraw, AResumeThatRebuildsRepaintsTheVisibleWindowWhenAsked) {
  const struct {
    bool rebuild, repaint, visible;
    int repaints;
  } cases[] = {{true, true, true, 1}, {true, false, true, 0}, {false, true, true, 0}, {true, true, false, 0}};
  for (const auto& c : cases) {
    m_view.repaints = 0;
    m_view.visible = c.visible;
    m_synth.Audio().SuspendEngine(c.rebuild, false, false);
    m_synth.Audio().ResumeEngine(c.rebuild, false, c.repaint, false);
    EXPECT_EQ(m_view.repaints, c.repaints) << c.rebuild << c.repaint << c.visible;
  }
  m_view.visible = true;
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
    m_synth.Redraws().QueueRedraw(&m_component, c.first, c.merge);
    m_synth.Redraws().QueueRedraw(&m_component, c.second, c.merge);
    EXPECT_EQ(m_synth.Redraws().GetQueuedRects(&m_component), c.queued);
    m_synth.Redraws().ForgetComponent({&m_component});
  }
}

TEST_F(SynthRedraw, PartialRedrawsBecomeWindowPixels) {
  m_component.SetPosition(2, 3);
  m_view.zoom = 8;
  m_view.offset = Gdiplus::PointF(4, 4);
  m_synth.Redraws().QueueRedraw(&m_component, Gdiplus::RectF(1, 1, 2, 0.5f));
  m_synth.Redraws().FlushRedraws();
  ASSERT_EQ(m_view.rects.size(), 1u);
  EXPECT_EQ(m_view.rects[0], (CPixelRect{20, 28, 36, 32}));
}

TEST_F(SynthRedraw, RequestsWaitWhileTheWindowIsBusyAndAreDroppedWhileLoading) {
  m_view.blocked = true;  // a drag is running
  m_synth.Redraws().QueueRedraw(&m_component, Gdiplus::RectF());
  m_synth.Redraws().FlushRedraws();
  EXPECT_TRUE(m_view.items.empty());
  m_view.blocked = false;
  m_synth.Redraws().FlushRedraws();
  EXPECT_EQ(m_view.items.size(), 1u);

  m_synth.Phases().SetLoading(true);
  m_synth.Redraws().QueueRedraw(&m_component, Gdiplus::RectF());
  m_synth.Phases().SetLoading(false);
  EXPECT_FALSE(m_synth.Redraws().HasPendingRedraw(&m_component));

  m_synth.Redraws().QueueRedraw(nullptr, Gdiplus::RectF());  // the whole window
  m_synth.Redraws().FlushRedraws();
  EXPECT_EQ(m_view.repaints, 1);
}

TEST_F(SynthRedraw, UiTasksRunUntilTheyAreDone) {
  struct CountDown : IUiTask {
    explicit CountDown(int* runs) : m_runs(runs) {}
    bool Run() override { return ++*m_runs >= 3; }
    int* m_runs;
  };
  int runs = 0;
  m_synth.Redraws().AddUiTask(new CountDown(&runs));
  for (int i = 0; i < 5; ++i) m_synth.Redraws().RunPendingTasks();
  EXPECT_EQ(runs, 3);
}

// Components that capture the mouse: each capture appends its component to the capturers, again
// when it is there, the last is the owner, and no window takes the mouse for it; a released
// button empties the list, and a component deleted while it holds the capture leaves it (every
// entry) before anything is sent to it. The window's capture is the session's own call.
TEST_F(SynthRedraw, MouseCapturersAreAppendedAndForgottenWhenDeleted) {
  auto* other = new CInst(11, m_synth.GetRootModule(), Gdiplus::PointF(0, 0));
  EditorSessionOf(m_synth).AddMouseCapturer(&m_component);
  EditorSessionOf(m_synth).AddMouseCapturer(other);
  EditorSessionOf(m_synth).AddMouseCapturer(&m_component);
  EXPECT_EQ(EditorSessionOf(m_synth).GetMouseCapturers(), (std::vector<CInst*>{&m_component, other, &m_component}));
  EXPECT_EQ(EditorSessionOf(m_synth).GetMouseCaptureOwner(), &m_component);
  EXPECT_FALSE(m_view.captured);
  EditorSessionOf(m_synth).RemoveMouseCapturer(&m_component);
  EXPECT_EQ(EditorSessionOf(m_synth).GetMouseCapturers(), (std::vector<CInst*>{other, &m_component}));
  delete other;
  EXPECT_EQ(EditorSessionOf(m_synth).GetMouseCapturers(), (std::vector<CInst*>{&m_component}));
  EditorSessionOf(m_synth).ReleaseMouseCaptures();
  EXPECT_TRUE(EditorSessionOf(m_synth).GetMouseCapturers().empty());
  EXPECT_EQ(EditorSessionOf(m_synth).GetMouseCaptureOwner(), nullptr);
  m_synth.Session().CaptureMouse();
  EXPECT_TRUE(m_view.captured);
  m_synth.Session().ReleaseMouseCapture();
  EXPECT_FALSE(m_view.captured);
  // The owner itself deleted.
  auto* owner = new CInst(11, m_synth.GetRootModule(), Gdiplus::PointF(0, 0));
  EditorSessionOf(m_synth).AddMouseCapturer(owner);
  delete owner;
  EXPECT_EQ(EditorSessionOf(m_synth).GetMouseCaptureOwner(), nullptr);
  EXPECT_TRUE(EditorSessionOf(m_synth).GetMouseCapturers().empty());
}

// Leaving a module puts its outer inputs in the order of its inner inputs, moved while it was
// open; opening one gives a visible window the focus; forgetting the open module rebuilds
// nothing.
TEST_F(SynthRedraw, OpeningAModuleRebuildsTheOneLeftAndFocusesTheWindow) {
  wb::ScopedRunMode mode(0);
  CInstCustom* root = m_synth.GetRootModule();
  auto* m = static_cast<CInstCustom*>(wb::CreateComponentChecked(TypeIds::Custom, root, nullptr));
  root->GetContents()->AddComponent(m);
  std::vector<CInst*> inner;
  for (const char* label : {"upper", "lower"}) {
    CInst* in = wb::CreateComponentChecked(TypeIds::AllIn, m, nullptr);
    in->SetLabel(label);
    in->SetPosition(2, inner.empty() ? 2 : 10);
    m->GetContents()->AddComponent(in);
    inner.push_back(in);
  }
  m->RebuildConnectors();
  ASSERT_EQ(m->GetInputCount(), 2);
  EXPECT_EQ(m->GetInput(0)->GetLabel(), "upper");
  m_synth.Session().SetCurrentModule(m);
  EXPECT_EQ(m_view.focuses, 1);
  inner[0]->SetPosition(2, 20);  // moved below the other while M is open
  m_synth.Session().SetCurrentModule(nullptr);
  EXPECT_EQ(m->GetInput(0)->GetLabel(), "upper");
  EXPECT_EQ(m_view.focuses, 1);
  m_synth.Session().SetCurrentModule(m);
  m_synth.Session().SetCurrentModule(root);
  EXPECT_EQ(m->GetInput(0)->GetLabel(), "lower");
  EXPECT_EQ(m_view.focuses, 3);
  m_view.visible = false;
  m_synth.Session().SetCurrentModule(m);
  EXPECT_EQ(m_view.focuses, 3);
  m_synth.Session().SetCurrentModule(root);
}

}  // namespace
