// Memory arrays: splitting a block, picking an element, the saved wave array.
#include "components/logic/InstMemArrays.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
// Beyond any wave array a schematic keeps: a saved count or length past these is damaged.
constexpr int kMaxSavedElements = 1 << 20;
// 2^28 floats are 2^30 bytes, so n * 4 in LoadData and the byte length in MakeElement still fit an
// int.
constexpr int kMaxSavedFloats = 1 << 28;

// Copies the samples out, so the result outlives the block. Bytes after the last whole float are
// dropped: a 10-byte block gives 2 floats.
std::vector<float> Floats(const CMemBlock* block) {
  std::vector<float> samples(static_cast<size_t>(block->GetLength() / 4));
  if (!samples.empty()) std::memcpy(samples.data(), block->GetData(), samples.size() * 4);
  return samples;
}
// Averages each left/right pair; an odd sample at the end is dropped, so 5 floats give 2.
std::vector<float> ToMono(const std::vector<float>& stereo) {
  std::vector<float> mono(stereo.size() / 2);
  for (size_t k = 0; k < mono.size(); ++k) mono[k] = (stereo[2 * k] + stereo[2 * k + 1]) * 0.5f;
  return mono;
}
std::vector<float> ToStereo(const std::vector<float>& mono) {
  std::vector<float> stereo(mono.size() * 2);
  for (size_t k = 0; k < mono.size(); ++k) stereo[2 * k] = stereo[2 * k + 1] = mono[k];
  return stereo;
}
}  // namespace

// --- CInstMemToMemArray ---

CInstMemToMemArray::~CInstMemToMemArray() {
  LeaveSource();
  Destroy(m_previous);
  Destroy(m_current);
}

// The caller's list is emptied before the first delete: a dying block tells its dependents, and
// one that asks for the list meanwhile must not find dying views in it. clear() is needed because
// a moved-from list has unspecified contents.
void CInstMemToMemArray::Destroy(wb::MemBlockList& blocks) {
  const wb::MemBlockList gone = std::move(blocks);
  blocks.clear();
  for (CMemBlock* block : gone) delete block;  // views: the memory is the source's
}

void CInstMemToMemArray::LeaveSource() {
  if (m_source) m_source->RemoveDependent(this);
  m_source = nullptr;
}

// The old views go to m_previous instead of being deleted, since receivers may hold them until the
// output trigger has gone out. With no source, or a size of 0 or less, the new list stays empty.
void CInstMemToMemArray::Rebuild(DWORD triggerId) {
  Destroy(m_previous);
  m_previous = std::move(m_current);
  m_current.clear();
  // Left even if the same block comes back, so this component is not registered with it twice.
  LeaveSource();
  CConnectorIn* input = GetInput(0);
  CMemBlock* source = input ? input->R2L_GetMemArray(triggerId) : nullptr;
  if (!source) return;
  // Input 1 counts 4-byte samples; 64 bits keep this product and offset + size from overflowing.
  const long long size = 4LL * InInt(1, triggerId);
  if (size > 0 && source->GetData()) {
    // Takes whole elements: a 40-byte source cut by 4 samples gives size 16 and views at 0 and 16,
    // and the last 8 bytes are left out.
    for (long long offset = 0; offset + size <= source->GetLength(); offset += size)
      m_current.push_back(new CMemBlock(source->GetBytes() + offset, static_cast<int>(size), MemBlockKinds::Mono));
  }
  m_source = source;
  source->AddDependent(this);
}

void CInstMemToMemArray::L2R_TriggerId(DWORD triggerId, WORD) {
  Rebuild(triggerId);
  // Receivers can pull the new list and let go of the old views during this trigger, so the old
  // views must exist until it returns.
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
  Destroy(m_previous);
}

void CInstMemToMemArray::Register(CInst*) { L2R_TriggerId(NewTriggerId(), 0); }
void CInstMemToMemArray::AfterLoad() { L2R_TriggerId(NewTriggerId(), 0); }

void CInstMemToMemArray::Unregister(CInst*) {
  LeaveSource();
  Destroy(m_previous);
  Destroy(m_current);
}

