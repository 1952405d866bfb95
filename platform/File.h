// CFile over a POSIX file descriptor, and CMemFile, a growable file in memory. Both are the
// byte streams under CArchive; failures throw CFileException (CMemoryException when a memory
// file that may not grow is written past its end).
#pragma once

#include "platform/CString.h"
#include "platform/Exceptions.h"
#include "platform/WinTypes.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  // Opens at once; throws CFileException on failure.
  CFile(const char* path, UINT flags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; on failure fills the exception (when given) and returns FALSE.
  virtual BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG length);
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  virtual void Close();
  virtual void Abort();
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  CString GetFilePath() const { return m_path; }
  bool IsOpen() const { return m_fd >= 0; }

 protected:
  int m_fd = -1;
  CString m_path;
};

class CMemFile : public CFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  // Works on the given buffer; with growBytes 0 it never grows (and never frees the buffer).
  CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
  // Hands the buffer to the caller (free it with free()) and leaves the file empty.
  BYTE* Detach();

  BOOL Open(const char*, UINT, CFileException* = nullptr) override { return FALSE; }
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetLength() const override { return m_fileSize; }
  void SetLength(ULONGLONG length) override;
  ULONGLONG GetPosition() const override { return m_position; }
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }

  // The bytes written so far (valid until the next write).
  const BYTE* GetData() const { return m_buffer; }

 private:
  void Grow(size_t needed);

  BYTE* m_buffer = nullptr;
  size_t m_bufferSize = 0;
  size_t m_fileSize = 0;
  size_t m_position = 0;
  UINT m_growBytes = 1024;
  bool m_autoDelete = true;
};

namespace wb {
// Writes all of `size` bytes to a POSIX descriptor, going on after short writes and EINTR;
// false on an error.
bool WriteFully(int fd, const void* data, size_t size);
}  // namespace wb
