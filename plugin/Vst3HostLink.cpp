/*
 * Links the top module to the engine's host side, then returns a snapshot of the resulting channel
 * names and MIDI components, which does not follow later changes in the engine.
 */
#include "plugin/Vst3HostLink.h"

#include "engine/HostLink.h"
#include "model/InstCustom.h"

namespace wb {

CHostLinks LinkHostConnectors(CSynth& engine, CInstCustom& top) {
  HostLinkOf(engine).LinkTopModuleToHost(&top);
  CHostLinks links;
  for (int i = 0; i < HostLinkOf(engine).GetHostInputChannelCount(); ++i) links.inputNames.push_back(HostLinkOf(engine).GetHostInputChannelName(i));
  for (int i = 0; i < HostLinkOf(engine).GetHostOutputChannelCount(); ++i)
    links.outputNames.push_back(HostLinkOf(engine).GetHostOutputChannelName(i));
  links.midiIn = HostLinkOf(engine).HasHostMidiInput();
  links.midiOut = HostLinkOf(engine).HasHostMidiOutput();
  // A MIDI name is asked for only when its component exists; otherwise it stays empty.
  if (links.midiIn) links.midiInName = HostLinkOf(engine).GetHostMidiInName();
  if (links.midiOut) links.midiOutName = HostLinkOf(engine).GetHostMidiOutName();
  return links;
}

}  // namespace wb
