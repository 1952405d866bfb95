// The chooser's filter: the first pair's pattern list, matched case-blind with wild cards.
#include <gtest/gtest.h>

#include <vector>

#include "editor/controls/DialogWindows.h"

namespace {

TEST(DialogWindows, FirstFilterPairMatchesCaseBlind) {
  struct Row {
    const char* filter;
    const char* name;
    bool shown;
  };
  const Row rows[] = {
      {"Wave files|*.wav|", "a.wav", true},
      {"Wave files|*.wav|", "B.WAV", true},
      {"Wave files|*.wav|", "c.txt", false},
      {"Wave files|*.wav|", "a.wave", false},
      {"Audio|*.wav; *.mp3|Text|*.txt|", "song.MP3", true},
      {"Audio|*.wav; *.mp3|Text|*.txt|", "notes.txt", false},  // only the first pair
      {"All files (*.*)|*.*|", "README", true},
      {"Takes|take?.wav|", "take1.wav", true},
      {"Takes|take?.wav|", "take10.wav", false},
      {"", "anything", true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(wb::MatchesPatterns(r.name, wb::FirstFilterPatterns(r.filter)), r.shown) << r.filter << " " << r.name;
}

}  // namespace
