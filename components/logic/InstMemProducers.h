// The producers of memory blocks (Mem outputs). Each owns its current block and memory and
// replaces them as a pair: the new block is current when its output trigger goes out, and the
// old one is destroyed (telling its dependents) only after that wave.
// CInstMemCreate (TypeIds::MemCreate): a zeroed block of input-0 bytes on a trigger at input 1,
// none on input 2, mono or stereo by input 3; it saves its contents with the schematic.
// CInstMemSection (TypeIds::MemSection): a copy of a byte range of another block.
// CInstFloatArrayToFloatMem, CInstIntArrayToFloatMem and CInstIntArrayToIntMem
// (TypeIds::FloatArrayToFloatMem, IntArrayToFloatMem, IntArrayToIntMem): an array as a block of
// 32-bit floats or integers.
#pragma once

#include "model/Inst.h"
#include "model/TriggerKind.h"
#include "model/MemBlock.h"

class CInstMemProducer : public CInst {
 public:
  using CInst::CInst;
  ~CInstMemProducer() override { wb::DestroyMemBlock(m_current); }
  CMemBlock* R2L_GetMemArray(DWORD triggerId, WORD outIndex) override { return m_current.block; }

 protected:
  // Makes a block of `bytes` zeroed bytes (none for 0 or less, or when memory is short).
  static wb::OwnedMemBlock MakeBlock(int bytes, int channels);
  void Replace(wb::OwnedMemBlock next, DWORD triggerId);
  wb::OwnedMemBlock m_current;
};

class CInstMemCreate : public CInstMemProducer {
 public:
  CInstMemCreate(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override;
  // i32 length (0: nothing follows), i32 channels (version 106 on), the bytes.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
};

WB_TRIGGER_KIND(CInstMemSection, CInstMemProducer)

// The three array-to-block kinds: how an element becomes 4 bytes.
class CInstArrayToMem : public CInstMemProducer {
 public:
  enum class Form { FloatsFromFloats, FloatsFromInts, IntsFromInts };
  CInstArrayToMem(int typeId, CInstCustom* parent, Gdiplus::PointF position, Form form);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override { L2R_TriggerId(NewTriggerId(), 0); }

 private:
  Form m_form;
};

class CInstFloatArrayToFloatMem : public CInstArrayToMem {
 public:
  CInstFloatArrayToFloatMem(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstArrayToMem(typeId, parent, position, Form::FloatsFromFloats) {}
};

class CInstIntArrayToFloatMem : public CInstArrayToMem {
 public:
  CInstIntArrayToFloatMem(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstArrayToMem(typeId, parent, position, Form::FloatsFromInts) {}
};

class CInstIntArrayToIntMem : public CInstArrayToMem {
 public:
  CInstIntArrayToIntMem(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstArrayToMem(typeId, parent, position, Form::IntsFromInts) {}
};
