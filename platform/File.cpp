// CFile on POSIX descriptors, CMemFile on a malloc'd buffer, and the exception texts.
#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string ArchiveText(int cause, const CString& file) {
  // Indexed by CArchiveException::Cause, so the order must match the enum: cause 3, endOfFile,
  // gives "unexpected end of archive". A new cause needs a text here and a higher bound below.
  static const char* const texts[] = {"no error", "archive error", "archive is loading, not storing",
                                      "unexpected end of archive", "archive is storing, not loading",
                                      "bad index in archive", "bad class in archive",
                                      "bad schema in archive"};
  std::string s = (cause >= 0 && cause < 8) ? texts[cause] : "archive error";
  if (!file.IsEmpty()) s += std::string(" (") + file.GetString() + ")";
  return s;
}

// Builds for example "file error 2: No such file or directory (a.txt)"; the system's text is left
// out when osError is 0, the name when it is empty.
std::string FileText(int cause, int osError, const CString& file) {
  std::string s = "file error " + std::to_string(cause);
  if (osError) s += std::string(": ") + std::strerror(osError);
  if (!file.IsEmpty()) s += std::string(" (") + file.GetString() + ")";
  return s;
}

}  // namespace

CArchiveException::CArchiveException(int cause, const CString& fileName)
    : CException(ArchiveText(cause, fileName)), m_cause(cause), m_strFileName(fileName) {}

CFileException::CFileException(int cause, int osError, const CString& fileName)
    : CException(FileText(cause, osError, fileName)), m_cause(cause), m_lOsError(osError),
      m_strFileName(fileName) {}

// Folds several errno values into one cause; the exact value survives in m_lOsError when the
// caller passes it on.
int CFileException::CauseFromErrno(int error) {
  switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return badPath;
    case EMFILE: case ENFILE: return tooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ENOSPC: case EDQUOT: return diskFull;
    case EIO: return hardIO;
    case ESPIPE: case EINVAL: return badSeek;
    default: return genericException;
  }
}

// `where` must not be null, since its first character is read; an empty one leaves out the colon.
CWin32Exception::CWin32Exception(int error, const char* where)
    : CException(std::string(where) + (*where ? ": " : "") + std::strerror(error)), m_error(error) {}

// ---------------------------------------------------------------------------------------------
// CFile

CFile::CFile(const char* path, UINT flags) {
  CFileException error;
  if (!Open(path, flags, &error)) throw error;
}

CFile::~CFile() {
  // Closes directly instead of through Close, which can throw; an exception leaving a destructor
  // would end the program.
  if (m_fd >= 0) ::close(m_fd);
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error) {
  if (m_fd >= 0) Close();
  int oflags = O_CLOEXEC;
  // The low two bits choose the access; anything but modeWrite and modeReadWrite opens for
  // reading.
  switch (flags & 3) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
  }
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    // modeNoTruncate counts only together with modeCreate: it keeps the contents of a file that
    // already exists.
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  int fd = ::open(path, oflags, 0666);
  if (fd < 0) {
    if (error) *error = CFileException(CFileException::CauseFromErrno(errno), errno, path);
    return FALSE;
  }
  m_fd = fd;
  m_path = path;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  size_t done = 0;
  // One read may deliver less than asked, as pipes do: for 100 bytes it may give 60, then 40. The
  // loop goes on until count is reached or the end of the file, so a short result means the end.
  while (done < count) {
    ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CFileException(CFileException::CauseFromErrno(errno), errno, m_path);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CFileException(CFileException::CauseFromErrno(errno), errno, m_path);
    }
    // A write may take only part of the data; the next round continues after what was taken.
    done += static_cast<size_t>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  // Any value of `from` other than current and end counts from the beginning of the file.
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t at = ::lseek(m_fd, offset, whence);
  if (at < 0) throw CFileException(CFileException::badSeek, errno, m_path);
  return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  if (::fstat(m_fd, &st) != 0) throw CFileException(CFileException::invalidFile, errno, m_path);
  return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG length) {
  // A longer length extends the file with zero bytes; the file position does not move.
  if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
    throw CFileException(CFileException::CauseFromErrno(errno), errno, m_path);
}

ULONGLONG CFile::GetPosition() const {
  // Moving by 0 from the current place only reports it; a descriptor that cannot seek, such as a
  // pipe, throws badSeek.
  off_t at = ::lseek(m_fd, 0, SEEK_CUR);
  if (at < 0) throw CFileException(CFileException::badSeek, errno, m_path);
  return static_cast<ULONGLONG>(at);
}

void CFile::Flush() {
  if (m_fd >= 0) ::fsync(m_fd);
}

