// The load and save progress counter: when it updates its bar, and its registration with the
// engine.
#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "model/LoadProgress.h"
#include "platform/MessageLoop_headless.h"
#include "platform/Window.h"

namespace {

struct RecordingBar : wb::IProgressBarWindow {
  std::vector<std::pair<UINT, long>> messages;  // message, position or range end
  void SendProgressMessage(UINT message, unsigned wParam, long lParam) override {
    messages.emplace_back(message, message == wb::kPbmSetPos ? static_cast<long>(wParam) : lParam);
  }
  std::vector<long> Positions() const {
    std::vector<long> out;
    for (const auto& [message, value] : messages)
      if (message == wb::kPbmSetPos) out.push_back(value);
    return out;
  }
};

// The positions a bar is sent, from when it is attached, while a counter of TOTAL advances by each
// of STEPS.
std::vector<long> PositionsWhileAdvancing(int total, const std::vector<int>& steps) {
  CSynth synth;
  CLoadProgress progress(&synth, total);
  RecordingBar bar;
  progress.SetWindow(&bar);
  bar.messages.clear();
  for (int step : steps) progress.Advance(step);
  return bar.Positions();
}

TEST(ModuleProgress, UpdatesOncePerHundredthOfTheTotal) {
  EXPECT_EQ(PositionsWhileAdvancing(1000, std::vector<int>(20, 5)),
            (std::vector<long>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST(ModuleProgress, SmallTotalsUpdateEveryTime) {
  EXPECT_EQ(PositionsWhileAdvancing(50, {1, 2}), (std::vector<long>{1, 3}));
}

TEST(ModuleProgress, TheEndsStretchTheRangeAndFinishAlwaysUpdates) {
  CSynth synth;
  CLoadProgress progress(&synth, 10);
  RecordingBar bar;
  progress.SetWindow(&bar);  // at 0: the four messages
  using Message = std::pair<UINT, long>;
  EXPECT_EQ(bar.messages, (std::vector<Message>{{wb::kPbmSetRange32, 11}, {wb::kPbmSetPos, 1}, {wb::kPbmSetPos, 0},
                                                {wb::kPbmSetRange32, 10}}));
  progress.Advance(20);
  EXPECT_EQ(progress.GetCurrent(), 10);
  bar.messages.clear();
  progress.Advance(1);  // already at the total: nothing
  EXPECT_TRUE(bar.messages.empty());
  progress.Finish();
  EXPECT_EQ(bar.messages.size(), 4u);
  progress.Advance(0);
  progress.Advance(-3);
  EXPECT_EQ(bar.messages.size(), 4u);
}

TEST(ModuleProgress, RegistersWithTheEngineWhileItLives) {
  CSynth synth;
  {
    CLoadProgress progress(&synth, 5);
    EXPECT_EQ(synth.Phases().GetLoadProgress(), &progress);
    EXPECT_FALSE(progress.IsStopped());
    progress.Stop();
    EXPECT_TRUE(progress.IsStopped());
  }
  EXPECT_EQ(synth.Phases().GetLoadProgress(), nullptr);
}

// A step that moves the bar pumps, bar or no bar, while a message up to WM_SYSCOMMAND waits: one
// message at a time in the queue's order, so that a press before such a message is taken on the
// way, but what waits behind the last of them, and every timer, waits until the save has ended.
TEST(ModuleProgress, PumpsOnlyWhileAMessageUpToSysCommandWaits) {
  wb::CHeadlessMessageLoop loop;
  HWND window = reinterpret_cast<HWND>(0x10);
  std::vector<UINT> dispatched;
  loop.SetWindowDispatcher([&](const MSG& msg) {
    dispatched.push_back(msg.message);
    return LRESULT{0};
  });
  static int s_ticks = 0;
  s_ticks = 0;
  ASSERT_NE(loop.SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++s_ticks; }), 0u);
  loop.MoveClock(50);  // the timer is due
  const auto post = [&](UINT message) { loop.PostMessage(MSG{window, message, 0, 0, 0}); };
  struct Case {
    bool bar;
    std::vector<UINT> posted;
    std::vector<UINT> dispatched;  // by the step
  };
  const std::vector<Case> cases = {
      // Only the pointer's messages and the timer: nothing runs.
      {false, {WM_MOUSEMOVE, WM_LBUTTONDOWN}, {}},
      {true, {WM_MOUSEMOVE, WM_LBUTTONDOWN}, {}},
      // A key (and the close, and the command) brings the pump: up to and including the last of them.
      {false, {WM_MOUSEMOVE, WM_KEYDOWN, WM_LBUTTONUP}, {WM_MOUSEMOVE, WM_KEYDOWN}},
      {true, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_MOUSEMOVE, WM_CLOSE, WM_TIMER + 1},
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_MOUSEMOVE, WM_CLOSE}},
      {false, {WM_SYSCOMMAND}, {WM_SYSCOMMAND}},
      {false, {WM_TIMER, WM_MOUSEWHEEL}, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    CSynth synth;
    CLoadProgress progress(&synth, 50);
    RecordingBar bar;
    if (c.bar) progress.SetWindow(&bar);
    loop.PumpMessages();  // what an earlier case left, and the timer
    dispatched.clear();
    s_ticks = 0;
    loop.MoveClock(50);
    for (UINT message : c.posted) post(message);
    progress.Advance(1);
    EXPECT_EQ(dispatched, c.dispatched) << i;
    EXPECT_EQ(s_ticks, 0) << i;
    progress.SetWindow(nullptr);
  }
  // A step that does not move the bar pumps nothing.
  loop.PumpMessages();
  dispatched.clear();
  CSynth synth;
  CLoadProgress progress(&synth, 1000);
  post(WM_KEYDOWN);
  progress.Advance(5);  // still within the first hundredth
  EXPECT_TRUE(dispatched.empty());
  progress.Advance(5);
  EXPECT_EQ(dispatched, std::vector<UINT>{WM_KEYDOWN});
}

}  // namespace
