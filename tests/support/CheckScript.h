// Runs a python check of tests/tools with this build's wirebench and a work folder, as
// `python3 tests/tools/SCRIPT WIREBENCH WORK [ARGS]`, for the tests of the command line.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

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

// A check run in a new work folder with ARGS after it (and ENVIRONMENT before it, as
// RunCheckScriptWith takes it): its output as CheckOutput gives it.
inline std::string CheckOutputInNewFolder(const std::string& script, const std::string& args = {},
                                          const std::string& environment = {}) {
  TempFolder work;
  return CheckOutput(RunCheckScriptWith(script, work.Path() + (args.empty() ? "" : " " + args), environment));
}

// Runs the named CASES of a check (separated by spaces) in a new work folder (ENVIRONMENT before it):
// passes when the check exits 0 having printed "ok CASE" for each case in order and nothing else.
inline testing::AssertionResult CasesPass(const std::string& script, const std::string& cases,
                                          const std::string& environment = {}) {
  std::string expected;
  std::istringstream names(cases);
  for (std::string name; names >> name;) expected += "ok " + name + "\n";
  const std::string output = CheckOutputInNewFolder(script, cases, environment);
  if (output == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << script << " " << cases << " printed\n" << output << "instead of\n" << expected;
}

}  // namespace wb::test
