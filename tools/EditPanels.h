// The panels of `wirebench edit --panels`: a main window holding the toolbox on the left, the
// navigator and the bookmarks above the schematic window and the status bar below it. Step points
// are the main window's: a press goes to the window under it (which keeps the pointer until the
// release of the button that pressed, whatever other buttons do meanwhile), other pointer steps to
// the window under the point, where that window really lies (a window the pointer left hears of
// it); keys go to the focused panel window (the tag edit of the toolbox) or else to the
// schematic window. The status bar's title shows the status texts of what the pointer rests on.
// The screenshot is the main window's with every panel in its place.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"

class ISchematicWindow;
class CToolbox;
namespace Gdiplus {
class Bitmap;
}

class CEditPanels {
 public:
  // Makes the main window (a top-level window with the title); closing it calls quit.
  CEditPanels(CToolbox& toolbox, std::function<void()> quit);
  ~CEditPanels();
  CEditPanels(const CEditPanels&) = delete;
  CEditPanels& operator=(const CEditPanels&) = delete;

  // The main window at a size fitting a view of width x height; false when it cannot be made.
  bool Create(int viewWidth, int viewHeight, const std::string& title);
  CWnd* GetMain();
  RECT GetViewRect() const;
  // Makes the panels around the schematic window (a child of the main window) and links them
  // to its view; prints "panel NAME X Y W H" for each.
  void Attach(ISchematicWindow& view);
  // Before the schematic window goes: the panels let go of its view.
  void Detach();
  // Posts an input message whose point (when it has one) is the main window's.
  void Post(ISchematicWindow& view, UINT message, WPARAM wParam, LPARAM lParam, bool screenPoint);
  // The editor's two status lines in the status bar's title: both when both are given; one of
  // them under the open module's label; none: the open module's label alone.
  void ShowStatus(const CString& title, const CString& text);
  // The main window's picture with the panels and the view in their places.
  Gdiplus::Bitmap* Capture(ISchematicWindow& view);

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};
