// CInstMidiVstOutput: schematic MIDI out to the host.
#include "components/media/InstMidiVstOutput.h"

#include "engine/Synth.h"

CInstMidiVstOutput::~CInstMidiVstOutput() {
  if (m_synth) m_synth->ForgetHostMidiOutput(this);
}

void CInstMidiVstOutput::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (m_synth) m_synth->SendMidiToHost(message);
}
