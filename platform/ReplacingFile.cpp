#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<unsigned> g_serial{0};

// The folder part of a path ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Follows `path` while it is a symbolic link, each relative link read from its own folder;
// false (errno set) on a link that cannot be read or a chain longer than the system follows.
bool FollowLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;  // the end (it may not exist yet)
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOENT;
      return false;
    }
    const std::string to(buffer, static_cast<size_t>(n));
    path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

// What a destination that is neither a regular file nor a device or pipe to write through is,
// for the refusal.
const char* RefusedKind(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISBLK(mode)) return "it is a block device (only a regular file, a character device or a pipe is written)";
  if (S_ISSOCK(mode)) return "it is a socket (only a regular file, a character device or a pipe is written)";
  return "it is not a regular file, a character device or a pipe";
}

bool WriteAll(int fd, const char* p, size_t count, int& error) {
  while (count) {
    const ssize_t n = ::write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CReplacingFile::Fail(int error, const char* why) {
  m_error = error;
  m_why = why ? why : "";
  return false;
}

std::string CReplacingFile::Why() const {
  if (!m_why.empty()) return m_why;
  return m_error ? std::strerror(m_error) : std::string();
}

bool CReplacingFile::Open(const std::string& path) {
  Abort();
  m_error = 0;
  m_why.clear();
  m_through = false;
  m_held.clear();
  m_path = path;
  if (path.empty()) return Fail(ENOENT);
  if (!FollowLinks(m_path)) return Fail(errno);
  struct stat there;
  const bool exists = ::stat(m_path.c_str(), &there) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists && (S_ISCHR(there.st_mode) || S_ISFIFO(there.st_mode))) {
    // Written through as what it is; a pipe's open waits for its reader, as any writer's does.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0) return Fail(errno);
    m_through = true;
    return true;
  }
  if (exists && !S_ISREG(there.st_mode)) return Fail(S_ISDIR(there.st_mode) ? EISDIR : EINVAL, RefusedKind(there.st_mode));
  if (!m_path.empty() && m_path.back() == '/') return Fail(EISDIR, "it names a folder");
  // A file its owner made read-only (or another user's file we may not write) is refused as a
  // write into it would be: the rename below would otherwise put a new file in its place.
  if (exists && ::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = "." + std::to_string(getpid()) + "." + std::to_string(g_serial++);
    m_temp = m_path + ".tmp" + suffix;
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno == ENAMETOOLONG) {  // a long name: a short one in the same folder
      m_temp = FolderOf(m_path) + "/.wb" + suffix + ".tmp";
      m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (m_fd >= 0) break;
    if (errno != EEXIST) break;
  }
  if (m_fd < 0) {
    m_temp.clear();
    return Fail(errno);
  }
  if (exists) {
    // The new file takes the place of the old one with its permissions and, where we may, its
    // owner (another user's file in our folder otherwise becomes ours, as a rewrite by us would).
    const bool owned = ::fchown(m_fd, there.st_uid, there.st_gid) == 0;
    const bool moded = ::fchmod(m_fd, there.st_mode & 07777) == 0;
    (void)owned;
    (void)moded;
  }
  return true;
}

bool CReplacingFile::Write(const void* bytes, size_t count) {
  if (m_fd < 0) return false;
  if (m_through) {
    const char* p = static_cast<const char*>(bytes);
    m_held.insert(m_held.end(), p, p + count);
    return true;
  }
  int error = 0;
  if (!WriteAll(m_fd, static_cast<const char*>(bytes), count, error)) return Fail(error);
  return true;
}

bool CReplacingFile::WriteAt(size_t offset, const void* bytes, size_t count) {
  if (m_fd < 0) return false;
  if (m_through) {
    if (m_held.size() < offset + count) m_held.resize(offset + count);
    if (count) std::memcpy(m_held.data() + offset, bytes, count);
    return true;
  }
  const off_t end = lseek(m_fd, 0, SEEK_CUR);
  if (end < 0 || lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) return Fail(errno);
  const bool ok = Write(bytes, count);
  if (lseek(m_fd, end, SEEK_SET) < 0) return Fail(errno);
  return ok;
}

bool CReplacingFile::Commit() {
  if (m_fd < 0) return false;
  const int fd = m_fd;
  m_fd = -1;
  if (m_through) {
    int error = 0;
    bool ok = WriteAll(fd, m_held.data(), m_held.size(), error);
    m_held.clear();
    m_held.shrink_to_fit();
    if (::close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    return ok || Fail(error);
  }
  // The bytes reach the disk before the name moves: a crash after the rename never finds a file
  // whose blocks were not yet written (a full disk or quota that a delayed allocation only meets
  // now shows here too).
  int error = 0;
  if (::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(m_temp.c_str(), m_path.c_str()) != 0) error = errno;
  if (error) {
    unlink(m_temp.c_str());
    m_temp.clear();
    return Fail(error);
  }
  m_temp.clear();
  // The folder's entry for the new name reaches the disk too; a folder that cannot be flushed
  // (some file systems refuse) does not make the write fail.
  const int folder = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  return true;
}

void CReplacingFile::Abort() {
  m_held.clear();
  if (m_fd < 0) return;
  close(m_fd);
  m_fd = -1;
  if (!m_through) unlink(m_temp.c_str());
  m_temp.clear();
}

namespace wb {

namespace {
bool Failed(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}
}  // namespace

bool ReplaceFileWith(const std::string& path, const void* bytes, size_t count, std::string* why) {
  CReplacingFile file;
  if (file.Open(path) && file.Write(bytes, count) && file.Commit()) return true;
  return Failed(why, file.Why());
}

bool ReplaceFileWithCopy(const std::string& target, const std::string& source, std::string* why) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Failed(why, "cannot read " + source + ": " + std::strerror(errno));
  struct stat from, to;
  const bool known = ::fstat(in, &from) == 0;
  const bool isNew = ::stat(target.c_str(), &to) != 0;
  CReplacingFile file;
  bool ok = file.Open(target);
  std::string failure = ok ? std::string() : "cannot write " + target + ": " + file.Why();
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = "cannot read " + source + ": " + std::strerror(errno);
      ok = false;
    }
    if (got <= 0) break;
    if (!file.Write(buffer, static_cast<size_t>(got))) {
      failure = "cannot write " + target + ": " + file.Why();
      ok = false;
    }
  }
  ::close(in);
  if (ok && !file.Commit()) {
    failure = "cannot write " + target + ": " + file.Why();
    ok = false;
  }
  // A new file takes the permission bits of what it copies, as cp gives them, but stays writable
  // by its owner, so that the next copy over it is not refused (a replaced one keeps its own).
  if (ok && isNew && known) (void)::chmod(file.Target().c_str(), (from.st_mode & 0777) | S_IWUSR);
  return ok || Failed(why, failure);
}

}  // namespace wb
