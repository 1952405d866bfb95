// Lists of memory blocks (MemArray connectors). CInstMemToMemArray (TypeIds::MemToMemArray) cuts
// one block into equal elements that look into its memory; CInstMemArrayGetAt
// (TypeIds::MemArrayGetAt) picks one element as a Mem value; CInstMemArraySetAt
// (TypeIds::MemArraySetAt) is a saved wave array whose elements are copies of the blocks stored
// into it, all mono or all stereo. Components that keep a block they do not own listen for it
// going away.
#pragma once

#include <vector>

#include "components/generic/InstAfterLoadQueued.h"
#include "model/Inst.h"
#include "model/MemBlock.h"
#include "model/values/InstTypes.h"

class CInstMemToMemArray : public wb::CInstAfterLoadQueued, public IMemDependent {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  ~CInstMemToMemArray() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  wb::MemBlockList* R2L_GetMemArray2(DWORD triggerId, WORD outIndex) override;
  void OnMemBlockGone(CMemBlock* block) override;

 private:
  void Rebuild(DWORD triggerId);
  void LeaveSource();
  static void Destroy(wb::MemBlockList& blocks);
  wb::MemBlockList m_current;
  wb::MemBlockList m_previous;
  CMemBlock* m_source = nullptr;
};

class CInstMemArrayGetAt : public CInst, public IMemDependent {
 public:
  using CInst::CInst;
  ~CInstMemArrayGetAt() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CMemBlock* R2L_GetMemArray(DWORD triggerId, WORD outIndex) override { return m_selected; }
  void OnMemBlockGone(CMemBlock* block) override;

 private:
  CMemBlock* m_selected = nullptr;
};

class CInstMemArraySetAt : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  ~CInstMemArraySetAt() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override;
  wb::MemBlockList* R2L_GetMemArray2(DWORD triggerId, WORD outIndex) override { return &m_blocks; }
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return outIndex == 2 ? m_channels : 0; }
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  // i32 channels (after version 84), i32 count, per element i32 n, n floats, i32 samples per
  // channel (version 88 on).
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void Fire(std::initializer_list<int> outputs, DWORD triggerId);
  // A new element of n floats in the array's layout.
  wb::OwnedMemBlock MakeElement(const std::vector<float>& samples) const;
  void Clear();
  wb::MemBlockList m_blocks;        // the list the output hands out
  std::vector<void*> m_memory;      // one per element
  wb::IntArray m_samplesPerChannel;
  int m_channels = 2;
};
