// CItemSync: module synchronisation through an item (item.Sync(), ItemSync.cpp): modules that
// carry one group id above 0 repeat an edit made inside one of them in the others. 0, false or
// empty for a non-module.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"

class CItemSync : private CItemHandle {
 public:
  explicit CItemSync(const CItemHandle& item) : CItemHandle(item) {}

  short GetSyncId() const;
  void SetSyncId(short id) const;
  // A module without a group gets a fresh group id.
  void EnsureSyncId() const;
  // The modules carrying the item's group id (0 outside a group and for components).
  int GetSyncGroupSize() const;
  // A group id above 0 shared by more than one module of the engine.
  bool IsSynced() const;
  bool IsSyncedWith(const CItemHandle& other) const;
  // The item or its nearest ancestor that is a synchronised module.
  CItemHandle GetSyncedModule() const;
  // The two modules' contents are alike: the same components at the same places with the same
  // labels, pin counts, kinds (code and script texts too) and the same links in the same order.
  bool CanSyncWith(const CItemHandle& other) const;
  // While hidden the module draws no sync mark of its own (set while items are dragged).
  void HideSyncMark() const;
  void ShowSyncMark() const;
};

inline CItemSync CItemHandle::Sync() const { return CItemSync(*this); }

// Group ids of freshly inserted items: a lone inserted module leaves its former group, modules
// inside the inserted ones that were synchronised with each other stay so under a fresh id, and
// nothing inserted joins a group that exists already.
void RenewSyncIds(const std::vector<CItemHandle>& items);
