/*
 * Keeps a running sum per engine and hardware kind in one process-wide map.
 */
#include "engine/HardwareCounts.h"

#include <map>
#include <utility>

namespace wb {

namespace {
std::map<std::pair<const CSynth*, HardwareKind>, int>& Counts() {
  static std::map<std::pair<const CSynth*, HardwareKind>, int> counts;
  return counts;
}
}  // namespace

void AddHardwareCount(const CSynth* engine, HardwareKind kind, int delta) {
  if (engine) Counts()[{engine, kind}] += delta;
}

int GetHardwareCount(const CSynth* engine, HardwareKind kind) {
  // Uses find because operator[] would insert an entry for every engine that is merely asked
  // about.
  const auto it = Counts().find({engine, kind});
  return it == Counts().end() ? 0 : it->second;
}

void ResetHardwareCounts(const CSynth* engine) {
  // Each kind is erased by name, so a new HardwareKind needs its own line here.
  Counts().erase({engine, HardwareKind::Io});
  Counts().erase({engine, HardwareKind::ComPort});
}

}  // namespace wb
