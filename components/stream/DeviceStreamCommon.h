// What the ASIO and DirectSound stream components share: the sample limit of their outputs, the
// load-time rule for starting a saved device, the outputs' status text and the mono retyping of
// their inputs.
#pragma once

#include "platform/CString.h"

class CInst;
class CSynth;
class IAudioOutputProcessing;

namespace wb {

// At most 1.0 (a value that does not compare below it, not-a-number included), at least -1.0.
float LimitDeviceSample(float value);
// An output component's selection acts unless a schematic is loading and the setting "ADV Allow
// Start Audio" is off.
bool DeviceSelectionAllowed(CSynth* engine);
// The status text of a device output: the engine's crash report, "No audio code compiled" without
// a device, else one "in<i>=<offset>" line per input and the listings of the init and the
// per-sample code (at most 400 instructions each).
CString DeviceOutputStatus(CSynth* engine, bool selected, CInst& component, const IAudioOutputProcessing& output);
// Every input asks its sources to settle on mono streams (a fresh trigger id).
void SettleInputsOnMono(CInst& component);

}  // namespace wb
