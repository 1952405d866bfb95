/*
 * Saves and restores track records as one self-contained block of bytes. Writing walks the module
 * tree, pairs each sequenceable component with its path below the top module and stores its record
 * behind a byte count. Reading resolves the path again and hands the record to the component found
 * there. One media numbering spans the whole pass in both directions, so records have to be read
 * in the order they were written.
 */
#include "components/media/sequencer/SeqProductEntry.h"

#include <cstring>

#include "components/media/presets/InstPresetValue.h"
#include "components/media/sequencer/SeqMedia.h"
#include "engine/Sequencer.h"
#include "model/FileVersion.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

namespace wb {

namespace {
constexpr char kMagic[4] = {'W', 'b', 'S', 'q'};
constexpr UINT kMaxRecord = 1u << 30;
}  // namespace

// A component that is itself an ISeqIO is returned directly, while the two preset kinds hand out a
// separate track part that the first cast would miss. A null component falls through the casts to
// null.
ISeqIO* SeqIOOf(CInst* component) {
  if (auto* io = dynamic_cast<ISeqIO*>(component)) return io;
  if (auto* f = dynamic_cast<CInstPresetFloat*>(component)) return f->GetTrackIO();
  if (auto* b = dynamic_cast<CInstPresetBool*>(component)) return b->GetTrackIO();
  return nullptr;
}

namespace {
// Every component below the module (modules included) whose sequencer part is on the sequencer.
void Collect(CInstCustom& module, CInstCustom& top, std::vector<std::pair<std::vector<int>, ISeqIO*>>& out) {
  for (CInst* component : module.GetContents()->GetComponents()) {
    if (ISeqIO* io = SeqIOOf(component)) {
      std::vector<int> path;
      // A component for which no path can be built is left out here, so the count written later
      // matches the records that follow.
      if (BuildItemPath(&top, component, path)) out.emplace_back(std::move(path), io);
    }
    if (auto* inner = dynamic_cast<CInstCustom*>(component)) Collect(*inner, top, out);
  }
}
}  // namespace

std::vector<BYTE> WriteSequencerEntry(CSynth& engine, CInstCustom& top) {
  std::vector<std::pair<std::vector<int>, ISeqIO*>> tracks;
  Collect(top, top, tracks);
  CMemFile file(4096);
  {
    CArchive ar(&file, CArchive::store);
    CSeqMediaNumbering numbering;
    ar.Write(kMagic, 4);
    ar << static_cast<WORD>(GetCurrentFileVersion()) << static_cast<int32_t>(tracks.size());
    for (auto& [path, io] : tracks) {
      ar << static_cast<int32_t>(path.size());
      for (int entry : path) ar << static_cast<int32_t>(entry);
      // The record goes to a memory file of its own first, because its byte count has to precede
      // it. Closing the inner archive flushes it, so that must happen before the length is taken.
      CMemFile record(4096);
      {
        CArchive inner(&record, CArchive::store);
        io->SaveTrack(inner, &engine);
        inner.Close();
      }
      ar << static_cast<DWORD>(record.GetLength());
      ar.Write(record.GetData(), static_cast<UINT>(record.GetLength()));
    }
    ar.Close();
  }
  return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

bool ApplySequencerEntry(CSynth& engine, CInstCustom& top, const std::vector<BYTE>& entry, CString* reason) {
  try {
    std::vector<BYTE> copy = entry;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()), 0);
    CArchive ar(&file, CArchive::load);
    CSeqMediaNumbering numbering;
    char magic[4] = {};
    ar.ReadExact(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0) throw CArchiveException(CArchiveException::badSchema);
    WORD version = 0;
    int32_t count = 0;
    ar >> version >> count;
    if (version < 164 || version > GetCurrentFileVersion() || count < 0)
      throw CArchiveException(CArchiveException::badSchema);
    for (int32_t i = 0; i < count; ++i) {
      const std::vector<int> path = ReadItemPath(ar);
      DWORD length = 0;
      ar >> length;
      // Checked before the allocation: a record cannot be longer than the entry that holds it, so
      // in a 500-byte entry a count of 600 is refused without reserving memory.
      if (length > kMaxRecord || length > copy.size()) throw CArchiveException(CArchiveException::endOfFile);
      std::vector<BYTE> record(length);
      ar.ReadExact(record.data(), length);
      ISeqIO* io = SeqIOOf(ResolveItemPath(&top, path));
      // The record's bytes are already consumed at this point, so the outer archive stands at the
      // next path.
      if (!io) continue;
      CMemFile recordFile(record.data(), length, 0);
      CArchive inner(&recordFile, CArchive::load);
      io->LoadTrack(inner, version, &engine);
    }
    return true;
  } catch (const std::exception& e) {
    if (reason) *reason = CString("the sequencer entry is damaged: ") + e.what();
  } catch (const CString& text) {
    if (reason) *reason = CString("the sequencer entry is damaged: ") + text;
  }
  return false;
}

}  // namespace wb
