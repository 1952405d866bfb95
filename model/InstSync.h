// CInstSync: the base of components fed by threads of their own (sockets, serial ports, device
// libraries). Such threads post sync events (model/SyncEventQueue.h) through the component's
// owner record; the UI thread's drain hands each one to OnSyncEvent, where the component updates
// its state and sends triggers as any component does. Events still queued when the component
// goes are dropped by the drain.
#pragma once

#include "model/Inst.h"
#include "model/SyncEventQueue.h"

class CInstSync : public CInst {
 public:
  CInstSync(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstSync() override;

  // Any thread; takes ownership of the event (owner unset).
  void PostSyncEvent(SyncEventBase* event) { m_syncOwner->Post(event); }
  // The UI thread, once for each event this component posted, while it exists; the event is
  // destroyed when the call returns.
  virtual void OnSyncEvent(SyncEventBase* event);

  // The record a worker keeps a reference on (AddRef/Release) to post after the component went.
  CSyncOwner* GetSyncOwner() const { return m_syncOwner; }

 private:
  CSyncOwner* m_syncOwner;
};
