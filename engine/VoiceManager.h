// Polyphony: one compiled voice code run on many data blocks.
//
// A voice (CVoice) is one data block of the sound-process layout (code/DataBlock.h) whose four
// lanes are four independent note slots. The voice manager (CVoiceManager) owns every voice of one
// poly section: it hands out a free lane when a note starts, frees lanes whose envelopes have
// finished, recycles idle voices through a pool of at most 16 and publishes the table of active
// data blocks that the mixing code of the poly-to-mono components walks once per sample.
//
// Allocation: no voice stealing and no limit. A start takes the lowest free lane of the first
// active voice that has one, else a new voice (from the pool when it holds one of the template's
// size); a voice stays active until all four lanes are free. Only the first 1024 active voices
// are in the block table.
//
// Lane life: free -> in use and held (start, restart, continue) -> in use and released (release)
// -> free (the end-of-block sweep once its deciding envelopes finished, or a stop by voice id).
//
// Everything here runs under the global engine mutex: voice events come through the poly
// engine, which takes it; the sweep runs in the render path, which holds it.
#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include "code/CodeUsers.h"
#include "code/DataBlock.h"
#include "model/values/VoiceEvent.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

class CCompiledCode;
class CSynth;
class CVoiceInitContext;
class CVoiceManager;
struct CEnvelopeInfo;

namespace wb::datablock {
// The note fields of a voice block, per lane.
constexpr int kNoteFrequencyOffset = 4240;  // frequency / (sample rate / 2)
constexpr int kNoteNumberOffset = 4256;     // note number as a float
constexpr int kVelocityOffset = 4272;       // velocity / 127
constexpr int kTagsOffset = 4336;           // 16 tags, one 16-byte vector each
}  // namespace wb::datablock

// The process-wide table of the 128 note frequencies in Hz: 440 at note 69, each semitone
// 2^(1/12) apart (stepped in double precision, stored as float).
const float* GetNoteFrequencyTable();

// A 16-byte aligned, zero-filled block; with `poly`, the _IS_POLY_PROCESS lanes hold -1.
class CVoiceBlock {
 public:
  CVoiceBlock() = default;
  CVoiceBlock(int size, bool poly);
  ~CVoiceBlock();
  CVoiceBlock(const CVoiceBlock&) = delete;
  CVoiceBlock& operator=(const CVoiceBlock&) = delete;
  CVoiceBlock(CVoiceBlock&& other) noexcept;
  CVoiceBlock& operator=(CVoiceBlock&& other) noexcept;

  BYTE* Data() const { return m_data; }
  int Size() const { return m_size; }

 private:
  BYTE* m_data = nullptr;
  int m_size = 0;
};

struct CVoiceLane {
  CVoiceEvent event;
  BYTE free = 1;  // 1: the lane plays nothing
  BYTE held = 0;  // 1: the note is still held
  bool InUse() const { return free == 0; }
  bool Released() const { return free == 0 && held == 0; }
};

class CVoice {
 public:
  // A block of the template's size with the template copied in; all four lanes free.
  CVoice(CVoiceManager* manager, const CVoiceBlock& templateBlock, const std::vector<const CEnvelopeInfo*>* envelopes);
  // Tells the engine about every lane that still holds a voice id; frees the block.
  ~CVoice();
  CVoice(const CVoice&) = delete;
  CVoice& operator=(const CVoice&) = delete;

