#include "platform/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::atomic<unsigned> g_serial{0};
}

bool CReplacingFile::Open(const std::string& path) {
  Abort();
  m_error = 0;
  m_path = path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    m_temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(g_serial++);
    m_fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0) return true;
    if (errno != EEXIST) break;
  }
  m_error = errno;
  m_temp.clear();
  return false;
}

bool CReplacingFile::Write(const void* bytes, size_t count) {
  if (m_fd < 0) return false;
  const char* p = static_cast<const char*>(bytes);
  while (count) {
    const ssize_t n = write(m_fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_error = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool CReplacingFile::WriteAt(size_t offset, const void* bytes, size_t count) {
  if (m_fd < 0) return false;
  const off_t end = lseek(m_fd, 0, SEEK_CUR);
  if (end < 0 || lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    m_error = errno;
    return false;
  }
  const bool ok = Write(bytes, count);
  if (lseek(m_fd, end, SEEK_SET) < 0) {
    m_error = errno;
    return false;
  }
  return ok;
}

bool CReplacingFile::Commit() {
  if (m_fd < 0) return false;
  const int fd = m_fd;
  m_fd = -1;
  bool ok = close(fd) == 0;
  ok = ok && std::rename(m_temp.c_str(), m_path.c_str()) == 0;
  if (!ok) {
    m_error = errno;
    unlink(m_temp.c_str());
  }
  m_temp.clear();
  return ok;
}

void CReplacingFile::Abort() {
  if (m_fd < 0) return;
  close(m_fd);
  m_fd = -1;
  unlink(m_temp.c_str());
  m_temp.clear();
}
