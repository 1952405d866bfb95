// CInstMidiVstOutput: schematic MIDI out to the host.
#include "components/media/InstMidiVstOutput.h"

#include "engine/HostLink.h"

CInstMidiVstOutput::~CInstMidiVstOutput() {
  if (m_synth) HostLinkOf(*m_synth).ForgetHostMidiOutput(this);
}

void CInstMidiVstOutput::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (m_synth) HostLinkOf(*m_synth).SendMidiToHost(message);
}
