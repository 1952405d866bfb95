// The engine's side of the editor session: the session without an editor, the hold on the one in
// force, and what leaving an open module does.
#include "engine/EditorSessionFace.h"

#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/SchematicControlArea.h"
#include "platform/RunMode.h"
#include "platform/Window.h"

namespace {

// The window that shows the view at the component's input, or null.
CWnd* WindowShowing(CInst& component, int input) {
  CConnectorIn* in = input >= 0 && input < component.GetInputCount() ? component.GetInput(input) : nullptr;
  Gdiplus::RectF area;
  CSchematicControlArea* answer = in ? in->R2L_GetWndArea(component.NewTriggerId(), &area, 1.0f) : nullptr;
  return answer && answer->window && answer->window->GetSafeHwnd() ? answer->window : nullptr;
}

}  // namespace

void IEditorSession::LeaveModule(CInstCustom* previous, CInstCustom* next) {
  // Only the editor moves inner inputs and outputs (and only there does a deleted module clear
  // itself as the open one).
  if (next && previous && previous != next && RunMode() == 0) previous->RebuildConnectors();
}

void IEditorSession::CaptureMouseWhereShown(CInst& component, int input) {
  if (CWnd* window = WindowShowing(component, input))
    window->SetCapture();
  else
    CaptureMouse();
}

void IEditorSession::ReleaseMouseWhereShown(CInst& component, int input) {
  if (CWnd* window = WindowShowing(component, input))
    window->ReleaseCapture();
  else
    ReleaseMouseCapture();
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
