// CEditorSession: what the schematic editor keeps of its session with one engine: the module
// whose inside it shows, the schematic view (borrowed; the editor's window implements
// ISchematicView), where its follow steps stand, and the components that captured the mouse.
// The editor installs it in the engine the first time it meets that engine (EditorSessionOf), so
// that the session survives the window; the engine and the component model reach it as the
// engine's IEditorSession (engine/EditorSessionFace.h).
#pragma once

#include <vector>

#include "editor/session/FollowState.h"
#include "engine/EditorSessionFace.h"

class CEnginePhases;
class CInst;
class CInstCustom;
class CSynth;

class CEditorSession final : public IEditorSession {
 public:
  explicit CEditorSession(CEnginePhases& phases) : m_phases(phases) {}
  CEditorSession(const CEditorSession&) = delete;
  CEditorSession& operator=(const CEditorSession&) = delete;

  CInstCustom* GetCurrentModule() const override { return m_currentModule; }
  // Opens a module (IEditorSession::SetCurrentModule); besides, a visible schematic window takes
  // the focus.
  void SetCurrentModule(CInstCustom* module) override;
  ISchematicView* GetSchematicView() const override { return m_schematicView; }
  void SetSchematicView(ISchematicView* view) { m_schematicView = view; }

  // The schematic editor's follow steps (UI thread); a deleted component leaves it.
  CFollowState& GetFollowState() { return m_follow; }

  // Mouse capture (UI thread): a component that captures the mouse becomes its owner and is
  // appended to the capturers, again when it is there already (a component that captured twice
  // and released once is asked to release at the button's release). When a button is released
  // in the window, ReleaseMouseCaptures sends each capturer in order a release request with a
  // new trigger id through its first input, then no owner or capturer is left.
  void AddMouseCapturer(CInst* component) override;
  void RemoveMouseCapturer(CInst* component) override;
  CInst* GetMouseCaptureOwner() const override { return m_mouseCaptureOwner; }
  const std::vector<CInst*>& GetMouseCapturers() const { return m_mouseCapturers; }
  void CaptureMouse() override;
  void ReleaseMouseCapture() override;
  void ReleaseMouseCaptures();

  void Forget(CInst* component) override;

 private:
  CEnginePhases& m_phases;                    // the trigger ids of the release requests
  CInstCustom* m_currentModule = nullptr;     // the module whose inside the editor shows
  ISchematicView* m_schematicView = nullptr;  // borrowed
  CInst* m_mouseCaptureOwner = nullptr;
  std::vector<CInst*> m_mouseCapturers;
  CFollowState m_follow;
};

// The editor's session with an engine, installed in the engine the first time it is asked for.
CEditorSession& EditorSessionOf(CSynth& engine);
