// wb::CodeInputBinding: an input connector as the variables of compiled code see it (ICodeInput):
// its type, and the arrays and memory blocks pulled through its links. Code components bind it to
// the variables named after their value inputs; built-in kinds bind it to their memory variables.
#pragma once

#include <span>
#include <vector>

#include "code/CodeUsers.h"

class CConnectorIn;
class CCompiledCode;

namespace wb {

class CodeInputBinding final : public ICodeInput {
 public:
  explicit CodeInputBinding(CConnectorIn* input) : m_input(input) {}
  CConnectorIn* GetInput() const { return m_input; }
  int GetCodeInputType() override;
  std::span<const float> PullFloatArray(unsigned triggerId) override;
  std::span<const int> PullIntArray(unsigned triggerId) override;
  CodeMemBlock PullMemBlock(unsigned triggerId) override;
  bool PullMemBlocks(unsigned triggerId, std::vector<CodeMemBlock>& blocks) override;

 private:
  CConnectorIn* m_input;
};

// Binds every variable of the code named `name` to the binding; answers whether one was found.
bool BindCodeVariable(CCompiledCode* code, const char* name, CodeInputBinding* binding);

}  // namespace wb
