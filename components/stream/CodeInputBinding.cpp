// Input connectors as code variables see them.
#include "components/stream/CodeInputBinding.h"

#include "code/CodeVar.h"
#include "code/CompiledCode.h"
#include "model/Connector.h"
#include "model/MemBlock.h"

namespace wb {

namespace {
// The descriptor borrows the block's own data pointer, so it holds only as long as the block does.
// A null block and one without data look the same: present is not set.
CodeMemBlock Describe(const CMemBlock* block) {
  CodeMemBlock described;
  if (!block || !block->GetData()) return described;
  described.present = true;
  described.data = block->GetData();
  described.byteSize = block->GetLength();
  described.channels = block->GetKind();
  return described;
}
}  // namespace

int CodeInputBinding::GetCodeInputType() { return m_input->GetType(); }

std::span<const float> CodeInputBinding::PullFloatArray(unsigned triggerId) {
  const FloatArray* values = m_input->GetFloatArray(triggerId);
  // The span views the connector's array without copying it; a missing array reads as an empty
  // one.
  return values ? std::span<const float>(*values) : std::span<const float>();
}

std::span<const int> CodeInputBinding::PullIntArray(unsigned triggerId) {
  const IntArray* values = m_input->GetIntArray(triggerId);
  return values ? std::span<const int>(*values) : std::span<const int>();
}

CodeMemBlock CodeInputBinding::PullMemBlock(unsigned triggerId) { return Describe(m_input->R2L_GetMemArray(triggerId)); }

// False means that there is no list, true with no entries that the list is empty. Blocks without
// data keep their place, so positions match the source list.
bool CodeInputBinding::PullMemBlocks(unsigned triggerId, std::vector<CodeMemBlock>& blocks) {
  blocks.clear();
  const MemBlockList* list = m_input->R2L_GetMemArray2(triggerId);
  if (!list) return false;
  for (const CMemBlock* block : *list) blocks.push_back(Describe(block));
  return true;
}

bool BindCodeVariable(CCompiledCode* code, const char* name, CodeInputBinding* binding) {
  if (!code) return false;
  bool found = false;
  // The search goes on after a match, so that several variables of the same name are all bound.
  for (CVar* var : code->GetVars())
    if (var->GetName() == name) {
      var->SetConnector(binding);
      found = true;
    }
  return found;
}

}  // namespace wb