// An empty list is handed out as null, so receivers must test the pointer.
wb::MemBlockList* CInstMemToMemArray::R2L_GetMemArray2(DWORD, WORD) {
  return m_current.empty() ? nullptr : &m_current;
}

// The elements look into the source's memory: they go with it.
void CInstMemToMemArray::OnMemBlockGone(CMemBlock* block) {
  if (block != m_source) return;
  // Cleared without RemoveDependent, because the block itself is already going.
  m_source = nullptr;
  // m_previous can still hold views if the source goes during the output trigger of L2R_TriggerId.
  Destroy(m_previous);
  m_previous = std::move(m_current);
  m_current.clear();
  Destroy(m_previous);
}

// --- CInstMemArrayGetAt ---

CInstMemArrayGetAt::~CInstMemArrayGetAt() {
  if (m_selected) m_selected->RemoveDependent(this);
}

void CInstMemArrayGetAt::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // A new list or index alone changes nothing: the element is picked on a trigger at input 2.
  if (inIndex != 2) return;
  CMemBlock* old = m_selected;
  CMemBlock* selected = nullptr;
  CConnectorIn* listIn = GetInput(0);
  wb::MemBlockList* list = listIn ? listIn->R2L_GetMemArray2(triggerId) : nullptr;
  const int index = InInt(1, triggerId);
  // A missing list or an index outside it selects nothing: 3 elements accept 0 to 2.
  if (list && index >= 0 && index < static_cast<int>(list->size())) selected = (*list)[static_cast<size_t>(index)];
  // The registration moves with the selection, so OnMemBlockGone arrives for the block held now.
  if (selected != old) {
    if (old) old->RemoveDependent(this);
    if (selected) selected->AddDependent(this);
    m_selected = selected;
  }
  // Sent even when the selection is unchanged; both outputs share one id.
  const DWORD fresh = NewTriggerId();
  for (int j = 0; j < 2; ++j)
    if (CConnectorOut* output = GetOutput(j)) output->SendTrigger(fresh);
}

// Without this, R2L_GetMemArray would hand out a deleted block. No trigger is sent.
void CInstMemArrayGetAt::OnMemBlockGone(CMemBlock* block) {
  if (block == m_selected) m_selected = nullptr;
}

// --- CInstMemArraySetAt ---

CInstMemArraySetAt::~CInstMemArraySetAt() { Clear(); }

// The three lists run in parallel, so they are emptied together; a block and its memory are
// destroyed as a pair.
void CInstMemArraySetAt::Clear() {
  for (size_t k = 0; k < m_blocks.size(); ++k) {
    wb::OwnedMemBlock element{m_blocks[k], m_memory[k]};
    wb::DestroyMemBlock(element);
  }
  m_blocks.clear();
  m_memory.clear();
  m_samplesPerChannel.clear();
}

void CInstMemArraySetAt::Fire(std::initializer_list<int> outputs, DWORD triggerId) {
  for (int j : outputs)
    if (CConnectorOut* output = GetOutput(j)) output->SendTrigger(triggerId);
}

// Gives an empty pair for no samples or when the allocation fails; stored as nulls, that is an
// empty slot. The caller owns the result.
wb::OwnedMemBlock CInstMemArraySetAt::MakeElement(const std::vector<float>& samples) const {
  wb::OwnedMemBlock made;
  if (samples.empty()) return made;
  made.memory = wb::AllocateBlockMemory(samples.size() * 4);
  if (!made.memory) return made;
  std::memcpy(made.memory, samples.data(), samples.size() * 4);
  made.block = new CMemBlock(made.memory, static_cast<int>(samples.size() * 4), m_channels);
  return made;
}

