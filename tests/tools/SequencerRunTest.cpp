// The sequencer through `wirebench render`, `run` and `seq` (one batch of wirebench for the
// table): audio, MIDI and automation clips played with the stand-in host transport, a preset
// parameter recorded, saved and played back, the exports read by python, mido and sox, and an
// import, and the drawing of tracks and clips; tests/tools/check_sequencer.py holds the cases and their numpy models.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(SequencerRun, ClipsPlayRecordExportAndImport) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_sequencer.py"),
            "ok audio\nok midi\nok automation\nok record\nok exports\nok import\nok shared\nok draw\n");
}

}  // namespace
