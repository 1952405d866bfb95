// `wirebench ruby eval`: the console output of a text evaluated on the Ruby thread, and the
// numbered error line with a failing exit status.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/RunShell.h"

namespace {

using wb::test::RunShell;

const std::string kRubyCommandTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";

TEST(RubyCommand, PrintsTheConsoleOrTheNumberedError) {
  auto r = RunShell(kRubyCommandTool + " ruby eval 'puts 6 * 7; print \"no line end\"'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "42\nno line end\n");
  r = RunShell("printf 'puts \"before\"\\n\\nundefined_name\\n' | " + kRubyCommandTool + " ruby eval -");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "before\nLine 3: undefined local variable or method `undefined_name' for main:Object\n");
  r = RunShell(kRubyCommandTool + " ruby eval");
  EXPECT_EQ(r.status, 2);
}

// The Ruby component's body in the schematic window's picture draws its divider inside itself,
// not as a bar above and left of it (tests/tools/check_ruby_body_picture.py, PIL).
TEST(RubyCommand, TheRubyBodyDrawsNothingOutsideItself) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_ruby_body_picture.py"), "ok ruby body picture\n");
}

}  // namespace
