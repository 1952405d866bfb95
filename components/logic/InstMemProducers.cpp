// The memory block producers.
#include "components/logic/InstMemProducers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
// Larger than any block a schematic keeps (1 GiB): a saved length beyond it is a damaged record.
constexpr int kMaxSavedLength = 1 << 30;
}  // namespace

// The block is made only once its memory exists, so a caller can test either pointer for success.
// The caller owns the pair.
wb::OwnedMemBlock CInstMemProducer::MakeBlock(int bytes, int channels) {
  wb::OwnedMemBlock made;
  if (bytes <= 0) return made;
  made.memory = wb::AllocateBlockMemory(static_cast<size_t>(bytes));
  if (made.memory) made.block = new CMemBlock(made.memory, bytes, channels);
  return made;
}

// Passing an empty pair leaves the output without a block, and the trigger still goes out so
// receivers learn of it.
void CInstMemProducer::Replace(wb::OwnedMemBlock next, DWORD triggerId) {
  wb::ReplaceMemBlock(m_current, next, [&] {
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
  });
}

// --- CInstMemCreate ---

CInstMemCreate::CInstMemCreate(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstMemProducer(typeId, parent, position) {
  QueueForAfterLoad();
}

// Input 1 makes a new block, 2 drops the current one and 3 changes its channel count. A new size
// at input 0 waits for the next trigger at input 1.
void CInstMemCreate::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CConnectorIn* stereo = GetInput(3);
  switch (inIndex) {
    case 1: {
      CConnectorIn* size = GetInput(0);
      const int bytes = size ? size->GetInt(NewTriggerId()) : 0;
      const int channels = stereo && stereo->GetBoolean(triggerId) ? 2 : 1;
      // A size of 0 or less gives an empty pair, so the current block is dropped here too.
      Replace(MakeBlock(bytes, channels), triggerId);
      break;
    }
    case 2:
      Replace(wb::OwnedMemBlock(), triggerId);
      break;
    case 3:
      if (m_current.block) {
        const int channels = stereo && stereo->GetBoolean(triggerId) ? 2 : 1;
        // Changing the channel count keeps the contents: a new CMemBlock is laid over the same
        // memory with the same length.
        wb::OwnedMemBlock next{new CMemBlock(m_current.memory, m_current.block->GetLength(), channels), m_current.memory};
        Replace(next, triggerId);
      }
      break;
    default:
      break;
  }
}

void CInstMemCreate::AfterLoad() {
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

void CInstMemCreate::LoadData(CArchive& ar, int fileVersion) {
  int length = 0;
  int channels = 1;
  ar >> length;
  // SaveData writes a lone 0 for no block, so the channel count must not be read here.
  if (length == 0) return;
  // Older records have no channel count and are taken as mono.
  if (fileVersion >= 106) ar >> channels;
  // Refused before anything is allocated: a damaged length would ask for gigabytes.
  if (length < 0 || length > kMaxSavedLength)
    throw std::runtime_error(FormatString("Schematic Load: damaged memory block length (%d)", length).str());
  // Read into a local pair first: if the contents end early, this pair is freed and m_current is
  // still the block from before.
  wb::OwnedMemBlock loaded = MakeBlock(length, channels);
  if (!loaded.block) throw std::runtime_error("Schematic Load: no memory for a memory block");
  try {
    if (ar.Read(loaded.memory, static_cast<UINT>(length)) != static_cast<UINT>(length))
      throw std::runtime_error("Schematic Load: a memory block's contents end early");
  } catch (...) {
    wb::DestroyMemBlock(loaded);
    throw;
  }
  // No trigger goes out here; AfterLoad announces the loaded block.
  wb::DestroyMemBlock(m_current);
  m_current = loaded;
}

void CInstMemCreate::SaveData(CArchive& ar) {
  if (!m_current.block) {
    ar << 0;
    return;
  }
  ar << m_current.block->GetLength() << m_current.block->GetKind();
  ar.Write(m_current.memory, static_cast<UINT>(m_current.block->GetLength()));
}

// --- CInstMemSection ---

void CInstMemSection::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // Source, offset and length are pulled together on a trigger at input 3; changing them alone
  // does nothing.
  if (inIndex != 3) return;
  CConnectorIn* sourceIn = GetInput(0);
  CMemBlock* source = sourceIn ? sourceIn->R2L_GetMemArray(triggerId) : nullptr;
  const int offset = std::max(0, GetInput(1) ? GetInput(1)->GetInt(triggerId) : 0);
  int length = GetInput(2) ? GetInput(2)->GetInt(triggerId) : 0;
  wb::OwnedMemBlock next;
  // An offset at or past the end, or a missing source, leaves next empty, and Replace then clears
  // the output.
  if (source && source->GetData() && offset < source->GetLength()) {
    const int rest = source->GetLength() - offset;
    // A length of 0 or less means up to the end, and a longer one is cut: with 100 bytes and
    // offset 80, a length of 50 becomes 20.
    if (length <= 0 || length > rest) length = rest;
    // The bytes are copied, so the section does not need the source afterwards and need not
    // register with it.
    next = MakeBlock(length, source->GetKind());
    if (next.block) std::memcpy(next.memory, source->GetBytes() + offset, static_cast<size_t>(length));
  }
  Replace(next, triggerId);
}

// --- the array-to-block kinds ---

CInstArrayToMem::CInstArrayToMem(int typeId, CInstCustom* parent, Gdiplus::PointF position, Form form)
    : CInstMemProducer(typeId, parent, position), m_form(form) {
  QueueForAfterLoad();
}

// A missing, empty or oversized array leaves next empty, so the old block is dropped rather than
// kept with stale values.
void CInstArrayToMem::L2R_TriggerId(DWORD triggerId, WORD) {
  CConnectorIn* input = GetInput(0);
  wb::OwnedMemBlock next;
  if (input && m_form == Form::FloatsFromFloats) {
    // The limit of 2^28 elements keeps the byte count below 2^30, inside an int.
    if (wb::FloatArray* floats = input->GetFloatArray(triggerId); floats && !floats->empty() && floats->size() < kMaxSavedLength / 4) {
      next = MakeBlock(static_cast<int>(floats->size() * 4), 1);
      if (next.block) std::memcpy(next.memory, floats->data(), floats->size() * 4);
    }
  } else if (input) {
    if (wb::IntArray* ints = input->GetIntArray(triggerId); ints && !ints->empty() && ints->size() < kMaxSavedLength / 4) {
      next = MakeBlock(static_cast<int>(ints->size() * 4), 1);
      if (next.block) {
        if (m_form == Form::IntsFromInts) {
          std::memcpy(next.memory, ints->data(), ints->size() * 4);
        } else {
          float* out = static_cast<float*>(next.memory);
          // Converts the value, not the bits: 3 becomes 3.0f. Integers beyond 2^24 may be rounded,
          // as a float holds 24 significant bits.
          for (size_t k = 0; k < ints->size(); ++k) out[k] = static_cast<float>((*ints)[k]);
        }
      }
    }
  }
  Replace(next, triggerId);
}
