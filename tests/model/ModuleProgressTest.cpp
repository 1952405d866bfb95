// The load and save progress counter: when it updates its bar, and its registration with the
// engine.
#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "model/LoadProgress.h"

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

}  // namespace
