// Child processes from argument vectors.
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

// Starts programs directly from argument vectors, either owned by a CChildProcess or detached with
// a thread that collects the exit status. Start makes an output pipe and a stop pipe; DrainAndWait
// reads and discards output until it closes or Kill writes to the stop pipe, then reaps the child.
// m_reaped keeps later calls from using a process id that is no longer the child's. Call Start
// once per object, since it overwrites the descriptors.
extern char** environ;

namespace wb {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// posix_spawn with stdin from /dev/null and stdout and stderr to outputFd (or /dev/null for -1),
// in a process group of its own.
bool Spawn(pid_t& pid, const CString& program, const std::vector<CString>& arguments, const CString& folder,
           int outputFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  // Must come after descriptor 1 is set, as stderr copies whatever stdout is then.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!folder.IsEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child, which Kill relies on.
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.GetString()));
  for (const CString& argument : arguments) argv.push_back(const_cast<char*>(argument.GetString()));
  argv.push_back(nullptr);
  // A name without a slash is looked up in PATH.
  const int failed = program.Find('/') < 0
                         ? ::posix_spawnp(&pid, program, &actions, &attributes, argv.data(), environ)
                         : ::posix_spawn(&pid, program, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0;
}

// Returns the exit code, or -1 when a signal ended the child or waiting failed.
int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CChildProcess::~CChildProcess() {
  if (m_pid > 0 && !m_reaped) {
    // Without the kill, Reap would block until the child ended by itself.
    Kill();
    Reap(m_pid);
  }
  CloseFd(m_output);
  CloseFd(m_stopRead);
  CloseFd(m_stopWrite);
}

bool CChildProcess::Start(const CString& program, const std::vector<CString>& arguments, const CString& folder) {
  int output[2];
  int stop[2];
  // O_CLOEXEC keeps these ends out of other children; a stray copy of the write end would hold the
  // output open.
  if (::pipe2(output, O_CLOEXEC) != 0) return false;
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    ::close(output[0]);
    ::close(output[1]);
    return false;
  }
  // Stored before the spawn, so the destructor closes them if it fails.
  m_output = output[0];
  m_stopRead = stop[0];
  m_stopWrite = stop[1];
  pid_t pid = -1;
  const bool started = Spawn(pid, program, arguments, folder, output[1]);
  ::close(output[1]);  // the child holds its own copy
  if (!started) return false;
  m_pid = pid;
  return true;
}

int CChildProcess::DrainAndWait() {
  if (m_pid <= 0) return -1;
  char chunk[100];
  bool stopped = false;
  while (!stopped) {
    pollfd fds[2] = {{m_output, POLLIN, 0}, {m_stopRead, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) stopped = true;
    // Also true on hang-up, where read drains what is left and then returns 0.
    if (fds[0].revents) {
      const ssize_t got = ::read(m_output, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the child and everything it started closed the pipe
    }
  }
  const int status = Reap(m_pid);
  m_reaped = true;
  return status;
}

void CChildProcess::Kill() {
  // The negative id signals the whole group, including the child's own children that stayed in it.
  if (m_pid > 0 && !m_reaped) ::kill(-m_pid, SIGKILL);
  if (m_stopWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite, &byte, 1);
  }
}

bool StartDetachedProcess(const CString& program, const std::vector<CString>& arguments, const CString& folder) {
  pid_t pid = -1;
  if (!Spawn(pid, program, arguments, folder, -1)) return false;
  // The thread waits so that the ended child does not remain a zombie.
  std::thread([pid] { Reap(pid); }).detach();
  return true;
}

bool StartDetachedProcess(const CString& program, const std::vector<CString>& arguments, const CString& folder,
                          std::function<void(int status)> ended) {
  pid_t pid = -1;
  if (!Spawn(pid, program, arguments, folder, -1)) return false;
  std::thread([pid, ended = std::move(ended)] {
    const int status = Reap(pid);
    // Runs on the waiting thread, not the caller's, and not at all when the spawn failed.
    if (ended) ended(status);
  }).detach();
  return true;
}

}  // namespace wb
