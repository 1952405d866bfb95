// The group ids of an engine's modules.
#include "engine/SyncIds.h"

#include "engine/EngineSchematic.h"
#include "model/InstCustom.h"

short CSyncIds::NewSyncId() {
  CInstCustom* root = RootModuleOf(m_engine);
  // In turn until the ids wrap, passing over the ids that modules carry already (a loaded
  // schematic's groups): a new group never joins an old one.
  while (!m_syncIdsWrapped && m_nextSyncId <= kMaxSyncId) {
    const short id = m_nextSyncId;
    m_nextSyncId = static_cast<short>(id + 1);
    if (GetSyncIdCount(id) == 0 && !ModuleTreeHasSyncId(id, root, nullptr)) return id;
  }
  short id = m_nextSyncId;
  if (id >= kMaxSyncId + 1) {
    m_nextSyncId = 1;
    id = 1;
  }
  // Wrapped: the first id from here up that no module carries, else the first from 1 below here.
  m_syncIdsWrapped = true;
  short found = 0;
  for (int i = id; i <= kMaxSyncId && !found; ++i)
    if (!ModuleTreeHasSyncId(static_cast<short>(i), root, nullptr)) found = static_cast<short>(i);
  for (int i = 1; i < m_nextSyncId && !found; ++i)
    if (!ModuleTreeHasSyncId(static_cast<short>(i), root, nullptr)) found = static_cast<short>(i);
  m_nextSyncId = static_cast<short>(found + 1);
  return found;
}

void CSyncIds::AddSyncIdRef(short id) { ++m_syncIdRefs[id]; }

bool CSyncIds::ReleaseSyncIdRef(short id) {
  auto it = m_syncIdRefs.find(id);
  if (it == m_syncIdRefs.end()) return false;
  if (--it->second > 0) return true;
  m_syncIdRefs.erase(it);
  return false;
}

int CSyncIds::GetSyncIdCount(short id) const {
  auto it = m_syncIdRefs.find(id);
  return it == m_syncIdRefs.end() ? 0 : it->second;
}

void CSyncIds::ReleaseAllSyncIds() {
  if (CInstCustom* root = RootModuleOf(m_engine)) root->ReleaseSyncIdsTree();
}
