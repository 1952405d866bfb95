// `wirebench code colour` on a DSP and an assembler text, checked by python on the CR LF text
// (tests/tools/check_code_colour.py: one batch for both).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

TEST(CodeColourCommand, ErrorLinesSpansAndLineRanges) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/check_code_colour.py " +
                                    std::string(WB_BINARY_DIR) + "/bin/wirebench " + work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok dsp\nok asm\n");
}
