#include "components/media/midi/InstMidiInSelect.h"

#include "engine/Synth.h"
#include "model/TimedEvent.h"

void CInstMidiInSelect::OnMidiIn(const CMidiMessage& message) {
  if (!m_synth || !GetOutput(0)) return;
  auto* event = new CTimedEventMIDI(nullptr);
  event->m_message = message;
  event->m_time = m_synth->GetEventTime();
  event->m_output = GetOutput(0);
  m_synth->QueueTimedEvent(event);
}
