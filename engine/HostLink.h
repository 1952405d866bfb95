// CHostLink: the engine's link with the plug-in's host. After reading its schematic the plug-in
// calls LinkTopModuleToHost once (before the engine rebuilds its audio) and offers its host the
// channels that GetHostInputChannelCount / GetHostInputChannelName (and the output and MIDI ones)
// report; it hands the host's talk-back to SetHostInterface (IVstPlugin: MIDI out, edits,
// latency, program changed, editor size). Host MIDI comes in through OnHostMidiIn (after the All
// Sound Off test) to the host MIDI input component; components send to the host through the
// forwards below, which do nothing without a host.
//
// The host audio components register with the engine's audio road (CSynth::SetHostAudioInput,
// SetHostAudioOutput), which renders through them; the link makes and links them.
//
// The engine owns one (CSynth::Host()); code that does not see the whole engine reaches it with
// HostLinkOf(engine).
#pragma once

#include "engine/EngineService.h"
#include "model/values/MidiMessage.h"
#include "platform/CString.h"

class CConnectorBase;
class CConnectorIn;
class CConnectorOut;
class CInst;
class CInstCustom;
class CSynth;
class IHostMidiInput;
class IVstPlugin;

class CHostLink : private CEngineService {
 public:
  using CEngineService::CEngineService;  // the owner: its root module and its audio road

  IVstPlugin* GetHostInterface() const { return m_hostInterface; }
  void SetHostInterface(IVstPlugin* host) { m_hostInterface = host; }

  // --- MIDI ---
  // A host MIDI message (the host's audio thread): the All Sound Off test, then the host MIDI
  // input component, when there is one.
  void OnHostMidiIn(const CMidiMessage& message);
  // To the host's event output, through the host interface; nothing without one.
  void SendMidiToHost(const CMidiMessage& message);
  // The host MIDI components in the root module, made on first use, linked to `connector` (an
  // input of a root-module component for the host input, an output for the host output) and
  // named after it.
  void LinkHostMidiInput(CConnectorBase* connector, const CString& name);
  void LinkHostMidiOutput(CConnectorBase* connector, const CString& name);
  bool HasHostMidiInput() const { return m_hostMidiInput != nullptr; }
  bool HasHostMidiOutput() const { return m_hostMidiOutput != nullptr; }
  IHostMidiInput* GetHostMidiInput() const { return m_hostMidiInput; }
  CInst* GetHostMidiOutput() const { return m_hostMidiOutput; }
  // The trimmed labels of the host MIDI components; "MidiIn" and "MidiOut" when none or empty.
  CString GetHostMidiInName() const;
  CString GetHostMidiOutName() const;
  // The host MIDI components leave (their destructors): the pointer is cleared when it is theirs.
  void ForgetHostMidiInput(IHostMidiInput* component);
  void ForgetHostMidiOutput(CInst* component);

  // --- audio channels ---
  // Links a connector of a component in the root module to a new channel of the host audio input
  // (made at (1, 10) in the root module when there is none) or output (made at (200, 10)); the
  // channel is labelled with the name. False when the component cannot be made or linked.
  bool LinkHostAudioInput(CConnectorIn* connector, const CString& name);
  bool LinkHostAudioOutput(CConnectorOut* connector, const CString& name);
  // The plug-in's linking of its top module (`top`, held by the root module) to the host, inputs
  // first, each side in connector order: a Stream connector is retyped to Mono first; a Mono input
  // goes to LinkHostAudioInput and a Midi input to LinkHostMidiInput, outputs likewise to
  // LinkHostAudioOutput and LinkHostMidiOutput, each named with the connector's label; other types
  // stay unlinked. Afterwards the channel counts and names below are what the host is offered.
  void LinkTopModuleToHost(CInstCustom* top);
  // Channel counts (0 without the component; 64 at most, as the host components serve no more)
  // and names: the trimmed label of the channel's connector, else "In%d" / "Out%d" with the
  // 1-based index.
  int GetHostInputChannelCount() const;
  int GetHostOutputChannelCount() const;
  CString GetHostInputChannelName(int index) const;
  CString GetHostOutputChannelName(int index) const;

  // --- forwards to the host interface ---
  // A parameter edit gesture begins or ends, a parameter's new value (the index of the host
  // parameter as the preset manager numbers them), and the latency the schematic asks the host for
  // (the plug-in stores it and asks the host to restart the component).
  void HostBeginEndEdit(int parameterIndex, bool begin);
  void HostPerformEdit(int parameterIndex, float value);
  void HostSetLatency(int samples);
  // A module's panel changed its size: for the schematic's top module (directly in the root
  // module) the host is asked to resize its editor to it.
  void OnModuleViewChanged(CInstCustom* module);

 private:
  // Makes a component of the kind at (x, y) in the root module and adds it there; null when it
  // cannot be made.
  CInst* CreateRootComponent(int typeId, float x, float y);

  IVstPlugin* m_hostInterface = nullptr;      // borrowed; null outside the plug-in
  IHostMidiInput* m_hostMidiInput = nullptr;  // borrowed; TypeIds::MidiVstInput
  CInst* m_hostMidiOutput = nullptr;          // borrowed; TypeIds::MidiVstOutput
};

// The host link of an engine, for code that does not see the whole engine.
CHostLink& HostLinkOf(CSynth& engine);
