// The wireless outputs of an engine's schematic.
#include "engine/WirelessOutputs.h"

#include <algorithm>

#include "engine/EnginePhases.h"
#include "engine/GlobalEngineMutex.h"
#include "model/InstWireless.h"

void CWirelessOutputs::Add(CInstWirelessOut* output) {
  // The phase is tested first, so the reading of an embedded schematic skips the search; an output
  // added twice then needs two calls of Remove.
  if (!PhasesOf(m_engine).IsReadingEmbeddedSchematic() &&
      std::find(m_outputs.begin(), m_outputs.end(), output) != m_outputs.end())
    return;
  m_outputs.push_back(output);
}

void CWirelessOutputs::Remove(CInstWirelessOut* output) {
  auto it = std::find(m_outputs.begin(), m_outputs.end(), output);
  if (it != m_outputs.end()) m_outputs.erase(it);
}

void CWirelessOutputs::ResolveLinks() {
  // A copy is walked, so that an output joining or leaving during a call cannot invalidate the
  // loop.
  const std::vector<CInstWirelessOut*> outputs = m_outputs;
  for (CInstWirelessOut* output : outputs) output->ResolveLoadedPartners();
}

void CWirelessOutputs::RelinkAll() {
  // Taken before the copy, so that list and relinking share one hold.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const std::vector<CInstWirelessOut*> outputs = m_outputs;
  for (CInstWirelessOut* output : outputs) output->Relink();
}
