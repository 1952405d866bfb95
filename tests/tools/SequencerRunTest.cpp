// The sequencer through `wirebench render`, `run` and `seq` (one batch of wirebench for the
// table): audio, MIDI and automation clips played with the stand-in host transport, a preset
// parameter recorded, saved and played back, the exports read by python, mido and sox, and an
// import, and the drawing of tracks and clips; tests/tools/check_sequencer.py holds the cases and their numpy models.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(SequencerRun, ClipsPlayRecordExportAndImport) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_sequencer.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok audio\nok midi\nok automation\nok record\nok exports\nok import\nok shared\nok draw\n");
}

}  // namespace
