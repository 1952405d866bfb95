// CMemBlock: what a Mem connector carries: the start and length of a block of memory that the
// producing component owns, the producer's word on how to read it (its channel count), and the
// consumers that keep a pointer to the block (IMemDependent), told when it goes away. The block
// never frees its memory: the producer replaces memory and block as a pair, makes the new pair
// current, sends its trigger, and only then destroys the old block and frees the old memory.
#pragma once

#include <cstddef>
#include <list>

#include "platform/WinTypes.h"

class CMemBlock;

// The kinds a producer gives a block, which say how to read it: its channel count, float samples
// of two channels interleaved.
namespace MemBlockKinds {
constexpr int Raw = 0;  // no samples (a mipmap level's pixels)
constexpr int Mono = 1;
constexpr int Stereo = 2;
}  // namespace MemBlockKinds

class IMemDependent {
 public:
  virtual ~IMemDependent() = default;
  // The block is going away: a dependent holding it forgets it (others ignore the call).
  virtual void OnMemBlockGone(CMemBlock* block) = 0;
};

class CMemBlock {
 public:
  CMemBlock(void* data, int length, int kind) : m_data(data), m_length(length), m_kind(kind) {}
  // Tells every dependent, in the order they were added; the memory stays the producer's.
  ~CMemBlock();
  CMemBlock(const CMemBlock&) = delete;
  CMemBlock& operator=(const CMemBlock&) = delete;

  void* GetData() const { return m_data; }
  BYTE* GetBytes() const { return static_cast<BYTE*>(m_data); }
  int GetLength() const { return m_length; }
  int GetKind() const { return m_kind; }
  void SetKind(int kind) { m_kind = kind; }
  void AddDependent(IMemDependent* dependent) { m_dependents.push_back(dependent); }
  // Removes every entry of the dependent.
  void RemoveDependent(IMemDependent* dependent) { m_dependents.remove(dependent); }

 private:
  void* m_data;
  int m_length;
  std::list<IMemDependent*> m_dependents;
  int m_kind;
};

namespace wb {
// Sample memory as producers allocate it: 16-byte aligned, the size rounded up to a multiple of
// 16 bytes, zero-filled; null for 0 bytes or when the memory cannot be had. Free with
// FreeBlockMemory.
void* AllocateBlockMemory(size_t bytes);
void FreeBlockMemory(void* memory);

// A producer's current block and its memory, replaced as a pair.
struct OwnedMemBlock {
  CMemBlock* block = nullptr;
  void* memory = nullptr;
};
// Makes `next` current, runs `announce` (the producer's trigger wave), then destroys the old
// block (telling its dependents) and frees the old memory, unless they are the new ones.
template <typename Announce>
void ReplaceMemBlock(OwnedMemBlock& current, OwnedMemBlock next, Announce announce) {
  const OwnedMemBlock old = current;
  current = next;
  announce();
  if (old.block && old.block != next.block) delete old.block;
  if (old.memory && old.memory != next.memory) FreeBlockMemory(old.memory);
}
// Destroys the block and frees the memory (a component going away).
void DestroyMemBlock(OwnedMemBlock& current);
}  // namespace wb
