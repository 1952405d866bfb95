// CInstMemToMipmap (TypeIds::MemToMipmap): builds from a block of waves of n floats (input 0,
// n on input 1) a ladder of band-limited levels, h per octave (input 3) between the wave's
// fundamental and half the wave length in harmonics, by a cascade of 0 to 5 one-pole low-pass
// stages from the cutoff on input 2 down by 2^(1/h) a level, or, with input 5 true, by an FFT
// brick-wall cut of each wave (CutWaves). Its MemArray output lists one block per wave and level,
// level after level; the levels go with the source block.
#pragma once

#include <vector>

#include "components/generic/InstAfterLoadQueued.h"
#include "model/Inst.h"
#include "model/MemBlock.h"
#include "model/values/InstTypes.h"

class CInstMemToMipmap : public wb::CInstAfterLoadQueued, public IMemDependent {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  ~CInstMemToMipmap() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AdaptInputTypes(int inputIndex) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  wb::MemBlockList* R2L_GetMemArray2(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return 0; }
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void OnMemBlockGone(CMemBlock* block) override;

  // The number of levels for waves of n samples and h levels per octave (single precision, as
  // the builder counts them).
  static int LevelCount(int n, float h);

 private:
  void Build(DWORD triggerId);
  static void CutWaves(float* level, int n, int waves, float octaves);
  void BuildAndAnnounce(DWORD triggerId);
  void LeaveSource();
  void DestroyPrevious();
  void DestroyCurrent();
  wb::MemBlockList m_levels;
  std::vector<float> m_data;
  wb::MemBlockList m_previousLevels;
  std::vector<float> m_previousData;
  CMemBlock* m_source = nullptr;
};
