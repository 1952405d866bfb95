#include "plugin/Vst3HostLink.h"

#include "engine/Synth.h"
#include "model/InstCustom.h"

namespace wb {

CHostLinks LinkHostConnectors(CSynth& engine, CInstCustom& top) {
  engine.LinkTopModuleToHost(&top);
  CHostLinks links;
  for (int i = 0; i < engine.GetHostInputChannelCount(); ++i) links.inputNames.push_back(engine.GetHostInputChannelName(i));
  for (int i = 0; i < engine.GetHostOutputChannelCount(); ++i)
    links.outputNames.push_back(engine.GetHostOutputChannelName(i));
  links.midiIn = engine.HasHostMidiInput();
  links.midiOut = engine.HasHostMidiOutput();
  if (links.midiIn) links.midiInName = engine.GetHostMidiInName();
  if (links.midiOut) links.midiOutName = engine.GetHostMidiOutName();
  return links;
}

}  // namespace wb
