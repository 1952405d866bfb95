// The wave file components: audio files as memory blocks of interleaved 32-bit float samples,
// whose kind is their channel count, and blocks written back as WAV files.
//
// CInstWaveLoad (TypeIds::WaveLoad) reads the WAV, AIFF or MP3 file of input 0 into one block when
// input 1 triggers (all channels, one of them, or their mean, by input 3), drops it on input 2,
// and tells its block, rate, channels, frames and a load status (0 empty, 1 loading, 2 loaded,
// 3 nothing could be read, 4 the file did not open) on its outputs. A failed load keeps the
// block it had.
// CInstWaveFileArray (TypeIds::WaveFileArray) keeps a list of such blocks, all mono or all stereo:
// files are loaded into chosen entries (converted to the list's channel count), entries cleared,
// the list resized and converted between mono and stereo as a whole.
// CInstWaveSave (TypeIds::WaveSave) writes the block of input 0 as "<folder>/<name>.wav" in the
// sample format named by input 4, making missing folders, and fires output 0 when the file is in
// place or output 1 when anything failed.
//
// Both loading components save their samples with the schematic and announce the restored blocks
// after a load. A block is replaced first and destroyed (telling its dependents) only after the
// outputs announced the new one.
#pragma once

#include <vector>

#include "model/Inst.h"
#include "model/MemBlock.h"
#include "model/values/InstTypes.h"

class CInstWaveLoad : public CInst {
 public:
  enum Status { Empty = 0, Loading = 1, Loaded = 2, NothingRead = 3, NotOpened = 4 };

  CInstWaveLoad(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstWaveLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CMemBlock* R2L_GetMemArray(DWORD triggerId, WORD outIndex) override { return m_current.block; }
  // i32 sample rate, i32 channels, i32 value count n (0 when empty), n f32 values.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void LoadFile(DWORD triggerId);
  void Clear(DWORD triggerId);
  void FireStatus();
  // Makes `next` current with the given layout, announces it on outputs 0 to 3 and then lets the
  // old block go.
  void Replace(wb::OwnedMemBlock next, int rate, int channels, int values, DWORD triggerId);

  int m_sampleRate = 0;
  int m_channels = 0;
  int m_valueCount = 0;
  wb::OwnedMemBlock m_current;
  int m_status = Empty;
};

class CInstWaveFileArray : public CInst {
 public:
  CInstWaveFileArray(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstWaveFileArray() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override;
  // Linking or unlinking an input sends no trigger: every input acts only on its own trigger.
  bool IsInputLinked(int) override { return false; }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return outIndex == 3 ? m_channels : 0; }
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::MemBlockList* R2L_GetMemArray2(DWORD triggerId, WORD outIndex) override { return &m_blocks; }
  // i32 channels (version 85 on), i32 entry count, per entry i32 value count n, n f32 values and
  // (version 88 on) i32 sample rate and i32 frame count.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void SetCount(DWORD triggerId);
  void ClearEntry(DWORD triggerId);
  void LoadEntry(DWORD triggerId);
  void SetMono(DWORD triggerId);
  void ClearAll(DWORD triggerId);
  void Fire(int output, DWORD triggerId);
  bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(m_blocks.size()); }
  // Destroys the blocks (telling their dependents) and frees their memory.
  static void Release(wb::MemBlockList& blocks, std::vector<void*>& buffers);

  // Four parallel lists, one element per entry; an empty entry has a null block and buffer.
  wb::MemBlockList m_blocks;
  std::vector<void*> m_buffers;
  wb::IntArray m_sampleRates;
  wb::IntArray m_frameCounts;
  int m_channels = 2;  // 1 or 2: the layout of every entry
};

class CInstWaveSave : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 private:
  bool WriteFile(DWORD triggerId);
};
