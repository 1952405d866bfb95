// CInstStreamSamplePos (TypeIds::StreamSamplePos), CInstStreamSamplePosDouble: the frame position
// that the engine keeps in its main sound process, as a stream in all four lanes. The code follows
// the component's own position pointer (p_sampleIndexAddress), which points at the frame position
// of its engine's main process, or at a value that stays 0 while there is none; the pointer moves
// when the engine replaces its main process. Each component keeps its own pointer, so engines in
// one process each read their own position.
#pragma once

#include "components/stream/InstStreamKind.h"
#include "engine/StreamEndPoint.h"

template <bool Double>
class CInstStreamSamplePosT : public CInstStreamKind, public IMainSoundProcessListener {
 public:
  CInstStreamSamplePosT(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamSamplePosT() override;
  static CString CodeText(int target);

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void OnMainSoundProcessChanged() override;

  const float* GetPositionPointer() const { return m_position; }

 private:
  void SetPointer(bool registered);
  const float* m_position;
};

class CInstStreamSamplePos : public CInstStreamSamplePosT<false> {
 public:
  using CInstStreamSamplePosT::CInstStreamSamplePosT;
};
class CInstStreamSamplePosDouble : public CInstStreamSamplePosT<true> {
 public:
  using CInstStreamSamplePosT::CInstStreamSamplePosT;
};
