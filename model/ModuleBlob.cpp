// Reading and writing module blobs.
#include "model/ModuleBlob.h"

#include <optional>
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

namespace {

// The engine's save state of an ordinary save for the life of the object, restored after: a
// blob written while an export saves (its progress lets the window's messages run) holds the
// code texts and every module, as any other blob.
class COrdinarySaveState {
 public:
  explicit COrdinarySaveState(CSynth* synth) : m_phases(synth ? &PhasesOf(*synth) : nullptr) {
    if (!m_phases) return;
    m_exclusion.emplace(*m_phases, &CEnginePhases::IsExportExclusion, &CEnginePhases::SetExportExclusion, false);
    m_serialising.emplace(*m_phases, &CEnginePhases::IsSerialising, &CEnginePhases::SetSerialising, false);
    m_exporting.emplace(*m_phases, &CEnginePhases::GetExportFlag, &CEnginePhases::SetExportFlag, false);
    m_codeTarget = m_phases->GetSaveCodeTarget();
    m_phases->SetSaveCodeTarget(0);
  }
  ~COrdinarySaveState() {
    if (m_phases) m_phases->SetSaveCodeTarget(m_codeTarget);
  }
  COrdinarySaveState(const COrdinarySaveState&) = delete;
  COrdinarySaveState& operator=(const COrdinarySaveState&) = delete;

 private:
  CEnginePhases* m_phases;
  std::optional<CScopedPhaseFlag> m_exclusion, m_serialising, m_exporting;
  int m_codeTarget = 0;
};

}  // namespace

std::vector<BYTE> WriteModuleBlob(CInstCustom& module, WORD headerTypeId) {
  const COrdinarySaveState ordinary(module.GetSynth());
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