void CFile::Close() {
  if (m_fd >= 0) {
    int fd = m_fd;
    // Forgotten before closing, so that after a throw the destructor does not close the number
    // again, when it may already belong to another file.
    m_fd = -1;
    if (::close(fd) != 0) throw CFileException(CFileException::hardIO, errno, m_path);
  }
}

void CFile::Abort() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

// ---------------------------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) { Attach(buffer, size, growBytes); }

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  // Frees a former buffer if it was ours; this must come before m_autoDelete is cleared for the
  // caller's buffer.
  Close();
  m_buffer = buffer;
  m_bufferSize = size;
  // A buffer that may not grow is a file of its full size; one that may grow starts empty.
  m_fileSize = growBytes == 0 ? size : 0;
  m_position = 0;
  m_growBytes = growBytes;
  m_autoDelete = false;
}

// Hands the buffer to the caller without freeing it; one that the file allocated itself must be
// released with std::free.
BYTE* CMemFile::Detach() {
  BYTE* buffer = m_buffer;
  m_buffer = nullptr;
  m_bufferSize = m_fileSize = m_position = 0;
  m_autoDelete = true;
  return buffer;
}

void CMemFile::Close() {
  if (m_autoDelete) std::free(m_buffer);
  m_buffer = nullptr;
  m_bufferSize = m_fileSize = m_position = 0;
}

void CMemFile::Grow(size_t needed) {
  if (needed <= m_bufferSize) return;
  // A file that may not grow, such as one attached with growBytes 0, refuses a write beyond its
  // buffer.
  if (m_growBytes == 0) throw CMemoryException();
  // Grows by m_growBytes or half the size, whichever is more, so that many small writes cause few
  // copies. With m_growBytes 1024, an empty buffer and 3000 needed, size goes 1024, 2048, 3072.
  size_t size = m_bufferSize ? m_bufferSize : m_growBytes;
  while (size < needed) size += std::max<size_t>(m_growBytes, size / 2);
  BYTE* grown;
  if (m_autoDelete) {
    grown = static_cast<BYTE*>(std::realloc(m_buffer, size));
    // m_buffer is not yet overwritten, and realloc leaves the old block intact when it fails, so
    // the file keeps its contents.
    if (!grown) throw CMemoryException();
  } else {
    // An attached growable buffer is copied into one of our own; the caller keeps theirs.
    grown = static_cast<BYTE*>(std::malloc(size));
    if (!grown) throw CMemoryException();
    if (m_fileSize) std::memcpy(grown, m_buffer, m_fileSize);
    m_autoDelete = true;
  }
  m_buffer = grown;
  m_bufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // Seek may have put the position past the end; this test also keeps the subtraction below from
  // wrapping.
  if (m_position >= m_fileSize) return 0;
  size_t n = std::min<size_t>(count, m_fileSize - m_position);
  std::memcpy(buffer, m_buffer + m_position, n);
  m_position += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  // Returns before Grow, so writing nothing past the end does not lengthen the file.
  if (!count) return;
  Grow(m_position + count);
  // Fills the gap that a Seek past the end leaves: with size 10 and position 15, bytes 10 to 14
  // become zero. Grow has to come first, as the gap may lie beyond the old buffer.
  if (m_position > m_fileSize) std::memset(m_buffer + m_fileSize, 0, m_position - m_fileSize);
  std::memcpy(m_buffer + m_position, buffer, count);
  m_position += count;
  if (m_position > m_fileSize) m_fileSize = m_position;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == current ? static_cast<LONGLONG>(m_position)
                  : from == end   ? static_cast<LONGLONG>(m_fileSize)
                                  : 0;
  LONGLONG at = base + offset;
  // Tested while still signed; as a size_t a negative place would become a huge position. Going
  // past the end is allowed and allocates nothing until a write.
  if (at < 0) throw CFileException(CFileException::badSeek);
  m_position = static_cast<size_t>(at);
  return m_position;
}

void CMemFile::SetLength(ULONGLONG length) {
  Grow(static_cast<size_t>(length));
  // The buffer does not shrink with the file, so bytes from before an earlier cut may still lie
  // here and are cleared.
  if (length > m_fileSize) std::memset(m_buffer + m_fileSize, 0, length - m_fileSize);
  m_fileSize = static_cast<size_t>(length);
  if (m_position > m_fileSize) m_position = m_fileSize;
}

namespace wb {
// Reports failure by false instead of throwing; part of the data may have been written by then. A
// size of 0 succeeds without a call to write.
bool WriteFully(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too, since repeating it could loop forever.
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}
}  // namespace wb
