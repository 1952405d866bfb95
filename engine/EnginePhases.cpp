// The phases' calls that reach the component model: the after-load pass, the progress's stop
// flag and the event queue.
#include "engine/EnginePhases.h"

#include "model/Inst.h"
#include "model/LoadProgress.h"
#include "model/TimedEventQueue.h"

void CEnginePhases::RunQueuedAfterLoad() {
  // AfterLoad may queue further components (a module read from a resource); take the list first.
  std::vector<CInst*> queued;
  queued.swap(m_afterLoadQueue);
  for (CInst* component : queued) component->AfterLoad();
}

bool CEnginePhases::IsLoadStopped() const { return m_loadProgress && m_loadProgress->IsStopped(); }

double CEnginePhases::GetEventTime() const { return m_eventQueue->GetCurrentTime(); }

void CEnginePhases::QueueTimedEvent(CTimedEventBase* event) { m_eventQueue->PushEngineEvent(event); }

void CEnginePhases::QueueUiEvent(CTimedEventBase* event) { m_eventQueue->PushGuiEvent(event); }
