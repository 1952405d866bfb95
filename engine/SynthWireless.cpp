// The engine's list of wireless outputs and the passes over it.
#include <algorithm>

#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/InstWireless.h"

void CSynth::AddWirelessOut(CInstWirelessOut* output) {
  // While an embedded schematic is being read the search is skipped and the output is appended
  // unchecked; otherwise one already listed keeps its place.
  if (!m_phases.IsReadingEmbeddedSchematic() &&
      std::find(m_wirelessOuts.begin(), m_wirelessOuts.end(), output) != m_wirelessOuts.end())
    return;
  m_wirelessOuts.push_back(output);
}

void CSynth::RemoveWirelessOut(CInstWirelessOut* output) {
  // Takes out the first match only; an output that is not listed is ignored.
  auto it = std::find(m_wirelessOuts.begin(), m_wirelessOuts.end(), output);
  if (it != m_wirelessOuts.end()) m_wirelessOuts.erase(it);
}

void CSynth::ResolveWirelessLinks() {
  // The loop walks a copy, so a call that changes the list cannot invalidate its iterators.
  const std::vector<CInstWirelessOut*> outputs = m_wirelessOuts;
  for (CInstWirelessOut* output : outputs) output->ResolveLoadedPartners();
}

void CSynth::RelinkAllWirelessOutputs() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const std::vector<CInstWirelessOut*> outputs = m_wirelessOuts;
  for (CInstWirelessOut* output : outputs) output->Relink();
}
