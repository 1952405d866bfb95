// CInstMidiVstInput: host MIDI into the schematic.
#include "components/media/InstMidiVstInput.h"

#include "engine/Synth.h"
#include "model/TimedEvent.h"

CInstMidiVstInput::~CInstMidiVstInput() {
  if (m_synth) m_synth->ForgetHostMidiInput(this);
}

void CInstMidiVstInput::ReceiveHostMidi(const CMidiMessage& message) {
  if (!m_synth || !GetOutput(0)) return;
  auto* event = new CTimedEventMIDI(nullptr);
  event->m_message = message;
  event->m_time = m_synth->GetEventTime();
  event->m_output = GetOutput(0);
  m_synth->QueueTimedEvent(event);
}
