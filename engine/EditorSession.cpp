// The editor session: the open module, the mouse capture and what a deleted component leaves.
#include "engine/EditorSession.h"

#include <algorithm>

#include "engine/EnginePhases.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"
#include "platform/Window.h"

void CEditorSession::SetCurrentModule(CInstCustom* module) {
  CInstCustom* previous = m_currentModule;
  // Only the editor moves inner inputs and outputs (and only there does a deleted module clear
  // itself as the open one).
  if (module && previous && previous != module && RunMode() == 0) previous->RebuildConnectors();
  if (module && m_schematicWnd && m_schematicWnd->IsViewVisible()) {
    m_schematicWnd->SetFocusToView();
    // What the component editors of the module just left reported is taken in before it closes.
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_NOTIFY, WM_NOTIFY, PM_REMOVE)) DispatchMessage(&msg);
  }
  m_currentModule = module;
}

void CEditorSession::AddMouseCapturer(CInst* component) {
  if (!component) return;
  m_mouseCaptureOwner = component;
  if (std::find(m_mouseCapturers.begin(), m_mouseCapturers.end(), component) == m_mouseCapturers.end())
    m_mouseCapturers.push_back(component);
  CaptureMouse();
}

void CEditorSession::CaptureMouse() {
  if (m_schematicWnd) m_schematicWnd->SetViewCapture(true);
}

void CEditorSession::ReleaseMouseCapture() {
  if (m_schematicWnd) m_schematicWnd->SetViewCapture(false);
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
  if (m_mouseHost == component) m_mouseHost = nullptr;
  m_follow.Forget(component);
}

CEditorSession& SessionOf(CSynth& engine) { return engine.Session(); }

void ModuleViewChanged(CSynth& engine, CInstCustom* module) { engine.OnModuleViewChanged(module); }
