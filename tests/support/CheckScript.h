// Runs a python check of tests/tools with this build's wirebench and a work folder, as
// `python3 tests/tools/SCRIPT WIREBENCH WORK [ARGS]`, for the tests of the command line.
#pragma once

#include <string>

#include "tests/support/RunShell.h"

namespace wb::test {

// `python3 tests/tools/SCRIPT WIREBENCH ARGUMENTS`, for a check that reads other words before its
// work folder; `environment` (NAME=VALUE ...) goes before the command.
inline ShellResult RunCheckScriptWith(const std::string& script, const std::string& arguments,
                                      const std::string& environment = {}) {
  return RunShell((environment.empty() ? "" : environment + " ") + "/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) +
                  "/" + script + " " + std::string(WB_BINARY_DIR) + "/bin/wirebench " + arguments);
}

inline ShellResult RunCheckScript(const std::string& script, const std::string& work, const std::string& args = {}) {
  return RunCheckScriptWith(script, work + (args.empty() ? "" : " " + args));
}

// `python3 -c PROGRAM ARGUMENTS`, for a check of a few lines that needs no script of its own
// (PROGRAM is put in double quotes: it uses single ones).
inline ShellResult RunPythonProgram(const std::string& program, const std::string& arguments) {
  return RunShell("/usr/bin/python3 -c \"" + program + "\" " + arguments);
}

// The check's output, with "(exit status N)" after it when it failed: one string to compare.
inline std::string CheckOutput(const ShellResult& r) {
  return r.out + (r.status == 0 ? "" : "(exit status " + std::to_string(r.status) + ")\n");
}

}  // namespace wb::test
