// The archive appended to a product's own file (the plug-in library, an exported program): the
// schematic, extension module libraries, the Ruby library files and the certificate file,
// found from the end of the file, so nothing else in the file needs to know about it.
//
// Layout (u32 little-endian numbers, absolute offsets):
//   the file's own contents, unchanged;
//   the entry data blocks in the order of addition, each scrambled, no padding;
//   the directory, one record per entry in the same order:
//     u32 storage flag (1 keep in memory, 2 load as a library from memory, other: write to a
//     file), u32 offset, u32 size, the name's bytes (ANSI, no terminator, "\" separates a
//     sub-path), u32 name length, u32 type;
//   the trailer: u32 entry count, then "VQZR" as the file's last four bytes.
//
// Entry types: 0 the exported schematic stream "mod.wbsc" (flag 1), 1 a module library kept in
// memory (flag 1), 2 a module library written as a file (flag 0), 3 a Ruby library file
// (flag 0, named by its relative path), 4 "cert.pem" (flag 0), 5 the sequencer's tracks "seq.wbsq"
// (flag 1, components/media/sequencer/SeqProductEntry.h), 6 a program's icon "icon.ico" (flag 1;
// a Linux program file has no icon resources), 7 a resource of the product's own file named
// "TYPE\NAME" (flag 1): the "WAVE" and "WAV" sounds that the wave reader opens by name, which a
// Windows product's file would hold as resources.
//
// The reader checks the whole directory before it extracts anything: a count, name length,
// offset or size that points outside the file (or into the directory), and a file entry whose
// name is absolute or climbs out with "..", make the archive damaged, and then nothing is
// extracted. Files are created below the target folder by walking it with openat and
// O_NOFOLLOW, so a link planted in the folder never redirects a write outside it.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

struct MemoryDll;

// Entry types and storage flags.
constexpr int kArchiveEntrySchematic = 0;
constexpr int kArchiveEntryModuleMemory = 1;
constexpr int kArchiveEntryModuleFile = 2;
constexpr int kArchiveEntryRubyFile = 3;
constexpr int kArchiveEntryCertificate = 4;
constexpr int kArchiveEntrySequencer = 5;
constexpr int kArchiveEntryIcon = 6;
constexpr int kArchiveEntryResource = 7;
constexpr int kStoreInMemory = 1;
constexpr int kStoreAsLibrary = 2;
constexpr int kStoreAsFile = 0;

struct CArchiveDirEntry {
  CString m_name;
  int m_type = 0;
  CFile* m_source = nullptr;  // writer only
  DWORD m_offset = 0;
  DWORD m_size = 0;
  bool m_ownsSource = false;  // writer only: the entry closes and deletes its source
  int m_storageFlag = 0;
};

struct CArchiveMemoryEntry {
  CString m_name;
  int m_type = 0;
  std::vector<BYTE> m_data;  // unscrambled; the bytes read
};

struct CArchiveLibraryEntry {
  CString m_name;
  int m_type = 0;
  MemoryDll* m_handle = nullptr;  // null when the library could not be loaded
};

// What the reader hands to start-up.
struct CAppendedArchiveContents {
  std::vector<CArchiveMemoryEntry> m_memoryEntries;
  std::vector<CArchiveLibraryEntry> m_libraryEntries;
};

// Reads the archive of `filePath` and extracts every entry as its storage flag says, files
// into `tempFolder`. False when the file cannot be opened, has no archive, counts no entry or
// its directory is damaged; `reason` (when given) then says which. Never throws.
bool ReadAppendedArchive(CAppendedArchiveContents& results, const CString& filePath, const CString& tempFolder,
                         CString* reason = nullptr);
// The entry count of the trailer, or 0 when the file does not end in "VQZR".
int ReadArchiveTrailer(CFile& file);
// The directory, in reverse file order (the order extraction runs in). False for a count of 0
// or less and for a damaged directory (with the reason when asked for).
bool ReadArchiveDirectory(CFile& file, std::vector<CArchiveDirEntry>& entries, CString* reason = nullptr);
// Extracts one entry of a checked directory.
void ExtractArchiveEntry(CAppendedArchiveContents& results, CFile& file, const CArchiveDirEntry& entry,
                         const CString& tempFolder);

// Whether an entry name is a safe relative path (no absolute path, drive, empty name, "." or
// ".." element); `parts` gets its elements ("\" and "/" both separate).
bool SplitArchiveEntryName(const CString& name, std::vector<CString>& parts);

// Entry contents are scrambled byte by byte: byte i is rotated within its 8 bits by the i % 4th
// amount of a fixed table, left when writing, right when reading. This is obfuscation, not
// protection; the table is part of the file format that products and readers share.
void ScrambleArchiveBytes(BYTE* data, size_t size);
void UnscrambleArchiveBytes(BYTE* data, size_t size);

// Builds a product file: a copy of a source file with an archive appended.
class CArchiveWriter {
 public:
  enum Result { kDone = 0, kNothingToWrite = 1, kCopyFailed = 2, kFileError = 3 };

  CArchiveWriter(const CString& sourcePath, const CString& workFolder);
  ~CArchiveWriter();
  CArchiveWriter(const CArchiveWriter&) = delete;
  CArchiveWriter& operator=(const CArchiveWriter&) = delete;

  // Adds the file at `path` (opened now, kept open until the writer goes); false when it
  // cannot be opened.
  bool AddFile(const CString& name, int type, int storageFlag, const CString& path);
  // Adds the contents of the caller's open file, which stays open until Finish returns.
  bool AddData(const CString& name, int type, int storageFlag, CFile* file);
  // Writes the source file with the archive appended to `targetPath` through a work file in the
  // work folder (which is removed in every outcome); the product takes the target's place only
  // when whole, so that a failure leaves the target as it was (Why says what failed).
  int Finish(const CString& targetPath);
  // Why Finish failed, with the system's reason ("cannot write PATH: No space left on device");
  // empty when it did not.
  const std::string& Why() const { return m_why; }
  // Appends the entry blocks, the directory and the trailer at the file's current position:
  // 0, or 3 on a read or write error.
  int WriteEntries(CFile& file);

  const std::vector<CArchiveDirEntry>& GetEntries() const { return m_entries; }

 private:
  CString m_sourcePath;
  CString m_workFolder;
  std::vector<CArchiveDirEntry> m_entries;
  std::string m_why;
};
