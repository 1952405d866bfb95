// Where the VST 3 plug-in meets the engine's host side: the host audio and MIDI components that
// the top module's outer connectors are linked to, the host's MIDI going in, and the host
// transport values. One file, so that the plug-in reads the same whichever way the engine
// provides these.
//
// LATER(hostaudio): the engine's host components (CSynth::LinkHostAudioInput and the rest).
// Until they exist, linking retypes the Stream connectors to Mono and records the channels and
// MIDI connectors that would be linked, with their names, so that the plug-in declares the same
// buses it will have; nothing renders into the host's buffers yet, and the plug-in writes
// silence into its outputs itself.
#pragma once

#include <vector>

#include "platform/CString.h"

class CInstCustom;
class CMidiMessage;
class CSynth;

namespace wb {

// What linking made: the host audio channels on each side (their names in order) and the host
// MIDI components.
struct CHostLinks {
  std::vector<CString> inputNames;
  std::vector<CString> outputNames;
  bool midiIn = false;
  bool midiOut = false;
  CString midiInName;
  CString midiOutName;
  // True when the engine's host audio output writes the host's output buffers itself.
  bool engineRendersAudio = false;

  int InputChannelCount() const { return static_cast<int>(inputNames.size()); }
  int OutputChannelCount() const { return static_cast<int>(outputNames.size()); }
};

// Links the outer connectors of the top module, inputs first, each side in connector order:
// Stream is retyped to Mono, Mono goes to a host audio channel and Midi to the host MIDI
// component; other types stay unlinked. Empty labels get "In%d", "Out%d", "MidiIn", "MidiOut".
CHostLinks LinkHostConnectors(CSynth& engine, CInstCustom& top);

// One MIDI message from the host, on the audio thread. LATER(midi): CSynth::OnHostMidiIn; until
// then only the All Sound Off test runs (controller 120 resets all sound once per arming).
void DeliverHostMidi(CSynth& engine, const CMidiMessage& message);

// The process-wide host transport values. LATER(transport): the engine's transport values and
// the play-state notifier; until then the engine's own playing flag, play position and beats per
// sample are kept and the rest is dropped.
struct CHostTransport {
  bool setPlaying = false;
  bool playing = false;
  bool setTempo = false;
  double tempo = 0.0;
  bool setProjectTime = false;
  double projectTime = 0.0;
  bool setBarStart = false;
  double barStart = 0.0;
  bool setTimeSignature = false;
  int numerator = 4;
  int denominator = 4;
  bool notify = false;
};
void ApplyHostTransport(CSynth& engine, const CHostTransport& transport);
void SetHostOffline(bool offline);
void SetEnginePlayPosition(CSynth& engine, int samples);
void SetEngineBeatsPerSample(CSynth& engine, double beatsPerSample);

}  // namespace wb
