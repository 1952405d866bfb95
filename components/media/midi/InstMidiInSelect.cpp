/*
 * Passes each device message on to the queue that feeds output 0.
 */
#include "components/media/midi/InstMidiInSelect.h"

#include "components/media/QueueMidi.h"

void CInstMidiInSelect::OnMidiIn(const CMidiMessage& message) { wb::QueueMidiFromOutput(m_synth, GetOutput(0), message); }
