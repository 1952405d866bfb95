// A product file as start-up reads it, in run mode 3: the archive appended to the library,
// found from the end, its whole directory checked, the entries kept in memory extracted and the
// schematic's plug-in header read, plain or in the ZIP container. Entries that start-up writes
// to files or loads as libraries are not extracted here: a library taken from the input would
// run its own code. The checks: a directory that passes leaves every entry inside the file's
// data and every file entry a safe relative name, and a header that reads, written and read
// again, writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RunMode.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportedSchematic.h"
#include "startup/PluginHeader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::vector<BYTE> WriteHeader(const CPluginHeader& header) {
  return wb::test::StoreBytes([&](CArchive& ar) { WritePluginHeader(ar, header); });
}

void CheckHeader(std::vector<BYTE>& schematic) {
  CMemFile memory(schematic.data(), static_cast<UINT>(schematic.size()), 0);
  CPluginHeader header;
  if (wb::fuzz::Refuses([&] { wb::ReadSchematicHeader(&memory, header); })) return;
  std::vector<BYTE> first = WriteHeader(header);
  CMemFile again(first.data(), static_cast<UINT>(first.size()), 0);
  CPluginHeader reread;
  if (wb::fuzz::Refuses([&] { wb::ReadSchematicHeader(&again, reread); })) wb::fuzz::Broken("a written header does not read");
  wb::fuzz::ExpectSameBytes(first, WriteHeader(reread), "a reread header writes other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wb::ScopedRunMode mode(3);
  std::vector<BYTE> bytes(data, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
  std::vector<CArchiveDirEntry> entries;
  if (!ReadArchiveDirectory(file, entries)) return 0;
  for (const CArchiveDirEntry& entry : entries) {
    if (static_cast<uint64_t>(entry.m_offset) + entry.m_size > size) wb::fuzz::Broken("a checked entry lies outside the file");
    std::vector<CString> parts;
    const bool toFile = entry.m_storageFlag != kStoreInMemory && entry.m_storageFlag != kStoreAsLibrary;
    if (toFile && !SplitArchiveEntryName(entry.m_name, parts))
      wb::fuzz::Broken("a checked file entry has an unsafe name");
    if (entry.m_storageFlag != kStoreInMemory) continue;
    CAppendedArchiveContents contents;
    if (wb::fuzz::Refuses([&] { ExtractArchiveEntry(contents, file, entry, CString()); })) continue;
    for (CArchiveMemoryEntry& extracted : contents.m_memoryEntries)
      if (extracted.m_type == kArchiveEntrySchematic) CheckHeader(extracted.m_data);
  }
  return 0;
}
