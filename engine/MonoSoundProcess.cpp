#include "engine/MonoSoundProcess.h"

#include <cstdlib>
#include <cstring>

#include "code/CompiledCode.h"
#include "engine/EnginePhases.h"

CMonoSoundProcess::CMonoSoundProcess(CSynth* synth, int size, bool poly) : m_synth(synth), m_size(size), m_poly(poly) {
  if (size <= 0) return;
  const size_t bytes = (static_cast<size_t>(size) + 15) / 16 * 16;
  m_data = static_cast<BYTE*>(std::aligned_alloc(16, bytes));
  if (!m_data) return;
  std::memset(m_data, 0, bytes);
  // Free note ids: all bits set in the four lanes.
  if (size >= kNoteIdOffset + 16) std::memset(m_data + kNoteIdOffset, 0xFF, 16);
  if (poly && size >= kIsPolyOffset + 16) std::memset(m_data + kIsPolyOffset, 0xFF, 16);
}

CMonoSoundProcess::~CMonoSoundProcess() {
  NotifyRemoved();
  std::free(m_data);
}

void CMonoSoundProcess::Reset() { NotifyRemoved(); }

void CMonoSoundProcess::NotifyRemoved() {
  // The sets are emptied before anyone is told, so a listener or code object that calls back
  // finds nothing to change.
  std::set<IRemoveListener<CMonoSoundProcess>*> listeners;
  listeners.swap(m_listeners);
  // Listeners leave the set as they go, so those left are alive unless the whole engine closes; a
  // component deleted quietly (one an undo step kept) still tells the outputs that read it.
  if (!(m_synth && PhasesOf(*m_synth).IsEngineClosing()))
    for (IRemoveListener<CMonoSoundProcess>* listener : listeners) listener->OnRemove(this);
  std::set<CCompiledCode*> codes;
  codes.swap(m_codeObjects);
  for (CCompiledCode* code : codes) code->RemoveSoundProcess(this);
}
