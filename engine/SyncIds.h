// CSyncIds: the group ids by which the editor keeps copies of a module in step. A fresh engine
// hands out 1, 2, 3 ..., passing over the ids that modules carry already (a loaded schematic's
// groups); after kMaxSyncId it searches for ids no module of the tree carries (0 when none is
// free). Modules hold one reference to their id while they are in the schematic.
//
// The engine owns one; code reaches it with SyncIdsOf(engine).
#pragma once

#include <map>

#include "engine/EngineService.h"

class CSynth;

class CSyncIds : private CEngineService {
 public:
  using CEngineService::CEngineService;  // the owner: its root module

  static constexpr short kMaxSyncId = 0x7FFE;
  short NewSyncId();
  void AddSyncIdRef(short id);
  // True while the id is still referenced; false (and erased) at the last release, and for an id
  // not in the table.
  bool ReleaseSyncIdRef(short id);
  int GetSyncIdCount(short id) const;
  // Every module of the tree lets go of its id.
  void ReleaseAllSyncIds();

 private:
  short m_nextSyncId = 1;
  bool m_syncIdsWrapped = false;
  std::map<short, int> m_syncIdRefs;
};

CSyncIds& SyncIdsOf(CSynth& engine);
