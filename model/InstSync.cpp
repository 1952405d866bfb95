/*
 * Ties a component to an owner record that can outlive it.
 */
#include "model/InstSync.h"

CInstSync::CInstSync(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_syncOwner(new CSyncOwner(this)) {}

CInstSync::~CInstSync() {
  // Comes before Release because workers may still hold references.
  m_syncOwner->Detach();
  m_syncOwner->Release();
}

void CInstSync::OnSyncEvent(SyncEventBase*) {}
