// The central tickers and a custom timer started by an After Load component count where a
// schematic is loaded from a file: `wirebench edit` headless and on a display, and an exported
// program (tests/tools/check_timer_counts.py, one case a test; each prints its counts).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

void ExpectCounts(const std::string& name) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_timer_counts.py", work.Path(), name);
  std::printf("%s", r.out.c_str());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("ok " + name + "\n"), std::string::npos) << r.out;
}

TEST(TimerCounts, EditHeadlessCountsEachPeriodOnItsClock) { ExpectCounts("edit"); }
TEST(TimerCounts, EditOnADisplayCounts) { ExpectCounts("edit-x11"); }
TEST(TimerCounts, AnExportedProgramCounts) { ExpectCounts("program"); }

}  // namespace
