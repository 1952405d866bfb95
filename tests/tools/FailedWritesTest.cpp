// A failed write leaves the earlier file and says why, a failed product leaves no folder, and a
// target that is a link, a device, a pipe or a folder is written (or refused) as what it is: the
// commands' table of tests/tools/check_failed_writes.py in one `wirebench batch`, on a small full
// tmpfs where the check runs as root (skipped otherwise, with the reason).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

void RunCase(const std::string& name) {
  wb::test::TempFolder work;
  const wb::test::ShellResult r = wb::test::RunCheckScript("check_failed_writes.py", work.Path(), name);
  if (r.status == 0 && r.out.rfind("skip " + name + ": ", 0) == 0) GTEST_SKIP() << r.out;
  EXPECT_EQ(wb::test::CheckOutput(r), "ok " + name + "\n");
}

TEST(FailedWrites, AFullDiskLeavesTheOldFile) { RunCase("full"); }
TEST(FailedWrites, AFailedProductLeavesNoFolder) { RunCase("products"); }
TEST(FailedWrites, TargetsAreWrittenAsWhatTheyAre) { RunCase("targets"); }

}  // namespace
