// Where the VST 3 plug-in meets the engine's host side: after the schematic is read, the top
// module's outer connectors are linked to the engine's host audio and MIDI components, and what
// that made (the channels with their names, the MIDI components) is kept here, so that the buses
// the plug-in declares at initialize are exactly the channels the engine serves.
#pragma once

#include <vector>

#include "platform/CString.h"

class CInstCustom;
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

  int InputChannelCount() const { return static_cast<int>(inputNames.size()); }
  int OutputChannelCount() const { return static_cast<int>(outputNames.size()); }
};

// Links the outer connectors of the top module (CHostLink::LinkTopModuleToHost: inputs first, each
// side in connector order; Stream is retyped to Mono, Mono goes to a host audio channel and Midi
// to the host MIDI component, other types stay unlinked) and reads back the channels and names
// the engine now offers ("In%d", "Out%d", "MidiIn", "MidiOut" for empty labels).
CHostLinks LinkHostConnectors(CSynth& engine, CInstCustom& top);

}  // namespace wb
