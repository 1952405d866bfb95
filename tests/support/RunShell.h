// Runs a shell command line and collects its standard output and error with its exit status,
// for the tests of the command-line programs.
#pragma once

#include <sys/wait.h>

#include <cerrno>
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
  // A signal to this process (the Ruby interpreter's timer, a child's end) may interrupt a read:
  // read on, or the command would be cut off with SIGPIPE at its next write.
  char buffer[4096];
  for (;;) {
    const size_t n = fread(buffer, 1, sizeof buffer, pipe);
    r.out.append(buffer, n);
    if (n > 0) continue;
    if (ferror(pipe) && errno == EINTR) {
      clearerr(pipe);
      continue;
    }
    break;
  }
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace wb::test
