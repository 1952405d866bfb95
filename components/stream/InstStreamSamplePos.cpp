// The sample position streams: the text and the position pointer.
#include "components/stream/InstStreamSamplePos.h"

#include <atomic>

#include "code/DataBlock.h"
#include "engine/AudioRoad.h"
#include "engine/MonoSoundProcess.h"

namespace {
// Read while no main process exists; never written.
alignas(16) const float kNoPosition[4] = {};
}  // namespace

// The code follows two pointers on every sample: the bound address leads to m_position, and that
// leads to the float. This lets SetPointer redirect running code without compiling or binding
// again.
template <bool Double>
CString CInstStreamSamplePosT<Double>::CodeText(int target) {
  const wb::streamtext::Host pointer(target, "rax", "p_sampleIndexAddress");
  CString text = "__const p_sampleIndexAddress;";
  if (Double) text += "streamdoubleout out0;";
  text += pointer.Load() + "mov rax," + pointer.At() + ";fld [rax];";
  const char* store = Double ? "dfst" : "fst";
  // Three lanes are stored without a pop and the last one with it, which leaves the floating-point
  // stack balanced.
  for (int lane = 0; lane < 3; ++lane) text += FormatString("%s out0[%d];", store, lane);
  return text + FormatString("%sp out0[3];", store);
}

template <bool Double>
CInstStreamSamplePosT<Double>::CInstStreamSamplePosT(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstListening(typeId, parent, position), m_position(kNoPosition) {
  UseKindCode(Double ? "CInstStreamSamplePosDouble" : "CInstStreamSamplePos", &CodeText);
  // Binds the address of the member, not the pointer it holds now.
  BindHost("p_sampleIndexAddress", &m_position);
  SetPointer(true);
}

// If the component is unregistered, or the synth, main process or data block is missing, the
// target is the zero block, so the code can read through the pointer in each case.
template <bool Double>
void CInstStreamSamplePosT<Double>::SetPointer(bool registered) {
  CMonoSoundProcess* process = registered && CInstStreamKind::m_synth ? AudioRoadOf(*CInstStreamKind::m_synth).GetMainSoundProcess() : nullptr;
  BYTE* block = process ? process->GetDataBlock() : nullptr;
  const float* target = block ? reinterpret_cast<const float*>(block + wb::datablock::kFramePosOffset) : kNoPosition;
  // The store is atomic because the stream code may read the pointer meanwhile; it sees the old or
  // the new address, not a mixture.
  std::atomic_ref<const float*>(m_position).store(target, std::memory_order_relaxed);
}

template <bool Double>
void CInstStreamSamplePosT<Double>::Register(CInst* component) {
  CInstListening::Register(component);
  SetPointer(true);
}

template <bool Double>
void CInstStreamSamplePosT<Double>::Unregister(CInst* component) {
  CInstListening::Unregister(component);
  SetPointer(false);
}

template <bool Double>
void CInstStreamSamplePosT<Double>::OnMainSoundProcessChanged() {
  SetPointer(true);
}

// The member definitions are in this source file, so both variants have to be instantiated here
// for other files to link.
template class CInstStreamSamplePosT<false>;
template class CInstStreamSamplePosT<true>;
