// MIDI that enters the schematic from outside (the host, a MIDI device) leaves a component's
// output as a timed event at the engine's current event time, so that it arrives
// sample-accurately while audio renders. Safe from any thread: the engine's audio queue locks.
// The wave the message starts runs with redraws deferred to the next tick, as every wave that
// MIDI input starts: it runs on the thread that fires the event (the audio thread as a rule).
#pragma once

#include "components/gui/InstDrawRedraw.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"
#include "model/values/MidiMessage.h"

namespace wb {

// A MIDI event from outside: delivered inside the MIDI dispatch flag.
class CTimedEventMidiInput : public CTimedEventMIDI {
 public:
  CTimedEventMidiInput() : CTimedEventMIDI(nullptr) {}
  void Fire() override {
    ScopedRedrawDeferral external;
    CTimedEventMIDI::Fire();
  }
};

// Nothing without an engine or an output.
inline void QueueMidiFromOutput(CSynth* engine, CConnectorOut* output, const CMidiMessage& message) {
  if (!engine || !output) return;
  auto* event = new CTimedEventMidiInput();
  event->m_message = message;
  event->m_time = PhasesOf(*engine).GetEventTime();
  event->m_output = output;
  PhasesOf(*engine).QueueTimedEvent(event);
}

}  // namespace wb
