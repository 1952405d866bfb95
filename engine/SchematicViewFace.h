// What the engine asks of the schematic window: whether it shows, whether it may paint now,
// and painting a component or the whole view. The editor's schematic window implements it; the
// engine reaches it only through the editor session in force (engine/EditorSessionFace.h).
#pragma once

#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInst;
class CStateData;

// A rectangle in window pixels.
struct CPixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const CPixelRect&, const CPixelRect&) = default;
};

class ISchematicView {
 public:
  virtual ~ISchematicView() = default;
  virtual bool IsViewVisible() const = 0;
  // A drag (modes 1 to 6) is running or painting is frozen: queued redraws wait.
  virtual bool IsPaintingBlocked() const = 0;
  // Pixels per grid unit and the view offset (pixels) of the open module.
  virtual float GetViewZoom() const = 0;
  virtual Gdiplus::PointF GetViewOffset() const = 0;
  // The size of the window's client area (pixels); empty while it is not known.
  virtual Gdiplus::SizeF GetClientSize() const { return Gdiplus::SizeF(); }
  virtual void Repaint(bool render) = 0;
  virtual void RedrawItem(CInst* component) = 0;
  virtual void RedrawItemRect(CInst* component, const CPixelRect& rect) = 0;
  virtual void RedrawItemWithMarks(CInst* component, int extraWidth) = 0;
  virtual void SetFocusToView() {}
  // Takes (or gives back) the mouse for the components that capture it.
  virtual void SetViewCapture(bool capture) { (void)capture; }
  // The window's handle (HWND) and control id, which name it in the notifications it sends to
  // the application's main window; and whether it shows full screen.
  virtual void* GetWindowHandle() const { return nullptr; }
  virtual int GetControlId() const { return 0; }
  virtual bool IsFullScreen() const { return false; }
  // A component's data change made an undoable edit (the view then owns the data and applies
  // it); false when the view keeps no edits (the component applies the data itself).
  virtual bool PushChangeData(CInst* component, CStateData* data) {
    (void)component, (void)data;
    return false;
  }
  // A connector command of a component as one undoable edit: "*Add" puts a connector after the
  // one given, "*Delete" removes it (connectors numbered inputs first, then outputs); false when
  // the view keeps no edits.
  virtual bool ExecuteConnectorCommand(CInst* component, int connector, const CString& command) {
    (void)component, (void)connector, (void)command;
    return false;
  }
};

// A piece of UI work that the schematic window's timer runs until it reports itself finished.
class IUiTask {
 public:
  virtual ~IUiTask() = default;
  // True when the task is done (it is then dropped).
  virtual bool Run() = 0;
};
