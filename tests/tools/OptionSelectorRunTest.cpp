// The option selectors from outside: schematics written as JSON by
// tests/tools/check_option_selectors.py, run with `wirebench run` and built, resaved and dumped
// with `wirebench module`; every printed value and every record byte compared with what python
// computes from the selectors' rules (index selector options, selection repair and triggers, the
// settings selector's values, records after a load and a save, damaged counts refused).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_option_selectors.py";

TEST(OptionSelectorRun, IndexAndSettingsSelectorsAndRecordsMatchPython) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(), "index index_saved xsettings records damaged");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok index\nok index_saved\nok xsettings\nok records\nok damaged\n");
}

}  // namespace
