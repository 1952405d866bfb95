// The engine's link with the host: the host MIDI components and host MIDI, the linking of the top
// module's pins to host channels, the channel names the plug-in shows its host, and the forwards
// to the host interface.
#include "engine/HostLink.h"

#include <algorithm>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/AudioRoad.h"
#include "engine/HostComponents.h"
#include "engine/MidiSlots.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"

namespace {

constexpr int kHostAudioInputType = TypeIds::StreamVstInput;
constexpr int kHostAudioOutputType = TypeIds::StreamVstOutput;
const float kHostInputPosition[2] = {1.0f, 10.0f};
const float kHostOutputPosition[2] = {200.0f, 10.0f};

// The label is trimmed before the test, so one of blanks counts as none, as does a null connector.
// The fallback is numbered from 1 while index counts from 0: index 2 with "Out%d" gives "Out3".
CString ChannelName(const CConnectorBase* connector, const char* fallback, int index) {
  CString name = connector ? connector->GetLabel() : CString();
  name.Trim();
  if (name.IsEmpty()) name = FormatString(fallback, index + 1);
  return name;
}

CString TrimmedLabelOr(const CInst* component, const char* fallback) {
  CString label = component ? component->GetLabel() : CString();
  label.Trim();
  return label.IsEmpty() ? CString(fallback) : label;
}

}  // namespace

// The unique_ptr owns the component until AddComponent has returned, so an exception on the way
// destroys it. After the release the root module's contents hold it and the caller only borrows
// the returned pointer.
CInst* CHostLink::CreateRootComponent(int typeId, float x, float y) {
  if (!m_engine.GetRootModule()) return nullptr;
  const float position[2] = {x, y};
  std::unique_ptr<CInst> component(CreateComponent(typeId, m_engine.GetRootModule(), position));
  if (!component) return nullptr;
  m_engine.GetRootModule()->GetContents()->AddComponent(component.get());
  return component.release();
}

// The component is made for the first channel only; later calls add channels to it. It registers
// itself with the audio road, which is why the pointer is fetched from there again after
// CreateRootComponent; null then means that it was not made or did not register.
bool CHostLink::LinkHostAudioInput(CConnectorIn* connector, const CString& name) {
  if (!connector) return false;
  if (!AudioRoadOf(m_engine).GetHostAudioInput()) CreateRootComponent(kHostAudioInputType, kHostInputPosition[0], kHostInputPosition[1]);
  IHostAudioInput* input = AudioRoadOf(m_engine).GetHostAudioInput();
  if (!input) return false;
  CConnectorOut* channel = input->AddChannelOutput();
  if (!channel) return false;
  channel->SetLabel(name);
  return m_engine.GetRootModule()->CreateLink(input->GetComponent(), channel->GetIndex(), connector->GetOwner(),
                                  connector->GetIndex()) != nullptr;
}

bool CHostLink::LinkHostAudioOutput(CConnectorOut* connector, const CString& name) {
  if (!connector) return false;
  if (!AudioRoadOf(m_engine).GetHostAudioOutputComponent())
    CreateRootComponent(kHostAudioOutputType, kHostOutputPosition[0], kHostOutputPosition[1]);
  IHostAudioOutput* output = AudioRoadOf(m_engine).GetHostAudioOutputComponent();
  if (!output) return false;
  CConnectorIn* channel = output->AddChannelInput();
  if (!channel) return false;
  channel->SetLabel(name);
  return m_engine.GetRootModule()->CreateLink(connector->GetOwner(), connector->GetIndex(), output->GetComponent(),
                                  channel->GetIndex()) != nullptr;
}

// Host channels are numbered in the order the audio pins are met, other pins not counted: on a
// fresh engine, inputs of type Stream, Midi and Mono give channel 0 for pin 0 and channel 1 for
// pin 2. Each run appends new audio channels, so a second call would offer the host every Mono pin
// twice.
void CHostLink::LinkTopModuleToHost(CInstCustom* top) {
  if (!top) return;
  for (int i = 0; i < top->GetInputCount(); ++i) {
    CConnectorIn* input = top->GetInput(i);
    if (!input) continue;
    // Must come before the type tests: the type is read again below, so that a retyped pin takes
    // the Mono branch. The same pointer is used afterwards, which relies on SetInputType changing
    // the connector in place.
    if (input->GetType() == ConnectorTypes::Stream) top->SetInputType(i, ConnectorTypes::Mono);
    if (input->GetType() == ConnectorTypes::Mono)
      LinkHostAudioInput(input, input->GetLabel());
    else if (input->GetType() == ConnectorTypes::Midi)
      LinkHostMidiInput(input, input->GetLabel());
  }
  for (int i = 0; i < top->GetOutputCount(); ++i) {
    CConnectorOut* output = top->GetOutput(i);
    if (!output) continue;
    if (output->GetType() == ConnectorTypes::Stream) top->SetOutputType(i, ConnectorTypes::Mono);
    if (output->GetType() == ConnectorTypes::Mono)
      LinkHostAudioOutput(output, output->GetLabel());
    else if (output->GetType() == ConnectorTypes::Midi)
      LinkHostMidiOutput(output, output->GetLabel());
  }
}

