// Runs a shell command line and collects its standard output and error with its exit status,
// for the tests of the command-line programs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace wb::test {

struct ShellResult {
  int status;       // the exit status, -1 when the command did not exit normally
  std::string out;  // standard output and standard error
};

inline ShellResult RunShell(const std::string& command) {
  ShellResult r{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace wb::test
