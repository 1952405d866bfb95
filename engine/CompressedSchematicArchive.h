// The compressed form of a schematic stream: a ZIP container with one entry, "schematic.vqzm",
// whose content is the plain stream. CCompressedSchematicArchive gives its callers an ordinary
// archive either way: loading unzips the first entry (index 0, whatever its name) into a memory
// file and reads from there; storing writes into a memory file and zips it on Close. Readers
// tell the two forms apart by the first two bytes: "PK" is the container (IsZipFile,
// IsZipStream).
//
// The ZIP work is libzip's, and every one of its results is checked: a container that cannot
// be opened, holds no entry or cannot be read makes the constructor throw, and a container that
// cannot be written makes Close throw, both std::runtime_error with the reason. Nothing reaches
// the target before Close. File names are passed to the file system as they are (Linux file
// names are bytes already).
#pragma once

#include <memory>

#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/File.h"

class CCompressedSchematicArchive {
 public:
  static constexpr const char* kEntryName = "schematic.vqzm";
  static constexpr UINT kGrowBytes = 2000000;

  // Over a ZIP file by name.
  CCompressedSchematicArchive(const CString& fileName, bool loading, int level);
  // Over an open file: loading reads its bytes from the current position to the end; storing
  // writes the container at the file's current position on Close. The file stays the caller's.
  CCompressedSchematicArchive(CFile* file, bool loading, int level);
  // Abandons a store that was not closed (nothing is written) and closes a load.
  ~CCompressedSchematicArchive();
  CCompressedSchematicArchive(const CCompressedSchematicArchive&) = delete;
  CCompressedSchematicArchive& operator=(const CCompressedSchematicArchive&) = delete;

  // Storing: compresses what was written into the container and writes it out. Then (in every
  // mode) closes the archive and the memory file. Call once; later calls do nothing.
  void Close();
  // Closes without writing anything (a store abandoned after an error).
  void Abort();

  CArchive& GetArchive() { return *m_archive; }
  bool IsLoading() const { return m_loading; }

 private:
  void OpenArchive();
  void LoadZipBytes(const BYTE* data, size_t size);
  std::vector<BYTE> BuildZip() const;

  CString m_fileName;
  bool m_loading;
  int m_level;
  CFile* m_file = nullptr;  // the target or source of the second form
  CMemFile m_memFile{kGrowBytes};
  std::unique_ptr<CArchive> m_archive;
  bool m_closed = false;
};

// The plain stream inside a container held in memory (the first entry); throws
// std::runtime_error as the constructor above does.
std::vector<BYTE> UnzipSchematic(const BYTE* data, size_t size);
// A container holding `size` bytes as its single entry "schematic.vqzm", at the level given.
std::vector<BYTE> ZipSchematic(const BYTE* data, size_t size, int level);
