// The host transport streams: texts and the cells they bind.
#include "components/stream/InstStreamTransport.h"

#include "engine/HostTransport.h"

using wb::streamtext::Host;

namespace {

// One cell copied into all four lanes of output `out`.
CString CopyCell(int target, bool isDouble, const char* pointer, int out) {
  // CodeText splices in the pointer's name and never its address, so one text fits any cell: the
  // address arrives later through BindHost. On x64 the load goes through rax, which the copy
  // overwrites.
  const Host cell(target, "rax", pointer);
  CString text = cell.Load() + (isDouble ? "dfld " : "fld ") + cell.At() + ";";
  // The value is loaded once and stored four times. The first three stores leave it on the
  // floating-point stack and the fourth, with the p suffix, pops it; without that pop each sample
  // would leave a register occupied until the stack of eight overflowed.
  const char* store = isDouble ? "dfst" : "fst";
  for (int lane = 0; lane < 3; ++lane) text += FormatString("%s out%d[%d];", store, out, lane);
  return text + FormatString("%sp out%d[3];", store, out);
}

// The cast happens after the addition, so the index counts whole elements: index 6 lies 24 bytes
// into the floats but would lie 48 bytes into the doubles. The Double flag given here must match
// the one given to CopyCell, which picks a 4-byte or 8-byte load.
const void* Cell(int value, bool isDouble) {
  return isDouble ? static_cast<const void*>(wb::GetHostValueDoubles() + value)
                  : static_cast<const void*>(wb::GetHostValueFloats() + value);
}

}  // namespace

template <int Value, bool Double>
const char* CInstStreamTransportT<Value, Double>::Key() {
  // HOST_PLAYING lands in the default case. It has no double form, so a double instantiation would
  // get the same key as the float one.
  switch (Value) {
    case HOST_TEMPO: return Double ? "CInstStreamTempoDouble" : "CInstStreamTempo";
    case HOST_POSITION: return Double ? "CInstStreamPPQPosDouble" : "CInstStreamPPQPos";
    case HOST_BAR_START: return Double ? "CInstStreamBarStartPosDouble" : "CInstStreamBarStartPos";
    default: return "CInstStreamIsPlaying";
  }
}

template <int Value, bool Double>
CString CInstStreamTransportT<Value, Double>::CodeText(int target) {
  CString text = "__const p_address;";
  if (Double) text += "streamdoubleout out0;";
  // Only the output's declared type changes; the cell is still copied as 32 bits.
  if (Value == HOST_PLAYING) text += "streamboolout out0;";
  return text + CopyCell(target, Double, "p_address", 0);
}

template <int Value, bool Double>
CInstStreamTransportT<Value, Double>::CInstStreamTransportT(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode(Key(), &CodeText);
  // The name must match the __const in the text. This binding is what tells tempo from position,
  // as their texts are identical.
  BindHost("p_address", Cell(Value, Double));
}

// The template bodies are in this file, so other files can link only to the forms instantiated
// here. A new alias in the header needs its line in this list.
template class CInstStreamTransportT<HOST_TEMPO, false>;
template class CInstStreamTransportT<HOST_TEMPO, true>;
template class CInstStreamTransportT<HOST_POSITION, false>;
template class CInstStreamTransportT<HOST_POSITION, true>;
template class CInstStreamTransportT<HOST_BAR_START, false>;
template class CInstStreamTransportT<HOST_BAR_START, true>;
template class CInstStreamTransportT<HOST_PLAYING, false>;

template <bool Double>
CString CInstStreamTimeSignatureT<Double>::CodeText(int target) {
  CString text = "__const p_addressNum;__const p_addressDen;";
  if (Double) text += "streamdoubleout out0,out1;";
  // Each copy loads its own address and pops its own value, so the second can reuse rax and the
  // stack.
  return text + CopyCell(target, Double, "p_addressNum", 0) + CopyCell(target, Double, "p_addressDen", 1);
}

template <bool Double>
CInstStreamTimeSignatureT<Double>::CInstStreamTimeSignatureT(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode(Key(), &CodeText);
  BindHost("p_addressNum", Cell(HOST_TIME_SIG_NUMERATOR, Double));
  BindHost("p_addressDen", Cell(HOST_TIME_SIG_DENOMINATOR, Double));
}

template class CInstStreamTimeSignatureT<false>;
template class CInstStreamTimeSignatureT<true>;
