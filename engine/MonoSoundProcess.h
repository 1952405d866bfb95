// CMonoSoundProcess: the memory that compiled stream code runs on.
//
// Every piece of linked machine code is called with the running sample counter and the address
// of one data block, and addresses every engine field, stream value and code variable by a fixed
// byte offset from it. Every value is four lanes (16 bytes, or 32 for double streams); the four
// lanes are four channels (or, in a voice block, four notes) of the same code. The block's layout
// is a contract between the engine, the code generators and saved compiled code:
//
//   offset  size  contents
//        0  4112  reserved, zero
//     4112    16  _CHANNEL_GATE_OFFSET: gate mask per lane (voices)
//     4128    16  _CHANNEL_TRIGGER_OFFSET: trigger count per lane (voices)
//     4144    16  _SAMPLE_POS_OFFSET: counter at the latest note start (voices; 0 here)
//     4160    16  _FRAME_POS_OFFSET: play position in samples, float, first lane
//     4176    16  _CHANNEL_MASK_OFFSET: lane activity masks (-1 in all lanes here)
//     4192    32  x64 save slots of xmm6 and xmm7 (prologue and epilogue)
//     4224    16  _IS_POLY_PROCESS: -1 in a voice block, 0 here
//     4240   352  note frequency, number, velocity, channel id, note id (-1 when free), voice
//                 id and the 16 voice-event tags (voices)
//     4592  8272  the stream probe: watched offset, double flag, ring index, minimum, maximum,
//                 and the 256-entry ring (ends at 12864)
//    12864        stream outputs, code variables and the inputs' own slots, placed upward by
//                 the offset pass
//
// The process owns its block (16-byte aligned, zero-filled) and knows the code objects whose
// variables live in it and the connectors that must forget it when it goes away. It is created,
// reset and deleted under the global engine mutex, by the audio output's rebuild.
#pragma once

#include <set>

#include "code/CodeUsers.h"
#include "model/RemoveListener.h"
#include "platform/WinTypes.h"

class CCompiledCode;
class CSynth;

class CMonoSoundProcess : public wb::ICodeProcess {
 public:
  static constexpr int kGateOffset = 4112;
  static constexpr int kTriggerOffset = 4128;
  static constexpr int kSamplePosOffset = 4144;
  static constexpr int kFramePosOffset = 4160;
  static constexpr int kChannelMaskOffset = 4176;
  static constexpr int kXmm6Slot = 4192;
  static constexpr int kXmm7Slot = 4208;
  static constexpr int kIsPolyOffset = 4224;
  static constexpr int kNoteIdOffset = 4304;
  static constexpr int kProbeRecordOffset = 4592;
  // Where the stream components' data starts: the size of the engine's own area.
  static constexpr int kStreamDataOffset = 12864;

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