  void StartLane(int lane, const CVoiceEvent& event);
  void RestartLane(int lane, const CVoiceEvent& event);
  void ContinueLane(int lane, const CVoiceEvent& event);
  void ReleaseLane(int lane);
  void KillLane(int lane);
  bool StopVoiceId(int voiceId, bool notify);
  int FindFreeLane() const;
  int FindLaneByVoiceId(int voiceId) const;
  void CollectVoiceIds(std::vector<int>& ids) const;
  bool IsIdle() const;
  void WriteLaneData(int lane);
  void ForceReleaseStages();
  void UpdateReleasedLanes();

  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }
  BYTE* GetBlock() const { return m_block.Data(); }
  int GetBlockSize() const { return m_block.Size(); }
  // Copies a template of the same size over the block.
  void CopyFrom(const CVoiceBlock& templateBlock);
  const CVoiceLane& GetLane(int lane) const { return m_lanes[lane]; }

 private:
  float* Lanes(int offset) const { return reinterpret_cast<float*>(m_block.Data() + offset); }
  void SetLaneBits(int offset, int lane, unsigned bits);
  void NextNoteSerial(int lane);
  // A held lane takes the event (keeping its voice id); a retriggered one starts its note again.
  void TakeLane(int lane, const CVoiceEvent& event, bool retrigger);
  void EndLane(int lane, bool notify);

  int m_index = 0;
  CVoiceBlock m_block;
  CVoiceLane m_lanes[4];
  const std::vector<const CEnvelopeInfo*>* m_envelopes;
  CVoiceManager* m_manager;
};

class CVoiceManager : public wb::ICodeVoiceManager {
 public:
  static constexpr int kMaxTableVoices = 1024;
  static constexpr size_t kPoolLimit = 16;

  // The block table: the data blocks of the first 1024 active voices, then their count. The
  // mixing code reads the table through "p_dataMems" and the count through "p_nProcesses"
  // (8192 bytes further on), so both are one record.
  struct BlockTable {
    BYTE* blocks[kMaxTableVoices] = {};
    int count = 0;
  };
  static_assert(offsetof(BlockTable, count) == 8 * kMaxTableVoices || sizeof(void*) != 8);

  explicit CVoiceManager(CSynth* engine);
  ~CVoiceManager();
  CVoiceManager(const CVoiceManager&) = delete;
  CVoiceManager& operator=(const CVoiceManager&) = delete;

  // Refreshes the code objects and envelopes from the context; with a size, a new template of
  // that size (the scalar outputs broadcast into it) and `voices` new voices in the pool (which
  // drops voices of another size and holds at most kPoolLimit).
  void Rebuild(int voices, const CVoiceInitContext& context, int dataSize);
  // An active voice for a note start, or null without a template.
  CVoice* AllocateVoice();
  struct LaneRef {
    CVoice* voice = nullptr;
    int lane = -1;
  };
  LaneRef FindFreeLane() const;
  LaneRef FindLaneByVoiceId(int voiceId) const;
  bool StopVoiceId(int voiceId, bool notify);
  void CollectVoiceIds(std::vector<int>& ids) const;
  // End of block: released lanes whose envelopes finished are freed, idle voices leave.
  void SweepFinishedVoices();
  void ForceReleaseStages();
  // Deletes every voice (the owners are told) and empties the table.
  void ClearVoices();
  void SetValueInAllVoices(int offset, float value);
  CString GetDebugText() const;

  // wb::ICodeVoiceManager
  void RemoveCodeObject(CCompiledCode* code) override { m_codeObjects.erase(code); }
  void SetVariable(unsigned triggerId, CVar* var) override;

  CSynth* GetEngine() const { return m_engine; }
  const BlockTable& GetBlockTable() const { return m_table; }
  BlockTable* GetBlockTablePointer() { return &m_table; }
  const std::vector<CVoice*>& GetActiveVoices() const { return m_active; }
  const std::vector<CVoice*>& GetPool() const { return m_pool; }
  const CVoiceBlock& GetTemplate() const { return m_template; }
  const std::vector<const CEnvelopeInfo*>& GetEnvelopes() const { return m_envelopes; }

 private:
  void RebuildBlockTable();
  int LowestFreeIndex() const;

  std::vector<CVoice*> m_pool;
  std::vector<CVoice*> m_active;
  CVoiceBlock m_template;
  std::vector<const CEnvelopeInfo*> m_envelopes;
  CSynth* m_engine;
  BlockTable m_table;
  std::set<CCompiledCode*> m_codeObjects;
};
