// The engine's timed events, for code that does not see the whole engine (the queue itself:
// model/TimedEventQueue.h, reached through the phases).
#pragma once

#include <vector>

class CInst;
class CSynth;

// Removes the queued events of the component (its own and its outputs'), except the kinds in
// `keep` (CSynth::CancelTimedEventsOf).
void CancelTimedEventsOf(CSynth& engine, CInst* component, bool immediately, const std::vector<int>& keep);
