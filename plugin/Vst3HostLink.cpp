#include "plugin/Vst3HostLink.h"

#include "code/ConnectorTypeIds.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"

namespace wb {

namespace {
CString ChannelName(const CString& label, const char* format, int index) {
  CString name = label;
  name.Trim();
  return name.IsEmpty() ? FormatString(format, index + 1) : name;
}
}  // namespace

CHostLinks LinkHostConnectors(CSynth& engine, CInstCustom& top) {
  (void)engine;
  CHostLinks links;
  for (int i = 0; i < top.GetInputCount(); ++i) {
    CConnectorIn* input = top.GetInput(i);
    if (!input) continue;
    if (input->IsType(ConnectorTypes::Stream)) top.SetInputType(i, ConnectorTypes::Mono);
    if (input->IsType(ConnectorTypes::Mono)) {
      links.inputNames.push_back(ChannelName(input->GetLabel(), "In%d", links.InputChannelCount()));
    } else if (input->IsType(ConnectorTypes::Midi) && !links.midiIn) {
      links.midiIn = true;
      links.midiInName = ChannelName(input->GetLabel(), "MidiIn", 0);
    }
  }
  for (int i = 0; i < top.GetOutputCount(); ++i) {
    CConnectorOut* output = top.GetOutput(i);
    if (!output) continue;
    if (output->IsType(ConnectorTypes::Stream)) top.SetOutputType(i, ConnectorTypes::Mono);
    if (output->IsType(ConnectorTypes::Mono)) {
      links.outputNames.push_back(ChannelName(output->GetLabel(), "Out%d", links.OutputChannelCount()));
    } else if (output->IsType(ConnectorTypes::Midi) && !links.midiOut) {
      links.midiOut = true;
      links.midiOutName = ChannelName(output->GetLabel(), "MidiOut", 0);
    }
  }
  // LATER(hostaudio): CSynth::LinkHostAudioInput, LinkHostMidiInput, LinkHostAudioOutput and
  // LinkHostMidiOutput for each of these, and the names and counts read back from the engine.
  links.engineRendersAudio = false;
  return links;
}

void DeliverHostMidi(CSynth& engine, const CMidiMessage& message) {
  const BYTE status = message.GetStatus();
  const BYTE kind = status < 0xF0 ? static_cast<BYTE>(status & 0xF0) : status;
  if (message.GetLength() >= 2 && kind == 0xB0 && message.GetByte(1) == 120) engine.ResetAllSound();
  // LATER(midi): CSynth::OnHostMidiIn hands the message to the host MIDI input component.
}

void ApplyHostTransport(CSynth& engine, const CHostTransport& transport) {
  if (transport.setPlaying) engine.GetPlayStateNotifier().SetPlaying(transport.playing);
  // LATER(transport): the play-state notifier, SetHostPlaying, SetHostTempo, SetHostProjectTime,
  // SetHostBarStart, the time signature and NotifyHostTimeListeners.
}

void SetHostOffline(bool offline) { (void)offline; }  // LATER(transport): SetHostOffline

void SetEnginePlayPosition(CSynth& engine, int samples) {
  engine.m_playPosition.store(samples, std::memory_order_relaxed);
}

void SetEngineBeatsPerSample(CSynth& engine, double beatsPerSample) {
  // LATER(transport): CSynth::SetBeatsPerSample.
  engine.m_beatsPerSample = beatsPerSample;
}

}  // namespace wb
