// CCompiledCode: the compiled form of one assembler text.
//
// It holds four stage slots of machine code, the code variables that the code keeps in a sound
// process's data block, the stream inputs and outputs that the text declared, and patch records
// for host addresses written straight into the code. The object is never executed in place:
// the engine copies its stages into executable buffers.
//
//   slot  stage of the text                          runs
//    0    stage 0                                    once per engine rebuild (initialisation)
//    1    stage 2, and code before any stage line    per sample, second pass
//    2    stage 1                                    per sample, first pass
//    3    stage 3                                    per sample, third pass
//
// Four groups of operations:
//  - emission: the assembler fills a fresh object (bytes, variable references, patches);
//  - binding: the owner places variables in the data block (SetVarOffset rewrites every code
//    reference with offset + addend) and writes host addresses (BindPointer rewrites every
//    patch record of a name). Both write in place and never change a stage's size, so they may
//    run again at any time;
//  - attachment: the sound processes and voice managers that run the code, so that a variable
//    value can be pushed to them and so that they drop the code before it dies;
//  - inspection: stage access, variable lookup, a text dump; save and load.
//
// The object takes no lock: the global engine mutex guards it whenever it may be attached.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "code/CodeUsers.h"
#include "code/CodeVar.h"
#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

// Instruction-set targets of compiled code.
enum CodeTarget : int {
  CODE_TARGET_X86 = 1,
  CODE_TARGET_X64 = 2,
};

namespace wb {
// The target of the code that this build runs.
constexpr int kBuildCodeTarget = sizeof(void*) == 8 ? CODE_TARGET_X64 : CODE_TARGET_X86;
// Every clear keeps at least this many bytes of capacity in each stage.
constexpr size_t kStageReserve = 1024;

// One stream input or output that the text declared.
struct CodeIo {
  CString name;
  int type = 0;  // connector type id
  friend bool operator==(const CodeIo&, const CodeIo&) = default;
};
}  // namespace wb

// Where a host address is written into the code.
struct SymbolPatch {
  CString name;
  BYTE width = 0;  // 0: a 4-byte field, 1: an 8-byte field
  int stage = 0;   // stage slot 0..3
  int offset = 0;  // byte offset of the field in that stage's code
  int addend = 0;
  friend bool operator==(const SymbolPatch&, const SymbolPatch&) = default;
};

class CCompiledCode {
 public:
  CCompiledCode();
  ~CCompiledCode();
  CCompiledCode(const CCompiledCode&) = delete;
  CCompiledCode& operator=(const CCompiledCode&) = delete;

  // --- construction and copies -----------------------------------------------------------
  // Empties everything: build target, stages emptied (capacity kept), current stage 1,
  // variables deleted, every process and voice manager told to drop this object.
  void Clear();
  // A new object with copies of the stages, inputs, outputs, variables and patches; it is
  // attached to nothing and has the build's target. The caller owns it.
  CCompiledCode* Clone() const;

  // --- emission (appends to the current stage, little-endian) -----------------------------
  void EmitByte(BYTE value);
  void EmitInt32(int32_t value);
  void EmitInt64(int64_t value);
  void EmitBytes(const void* bytes, size_t count);
  // A patch record, then the 4 (8) bytes of the wave-table address + addend when the name is a
  // wave table, else of the addend alone.
  void EmitPatch32(const char* name, int addend);
  void EmitPatch64(const char* name, int addend);
  // The 4-byte field of a data-block reference: a variable's reference (4 zero bytes), an
  // engine offset (its value, no addend), a built-in constant (created on first use) or an
  // implicit CVarFloat of that name.
  void EmitVarRef(const char* name, int addend);
  // Current stage := n clamped to 0..3.
  void SetStage(int n);
  int GetStage() const { return m_stage; }

