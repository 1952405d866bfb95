// Reading and writing module blobs.
#include "model/ModuleBlob.h"

#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "engine/BitmapStore.h"
#include "engine/EnginePhases.h"
#include "model/InstCustom.h"
#include "model/LoadProgress.h"
#include "platform/Archive.h"
#include "platform/File.h"

namespace wb {

std::unique_ptr<CInstCustom> ReadModuleBlob(std::span<const BYTE> bytes, CSynth* synth, WORD* headerTypeId,
                                            CInstCustom* parent) {
  if (bytes.size() < 8) throw std::runtime_error("Module Load: the data is too short for a module header");
  const unsigned version = bytes[4] | (bytes[5] << 8);
  if (headerTypeId) *headerTypeId = static_cast<WORD>(bytes[6] | (bytes[7] << 8));
  if (version > kCurrentFileVersion)
    throw std::runtime_error(FormatString("Module Load: file version %u is newer than this build reads (%u)", version,
                                          static_cast<unsigned>(kCurrentFileVersion)).str());
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, 4096);
  DWORD byteCount = 0;
  WORD skipped = 0;
  ar >> byteCount >> skipped >> skipped;
  auto module = std::make_unique<CInstCustom>(TypeIds::Custom, parent, Gdiplus::PointF(0, 0), synth);
  module->Load(ar, static_cast<int>(version));
  if (synth && PhasesOf(*synth).IsLoadStopped()) return module;  // ended early
  // Whatever the record did not read is damage, not padding.
  BYTE extra = 0;
  bool leftOver = true;
  try {
    ar >> extra;
  } catch (const CArchiveException&) {
    leftOver = false;
  }
  if (leftOver) throw std::runtime_error("Module Load: bytes are left over after the module record");
  return module;
}

std::vector<BYTE> WriteModuleBlob(CInstCustom& module, WORD headerTypeId) {
  CMemFile file(4096);
  {
    // A blob carries no bitmap table: its savers write pictures, not table positions.
    const bool byReference = BitmapsByReference();
    SetBitmapsByReference(false);
    CArchive ar(&file, CArchive::store, 4096);
    try {
      module.Save(ar);  // the module's type id, then the body
      ar.Close();
    } catch (...) {
      SetBitmapsByReference(byReference);
      throw;
    }
    SetBitmapsByReference(byReference);
  }
  const UINT bodySize = static_cast<UINT>(file.GetLength());
  std::vector<BYTE> bytes(6 + bodySize);
  for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(k)] = static_cast<BYTE>(bodySize >> (8 * k));
  bytes[4] = static_cast<BYTE>(kCurrentFileVersion & 0xFF);
  bytes[5] = static_cast<BYTE>(kCurrentFileVersion >> 8);
  file.SeekToBegin();
  if (bodySize) file.Read(bytes.data() + 6, bodySize);
  if (bodySize >= 2) {  // the module record begins with its type id
    bytes[6] = static_cast<BYTE>(headerTypeId & 0xFF);
    bytes[7] = static_cast<BYTE>(headerTypeId >> 8);
  }
  return bytes;
}

}  // namespace wb
