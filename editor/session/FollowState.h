// CFollowState: where the schematic editor's follow steps stand. Following a wireless component
// steps through its partners, following a synchronised module steps through its copies; each
// step opens the module of the next one. The engine's editor session keeps the state so that it
// survives opening other modules, and forgets a component that is deleted
// (CRedrawQueue::ForgetComponent).
#pragma once

class CInst;
class CInstCustom;

struct CFollowState {
  CInst* wirelessSource = nullptr;  // where wireless following started; null: not following
  CInst* wirelessTarget = nullptr;  // the partner shown now (the source at the start)
  CInstCustom* syncSource = nullptr;
  CInstCustom* syncTarget = nullptr;
  int syncIndex = 0;  // the caption shows index + 1
  int syncCount = 0;  // modules in the followed group
  bool outOfSync = false;  // the target cannot be kept in sync with the source

  void StopWireless() { wirelessSource = wirelessTarget = nullptr; }
  void StopSync() { syncSource = syncTarget = nullptr; }
  // A deleted component stops every following that refers to it.
  void Forget(const CInst* component) {
    if (component && (component == wirelessSource || component == wirelessTarget)) StopWireless();
    if (component && (component == static_cast<const void*>(syncSource) || component == static_cast<const void*>(syncTarget)))
      StopSync();
  }
};
