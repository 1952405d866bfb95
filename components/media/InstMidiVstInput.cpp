// CInstMidiVstInput: host MIDI into the schematic.
#include "components/media/InstMidiVstInput.h"

#include "components/media/QueueMidi.h"
#include "engine/HostLink.h"

CInstMidiVstInput::~CInstMidiVstInput() {
  if (m_synth) HostLinkOf(*m_synth).ForgetHostMidiInput(this);
}

void CInstMidiVstInput::ReceiveHostMidi(const CMidiMessage& message) {
  // A null engine or output needs no test here, because QueueMidiFromOutput returns early for
  // both.
  wb::QueueMidiFromOutput(m_synth, GetOutput(0), message);
}
