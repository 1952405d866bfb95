// The poly engines of an engine's schematic.
#include "engine/PolyEngines.h"

#include <algorithm>

#include "engine/GlobalEngineMutex.h"

void CPolyEngines::Add(IPolyEngine* engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Null and an engine already listed are dropped silently.
  if (engine && !Has(engine)) m_engines.push_back(engine);
}

void CPolyEngines::Remove(IPolyEngine* engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  std::erase(m_engines, engine);
}

// Takes no lock itself: Add calls it with the mutex held, and other callers need it held while the
// list may change.
bool CPolyEngines::Has(IPolyEngine* engine) const {
  return std::find(m_engines.begin(), m_engines.end(), engine) != m_engines.end();
}
