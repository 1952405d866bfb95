// A device node's file descriptor, shared by a component and the worker that reads it: it closes
// with its last owner, so a worker that is still finishing never reads a number reused elsewhere.
#pragma once

#include <string>

namespace wb::devices {

class CDeviceFd {
 public:
  explicit CDeviceFd(int fd) : m_fd(fd) {}
  CDeviceFd(const CDeviceFd&) = delete;
  CDeviceFd& operator=(const CDeviceFd&) = delete;
  ~CDeviceFd();

  int Get() const { return m_fd; }
  // Closes now; false when the system refused.
  bool CloseNow();

 private:
  int m_fd;
};

// Opens a node for reading and writing without blocking (no controlling terminal); a terminal
// (a stand-in pseudo-terminal) is put in raw mode. -1 on failure.
int OpenDeviceNode(const std::string& path);

}  // namespace wb::devices
