// What a compiled-code object and its variables need from the objects around them, as small
// interfaces. The code object sits below the component model and the engine (the assembler
// links it without them), so it never names their classes: a sound process, a voice manager and
// an input connector take part by implementing these interfaces.
//
//  - wb::ICodeProcess: a sound process that runs the code (CMonoSoundProcess). The code object
//    keeps a set of them, pushes variable values into their data blocks and makes them drop the
//    code before it dies.
//  - wb::ICodeVoiceManager: the voice manager of a poly section (CVoiceManager).
//  - wb::ICodeInput: the input connector that feeds an array or memory variable
//    (CConnectorIn); a variable pulls its initial values through it.
#pragma once

#include <span>
#include <vector>

#include "platform/WinTypes.h"

class CCompiledCode;
class CVar;

namespace wb {

class ICodeProcess {
 public:
  // Remember or forget a code object that runs in this process (a set: no duplicates).
  virtual void AddCodeObject(CCompiledCode* code) = 0;
  virtual void RemoveCodeObject(CCompiledCode* code) = 0;
  // The process's data block, where variables write their values.
  virtual BYTE* GetCodeDataBlock() = 0;

 protected:
  ~ICodeProcess() = default;
};

class ICodeVoiceManager {
 public:
  virtual void RemoveCodeObject(CCompiledCode* code) = 0;
  // Has the variable write its value into the data block of every voice.
  virtual void SetVariable(unsigned triggerId, CVar* var) = 0;

 protected:
  ~ICodeVoiceManager() = default;
};

// One memory block as a memory variable describes it. present is false for a missing block.
struct CodeMemBlock {
  bool present = false;
  const void* data = nullptr;
  int byteSize = 0;  // bytes
  int channels = 0;  // 2: interleaved stereo frames of two floats; other values: one float
};

class ICodeInput {
 public:
  // The connector type id of the input (0 when it has none).
  virtual int GetCodeInputType() = 0;
  // The input's float or int array, pulled with the trigger id; empty when it yields nothing.
  // The values stay valid until the next pull.
  virtual std::span<const float> PullFloatArray(unsigned triggerId) = 0;
  virtual std::span<const int> PullIntArray(unsigned triggerId) = 0;
  // The memory block at the far end of the first link (a "Mem" input).
  virtual CodeMemBlock PullMemBlock(unsigned triggerId) = 0;
  // The memory blocks at the far end of the first link (a "MemArray" input), missing blocks
  // included; false when the input has no array at all.
  virtual bool PullMemBlocks(unsigned triggerId, std::vector<CodeMemBlock>& blocks) = 0;

 protected:
  ~ICodeInput() = default;
};

}  // namespace wb