  // Variables, inputs and outputs made by the assembler (or a load). AddVar takes ownership.
  void AddVar(CVar* var);
  void AddInput(const CString& name, int type) { m_inputs.push_back({name, type}); }
  void AddOutput(const CString& name, int type) { m_outputs.push_back({name, type}); }
  void AddPatch(const SymbolPatch& patch) { m_patches.push_back(patch); }
  // Writes a 32-bit value at a byte offset of a stage (label resolution); out of range: nothing.
  void WriteInt32At(int stage, int offset, int32_t value);

  int GetTarget() const { return m_target; }
  void SetTarget(int target) { m_target = target; }

  // --- binding and attachment -------------------------------------------------------------
  // The first variable of that name takes the offset, and each of its code references gets
  // offset + addend. Without such a variable nothing happens.
  void SetVarOffset(const char* name, int offset);
  // Every patch record of the name gets address + addend (8 bytes or the low 4 bytes).
  void BindPointer(const char* name, const void* address);
  // The first variable of that name writes its value into every attached process's data block,
  // and every attached voice manager receives it.
  void PushVarToProcesses(const char* name, unsigned triggerId);
  // Attach a process (calls back AddCodeObject); true when it was new.
  bool AddSoundProcess(wb::ICodeProcess* process);
  void RemoveSoundProcess(wb::ICodeProcess* process);
  bool AddVoiceManager(wb::ICodeVoiceManager* manager);
  void RemoveVoiceManager(wb::ICodeVoiceManager* manager);
  // Every process and voice manager drops this object; code and variables stay.
  void DetachAll();
  const std::set<wb::ICodeProcess*>& GetSoundProcesses() const { return m_processes; }
  const std::set<wb::ICodeVoiceManager*>& GetVoiceManagers() const { return m_voiceManagers; }

  // --- inspection -------------------------------------------------------------------------
  // Stage n's first byte (null for n outside 0..3), its size (0), a copy of it (the caller
  // guarantees the room; returns the byte count).
  BYTE* GetStageCode(int n);
  const BYTE* GetStageCode(int n) const;
  int GetStageSize(int n) const;
  int CopyStageCode(BYTE* destination, int n) const;
  size_t GetStageCapacity(int n) const;
  // The first variable of that name (case-sensitive), or null.
  CVar* FindVar(const char* name) const;
  int GetVarCount() const { return static_cast<int>(m_vars.size()); }
  CVar* GetVar(int i) const;
  const std::vector<CVar*>& GetVars() const { return m_vars; }
  const std::vector<wb::CodeIo>& GetInputs() const { return m_inputs; }
  const std::vector<wb::CodeIo>& GetOutputs() const { return m_outputs; }
  const std::vector<SymbolPatch>& GetPatches() const { return m_patches; }
  // True when no stage holds code and there are no variables, inputs, outputs or patches.
  bool IsEmpty() const;
  // The debug view: inputs, outputs, variables, then the stages in the terms of the text.
  CString DumpText() const;

  // --- saved form -------------------------------------------------------------------------
  void Save(CArchive& ar) const;
  // Reads the record of the given file version; rewrites the wave-table patches. Throws
  // std::runtime_error("Missing Loader for VarType") on an unknown variable type and the
  // archive's exception on a short record.
  void Load(CArchive& ar, int fileVersion);

 private:
  std::vector<BYTE>& Stage() { return m_stages[m_stage]; }
  void EmitPatch(const char* name, int addend, BYTE width);
  void WritePatch(const SymbolPatch& patch, uint64_t value);

  std::vector<CVar*> m_vars;
  std::vector<wb::CodeIo> m_inputs;
  std::vector<wb::CodeIo> m_outputs;
  std::vector<SymbolPatch> m_patches;
  int m_stage = 1;
  std::vector<BYTE> m_stages[4];
  std::set<wb::ICodeProcess*> m_processes;
  std::set<wb::ICodeVoiceManager*> m_voiceManagers;
  int m_target = wb::kBuildCodeTarget;
};
