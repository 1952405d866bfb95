// The option selectors from outside: schematics written as JSON by
// tests/tools/check_option_selectors.py, run with `wirebench run` and built, resaved and dumped
// with `wirebench module`; every printed value and every record byte compared with what python
// computes from the selectors' rules (index selector options, selection repair and triggers, the
// settings selector's values, records after a load and a save, damaged counts refused).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kOptionSelectorRunCheck = "check_option_selectors.py";

TEST(OptionSelectorRun, IndexAndSettingsSelectorsAndRecordsMatchPython) {
  EXPECT_TRUE(wb::test::CasesPass(kOptionSelectorRunCheck, "index index_saved xsettings records damaged"));
}

}  // namespace
