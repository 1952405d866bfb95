// IEditorSession: what the engine, the component model and the components ask of the editor's
// session with one engine: the module whose inside it shows, the schematic view it paints into,
// the mouse capture, and what a deleted component leaves. The schematic editor keeps its session
// in editor/session/EditorSession.h (the view, the follow steps, the capturers); an engine that no
// editor has met keeps the session without an editor, which holds the open module (the root
// module at first), the component holding the mouse and the mouse host. The engine holds either
// in its CEditorSessionHolder; the component model reaches the one in force with SessionOf(engine).
#pragma once

#include <atomic>
#include <memory>

#include "engine/SchematicViewFace.h"

class CInst;
class CInstCustom;
class CSynth;

class IEditorSession {
 public:
  virtual ~IEditorSession() = default;

  virtual CInstCustom* GetCurrentModule() const = 0;
  // Opens a module in the editor: the module open until now puts its outer connectors in the
  // order of its inner inputs and outputs (moved while it was open). Null only forgets the open
  // module (it may be going away).
  virtual void SetCurrentModule(CInstCustom* module) = 0;
  // The schematic view painted into; null while no schematic window shows this engine.
  virtual ISchematicView* GetSchematicView() const = 0;

  // Mouse capture (UI thread): a component that captures the mouse becomes its owner and is
  // appended to the capturers (again when it is there already); no window takes the mouse here,
  // the window that had the press holds it. The schematic window gives it back when a button is
  // released.
  virtual void AddMouseCapturer(CInst* component) = 0;
  // A component that gives the mouse back before the button is released: no owner is left and
  // it leaves the capturers.
  virtual void RemoveMouseCapturer(CInst* component) = 0;
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouseCapture() = 0;
  // The window that shows the view at the component's input takes the mouse, or gives it back: a
  // view window, the schematic window for a panel shown there. Without such a window, the
  // schematic window does (CaptureMouse, ReleaseMouseCapture). A capture taken for a component
  // shown in a view window never goes to the schematic window, where the view window would hear
  // neither the moves nor the release of its press.
  void CaptureMouseWhereShown(CInst& component, int input);
  void ReleaseMouseWhereShown(CInst& component, int input);
  // The component that holds the mouse now (the last capturer), or null; while one does, the
  // panel's text fields and pop-up lists leave presses alone.
  virtual CInst* GetMouseCaptureOwner() const { return nullptr; }

  // The chain host that last sent a mouse event down its view (a front panel that had an editor
  // mouse event, a view window): window areas asked of several links prefer its answer. Every
  // session keeps it, since view windows send the mouse without an editor as well.
  CInst* GetMouseHost() const { return m_mouseHost; }
  void SetMouseHost(CInst* host) { m_mouseHost = host; }

  // A deleted component leaves the capturers, the mouse host and the following that refers to it.
  virtual void Forget(CInst* component) = 0;

 protected:
  void ForgetMouseHost(CInst* component) {
    if (m_mouseHost == component) m_mouseHost = nullptr;
  }
  CInst* m_mouseHost = nullptr;

  // What opening `next` does to the module open until now (`previous`): in the editor, it puts
  // its outer connectors in the order of its inner inputs and outputs.
  static void LeaveModule(CInstCustom* previous, CInstCustom* next);
};

// The session of an engine that no editor has met: the open module and the component holding
// the mouse (the drag components give it back themselves), and nothing to paint into or capture
// with. `wirebench run` shows a panel through one that has a view.
class CNoEditorSession : public IEditorSession {
 public:
  CInstCustom* GetCurrentModule() const override { return m_currentModule; }
  void SetCurrentModule(CInstCustom* module) override {
    LeaveModule(m_currentModule, module);
    m_currentModule = module;
  }
  ISchematicView* GetSchematicView() const override { return nullptr; }
  void AddMouseCapturer(CInst* component) override { m_holder = component; }
  void RemoveMouseCapturer(CInst* component) override {
    if (m_holder == component) m_holder = nullptr;
  }
  void CaptureMouse() override {}
  void ReleaseMouseCapture() override {}
  CInst* GetMouseCaptureOwner() const override { return m_holder; }
  void Forget(CInst* component) override {
    ForgetMouseHost(component);
    RemoveMouseCapturer(component);
  }

 private:
  CInstCustom* m_currentModule = nullptr;
  CInst* m_holder = nullptr;
};

// The engine's hold on its session: the session without an editor until the editor installs its
// own (once, on the UI thread), which takes over the open module. The first session stays alive
// beside the installed one, so a thread that read it just before the change never finds it freed.
class CEditorSessionHolder {
 public:
  CEditorSessionHolder() = default;
  CEditorSessionHolder(const CEditorSessionHolder&) = delete;
  CEditorSessionHolder& operator=(const CEditorSessionHolder&) = delete;

  IEditorSession& Get() const { return *m_current.load(std::memory_order_acquire); }
  // The session the editor installed, or null.
  IEditorSession* GetInstalled() const { return m_installed.get(); }
  // Installs the editor's session, which opens the module open until now; the engine owns it.
  // A second install keeps the first.
  IEditorSession& Install(std::unique_ptr<IEditorSession> session);

 private:
  CNoEditorSession m_noEditor;
  std::unique_ptr<IEditorSession> m_installed;
  std::atomic<IEditorSession*> m_current{&m_noEditor};
};

// The editor session of an engine, and the engine's hold on it, for code that does not see the
// whole engine.
IEditorSession& SessionOf(CSynth& engine);
CEditorSessionHolder& SessionHolderOf(CSynth& engine);
// A module's panel changed its size (CHostLink::OnModuleViewChanged: the plug-in's editor follows
// the top module's), for code that does not see the whole engine.
void ModuleViewChanged(CSynth& engine, CInstCustom* module);
