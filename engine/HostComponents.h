// The components that stand for the plug-in's host inside the root module, as the engine sees
// them. The engine makes them by type id through the catalogue when it links a schematic to the
// host (CSynth::LinkTopModuleToHost) and reaches them through these interfaces only; the host
// MIDI output needs nothing beyond its component.
#pragma once

#include "engine/AudioOutputProcessing.h"

class CConnectorIn;
class CConnectorOut;
class CInst;
class CMidiMessage;

// The host audio input: one Mono output per host input channel, whose code reads the host's
// buffers in place.
class IHostAudioInput {
 public:
  virtual ~IHostAudioInput() = default;
  // The component that carries the interface.
  virtual CInst* GetComponent() = 0;
  // Appends one Mono output (the next channel) and returns it; the engine labels and links it.
  virtual CConnectorOut* AddChannelOutput() = 0;
  // At the start of every processing call, under the global engine mutex: the host's channel
  // array (float samples, may be null) and the range [first, first + count).
  virtual void PrepareHostInput(const float* const* channels, int first, int count) = 0;
};

// The host audio output: the audio output that writes the host's buffers, one Mono input per
// host output channel.
class IHostAudioOutput : public IAudioOutputProcessing {
 public:
  // Appends one Mono input (the next channel) and returns it; null without an engine.
  virtual CConnectorIn* AddChannelInput() = 0;
};

// The host MIDI input: the source of the MIDI the host delivers.
class IHostMidiInput {
 public:
  virtual ~IHostMidiInput() = default;
  virtual CInst* GetComponent() = 0;
  // A host message, on the host's audio thread.
  virtual void ReceiveHostMidi(const CMidiMessage& message) = 0;
};
