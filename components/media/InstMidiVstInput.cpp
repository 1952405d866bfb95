// CInstMidiVstInput: host MIDI into the schematic.
#include "components/media/InstMidiVstInput.h"

#include "engine/Synth.h"
#include "model/TimedEvent.h"
#include "platform/Resources.h"

CInstMidiVstInput::~CInstMidiVstInput() {
  if (m_synth) m_synth->ForgetHostMidiInput(this);
}

CString CInstMidiVstInput::GetName() { return wb::LoadStringResource(23434); }
CString CInstMidiVstInput::GetDescription() { return wb::LoadStringResource(23433); }

void CInstMidiVstInput::ReceiveHostMidi(const CMidiMessage& message) {
  if (!m_synth || !GetOutput(0)) return;
  auto* event = new CTimedEventMIDI(nullptr);
  event->m_message = message;
  event->m_time = m_synth->GetEventTime();
  event->m_output = GetOutput(0);
  m_synth->QueueTimedEvent(event);
}
