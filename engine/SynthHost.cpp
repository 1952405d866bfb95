// The engine's side of the host audio components: their registration, the linking of the top
// module's pins to host channels, and the channel names the plug-in shows its host.
#include <algorithm>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/HostComponents.h"
#include "engine/HostTransport.h"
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

CString ChannelName(const CConnectorBase* connector, const char* fallback, int index) {
  CString name = connector ? connector->GetLabel() : CString();
  name.Trim();
  if (name.IsEmpty()) name = FormatString(fallback, index + 1);
  return name;
}

}  // namespace

CInst* CSynth::CreateRootComponent(int typeId, float x, float y) {
  if (!m_rootModule) return nullptr;
  const float position[2] = {x, y};
  std::unique_ptr<CInst> component(CreateComponent(typeId, m_rootModule, position));
  if (!component) return nullptr;
  m_rootModule->GetContents()->AddComponent(component.get());
  return component.release();
}

void CSynth::AdvanceTransport() { ::AdvanceTransport(m_beatsPerSample); }

void CSynth::SetHostAudioInput(IHostAudioInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_hostAudioInput = input;
}

void CSynth::ForgetHostAudioInput(IHostAudioInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_hostAudioInput == input) m_hostAudioInput = nullptr;
}

void CSynth::ForgetHostAudioOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_hostAudioOutput == output) m_hostAudioOutput = nullptr;
}

IHostAudioOutput* CSynth::GetHostAudioOutputComponent() const {
  return dynamic_cast<IHostAudioOutput*>(m_hostAudioOutput);
}

bool CSynth::LinkHostAudioInput(CConnectorIn* connector, const CString& name) {
  if (!connector) return false;
  if (!m_hostAudioInput) CreateRootComponent(kHostAudioInputType, kHostInputPosition[0], kHostInputPosition[1]);
  IHostAudioInput* input = m_hostAudioInput;
  if (!input) return false;
  CConnectorOut* channel = input->AddChannelOutput();
  if (!channel) return false;
  channel->SetLabel(name);
  return m_rootModule->CreateLink(input->GetComponent(), channel->GetIndex(), connector->GetOwner(),
                                  connector->GetIndex()) != nullptr;
}

bool CSynth::LinkHostAudioOutput(CConnectorOut* connector, const CString& name) {
  if (!connector) return false;
  if (!GetHostAudioOutputComponent())
    CreateRootComponent(kHostAudioOutputType, kHostOutputPosition[0], kHostOutputPosition[1]);
  IHostAudioOutput* output = GetHostAudioOutputComponent();
  if (!output) return false;
  CConnectorIn* channel = output->AddChannelInput();
  if (!channel) return false;
  channel->SetLabel(name);
  return m_rootModule->CreateLink(connector->GetOwner(), connector->GetIndex(), output->GetComponent(),
                                  channel->GetIndex()) != nullptr;
}

void CSynth::LinkTopModuleToHost(CInstCustom* top) {
  if (!top) return;
  for (int i = 0; i < top->GetInputCount(); ++i) {
    CConnectorIn* input = top->GetInput(i);
    if (!input) continue;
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

int CSynth::GetHostInputChannelCount() const {
  return m_hostAudioInput ? std::min(m_hostAudioInput->GetComponent()->GetOutputCount(), kMaxHostAudioChannels) : 0;
}

int CSynth::GetHostOutputChannelCount() const {
  const IHostAudioOutput* output = GetHostAudioOutputComponent();
  return output ? output->GetChannelCount() : 0;
}

CString CSynth::GetHostInputChannelName(int index) const {
  const CConnectorOut* channel = m_hostAudioInput ? m_hostAudioInput->GetComponent()->GetOutput(index) : nullptr;
  return ChannelName(channel, "In%d", index);
}

CString CSynth::GetHostOutputChannelName(int index) const {
  IHostAudioOutput* output = GetHostAudioOutputComponent();
  const CConnectorIn* channel = output ? output->GetComponent()->GetInput(index) : nullptr;
  return ChannelName(channel, "Out%d", index);
}

// The plug-in's editor shows the top module's panel: the editor is sized to its cells.
void CSynth::OnModuleViewChanged(CInstCustom* module) {
  if (!module || !m_rootModule || module->GetParent() != m_rootModule || !m_hostInterface) return;
  const float zoom = std::max(1.0f, m_rootModule->GetViewZoom());
  const Gdiplus::SizeF cells = module->GetEditorCells();
  m_hostInterface->RequestEditorResize(static_cast<int>(cells.Width * zoom), static_cast<int>(cells.Height * zoom));
}
