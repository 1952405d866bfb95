// A program run as a child process from an explicit argument vector (posix_spawn: no shell ever
// reads the arguments), in its own process group, with no standard input and its standard output
// and error going into a pipe that Drain reads and throws away. Kill ends the whole group and
// stops a Drain that is waiting, so that a child whose descendants keep the pipe open cannot hold
// the reader.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <vector>

#include "platform/CString.h"

namespace wb {

class CChildProcess {
 public:
  CChildProcess() = default;
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;
  // Kills a child that still runs and reaps it.
  ~CChildProcess();

  // Starts the program (searched on PATH when it holds no slash) with the arguments after it, in
  // the folder when that is not empty. False when it cannot be started.
  bool Start(const CString& program, const std::vector<CString>& arguments, const CString& folder);
  // Reads the output to its end (or until Kill), then waits for the child: its exit status, or -1
  // when it did not exit by itself (a signal, or never started).
  int DrainAndWait();
  // Ends the child's process group; safe from another thread while DrainAndWait runs.
  void Kill();

 private:
  pid_t m_pid = -1;
  int m_output = -1;    // read end of the child's output pipe
  int m_stopRead = -1;  // a byte written to m_stopWrite stops the drain
  int m_stopWrite = -1;
  std::atomic<bool> m_reaped{false};
};

// Starts a program that runs on alone (its output discarded, reaped by a thread of ours); false
// when it cannot be started.
bool StartDetachedProcess(const CString& program, const std::vector<CString>& arguments, const CString& folder);
// The same, and once the program has ended `ended` is called on that thread with its exit status
// (-1 when it did not exit by itself); not called when the program cannot be started.
bool StartDetachedProcess(const CString& program, const std::vector<CString>& arguments, const CString& folder,
                          std::function<void(int status)> ended);

}  // namespace wb
