// The two forms of a module file, a blob and its JSON tree, taken alike by every command that
// takes a module file, and what is neither refused in plain words
// (tests/tools/check_module_files.py, one `wirebench batch` for the whole table).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ModuleFile, EveryCommandTakesTheJsonTreeAndRefusesWhatIsNeitherForm) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_module_files.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok module files\n");
}

}  // namespace
