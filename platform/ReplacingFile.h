// CReplacingFile: writes a file beside its destination under a temporary name and puts it in
// place with one rename when it is committed, so that a reader never sees a half-written file and
// a failed write leaves the earlier file as it was. Destroyed without Commit, the temporary file
// is removed.
#pragma once

#include <cstddef>
#include <string>

class CReplacingFile {
 public:
  CReplacingFile() = default;
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile() { Abort(); }

  // Creates the temporary file in the destination's folder; false (with errno set) when it cannot.
  bool Open(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  // Writes all bytes; false on a write error (the file stays open so that it can be aborted).
  bool Write(const void* bytes, size_t count);
  // Writes the bytes at an absolute offset (for headers whose sizes are known at the end).
  bool WriteAt(size_t offset, const void* bytes, size_t count);
  // Closes the temporary file and renames it over the destination; false when either fails (the
  // temporary file is then removed).
  bool Commit();
  // Closes and removes the temporary file; nothing when no file is open.
  void Abort();
  // errno of the last failure, 0 when none.
  int LastError() const { return m_error; }

 private:
  int m_fd = -1;
  int m_error = 0;
  std::string m_path;
  std::string m_temp;
};
