// Components that read or change the memory of a block on their Mem input without keeping it.
// CInstMemInfo (TypeIds::MemInfo): the block's address (two halves), length and channel count.
// CInstMemReadByte and CInstMemWriteByte (TypeIds::MemReadByte, MemWriteByte): one byte.
// CInstMemCopy (TypeIds::MemCopy): one block's bytes into another at an offset.
// CInstMemToFloatArray (TypeIds::MemToFloatArray): samples as a float array.
// CInstMemMinMax (TypeIds::MemMinMax): left and right minima and maxima per group of frames, for
// waveform displays.
#pragma once

#include <cstdint>

#include "model/Inst.h"
#include "model/TriggerKind.h"
#include "model/values/InstTypes.h"

class CInstMemInfo : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override { L2R_TriggerId(passId, inIndex); }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

 private:
  std::uint64_t m_address = 0;
  int m_length = 0;
  int m_channels = 0;
};

class CInstMemReadByte : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
};

WB_TRIGGER_KIND(CInstMemWriteByte, CInst)

WB_TRIGGER_KIND(CInstMemCopy, CInst)

class CInstMemToFloatArray : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override { return &m_result; }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return static_cast<int>(m_result.size()); }

 private:
  wb::FloatArray m_result;
};

class CInstMemMinMax : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AdaptInputTypes(int inputIndex) override { Compute(NewTriggerId()); }
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

 private:
  void Compute(DWORD triggerId);
  wb::FloatArray m_arrays[4];
  int m_points = 0;
};
