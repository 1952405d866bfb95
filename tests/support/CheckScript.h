// Runs a python check of tests/tools with this build's wirebench and a work folder, as
// `python3 tests/tools/SCRIPT WIREBENCH WORK [ARGS]`, for the tests of the command line.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// One run of a check over every case that its suite's tests name, made when the first of them
// asks and read by each: the suite starts python and its wirebench batch once, not once a test.
// When only some of the suite's tests run in this process (ctest runs each case of the programs
// whose cases start programs on its own), each test runs the check over its own cases alone.
//
//   const wb::test::SharedCheckRun kXCases("check_x.py", "a b c");
//   TEST(X, A) { EXPECT_TRUE(kXCases.CasesPass("a")); }
//
// A test passes when what the run printed for each of its cases, from the verdict of the case
// before (what it printed on the way) to its own verdict and the lines indented under it, is
// "ok CASE" alone, and the run exited 0 or another case failed.
class SharedCheckRun {
 public:
  SharedCheckRun(std::string script, std::string cases, std::string environment = {})
      : m_script(std::move(script)), m_cases(std::move(cases)), m_environment(std::move(environment)) {}

  testing::AssertionResult CasesPass(const std::string& cases) const {
    const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
    const bool wholeSuite = !suite || suite->test_to_run_count() == suite->total_test_count();
    if (!wholeSuite) return Run(cases).CasesPass(m_script, cases);
    if (!m_shared) m_shared = Run(m_cases);
    return m_shared->CasesPass(m_script, cases);
  }

 private:
  // What one run of the check over CASES printed, and for each case the part that is its own.
  struct Outcome {
    std::string cases;
    std::string output;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> texts;

    testing::AssertionResult CasesPass(const std::string& script, const std::string& asked) const {
      bool allOk = true;
      for (const auto& [name, text] : texts) allOk = allOk && text == "ok " + name + "\n";
      std::string failures;
      std::istringstream names(asked);
      for (std::string name; names >> name;) {
        const std::string* text = nullptr;
        for (const auto& [known, printed] : texts) text = known == name ? &printed : text;
        if (!text) {
          failures += name + ": not among the run's cases\n";
        } else if (*text != "ok " + name + "\n" || (allOk && status != 0)) {
          failures += name + ":\n" + (text->empty() ? "(nothing)\n" : *text);
        }
      }
      if (failures.empty()) return testing::AssertionSuccess();
      return testing::AssertionFailure() << script << " " << cases << " (exit status " << status << ") printed for "
                                         << asked << ":\n" << failures << "and in all:\n" << output;
    }
  };

  Outcome Run(const std::string& cases) const {
    TempFolder work;
    const ShellResult r = RunCheckScriptWith(m_script, work.Path() + " " + cases, m_environment);
    Outcome outcome{cases, r.out, r.status, {}};
    std::istringstream names(cases);
    for (std::string name; names >> name;) outcome.texts.emplace_back(name, std::string());
    // A line goes to the next case whose verdict line ("ok CASE", "FAIL CASE" or "FAIL CASE:")
    // comes; indented lines right after a verdict, and what follows the last one, go to that
    // verdict's case.
    std::string pending;
    std::string* last = nullptr;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      std::string* verdict = nullptr;
      for (auto& [name, text] : outcome.texts) {
        if (line == "ok " + name || line == "FAIL " + name || line.rfind("FAIL " + name + ":", 0) == 0) verdict = &text;
      }
      if (verdict) {
        *verdict += pending + line + "\n";
        pending.clear();
        last = verdict;
      } else if (last && pending.empty() && line.rfind("  ", 0) == 0) {
        *last += line + "\n";
      } else {
        pending += line + "\n";
      }
    }
    if (last) *last += pending;
    return outcome;
  }

  std::string m_script;
  std::string m_cases;
  std::string m_environment;
  mutable std::optional<Outcome> m_shared;
};

}  // namespace wb::test
