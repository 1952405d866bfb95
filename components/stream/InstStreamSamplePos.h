// CInstStreamSamplePos (TypeIds::StreamSamplePos), CInstStreamSamplePosDouble: the frame position
// that the engine keeps in its main sound process, as a stream in all four lanes. The code follows
// the component's own position pointer (p_sampleIndexAddress), which points at the frame position
// of its engine's main process, or at a value that stays 0 while there is none; the pointer moves
// when the engine replaces its main process. Each component keeps its own pointer, so engines in
// one process each read their own position.
#pragma once

#include "components/generic/InstListening.h"
#include "components/stream/InstStreamKind.h"
#include "engine/StreamEndPoint.h"

template <bool Double>
class CInstStreamSamplePosT : public wb::CInstListening<IMainSoundProcessListener, CInstStreamKind> {
 public:
  CInstStreamSamplePosT(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void OnMainSoundProcessChanged() override;

  const float* GetPositionPointer() const { return m_position; }

 private:
  void SetPointer(bool registered);
  const float* m_position;
};

using CInstStreamSamplePos = CInstStreamSamplePosT<false>;
using CInstStreamSamplePosDouble = CInstStreamSamplePosT<true>;
