// The engine's side of the editor session: the session without an editor, the hold on the one in
// force, and what leaving an open module does.
#include "engine/EditorSessionFace.h"

#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"

void IEditorSession::LeaveModule(CInstCustom* previous, CInstCustom* next) {
  // Only the editor moves inner inputs and outputs (and only there does a deleted module clear
  // itself as the open one).
  if (next && previous && previous != next && RunMode() == 0) previous->RebuildConnectors();
}

IEditorSession& CEditorSessionHolder::Install(std::unique_ptr<IEditorSession> session) {
  if (m_installed || !session) return Get();
  session->SetCurrentModule(m_noEditor.GetCurrentModule());
  session->SetMouseHost(m_noEditor.GetMouseHost());
  m_installed = std::move(session);
  m_current.store(m_installed.get(), std::memory_order_release);
  return *m_installed;
}

IEditorSession& SessionOf(CSynth& engine) { return engine.Session(); }

CEditorSessionHolder& SessionHolderOf(CSynth& engine) { return engine.SessionHolder(); }

void ModuleViewChanged(CSynth& engine, CInstCustom* module) { engine.Host().OnModuleViewChanged(module); }
