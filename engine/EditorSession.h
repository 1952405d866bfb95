// CEditorSession: what the schematic editor keeps of its session with one engine: the module
// whose inside it shows, the schematic view (borrowed; the editor's window implements
// ISchematicView), where its follow steps stand, and the components that captured the mouse.
// The engine owns one (CSynth::Session()) so that the session survives the window; outside the
// editor nothing but the open module (the root module at first) is ever set. The component model
// reaches it with SessionOf(engine).
#pragma once

#include <vector>

#include "engine/FollowState.h"
#include "engine/SchematicView.h"

class CEnginePhases;
class CInst;
class CInstCustom;
class CSynth;

class CEditorSession {
 public:
  explicit CEditorSession(CEnginePhases& phases) : m_phases(phases) {}
  CEditorSession(const CEditorSession&) = delete;
  CEditorSession& operator=(const CEditorSession&) = delete;

  CInstCustom* GetCurrentModule() const { return m_currentModule; }
  // Opens a module in the editor: the module open until now puts its outer connectors in the
  // order of its inner inputs and outputs (moved while it was open), and a visible schematic
  // window takes the focus. Null only forgets the open module (it may be going away).
  void SetCurrentModule(CInstCustom* module);
  ISchematicView* GetSchematicWnd() const { return m_schematicWnd; }
  void SetSchematicWnd(ISchematicView* view) { m_schematicWnd = view; }

  // The schematic editor's follow steps (UI thread); a deleted component leaves it.
  CFollowState& GetFollowState() { return m_follow; }

  // Mouse capture (UI thread): a component that captures the mouse becomes its owner, joins the
  // capturers once and the schematic window takes the mouse. When a button is released in the
  // window, ReleaseMouseCaptures sends each capturer in order a release request with a new
  // trigger id through its first input, then no owner or capturer is left.
  void AddMouseCapturer(CInst* component);
  CInst* GetMouseCaptureOwner() const { return m_mouseCaptureOwner; }
  const std::vector<CInst*>& GetMouseCapturers() const { return m_mouseCapturers; }
  void CaptureMouse();
  void ReleaseMouseCapture();
  void ReleaseMouseCaptures();

  // The chain host that last sent a mouse event down its view (a front panel that had an editor
  // mouse event, a view window): window areas asked of several links prefer its answer.
  CInst* GetMouseHost() const { return m_mouseHost; }
  void SetMouseHost(CInst* host) { m_mouseHost = host; }

  // A deleted component leaves the capturers, the mouse host and the following that refers to it.
  void Forget(CInst* component);

 private:
  CEnginePhases& m_phases;                   // the trigger ids of the release requests
  CInstCustom* m_currentModule = nullptr;    // the module whose inside the editor shows
  ISchematicView* m_schematicWnd = nullptr;  // borrowed
  CInst* m_mouseCaptureOwner = nullptr;
  CInst* m_mouseHost = nullptr;
  std::vector<CInst*> m_mouseCapturers;
  CFollowState m_follow;
};

// The editor session of an engine, for code that does not see the whole engine.
CEditorSession& SessionOf(CSynth& engine);
// A module's panel changed its size (CSynth::OnModuleViewChanged: the plug-in's editor follows
// the top module's), for code that does not see the whole engine.
void ModuleViewChanged(CSynth& engine, CInstCustom* module);
