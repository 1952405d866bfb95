#include "plugin/Vst3HostLink.h"

#include "engine/Synth.h"
#include "model/InstCustom.h"

namespace wb {

CHostLinks LinkHostConnectors(CSynth& engine, CInstCustom& top) {
  engine.Host().LinkTopModuleToHost(&top);
  CHostLinks links;
  for (int i = 0; i < engine.Host().GetHostInputChannelCount(); ++i) links.inputNames.push_back(engine.Host().GetHostInputChannelName(i));
  for (int i = 0; i < engine.Host().GetHostOutputChannelCount(); ++i)
    links.outputNames.push_back(engine.Host().GetHostOutputChannelName(i));
  links.midiIn = engine.Host().HasHostMidiInput();
  links.midiOut = engine.Host().HasHostMidiOutput();
  if (links.midiIn) links.midiInName = engine.Host().GetHostMidiInName();
  if (links.midiOut) links.midiOutName = engine.Host().GetHostMidiOutName();
  return links;
}

}  // namespace wb
