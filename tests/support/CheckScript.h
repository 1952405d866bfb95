// Runs a python check of tests/tools with this build's wirebench and a work folder, as
// `python3 tests/tools/SCRIPT WIREBENCH WORK [ARGS]`, for the tests of the command line.
#pragma once

#include <string>

#include "tests/support/RunShell.h"

namespace wb::test {

inline ShellResult RunCheckScript(const std::string& script, const std::string& work, const std::string& args = {}) {
  return RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/" + script + " " + std::string(WB_BINARY_DIR) +
                  "/bin/wirebench " + work + (args.empty() ? "" : " " + args));
}

}  // namespace wb::test
