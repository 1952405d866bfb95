// Memory blocks and their sample memory.
#include "model/MemBlock.h"

#include <cstdlib>
#include <cstring>
#include <vector>

CMemBlock::~CMemBlock() {
  // A dependent may leave the list while it is told: walk a copy.
  const std::vector<IMemDependent*> dependents(m_dependents.begin(), m_dependents.end());
  for (IMemDependent* dependent : dependents) dependent->OnMemBlockGone(this);
}

namespace wb {

void* AllocateBlockMemory(size_t bytes) {
  if (bytes == 0) return nullptr;
  const size_t rounded = (bytes + 15) / 16 * 16;
  if (rounded < bytes) return nullptr;
  void* memory = std::aligned_alloc(16, rounded);
  if (memory) std::memset(memory, 0, rounded);
  return memory;
}

void FreeBlockMemory(void* memory) { std::free(memory); }

void DestroyMemBlock(OwnedMemBlock& current) {
  delete current.block;
  FreeBlockMemory(current.memory);
  current = OwnedMemBlock();
}

}  // namespace wb
