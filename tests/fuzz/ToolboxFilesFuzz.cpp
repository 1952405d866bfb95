// The toolbox's readers of outside files: a module file's header (after its version check) and a
// tag file. The first byte picks the reader; any bytes read or are refused without a crash, and a
// header that reads has no more connector types or tags than the bytes could hold.
#include <cstddef>
#include <cstdint>

#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/fuzz/FuzzSupport.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/ToolboxTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool tags = data[0] & 1;
  ++data;
  --size;
  if (tags) {
    ToolboxTagFile file;
    if (ParseToolboxTagFile(data, size, file) && file.typeIds.size() + file.paths.size() > size)
      wb::fuzz::Broken("a tag file lists more records than its bytes hold");
    return 0;
  }
  CMemFile memory(const_cast<BYTE*>(data), static_cast<UINT>(size));
  try {
    CArchive ar(&memory, CArchive::load, 4096);
    WORD version = 0;
    ar >> version;
    if (version < wb::kOldestModuleFileVersion || version > 175) return 0;
    ModuleFileHeader header;
    ReadModuleFileHeader(ar, version, header);
    if (header.connectorTypes.size() * 4 > size || header.tags.size() > size)
      wb::fuzz::Broken("a header lists more than its bytes hold");
  } catch (const CArchiveException&) {
  }
  return 0;
}
