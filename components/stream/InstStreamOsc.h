// The table oscillators and the phase ramp. Each keeps its phase per process in the text variable
// "ramp" (the ramp: "cnt"), restarts it on a rising edge of its boolean sync input and advances it
// by frequency x 0.5 cycles per sample (frequency 1.0 is half the sample rate).
//
// CInstStreamOscSine (TypeIds::StreamOscSine), CInstStreamOscSineDouble: the "sine" ("dsine")
//   table at round((phase + offset) x 65536) AND 65535, no interpolation.
// CInstStreamOscSaw (TypeIds::StreamOscSaw; older ids 72, 157, 196 load as it),
// CInstStreamOscTriangle and their Double forms: the band-limited "sawtooth" / "triangle" row
//   trunc(min(1 / frequency, 1023)) (the row with no harmonic above half the sample rate) at
//   (phase + offset) x 2048, linearly interpolated around the nearest sample.
// CInstStreamRamp (TypeIds::StreamRamp): outputs its phase, then adds frequency x 0.5 and takes
//   1 away once where it reaches 1.
// Inputs: frequency, phase offset (oscillators), sync; output 0 the signal.
#pragma once

#include "components/stream/InstStreamKind.h"

// One class per kind; `Table` names the built-in table and `Double` the precision of the streams.
template <const char* Table, bool Double>
class CInstStreamOscTable : public CInstStreamKind {
 public:
  CInstStreamOscTable(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static const char* Key();
  static CString CodeText(int target);
};

namespace wb::osc {
inline constexpr char kSine[] = "sine";
inline constexpr char kSaw[] = "sawtooth";
inline constexpr char kTriangle[] = "triangle";
}  // namespace wb::osc

using CInstStreamOscSine = CInstStreamOscTable<wb::osc::kSine, false>;
using CInstStreamOscSineDouble = CInstStreamOscTable<wb::osc::kSine, true>;
using CInstStreamOscSaw = CInstStreamOscTable<wb::osc::kSaw, false>;
using CInstStreamOscSawDouble = CInstStreamOscTable<wb::osc::kSaw, true>;
using CInstStreamOscTriangle = CInstStreamOscTable<wb::osc::kTriangle, false>;
using CInstStreamOscTriangleDouble = CInstStreamOscTable<wb::osc::kTriangle, true>;

WB_STREAM_FIXED_KIND(CInstStreamRamp)
