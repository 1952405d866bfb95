// The editor session: the open module, the mouse capture and what a deleted component leaves.
#include "editor/session/EditorSession.h"

#include <algorithm>

#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "platform/Window.h"

void CEditorSession::SetCurrentModule(CInstCustom* module) {
  LeaveModule(m_currentModule, module);
  if (module && m_schematicView && m_schematicView->IsViewVisible()) {
    m_schematicView->SetFocusToView();
    // What the component editors of the module just left reported is taken in before it closes.
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_NOTIFY, WM_NOTIFY, PM_REMOVE)) DispatchMessage(&msg);
  }
  m_currentModule = module;
}

void CEditorSession::AddMouseCapturer(CInst* component) {
  if (!component) return;
  m_mouseCaptureOwner = component;
  m_mouseCapturers.push_back(component);
}

void CEditorSession::RemoveMouseCapturer(CInst* component) {
  m_mouseCaptureOwner = nullptr;
  const auto it = std::find(m_mouseCapturers.begin(), m_mouseCapturers.end(), component);
  if (it != m_mouseCapturers.end()) m_mouseCapturers.erase(it);
}

void CEditorSession::CaptureMouse() {
  if (m_schematicView) m_schematicView->SetViewCapture(true);
}

void CEditorSession::ReleaseMouseCapture() {
  if (m_schematicView) m_schematicView->SetViewCapture(false);
}

void CEditorSession::ReleaseMouseCaptures() {
  // A release may make a component capture again: that capture belongs to the next press.
  const std::vector<CInst*> capturers = std::move(m_mouseCapturers);
  m_mouseCapturers.clear();
  m_mouseCaptureOwner = nullptr;
  for (CInst* component : capturers)
    if (component->GetInputCount() > 0) component->GetInput(0)->R2L_ReleaseCapture(m_phases.NewTriggerId());
}

void CEditorSession::Forget(CInst* component) {
  // A capturer deleted before the button is released must not be asked to release.
  m_mouseCapturers.erase(std::remove(m_mouseCapturers.begin(), m_mouseCapturers.end(), component), m_mouseCapturers.end());
  if (m_mouseCaptureOwner == component) m_mouseCaptureOwner = nullptr;
  ForgetMouseHost(component);
  m_follow.Forget(component);
}

CEditorSession& EditorSessionOf(CSynth& engine) {
  CEditorSessionHolder& holder = SessionHolderOf(engine);
  // Only the editor installs a session in an engine, and always this one.
  if (IEditorSession* installed = holder.GetInstalled()) return static_cast<CEditorSession&>(*installed);
  return static_cast<CEditorSession&>(holder.Install(std::make_unique<CEditorSession>(PhasesOf(engine))));
}
