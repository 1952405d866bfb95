/*
 * Sends incoming MIDI to the held slot; a negative m_selected means none.
 */
#include "components/media/midi/InstMidiOutSelect.h"

#include "engine/MidiSlots.h"

void CInstMidiOutSelect::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (m_synth && m_selected >= 0) MidiSlotsOf(*m_synth).SendMidiOut(m_selected, message);
}
