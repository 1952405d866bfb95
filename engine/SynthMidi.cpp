// The engine's MIDI with its host: host messages to the host MIDI input component (after the All
// Sound Off test), messages to the host's event output, and the host MIDI components in the root
// module.
#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "engine/HostComponents.h"
#include "engine/MidiSlots.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "model/InstCustom.h"

void CSynth::OnHostMidiIn(const CMidiMessage& message) {
  // Lives to the end of the function, so it spans both the reset and the delivery.
  CMidiDispatchScope dispatch;
  // The message still goes on to the input component after the reset. Repeated ones are cheap, as
  // ResetAllSound returns early once its work is done.
  if (IsAllSoundOff(message)) ResetAllSound();
  if (m_hostMidiInput) m_hostMidiInput->ReceiveHostMidi(message);
}

void CSynth::SendMidiToHost(const CMidiMessage& message) {
  if (m_hostInterface) m_hostInterface->SendMidiOut(message);
}

// ---------------------------------------------------------------------------------------------
// The host MIDI components

namespace {

// Trims a copy, leaving the component's label as it is. "  Lead " gives "Lead"; a label of blanks,
// or a null component, gives the fallback.
CString TrimmedLabelOr(const CInst* component, const char* fallback) {
  CString label = component ? component->GetLabel() : CString();
  label.Trim();
  return label.IsEmpty() ? CString(fallback) : label;
}

}  // namespace

// The first call creates the input component and labels it; later calls reuse it and ignore
// `name`, adding just a link.
void CSynth::LinkHostMidiInput(CConnectorBase* connector, const CString& name) {
  if (!m_rootModule || !connector || !connector->GetOwner()) return;
  if (!m_hostMidiInput) {
    CInst* component = CreateRootComponent(TypeIds::MidiVstInput, 1.0f, 10.0f);
    m_hostMidiInput = dynamic_cast<IHostMidiInput*>(component);
    // Also catches a failed creation, since the cast of a null pointer is null; `component` is
    // therefore valid below.
    if (!m_hostMidiInput) return;
    component->SetLabel(name);
  }
  m_rootModule->CreateLink(m_hostMidiInput->GetComponent(), 0, connector->GetOwner(), connector->GetIndex());
}

void CSynth::LinkHostMidiOutput(CConnectorBase* connector, const CString& name) {
  if (!m_rootModule || !connector || !connector->GetOwner()) return;
  if (!m_hostMidiOutput) {
    m_hostMidiOutput = CreateRootComponent(TypeIds::MidiVstOutput, 1.0f, 10.0f);
    if (!m_hostMidiOutput) return;
    m_hostMidiOutput->SetLabel(name);
  }
  // The reverse direction of LinkHostMidiInput: here the given connector is the source and the
  // host component's connector 0 the target.
  m_rootModule->CreateLink(connector->GetOwner(), connector->GetIndex(), m_hostMidiOutput, 0);
}

CString CSynth::GetHostMidiInName() const {
  return TrimmedLabelOr(m_hostMidiInput ? m_hostMidiInput->GetComponent() : nullptr, "MidiIn");
}

CString CSynth::GetHostMidiOutName() const { return TrimmedLabelOr(m_hostMidiOutput, "MidiOut"); }

void CSynth::ForgetHostMidiInput(IHostMidiInput* component) {
  // Once cleared, the next LinkHostMidiInput creates a new component instead of linking to a
  // deleted one.
  if (m_hostMidiInput && component == m_hostMidiInput) m_hostMidiInput = nullptr;
}

void CSynth::ForgetHostMidiOutput(CInst* component) {
  if (m_hostMidiOutput && component == m_hostMidiOutput) m_hostMidiOutput = nullptr;
}
