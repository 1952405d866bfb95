// A dependent of memory blocks that counts how often it was told a block is gone and forgets the
// one it holds when that one goes, for the tests of the components that share memory blocks.
#pragma once

#include "model/MemBlock.h"

namespace wbtest {

struct MemDependentProbe : IMemDependent {
  CMemBlock* held = nullptr;
  int told = 0;
  void OnMemBlockGone(CMemBlock* block) override {
    ++told;
    if (block == held) held = nullptr;
  }
};

}  // namespace wbtest
