// One sample through linked code both ways, for the tests that compare a per-sample buffer with
// the run loop linked from the same stages.
#pragma once

#include "engine/AudioOutputProcessing.h"
#include "platform/ExecMemory.h"
#include "platform/WinTypes.h"

namespace wb::test {

// One per-sample call on block a, and a run of that one sample on block b; the run's index after it.
inline int RunOneSample(const ExecBuffer& sampleBuffer, const ExecBuffer& runBuffer, int counter, BYTE* a, BYTE* b) {
  sampleBuffer.Entry<CodeEntry>()(counter, a);
  RunFrame frame;
  frame.counter = counter;
  frame.index = 0;
  frame.end = 1;
  runBuffer.Entry<RunEntry>()(counter, b, &frame);
  return frame.index;
}

}  // namespace wb::test
