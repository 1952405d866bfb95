/*
 * Opens device nodes as raw, non-blocking descriptors and closes each one once, in the destructor
 * or earlier through CloseNow.
 */
#include "components/devices/DeviceFd.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace wb::devices {

CDeviceFd::~CDeviceFd() {
  if (m_fd >= 0) ::close(m_fd);
}

bool CDeviceFd::CloseNow() {
  const int fd = m_fd;
  // Cleared before the close, so the destructor cannot close the same number again.
  m_fd = -1;
  return fd < 0 || ::close(fd) == 0;
}

int OpenDeviceNode(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios state{};
  if (fd >= 0 && tcgetattr(fd, &state) == 0) {
    cfmakeraw(&state);
    tcsetattr(fd, TCSANOW, &state);
  }
  return fd;
}

}  // namespace wb::devices
