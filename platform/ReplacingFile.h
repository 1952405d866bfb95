// CReplacingFile: writes a file beside its destination under a temporary name and puts it in
// place with one rename when it is committed, after the bytes have reached the disk (fsync), so
// that a reader never sees a half-written file and a failed write (a full disk, a quota, an I/O
// error) leaves the earlier file as it was. Destroyed without Commit, the temporary file is
// removed.
//
// What the destination is decides how it is written:
// - a regular file, or nothing yet: replaced (made) as above; a replaced file keeps its
//   permission bits (and, for root, its owner and group); a file the user may not write (made
//   read-only) is refused at Open ("Permission denied"), as a write into it would be;
// - a symbolic link: the file it leads to (through every link of a chain, a relative link read
//   from the link's own folder) is written as above, and the link stays a link;
// - a character device or a pipe (/dev/null, a terminal, a FIFO): written through as such, never
//   replaced; the bytes are held until Commit and then written in one go, so that an aborted
//   write sends nothing and WriteAt works on a stream that cannot seek;
// - anything else (a folder, a block device, a socket): refused at Open, with the reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CReplacingFile {
 public:
  CReplacingFile() = default;
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile() { Abort(); }

  // Creates the temporary file in the destination's folder (or opens a device or pipe to write
  // through); false (with LastError and Why set) when it cannot.
  bool Open(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  // Writes all bytes; false on a write error (the file stays open so that it can be aborted).
  bool Write(const void* bytes, size_t count);
  // Writes the bytes at an absolute offset (for headers whose sizes are known at the end).
  bool WriteAt(size_t offset, const void* bytes, size_t count);
  // Flushes the temporary file to the disk, closes it and renames it over the destination (a
  // device or pipe: writes the held bytes to it); false when any step fails (the temporary file
  // is then removed and the destination is as it was).
  bool Commit();
  // Closes and removes the temporary file; nothing when no file is open.
  void Abort();
  // errno of the last failure, 0 when none.
  int LastError() const { return m_error; }
  // Why the last failure happened, in a few words: the system's reason ("No space left on
  // device"), or why a destination is refused ("it is a folder"); empty when none.
  std::string Why() const;
  // The file that is written: the destination itself, or where its symbolic links lead.
  const std::string& Target() const { return m_path; }

 private:
  bool Fail(int error, const char* why = nullptr);

  int m_fd = -1;
  int m_error = 0;
  std::string m_why;
  std::string m_path;
  std::string m_temp;
  bool m_through = false;     // a device or pipe, written at Commit from m_held
  std::vector<char> m_held;   // its bytes
};

namespace wb {
// Writes `count` bytes as the whole of the file at `path` through a CReplacingFile; false when it
// cannot, with the reason in `why` (when given).
bool ReplaceFileWith(const std::string& path, const void* bytes, size_t count, std::string* why = nullptr);
// Copies the file at `source` (its bytes) to `target` through a CReplacingFile; false when it
// cannot, with the reason in `why` (naming the file that could not be read or written).
bool ReplaceFileWithCopy(const std::string& target, const std::string& source, std::string* why = nullptr);
}  // namespace wb