// Outputs beyond the limit are not offered: a component with 70 of them is reported as 64
// channels.
int CHostLink::GetHostInputChannelCount() const {
  IHostAudioInput* input = AudioRoadOf(m_engine).GetHostAudioInput();
  return input ? std::min(input->GetComponent()->GetOutputCount(), kMaxHostAudioChannels) : 0;
}

int CHostLink::GetHostOutputChannelCount() const {
  const IHostAudioOutput* output = AudioRoadOf(m_engine).GetHostAudioOutputComponent();
  return output ? output->GetChannelCount() : 0;
}

CString CHostLink::GetHostInputChannelName(int index) const {
  IHostAudioInput* input = AudioRoadOf(m_engine).GetHostAudioInput();
  const CConnectorOut* channel = input ? input->GetComponent()->GetOutput(index) : nullptr;
  return ChannelName(channel, "In%d", index);
}

CString CHostLink::GetHostOutputChannelName(int index) const {
  IHostAudioOutput* output = AudioRoadOf(m_engine).GetHostAudioOutputComponent();
  const CConnectorIn* channel = output ? output->GetComponent()->GetInput(index) : nullptr;
  return ChannelName(channel, "Out%d", index);
}

// The plug-in's editor shows the top module's panel: the editor is sized to its cells.
void CHostLink::OnModuleViewChanged(CInstCustom* module) {
  CInstCustom* root = m_engine.GetRootModule();
  if (!module || !root || module->GetParent() != root || !m_hostInterface) return;
  // A zoom below 1 counts as 1: 400 x 300 cells ask for 600 x 450 at zoom 1.5, but still for 400 x
  // 300 at 0.5. The casts cut off fractions.
  const float zoom = std::max(1.0f, root->GetViewZoom());
  const Gdiplus::SizeF cells = module->GetEditorCells();
  m_hostInterface->RequestEditorResize(static_cast<int>(cells.Width * zoom), static_cast<int>(cells.Height * zoom));
}

void CHostLink::OnHostMidiIn(const CMidiMessage& message) {
  CMidiDispatchScope dispatch;
  // The reset comes before delivery, and the message is still passed on, so the input component
  // receives the All Sound Off as well.
  if (IsAllSoundOff(message)) AudioRoadOf(m_engine).ResetAllSound();
  if (m_hostMidiInput) m_hostMidiInput->ReceiveHostMidi(message);
}

void CHostLink::SendMidiToHost(const CMidiMessage& message) {
  if (m_hostInterface) m_hostInterface->SendMidiOut(message);
}

// One component serves every Midi input: the first pin makes and names it, later pins only add a
// link from its output 0. Pins "Keys" and "Pads" give one component labelled "Keys" with two
// links.
void CHostLink::LinkHostMidiInput(CConnectorBase* connector, const CString& name) {
  if (!m_engine.GetRootModule() || !connector || !connector->GetOwner()) return;
  if (!m_hostMidiInput) {
    CInst* component = CreateRootComponent(TypeIds::MidiVstInput, 1.0f, 10.0f);
    m_hostMidiInput = dynamic_cast<IHostMidiInput*>(component);
    if (!m_hostMidiInput) return;
    component->SetLabel(name);
  }
  m_engine.GetRootModule()->CreateLink(m_hostMidiInput->GetComponent(), 0, connector->GetOwner(), connector->GetIndex());
}

// Shares one component as the input side does, but the links run from the pins into its input 0.
// No interface is called on it, so the plain component pointer is kept.
void CHostLink::LinkHostMidiOutput(CConnectorBase* connector, const CString& name) {
  if (!m_engine.GetRootModule() || !connector || !connector->GetOwner()) return;
  if (!m_hostMidiOutput) {
    m_hostMidiOutput = CreateRootComponent(TypeIds::MidiVstOutput, 1.0f, 10.0f);
    if (!m_hostMidiOutput) return;
    m_hostMidiOutput->SetLabel(name);
  }
  m_engine.GetRootModule()->CreateLink(connector->GetOwner(), connector->GetIndex(), m_hostMidiOutput, 0);
}

CString CHostLink::GetHostMidiInName() const {
  return TrimmedLabelOr(m_hostMidiInput ? m_hostMidiInput->GetComponent() : nullptr, "MidiIn");
}

CString CHostLink::GetHostMidiOutName() const { return TrimmedLabelOr(m_hostMidiOutput, "MidiOut"); }

// Compares before clearing, so that another component of the same kind can go without cutting off
// host MIDI. Once the pointer is cleared, the next LinkHostMidiInput makes a new component.
void CHostLink::ForgetHostMidiInput(IHostMidiInput* component) {
  if (m_hostMidiInput && component == m_hostMidiInput) m_hostMidiInput = nullptr;
}

void CHostLink::ForgetHostMidiOutput(CInst* component) {
  if (m_hostMidiOutput && component == m_hostMidiOutput) m_hostMidiOutput = nullptr;
}

void CHostLink::HostBeginEndEdit(int parameterIndex, bool begin) {
  if (m_hostInterface) m_hostInterface->BeginEndEdit(parameterIndex, begin);
}

void CHostLink::HostPerformEdit(int parameterIndex, float value) {
  if (m_hostInterface) m_hostInterface->PerformEdit(parameterIndex, value);
}

void CHostLink::HostSetLatency(int samples) {
  if (m_hostInterface) m_hostInterface->SetLatency(samples);
}

CHostLink& HostLinkOf(CSynth& engine) { return engine.Host(); }
