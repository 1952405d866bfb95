/*
 * Owns one compiled code for a stream source and carries it through the engine's passes: offsets
 * for its variables, then stage code, then initial values in a process's data block. Take swaps in
 * a new clone under the engine mutex, and BindPointer reaches only the clone held at that moment.
 * The pass methods remember the last pass id and ignore a repeat; both allocation methods share
 * one such id. Without code, nothing is bound, compiled or written.
 */
#include "components/stream/DeviceSourceCode.h"

#include "code/CompiledCode.h"
#include "code/CodeVar.h"
#include "engine/CodeCache.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include <algorithm>

CDeviceSourceCode::~CDeviceSourceCode() { delete m_code; }

void CDeviceSourceCode::Take(CSynth* engine, const CString& key, const CString& text) {
  if (!engine) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  CCompiledCode* clone = CloneOrCompileCachedCode(key, text);
  delete m_code;
  m_code = clone;
}

void CDeviceSourceCode::BindPointer(const char* name, const void* address) {
  if (m_code) m_code->BindPointer(name, address);
}

void CDeviceSourceCode::AllocatePerOutput(DWORD passId, int& nextOffset, int outputs) {
  // A second run in the same pass would move variables that already have their place and advance
  // nextOffset twice.
  if (passId == m_offsetsPass) return;
  m_offsetsPass = passId;
  m_outputOffsets.assign(static_cast<size_t>(std::max(outputs, 0)), 0);
  for (int i = 0; i < outputs; ++i) {
    if (m_code) m_code->SetVarOffset(FormatString("out%d", i), nextOffset);
    m_outputOffsets[static_cast<size_t>(i)] = nextOffset;
    // From 64 with two outputs, out0 gets 64, out1 gets 80 and the other variables start at 96.
    // The room is taken even when there is no code.
    nextOffset += 16;
  }
  if (!m_code) return;
  for (CVar* var : m_code->GetVars()) {
    if (var->GetName().view().substr(0, 3) == "out") continue;
    m_code->SetVarOffset(var->GetName(), nextOffset);
    nextOffset += var->GetTotalSize();
  }
}

void CDeviceSourceCode::AllocateInOrder(DWORD passId, int& nextOffset,
                                        std::initializer_list<std::pair<const char*, int*>> remembered) {
  // Without code the pass is not recorded, so a later call in the same pass can still allocate
  // once a code is there.
  if (passId == m_offsetsPass || !m_code) return;
  m_offsetsPass = passId;
  for (CVar* var : m_code->GetVars()) {
    m_code->SetVarOffset(var->GetName(), nextOffset);
    for (const auto& [name, offset] : remembered)
      if (var->GetName() == name) *offset = nextOffset;
    nextOffset += var->GetTotalSize();
  }
}

int CDeviceSourceCode::GetOutputOffset(int output) const {
  return output >= 0 && output < static_cast<int>(m_outputOffsets.size()) ? m_outputOffsets[static_cast<size_t>(output)]
                                                                          : 0;
}

void CDeviceSourceCode::Compile(DWORD passId, int stage, BYTE* buffer, int& position) {
  // Every stage has its own memory of the pass, since one pass asks for several stages in turn.
  if (stage < 1 || stage > 3 || passId == m_compilePasses[stage]) return;
  m_compilePasses[stage] = passId;
  if (m_code) wb::AppendStageCode(*m_code, stage, buffer, position);
}

void CDeviceSourceCode::InitData(DWORD passId, CMonoSoundProcess* process) {
  if (passId == m_initPass) return;
  m_initPass = passId;
  if (!m_code || !process) return;
  m_code->AddSoundProcess(process);
  // The process joins the code even when it has no data block yet; only the writing of values is
  // left out then.
  if (BYTE* block = process->GetDataBlock())
    for (CVar* var : m_code->GetVars()) var->WriteValue(passId, block);
}

void CDeviceSourceCode::Detach() {
  if (!m_code) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_code->DetachAll();
}
