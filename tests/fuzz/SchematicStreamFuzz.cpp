// An exported schematic stream as the processor reads it, in run mode 3: plain, or in the ZIP
// container (told apart by "PK"), then the plug-in header, the font and bitmap tables, the
// module and the item paths. The checks: the container's content, zipped again and unzipped,
// gives the same bytes; any stream reads or is refused with a clear error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/CompressedSchematicArchive.h"
#include "model/InstCustom.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RunMode.h"
#include "startup/ExportedSchematic.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wb::ScopedRunMode mode(3);
  std::vector<BYTE> stream(data, data + size);
  if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
    if (wb::fuzz::Refuses([&] { stream = UnzipSchematic(data, size); })) return 0;
    std::vector<BYTE> again;
    const std::vector<BYTE> zipped = ZipSchematic(stream.data(), stream.size(), 5);
    if (wb::fuzz::Refuses([&] { again = UnzipSchematic(zipped.data(), zipped.size()); }))
      wb::fuzz::Broken("a container written from a read one does not read");
    wb::fuzz::ExpectSameBytes(stream, again, "a container zipped again holds other bytes");
  }
  CMemFile file(stream.data(), static_cast<UINT>(stream.size()), 0);
  wb::ExportedSchematic schematic;
  wb::fuzz::Refuses([&] {
    CArchive ar(&file, CArchive::load, 4096);
    wb::ReadExportedSchematic(ar, schematic);
  });
  return 0;
}
