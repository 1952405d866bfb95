// wb::COwnOutputEndPoint: the end point of a stream component whose per-sample code is its own
// output 0's: it compiles, takes offsets and initialises its data through the owner's output
// operations at output 0 (the stream base's passes). The owner adds what it does after a block.
//
// wb::CInstOwnEndPoint<Base>: a component kind over Base (a stream component base) that is such
// an end point, joining the engine's end points when it registers and leaving when it
// unregisters.
#pragma once

#include "engine/StreamEndPoint.h"
#include "model/Inst.h"

namespace wb {

class COwnOutputEndPoint : public IStreamEndPoint {
 public:
  COwnOutputEndPoint(CSynth* engine, CInst& owner) : IStreamEndPoint(engine), m_owner(owner) {}

  void CompileEndPoint(DWORD passId, int stage, BYTE* buffer, int& position) override {
    m_owner.R2L_Compile(passId, stage, buffer, position, 0);
  }
  void AllocateEndPointOffsets(DWORD passId, int& size) override { m_owner.R2L_AllocateOffsets(passId, size, 0); }
  void InitEndPointData(DWORD passId, CMonoSoundProcess* process) override { m_owner.R2L_InitData(passId, process, 0); }

 private:
  CInst& m_owner;
};

template <class Base>
class CInstOwnEndPoint : public Base, public COwnOutputEndPoint {
 public:
  CInstOwnEndPoint(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : Base(typeId, parent, position), COwnOutputEndPoint(Base::m_synth, *this) {}

  void Register(CInst* component) override {
    Base::Register(component);
    RegisterEndPoint();
  }
  void Unregister(CInst* component) override {
    Base::Unregister(component);
    UnregisterEndPoint();
  }
};

}  // namespace wb
