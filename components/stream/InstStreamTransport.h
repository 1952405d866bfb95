// The host transport as streams: every sample the component copies one process-wide transport
// value (engine/HostTransport.h) into all four lanes of its output, the float forms from the
// 32-bit copy, the double forms from the 64-bit value.
//
// CInstStreamTempo (TypeIds::StreamTempo), CInstStreamPPQPos (position in beats),
// CInstStreamBarStartPos (start of the current bar in beats), CInstStreamTimeSignature
// (numerator and denominator, two outputs), each also as ...Double, and CInstStreamIsPlaying
// (a boolean stream: all lanes true while the host plays).
#pragma once

#include "components/stream/InstStreamKind.h"

template <int Value, bool Double>
class CInstStreamTransportT : public CInstStreamKind {
 public:
  CInstStreamTransportT(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);
  static const char* Key();
};

// The time signature: numerator to output 0, denominator to output 1.
template <bool Double>
class CInstStreamTimeSignatureT : public CInstStreamKind {
 public:
  CInstStreamTimeSignatureT(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);
  static const char* Key() { return Double ? "CInstStreamTimeSignatureDouble" : "CInstStreamTimeSignature"; }
};

// The value index is HostValue (engine/HostTransport.h): 0 tempo, 1 position, 2 bar start, 6 playing.
using CInstStreamTempo = CInstStreamTransportT<0, false>;
using CInstStreamTempoDouble = CInstStreamTransportT<0, true>;
using CInstStreamPPQPos = CInstStreamTransportT<1, false>;
using CInstStreamPPQPosDouble = CInstStreamTransportT<1, true>;
using CInstStreamBarStartPos = CInstStreamTransportT<2, false>;
using CInstStreamBarStartPosDouble = CInstStreamTransportT<2, true>;
using CInstStreamIsPlaying = CInstStreamTransportT<6, false>;
using CInstStreamTimeSignature = CInstStreamTimeSignatureT<false>;
using CInstStreamTimeSignatureDouble = CInstStreamTimeSignatureT<true>;