// Input 1 resizes the array, 2 empties a slot, 5 stores a block and 6 switches between mono and
// stereo. Where elements are dropped, the lists change first, then the outputs fire, and the old
// blocks are destroyed last, so receivers can switch over while those still exist.
void CInstMemArraySetAt::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const int count = static_cast<int>(m_blocks.size());
  switch (inIndex) {
    case 1: {
      const int size = std::max(0, InInt(0, triggerId));
      // An unchanged size, or one past the limit, leaves the array as it is and sends no trigger.
      if (size == count || size > kMaxSavedElements) return;
      if (size > count) {
        m_blocks.resize(static_cast<size_t>(size), nullptr);
        m_memory.resize(static_cast<size_t>(size), nullptr);
        m_samplesPerChannel.resize(static_cast<size_t>(size), 0);
        Fire({0, 1}, triggerId);
        return;
      }
      // Sets the cut elements aside: going from 5 to 3 keeps the pointers of elements 3 and 4 for
      // destruction after the outputs fire.
      const wb::MemBlockList goneBlocks(m_blocks.begin() + size, m_blocks.end());
      const std::vector<void*> goneMemory(m_memory.begin() + size, m_memory.end());
      m_blocks.resize(static_cast<size_t>(size));
      m_memory.resize(static_cast<size_t>(size));
      m_samplesPerChannel.resize(static_cast<size_t>(size));
      Fire({0, 1}, triggerId);
      for (size_t k = 0; k < goneBlocks.size(); ++k) {
        wb::OwnedMemBlock element{goneBlocks[k], goneMemory[k]};
        wb::DestroyMemBlock(element);
      }
      return;
    }
    case 2: {
      const int index = InInt(3, triggerId);
      if (index < 0 || index >= count) return;
      wb::OwnedMemBlock old{m_blocks[static_cast<size_t>(index)], m_memory[static_cast<size_t>(index)]};
      // The slot stays in the list as null, so later elements keep their indexes.
      m_blocks[static_cast<size_t>(index)] = nullptr;
      m_memory[static_cast<size_t>(index)] = nullptr;
      Fire({0}, NewTriggerId());
      m_samplesPerChannel[static_cast<size_t>(index)] = 0;
      Fire({1}, triggerId);
      wb::DestroyMemBlock(old);
      return;
    }
    case 5: {
      CConnectorIn* blockIn = GetInput(4);
      CMemBlock* block = blockIn ? blockIn->R2L_GetMemArray(NewTriggerId()) : nullptr;
      const int index = InInt(3, triggerId);
      if (!block || !block->GetData() || index < 0 || index >= count) return;
      // Copied before anything is destroyed, so the incoming block may even be the element it
      // replaces.
      std::vector<float> samples = Floats(block);
      if (block->GetKind() == MemBlockKinds::Stereo && m_channels == 1)
        samples = ToMono(samples);
      else if (block->GetKind() == MemBlockKinds::Mono && m_channels == 2)
        samples = ToStereo(samples);
      const size_t k = static_cast<size_t>(index);
      // 8 floats in stereo count as 4 per channel.
      m_samplesPerChannel[k] = m_channels > 0 ? static_cast<int>(samples.size()) / m_channels : 0;
      wb::OwnedMemBlock old{m_blocks[k], m_memory[k]};
      const wb::OwnedMemBlock made = MakeElement(samples);
      m_blocks[k] = made.block;
      m_memory[k] = made.memory;
      Fire({0, 1}, triggerId);
      wb::DestroyMemBlock(old);
      return;
    }
    case 6: {
      CConnectorIn* monoIn = GetInput(6);
      const bool mono = monoIn && monoIn->GetBoolean(triggerId);
      // Ignores a switch to the layout already in use, and leaves an array alone whose loaded
      // channel count is neither 1 nor 2.
      if (mono == (m_channels == 1) || (m_channels != 1 && m_channels != 2)) return;
      const wb::MemBlockList oldBlocks = m_blocks;
      const std::vector<void*> oldMemory = m_memory;
      // Set before the loop, since MakeElement marks new blocks with m_channels.
      m_channels = mono ? 1 : 2;
      for (size_t k = 0; k < m_blocks.size(); ++k) {
        if (!oldBlocks[k]) continue;
        const std::vector<float> samples = Floats(oldBlocks[k]);
        // 8 stereo floats become 4 mono ones, still 4 per channel, so m_samplesPerChannel stays
        // and output 1 is not fired.
        const wb::OwnedMemBlock made = MakeElement(mono ? ToMono(samples) : ToStereo(samples));
        m_blocks[k] = made.block;
        m_memory[k] = made.memory;
      }
      Fire({0, 2}, triggerId);
      for (size_t k = 0; k < oldBlocks.size(); ++k) {
        wb::OwnedMemBlock element{oldBlocks[k], oldMemory[k]};
        wb::DestroyMemBlock(element);
      }
      return;
    }
    default:
      return;
  }
}

