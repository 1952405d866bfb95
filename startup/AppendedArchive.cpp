/*
 * Appends named entries to a copy of a template file and reads them back from such a file. The
 * data blocks come first, then one directory record per entry, then the entry count and a
 * four-byte marker, so the reader starts at the end and walks backwards without knowing the
 * template's length. The whole directory is checked before the first entry is extracted; the
 * storage flag then decides between a loaded library, a block in memory and a file below the
 * temporary folder. The writer gathers sources through AddFile and AddData, and Finish builds the
 * result in a work file before it replaces the target. Writer and reader must agree on field
 * order, byte order and rotation table, so a change to one needs the matching change in the other.
 */
#include "startup/AppendedArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/Debug.h"
#include "platform/File.h"
#include "platform/MemoryLibrary.h"
#include "platform/ReplacingFile.h"
#include "util/Folders.h"

namespace {

constexpr char kTrailerMagic[4] = {'V', 'Q', 'Z', 'R'};
// The rotation amounts of the scrambling, indexed by the byte's position modulo 4.
constexpr unsigned kRotations[4] = {3, 5, 2, 7};
// Longest entry name accepted; a larger name length is a damaged directory.
constexpr DWORD kMaxNameLength = 4096;

// The bits shifted out at the top come back at the bottom, so nothing is lost: 0x81 rotated by 3
// is 0x08 | 0x04 = 0x0C, and RotateRight by 3 gives 0x81 again.
BYTE RotateLeft(BYTE b, unsigned n) { return static_cast<BYTE>((b << n) | (b >> (8 - n))); }
BYTE RotateRight(BYTE b, unsigned n) { return static_cast<BYTE>((b >> n) | (b << (8 - n))); }

void SetReason(CString* reason, const CString& text) {
  if (reason) *reason = text;
}

DWORD ReadU32At(CFile& file, ULONGLONG position) {
  BYTE bytes[4];
  file.Seek(static_cast<LONGLONG>(position), CFile::begin);
  // A short read is thrown, not returned, because every 32-bit value is a possible result.
  if (file.Read(bytes, 4) != 4) throw CFileException(CFileException::endOfFile, 0, file.GetFilePath());
  return DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24;
}

void WriteU32(CFile& file, DWORD value) {
  // Lowest byte first whatever the machine's order, as ReadU32At expects: 0x01020304 is stored as
  // 04 03 02 01.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  file.Write(bytes, 4);
}

// Opens (or makes) every folder of `parts` but the last below `rootFd` without following a
// link, then creates the file; answers its descriptor or -1.
int CreateBelow(int rootFd, const std::vector<CString>& parts) {
  // Works on a duplicate, since the loop closes each folder once the next is open and the caller's
  // descriptor must stay open.
  int dirFd = ::dup(rootFd);
  if (dirFd < 0) return -1;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // A folder that exists is fine, as an earlier entry may have made it. EEXIST is also reported
    // for a file or a link of that name; the open below turns those down.
    if (::mkdirat(dirFd, parts[i], 0700) != 0 && errno != EEXIST) {
      ::close(dirFd);
      return -1;
    }
    const int next = ::openat(dirFd, parts[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dirFd);
    if (next < 0) return -1;
    dirFd = next;
  }
  // An existing file is emptied and written anew, while a link in the last place makes the open
  // fail. The new file is readable and writable by its owner only.
  const int fd = ::openat(dirFd, parts.back(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(dirFd);
  return fd;
}

}  // namespace

// The rotation depends on the position counted from `data`, so a block has to be handled whole, or
// in pieces that start at multiples of 4.
void ScrambleArchiveBytes(BYTE* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = RotateLeft(data[i], kRotations[i % 4]);
}

void UnscrambleArchiveBytes(BYTE* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = RotateRight(data[i], kRotations[i % 4]);
}

// Both kinds of slash separate parts: "a\b//c.txt" gives "a", "b" and "c.txt". When the answer is
// false, `parts` may hold the parts found before the refusal and must not be used.
bool SplitArchiveEntryName(const CString& name, std::vector<CString>& parts) {
  parts.clear();
  if (name.IsEmpty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.GetLength() >= 2 && name[1] == ':') return false;  // a drive ("C:...")
  CString part;
  // Runs one step past the end and treats that step as a separator, so that the last part is
  // stored too.
  for (int i = 0; i <= name.GetLength(); ++i) {
    const char c = i < name.GetLength() ? name[i] : '/';
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (part.IsEmpty()) continue;  // "a//b" is "a/b"
    if (part == "." || part == "..") return false;
    parts.push_back(part);
    part.Empty();
  }
  return !parts.empty();
}

int ReadArchiveTrailer(CFile& file) {
  const ULONGLONG length = file.GetLength();
  if (length < 8) return 0;
  char magic[4];
  file.Seek(static_cast<LONGLONG>(length - 4), CFile::begin);
  if (file.Read(magic, 4) != 4 || std::memcmp(magic, kTrailerMagic, 4) != 0) return 0;
  // A count of 0 is answered both for a file without the marker and for an archive with no
  // entries. A stored count of 0x80000000 or more turns negative, which ReadArchiveDirectory
  // reports separately.
  return static_cast<int>(ReadU32At(file, length - 8));
}

bool ReadArchiveDirectory(CFile& file, std::vector<CArchiveDirEntry>& entries, CString* reason) {
  const int count = ReadArchiveTrailer(file);
  if (count <= 0) {
    SetReason(reason, count == 0 ? "no archive (no trailer or no entry)" : "negative entry count");
    return false;
  }
  const ULONGLONG length = file.GetLength();
  // A record takes at least 20 bytes: five 32-bit fields and an empty name. A file of 108 bytes
  // can thus hold at most 5 records, and a larger count is refused before the walk begins.
  if (static_cast<ULONGLONG>(count) > (length - 8) / 20) {
    SetReason(reason, "the entry count does not fit the file");
    return false;
  }
  std::vector<CArchiveDirEntry> found;
  ULONGLONG d = 8;  // distance of the current record's end from the end of the file
  for (int i = 0; i < count; ++i) {
    if (d + 20 > length) {
      SetReason(reason, "the directory runs past the start of the file");
      return false;
    }
    CArchiveDirEntry entry;
    // Fields are read from the record's end towards its start. For the first record read, with a
    // 2-byte name, the type is 12 bytes before the file's end, the name length 16, the name 18,
    // the size 22 and the offset 26; `d` then becomes 30, where the storage flag starts.
    entry.m_type = static_cast<int>(ReadU32At(file, length - d - 4));
    const DWORD nameLength = ReadU32At(file, length - d - 8);
    if (nameLength > kMaxNameLength || d + 20 + nameLength > length) {
      SetReason(reason, "an entry name length points outside the file");
      return false;
    }
    std::vector<char> name(nameLength);
    file.Seek(static_cast<LONGLONG>(length - d - 8 - nameLength), CFile::begin);
    if (nameLength && file.Read(name.data(), nameLength) != nameLength) {
      SetReason(reason, "an entry name cannot be read");
      return false;
    }
    // The name ends at a zero byte; an empty name has no bytes at all.
    entry.m_name = nameLength ? CString(name.data(), static_cast<int>(strnlen(name.data(), nameLength))) : CString();
    entry.m_size = ReadU32At(file, length - d - nameLength - 12);
    entry.m_offset = ReadU32At(file, length - d - nameLength - 16);
    d += nameLength + 20;
    entry.m_storageFlag = static_cast<int>(ReadU32At(file, length - d));
    // The walk goes backwards, so the entries come out last written first. Of two file entries
    // with the same path, the one written first is extracted last and stays on disk.
    found.push_back(entry);
  }
  // Every data block lies before the directory.
  const ULONGLONG directoryStart = length - d;
  for (const CArchiveDirEntry& entry : found) {
    // Possible only now, as the directory's start is known after the last record. The sum is made
    // in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass.
    if (ULONGLONG{entry.m_offset} + entry.m_size > directoryStart) {
      SetReason(reason, "entry \"" + entry.m_name + "\" points outside the file's data");
      return false;
    }
    std::vector<CString> parts;
    // A flag that is neither of the two named ones means a file, so its name has to be a usable
    // relative path. Names of memory and library entries are only labels and are not checked.
    const bool toFile = entry.m_storageFlag != kStoreInMemory && entry.m_storageFlag != kStoreAsLibrary;
    if (toFile && !SplitArchiveEntryName(entry.m_name, parts)) {
      SetReason(reason, "entry \"" + entry.m_name + "\" names a path outside the temporary folder");
      return false;
    }
  }
  // The caller's list is replaced only on success; after a failure it still holds what it held
  // before.
  entries = std::move(found);
  return true;
}

void ExtractArchiveEntry(CAppendedArchiveContents& results, CFile& file, const CArchiveDirEntry& entry,
                         const CString& tempFolder) {
  std::vector<BYTE> data(entry.m_size);
  file.Seek(entry.m_offset, CFile::begin);
  const UINT got = entry.m_size ? file.Read(data.data(), entry.m_size) : 0;
  data.resize(got);
  if (entry.m_storageFlag == kStoreAsLibrary) {
    // Stored as it is, not scrambled.
    MemoryDll* handle = data.empty() ? nullptr : LoadDllFromMemory(data.data(), data.size());
    // Recorded even when the handle is null, so users of the list must test it.
    results.m_libraryEntries.push_back({entry.m_name, entry.m_type, handle});
    return;
  }
  if (data.empty()) return;  // nothing could be read: dropped
  UnscrambleArchiveBytes(data.data(), data.size());
  if (entry.m_storageFlag == kStoreInMemory) {
    results.m_memoryEntries.push_back({entry.m_name, entry.m_type, std::move(data)});
    return;
  }
  std::vector<CString> parts;
  // The parts are needed here, and the test also covers an entry that did not come through
  // ReadArchiveDirectory.
  if (!SplitArchiveEntryName(entry.m_name, parts)) return;
  // The temporary folder itself must be a real folder: if its last component is a link, the open
  // fails and the entry is skipped.
  const int rootFd = ::open(tempFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rootFd < 0) return;
  const int fd = CreateBelow(rootFd, parts);
  ::close(rootFd);
  if (fd < 0) {
    OutputDebugString("Appended archive: cannot create \"" + entry.m_name + "\"");
    return;  // skipped, as a file that cannot be created is
  }
  if (!wb::WriteFully(fd, data.data(), data.size())) OutputDebugString("Appended archive: cannot write \"" + entry.m_name + "\"");
  ::close(fd);
}

bool ReadAppendedArchive(CAppendedArchiveContents& results, const CString& filePath, const CString& tempFolder,
                         CString* reason) {
  try {
    CFile file;
    CFileException error;
    if (!file.Open(filePath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &error)) {
      SetReason(reason, CString("cannot open ") + filePath + ": " + error.what());
      return false;
    }
    std::vector<CArchiveDirEntry> entries;
    if (!ReadArchiveDirectory(file, entries, reason)) return false;
    for (const CArchiveDirEntry& entry : entries) ExtractArchiveEntry(results, file, entry, tempFolder);
    // True says that the directory was valid and the loop ran through; an entry whose file could
    // not be created does not change it. If an exception ends the loop early, `results` keeps the
    // entries added so far.
    return true;
  } catch (const std::exception& e) {
    SetReason(reason, CString("cannot read the archive: ") + e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// CArchiveWriter

CArchiveWriter::CArchiveWriter(const CString& sourcePath, const CString& workFolder)
    : m_sourcePath(sourcePath), m_workFolder(workFolder) {}

CArchiveWriter::~CArchiveWriter() {
  for (CArchiveDirEntry& entry : m_entries) {
    // Sources given to AddData belong to the caller, who must keep them alive until Finish has
    // read them.
    if (!entry.m_ownsSource) continue;
    entry.m_source->Abort();
    delete entry.m_source;
  }
}

bool CArchiveWriter::AddFile(const CString& name, int type, int storageFlag, const CString& path) {
  auto file = std::make_unique<CFile>();
  if (!file->Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return false;
  CArchiveDirEntry entry;
  entry.m_name = name;
  entry.m_type = type;
  // From here the entry owns the open file. It stays open until the writer is destroyed, because
  // its contents are not read before WriteEntries.
  entry.m_source = file.release();
  entry.m_ownsSource = true;
  entry.m_storageFlag = storageFlag;
  m_entries.push_back(entry);
  return true;
}

bool CArchiveWriter::AddData(const CString& name, int type, int storageFlag, CFile* file) {
  if (!file) return false;
  CArchiveDirEntry entry;
  entry.m_name = name;
  entry.m_type = type;
  entry.m_source = file;
  entry.m_storageFlag = storageFlag;
  m_entries.push_back(entry);
  return true;
}

int CArchiveWriter::WriteEntries(CFile& file) {
  try {
    for (CArchiveDirEntry& entry : m_entries) {
      // Offsets count from the start of the whole file, template included, so the caller has to
      // place `file` at its end first.
      const ULONGLONG offset = file.GetPosition();
      const ULONGLONG size = entry.m_source->GetLength();
      // A block at 0xFFFFFFF0 with 0x10 bytes is refused, as their sum is 0x100000000.
      if (offset + size > 0xFFFFFFFFull) return kFileError;  // offsets and sizes are 32-bit
      entry.m_offset = static_cast<DWORD>(offset);
      entry.m_size = static_cast<DWORD>(size);
      std::vector<BYTE> data(entry.m_size);
      // The source may have been left at another position, for instance at its end after the
      // caller filled it.
      entry.m_source->Seek(0, CFile::begin);
      if (entry.m_size && entry.m_source->Read(data.data(), entry.m_size) != entry.m_size) return kFileError;
      // A library entry is read back as it is stored, so it is stored as it is.
      if (entry.m_storageFlag != kStoreAsLibrary) ScrambleArchiveBytes(data.data(), data.size());
      file.Write(data.data(), entry.m_size);
    }
    // A second pass, because the directory needs the offsets and sizes that the first one sets.
    // The type comes last in each record, where the backward walk of ReadArchiveDirectory starts.
    for (const CArchiveDirEntry& entry : m_entries) {
      WriteU32(file, static_cast<DWORD>(entry.m_storageFlag));
      WriteU32(file, entry.m_offset);
      WriteU32(file, entry.m_size);
      file.Write(entry.m_name.GetString(), static_cast<UINT>(entry.m_name.GetLength()));
      WriteU32(file, static_cast<DWORD>(entry.m_name.GetLength()));
      WriteU32(file, static_cast<DWORD>(entry.m_type));
    }
    WriteU32(file, static_cast<DWORD>(m_entries.size()));
    file.Write(kTrailerMagic, sizeof kTrailerMagic);
  } catch (const CException& e) {
    m_why = e.what();
    return kFileError;
  }
  return kDone;
}

int CArchiveWriter::Finish(const CString& targetPath) {
  if (m_entries.empty()) return kNothingToWrite;
  // The work file gets a name of its own (mkstemp), so nothing else in the folder is touched.
  std::string pattern = AddTrailingSeparator(m_workFolder).str() + "tempdll-XXXXXX";
  // Creates the file as well as choosing its name, so the name stays taken after the descriptor is
  // closed and until the template is copied over it.
  const int workFd = ::mkstemp(pattern.data());
  if (workFd < 0) {
    m_why = "cannot make a work file in " + m_workFolder.str() + ": " + std::strerror(errno);
    return kCopyFailed;
  }
  ::close(workFd);
  const CString workPath(pattern);
  if (!wb::ReplaceFileWithCopy(workPath.str(), m_sourcePath.str(), &m_why)) {
    ::unlink(workPath);
    return kCopyFailed;
  }
  int result = kDone;
  {
    CFile work;
    CFileException error;
    // modeNoTruncate keeps the template's bytes; modeCreate without it would empty the copy that
    // the entries are to follow.
    if (!work.Open(workPath, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::typeBinary, &error)) {
      m_why = error.what();
      ::unlink(workPath);
      return kFileError;
    }
    try {
      work.SeekToEnd();
      result = WriteEntries(work);
      // Closed inside the try, so that an error on closing counts as a failed write and the target
      // is not replaced.
      work.Close();
    } catch (const CException& e) {
      m_why = e.what();
      result = kFileError;
    }
  }
  if (result != kDone) {
    // WriteEntries gives no reason when a size does not fit or a source reads short; this supplies
    // a general one.
    if (m_why.empty()) m_why = "cannot write " + workPath.str();
    ::unlink(workPath);
    return kFileError;
  }
  // The product keeps the template's permissions (a library stays loadable); it takes the
  // target's place only when whole, so that a failed write leaves an earlier product as it was.
  const bool copied = wb::ReplaceFileWithCopy(targetPath.str(), workPath.str(), &m_why);
  ::unlink(workPath);
  if (!copied) return kCopyFailed;
  struct stat st;
  // The mode comes from the template because mkstemp makes the work file private to its owner. The
  // mask drops the file type bits and keeps the permission, set-id and sticky bits.
  if (::stat(m_sourcePath, &st) == 0) ::chmod(targetPath, st.st_mode & 07777);
  return kDone;
}
