// Goal records of lesson files on disk: missing files, plain records and records inside the
// compressed container (zipped by Python's zipfile, independently of the container code).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TeachingGoal.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(TeachingGoalFile, ReadsPlainAndZippedRecords) {
  wb::test::TempFolder folder;
  EXPECT_TRUE(ReadGoalDataFromFile((folder / "missing.hom").c_str()).empty());
  const wb::test::Bytes record = wb::test::Bytes().u16(5140).i32(2).str("Open the panel").i32(0).str("Turn").i32(1).i32(3);
  const std::string plain = folder.Write("lesson.hom", std::string(record.data.begin(), record.data.end()));
  const std::vector<CString> expected = {"Open the panel,0", "Turn,1,3"};
  EXPECT_EQ(ReadGoalDataFromFile(plain.c_str()), expected);
  const std::string zipped = folder / "lesson.zip";
  const auto r = wb::test::RunShell("/usr/bin/python3 -c \"import sys, zipfile; "
                                    "zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)"
                                    ".writestr('schematic.vqzm', open(sys.argv[1], 'rb').read())\" " +
                                    plain + " " + zipped);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadGoalDataFromFile(zipped.c_str()), expected);
  // An old record holds no goals.
  const wb::test::Bytes old = wb::test::Bytes().u16(120).i32(1).str("x").i32(0);
  EXPECT_TRUE(ReadGoalDataFromFile(folder.Write("old.hom", std::string(old.data.begin(), old.data.end())).c_str()).empty());
}

}  // namespace
