// The counts of hardware components live in an engine's schematic: hardware I/O components and
// COM-port components, counted in while registered (components/devices/InstIOComponentBase.h).
// A small service of its own, kept by engine and touched on the UI thread only.
#pragma once

class CSynth;

namespace wb {

enum class HardwareKind { Io, ComPort };

// Adds `delta` to the engine's count of the kind; nothing without an engine.
void AddHardwareCount(const CSynth* engine, HardwareKind kind, int delta);
// 0 for an engine that never counted any.
int GetHardwareCount(const CSynth* engine, HardwareKind kind);
// Forgets the engine's counts (an engine that goes, a test's fresh start).
void ResetHardwareCounts(const CSynth* engine);

}  // namespace wb
