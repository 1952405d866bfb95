// MIDI that enters the schematic from outside (the host, a MIDI device) leaves a component's
// output as a timed event at the engine's current event time, so that it arrives
// sample-accurately while audio renders. Safe from any thread: the engine's audio queue locks.
#pragma once

#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"
#include "model/values/MidiMessage.h"

namespace wb {

// Nothing without an engine or an output.
inline void QueueMidiFromOutput(CSynth* engine, CConnectorOut* output, const CMidiMessage& message) {
  if (!engine || !output) return;
  auto* event = new CTimedEventMIDI(nullptr);
  event->m_message = message;
  event->m_time = engine->GetEventTime();
  event->m_output = output;
  engine->QueueTimedEvent(event);
}

}  // namespace wb
