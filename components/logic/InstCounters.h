// Counting components. CInstCounter (TypeIds::Counter) counts triggers at input 0 (wrapping to 0
// past the largest i32), resets at input 1 and always fires its output with a fresh id.
// CInstCounterUpDown (TypeIds::CounterUpDown) steps up, down or up and down between a minimum and
// a maximum, firing outputs 1 and 2 on reaching them. CInstIntRand (TypeIds::IntRand) draws values
// 0..32767 from the runtime's generator; CInstIntTransition (TypeIds::IntTransition) fires when
// its value goes from one given integer to another; CInstTriggerDiv (TypeIds::TriggerDiv) passes
// every n-th trigger.
#pragma once

#include "components/generic/InstAfterLoadQueued.h"
#include "model/Inst.h"

class CInstCounter : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_count; }
  bool IsInputLinked(int) override { return false; }
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  int m_count = 0;
};

class CInstCounterUpDown : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_count; }
  bool IsInputLinked(int) override { return false; }
  // Inputs 2..5 (limits, mode, reset value): a link change acts as a trigger there.
  void AdaptInputTypes(int inputIndex) override;
  void AfterLoad() override;
  // i32 count, u8 direction-up, i32 maximum, minimum, mode, reset value (before version 102 only
  // the count and the direction: the rest is read from the inputs after the load).
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void ReadResetValue(DWORD triggerId);
  void ClampCountAndReset();
  void Fire(int output, DWORD triggerId);

  bool m_needsAfterLoad = false;
  int m_count = 0;
  int m_minimum = 0;
  int m_maximum = 0;
  int m_mode = 0;
  bool m_up = true;
  int m_resetValue = 0;
};

class CInstIntRand : public CInst {
 public:
  CInstIntRand(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_value; }
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  int m_value;
};

class CInstIntTransition : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override;

 private:
  int m_previous = -1;
};

class CInstTriggerDiv : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int i) override { return i == 1 && CInst::IsInputLinked(i); }
  void AdaptInputTypes(int inputIndex) override;
  void AfterLoad() override;

 private:
  void ReadDivisor(DWORD triggerId);
  int m_divisor = 1;
  int m_count = 0;
};