void CInstMemArraySetAt::AfterLoad() { Fire({0}, NewTriggerId()); }

wb::IntArray* CInstMemArraySetAt::R2L_GetIntArray(DWORD, WORD outIndex) {
  return outIndex == 1 ? &m_samplesPerChannel : nullptr;
}

CString CInstMemArraySetAt::R2L_GetString(DWORD, WORD) {
  CString text;
  if (m_blocks.empty()) {
    text = "Empty wave array";
  } else {
    text = FormatString("%d Waves\r\n", static_cast<int>(m_blocks.size()));
    text += "index\tbytes\tsamples\tchannels\r\n";
  }
  for (size_t k = 0; k < m_blocks.size(); ++k) {
    text += FormatString("%d\t\t", static_cast<int>(k));
    if (const CMemBlock* block = m_blocks[k]) {
      const int channels = block->GetKind();
      // Samples are per channel: 16 bytes in stereo are 2. A channel count of 0 shows 0 instead of
      // dividing by it.
      const int samples = channels ? block->GetLength() / (4 * channels) : 0;
      text += FormatString("%d\t%d\t%d", block->GetLength(), samples, channels);
    } else {
      text += "<empty>";
    }
    text += "\r\n";
  }
  return text;
}

void CInstMemArraySetAt::LoadData(CArchive& ar, int fileVersion) {
  Clear();
  // Files up to version 84 hold no channel count and are taken as stereo.
  int channels = 2;
  if (fileVersion > 84) ar >> channels;
  int count = 0;
  ar >> count;
  // Counts are checked before anything is allocated: a damaged record is refused whole.
  if (count < 0 || count > kMaxSavedElements)
    throw std::runtime_error(FormatString("Schematic Load: damaged wave array count (%d)", count).str());
  m_channels = channels;
  // On a failure the elements read so far are freed and the exception passes on, leaving an empty
  // array.
  try {
    for (int k = 0; k < count; ++k) {
      int n = 0;
      ar >> n;
      if (n < 0 || n > kMaxSavedFloats)
        throw std::runtime_error(FormatString("Schematic Load: damaged wave array element length (%d)", n).str());
      std::vector<float> samples(static_cast<size_t>(n));
      if (n > 0 && ar.Read(samples.data(), static_cast<UINT>(n * 4)) != static_cast<UINT>(n * 4))
        throw std::runtime_error("Schematic Load: a wave array element ends early");
      // Before version 88 the file lacks this number, so it is derived: 12 floats in 2 channels
      // give 6.
      int perChannel = channels > 0 ? n / channels : 0;
      if (fileVersion >= 88) ar >> perChannel;
      const wb::OwnedMemBlock made = MakeElement(samples);
      m_blocks.push_back(made.block);
      m_memory.push_back(made.memory);
      m_samplesPerChannel.push_back(perChannel);
    }
  } catch (...) {
    Clear();
    throw;
  }
}

void CInstMemArraySetAt::SaveData(CArchive& ar) {
  ar << m_channels << static_cast<int>(m_blocks.size());
  for (size_t k = 0; k < m_blocks.size(); ++k) {
    const CMemBlock* block = m_blocks[k];
    // An empty slot is saved as n = 0, so it comes back at the same index.
    const int n = block ? block->GetLength() / 4 : 0;
    ar << n;
    if (n > 0) ar.Write(block->GetData(), static_cast<UINT>(n * 4));
    ar << m_samplesPerChannel[k];
  }
}
