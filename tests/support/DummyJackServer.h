// A JACK server of the dummy backend under a name of the test, with the given numbers of capture
// and playback ports, at the given sample rate; stopped on destruction. Not running when jackd is not installed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace wbtest {

class DummyJackServer {
 public:
  explicit DummyJackServer(const std::string& name, int capture = 2, int playback = 2, int rate = 44100) {
    std::string path = "/usr/bin/jackd";
    if (access(path.c_str(), X_OK) != 0) return;
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::string in = std::to_string(capture), out = std::to_string(playback), hz = std::to_string(rate);
    const char* argv[] = {"jackd", "-r", "-n", name.c_str(), "-d", "dummy", "-r", hz.c_str(), "-p", "256",
                          "-C", in.c_str(), "-P", out.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~DummyJackServer() { Stop(); }
  DummyJackServer(const DummyJackServer&) = delete;
  DummyJackServer& operator=(const DummyJackServer&) = delete;
  bool Running() const { return m_pid > 0; }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
    }
    m_pid = 0;
  }

 private:
  pid_t m_pid = 0;
};

}  // namespace wbtest
