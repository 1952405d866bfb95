// CMonoSoundProcess: the memory that compiled stream code runs on.
//
// Compiled stream code addresses every engine field, stream value and code variable by a fixed
// byte offset from the data block it is called with; code/DataBlock.h holds the layout.
//
// The process owns its block (16-byte aligned, zero-filled) and knows the code objects whose
// variables live in it and the connectors that must forget it when it goes away. It is created,
// reset and deleted under the global engine mutex, by the audio output's rebuild.
#pragma once

#include <set>

#include "code/CodeUsers.h"
#include "code/DataBlock.h"
#include "model/RemoveListener.h"
#include "platform/WinTypes.h"

class CCompiledCode;
class CSynth;

class CMonoSoundProcess : public wb::ICodeProcess {
 public:
  // The places of the engine's fields (code/DataBlock.h).
  static constexpr int kGateOffset = wb::datablock::kGateOffset;
  static constexpr int kTriggerOffset = wb::datablock::kTriggerOffset;
  static constexpr int kSamplePosOffset = wb::datablock::kSamplePosOffset;
  static constexpr int kFramePosOffset = wb::datablock::kFramePosOffset;
  static constexpr int kChannelMaskOffset = wb::datablock::kChannelMaskOffset;
  static constexpr int kXmm6Slot = wb::datablock::kXmm6Slot;
  static constexpr int kXmm7Slot = wb::datablock::kXmm7Slot;
  static constexpr int kIsPolyOffset = wb::datablock::kIsPolyOffset;
  static constexpr int kNoteIdOffset = wb::datablock::kNoteIdOffset;
  static constexpr int kProbeRecordOffset = wb::datablock::kProbeRecordOffset;
  // Where the stream components' data starts: the size of the engine's own area.
  static constexpr int kStreamDataOffset = wb::datablock::kStreamDataOffset;

  // A block of `size` bytes for the engine (a caller asks for kStreamDataOffset or more). A voice
  // block sets `poly`: its _IS_POLY_PROCESS lanes hold -1. When the block cannot be allocated the
  // pointer stays null and nothing is written.
  CMonoSoundProcess(CSynth* synth, int size, bool poly = false);
  // Unless the engine is closing, every remove listener is told; every code object forgets the
  // process; the block is freed.
  virtual ~CMonoSoundProcess();
  CMonoSoundProcess(const CMonoSoundProcess&) = delete;
  CMonoSoundProcess& operator=(const CMonoSoundProcess&) = delete;

  // The destructor's two notification passes; the block stays with its contents.
  void Reset();

  BYTE* GetDataBlock() const { return m_data; }
  int GetDataSize() const { return m_size; }
  bool IsPoly() const { return m_poly; }
  CSynth* GetSynth() const { return m_synth; }

  void AddListener(IRemoveListener<CMonoSoundProcess>* listener) { m_listeners.insert(listener); }
  int RemoveListener(IRemoveListener<CMonoSoundProcess>* listener) {
    return static_cast<int>(m_listeners.erase(listener));
  }
  const std::set<IRemoveListener<CMonoSoundProcess>*>& GetListeners() const { return m_listeners; }
  const std::set<CCompiledCode*>& GetCodeObjects() const { return m_codeObjects; }

  // wb::ICodeProcess: called by CCompiledCode::AddSoundProcess and when a code object detaches.
  void AddCodeObject(CCompiledCode* code) override { m_codeObjects.insert(code); }
  void RemoveCodeObject(CCompiledCode* code) override { m_codeObjects.erase(code); }
  BYTE* GetCodeDataBlock() override { return m_data; }

 private:
  void NotifyRemoved();

  CSynth* m_synth;
  BYTE* m_data = nullptr;
  int m_size;
  bool m_poly;
  std::set<IRemoveListener<CMonoSoundProcess>*> m_listeners;
  std::set<CCompiledCode*> m_codeObjects;
};

// The main sound process of the engine's active audio output (CSynth::GetMainSoundProcess), for
// code that does not see the whole engine; null without one.
CMonoSoundProcess* MainSoundProcessOf(CSynth& engine);
