// The splitting of a command-line text into arguments, as the Microsoft C runtime splits the
// command line of a program it starts (the shell-execute component hands parameters on so).
#include <gtest/gtest.h>

#include <vector>

#include "util/CommandLine.h"

TEST(CommandLine, SplitsAsTheMicrosoftRuntime) {
  struct Case {
    const char* text;
    std::vector<const char*> arguments;
  };
  for (const Case& c : {Case{"", {}}, Case{"  a  b ", {"a", "b"}}, Case{R"("a b" c)", {"a b", "c"}},
                        Case{R"(a\\\"b)", {R"(a\"b)"}}, Case{R"(a\\"b c")", {R"(a\b c)"}}, Case{R"(a\b)", {R"(a\b)"}},
                        Case{R"("")", {""}}, Case{R"("a""b")", {R"(a"b)"}}, Case{R"(x"y z"w)", {"xy zw"}},
                        Case{"\"open", {"open"}}}) {
    SCOPED_TRACE(c.text);
    const std::vector<CString> got = wb::SplitCommandLine(c.text);
    ASSERT_EQ(got.size(), c.arguments.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_STREQ(got[i].GetString(), c.arguments[i]);
  }
}
