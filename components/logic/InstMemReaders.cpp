// Block information, bytes, copies, float arrays and min/max curves from memory blocks.
#include "components/logic/InstMemReaders.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/Connector.h"
#include "model/MemBlock.h"

namespace {
// Treats a block without data or with length 0 like a missing one, so callers need just a null
// test before they touch the bytes.
CMemBlock* PullBlock(CInst* component, int index, DWORD triggerId) {
  CConnectorIn* input = component->GetInput(index);
  CMemBlock* block = input ? input->R2L_GetMemArray(triggerId) : nullptr;
  return block && block->GetData() && block->GetLength() > 0 ? block : nullptr;
}
// Both marks lie outside 0 to 255, so a receiver can tell them from a byte that was read.
constexpr int kNoBlock = -9999;
constexpr int kOutside = 9999;
}  // namespace

// --- CInstMemInfo ---

void CInstMemInfo::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  CConnectorIn* input = GetInput(0);
  // Pulled directly rather than through PullBlock, so a block without data still reports its
  // length and channels. The numbers are a snapshot and stay until the next trigger at input 0.
  CMemBlock* block = input ? input->R2L_GetMemArray(NewTriggerId()) : nullptr;
  m_address = block ? reinterpret_cast<std::uintptr_t>(block->GetData()) : 0;
  m_length = block ? block->GetLength() : 0;
  m_channels = block ? block->GetKind() : 0;
  for (int j = 0; j < 4; ++j)
    if (CConnectorOut* output = GetOutput(j)) output->SendTrigger(triggerId);
}

int CInstMemInfo::R2L_GetInt(DWORD, WORD outIndex) {
  switch (outIndex) {
    // The address is split into two 32-bit halves: 0x123456789 gives 1 here and 0x23456789 on
    // output 1. A low half with its top bit set reads as a negative int.
    case 0: return static_cast<int>(m_address >> 32);
    case 1: return static_cast<int>(m_address & 0xFFFFFFFFu);
    case 2: return m_length;
    case 3: return m_channels;
    default: return 0;
  }
}

// --- CInstMemReadByte, CInstMemWriteByte ---

void CInstMemReadByte::L2R_TriggerId(DWORD triggerId, WORD) {
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

// The byte is read when a receiver asks, not when the trigger passes, so it reflects the block's
// contents at that moment.
int CInstMemReadByte::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex != 0) return kNoBlock;
  const int position = InInt(1, NewTriggerId());
  CMemBlock* block = PullBlock(this, 0, NewTriggerId());
  if (!block) return kNoBlock;
  if (position < 0 || position >= block->GetLength()) return kOutside;
  return block->GetBytes()[position];
}

// Writes into the source block itself, so other holders of that memory see the change; no trigger
// tells them. A position outside the block is ignored.
void CInstMemWriteByte::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 3) return;
  CMemBlock* block = PullBlock(this, 0, NewTriggerId());
  const int position = InInt(1, NewTriggerId());
  const int value = InInt(2, NewTriggerId());
  // The cast keeps the low 8 bits: 300 is stored as 44 and -1 as 255.
  if (block && position >= 0 && position < block->GetLength()) block->GetBytes()[position] = static_cast<BYTE>(value);
}

// --- CInstMemCopy ---

void CInstMemCopy::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 3) return;
  CMemBlock* destination = PullBlock(this, 0, triggerId);
  const int offset = std::max(0, InInt(1, triggerId));
  CMemBlock* source = PullBlock(this, 2, triggerId);
  if (!destination || !source || offset >= destination->GetLength()) return;
  // Limited by both blocks: at offset 90 of a 100-byte destination, a 50-byte source gives 10
  // bytes.
  const int count = std::min(destination->GetLength() - offset, source->GetLength());
  // memmove, because both inputs may lead to the same memory and the ranges can overlap.
  std::memmove(destination->GetBytes() + offset, source->GetBytes(), static_cast<size_t>(count));
}

// --- CInstMemToFloatArray ---

void CInstMemToFloatArray::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 3) return;
  // Emptied first, so a missing block or an offset past the end sends out an empty array instead
  // of the last result.
  m_result.clear();
  CMemBlock* block = PullBlock(this, 0, triggerId);
  const int offset = std::max(0, InInt(1, triggerId));
  int count = InInt(2, triggerId);
  if (block) {
    const int samples = block->GetLength() / 4;
    if (offset < samples) {
      // A count below 1 means the rest: with 10 samples and offset 4, it becomes 10 and the next
      // line cuts it to 6.
      if (count < 1) count = samples;
      count = std::min(count, samples - offset);
      m_result.resize(static_cast<size_t>(count));
      std::memcpy(m_result.data(), block->GetBytes() + 4 * static_cast<size_t>(offset), 4 * static_cast<size_t>(count));
    }
  }
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

// --- CInstMemMinMax ---

void CInstMemMinMax::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex <= 1) Compute(triggerId);
}

// Cuts the block into runs of k frames and adds one point per run to the four arrays: left minimum
// and maximum, then right. Without a block, or with k of 0 or less, the arrays stay empty.
void CInstMemMinMax::Compute(DWORD triggerId) {
  for (wb::FloatArray& array : m_arrays) array.clear();
  CMemBlock* block = PullBlock(this, 0, triggerId);
  int k = InInt(1, triggerId);
  if (block && k > 0) {
    const bool mono = block->GetKind() == MemBlockKinds::Mono;
    const int stride = mono ? 1 : 2;
    const int frames = block->GetLength() / (4 * stride);
    // Keeps start + k within an int. A block shorter than one frame makes k 0, but then the loop
    // below does not start.
    k = std::min(k, frames);
    std::vector<float> samples(static_cast<size_t>(frames * stride));
    std::memcpy(samples.data(), block->GetData(), samples.size() * 4);
    // The last run may be shorter: 10 frames with k = 4 start runs at 0, 4 and 8, giving 3 points.
    for (int start = 0; start < frames; start += k) {
      const int end = std::min(start + k, frames);
      float lmin = samples[static_cast<size_t>(start * stride)], lmax = lmin;
      // stride - 1 is the right sample in stereo and 0 in mono, so a mono block gives equal left
      // and right curves.
      float rmin = samples[static_cast<size_t>(start * stride + stride - 1)], rmax = rmin;
      for (int f = start + 1; f < end; ++f) {
        const float l = samples[static_cast<size_t>(f * stride)];
        const float r = samples[static_cast<size_t>(f * stride + stride - 1)];
        lmin = std::min(lmin, l);
        lmax = std::max(lmax, l);
        rmin = std::min(rmin, r);
        rmax = std::max(rmax, r);
      }
      m_arrays[0].push_back(lmin);
      m_arrays[1].push_back(lmax);
      m_arrays[2].push_back(rmin);
      m_arrays[3].push_back(rmax);
    }
  }
  // The four arrays grow together, so the first one's size stands for them all.
  m_points = static_cast<int>(m_arrays[0].size());
  for (int j = 0; j <= 4; ++j)
    if (CConnectorOut* output = GetOutput(j)) output->SendTrigger(triggerId);
}

wb::FloatArray* CInstMemMinMax::R2L_GetFloatArray(DWORD, WORD outIndex) {
  return outIndex < 4 ? &m_arrays[outIndex] : nullptr;
}

int CInstMemMinMax::R2L_GetInt(DWORD, WORD outIndex) { return outIndex == 4 ? m_points : 0; }
