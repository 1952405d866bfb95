// CInstCreateWaveTable (TypeIds::CreateWaveTable): on a trigger at input 3 turns one period of a
// waveform (input 0) into band-limited tables, one per harmonic limit (input 2, or 0 .. d/2 - 1
// by default), with or without the constant part (input 1), laid out one after another in one
// mono block of 32-bit floats on its Mem output (components/signal/BandLimitedTables.h). A build
// with the same table length and count overwrites the current block in place; otherwise the new
// block is current when output 0 and then output 1 trigger, and the old one goes after that wave.
// Nothing is saved: the tables are built again after loading.
#pragma once

#include "components/logic/InstMemProducers.h"

class CInstCreateWaveTable : public CInstMemProducer {
 public:
  CInstCreateWaveTable(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override { Build(NewTriggerId()); }

 private:
  void Build(DWORD triggerId);
};
