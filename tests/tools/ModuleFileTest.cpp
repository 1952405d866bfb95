// The two forms of a module file, a blob and its JSON tree, taken alike by every command that
// takes a module file, and what is neither refused in plain words
// (tests/tools/check_module_files.py, one `wirebench batch` for the whole table).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(ModuleFile, EveryCommandTakesTheJsonTreeAndRefusesWhatIsNeitherForm) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_module_files.py"), "ok module files\n");
}

}  // namespace
