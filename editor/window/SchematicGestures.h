// The schematic window's input and gestures as others see them: the running gesture (the drag
// mode), panning, the pointer settings, renaming in place, the sync pick, the pointer's capture,
// place and cursor, and the tooltip. The window (editor/window/SchematicWnd.h) implements it; the
// gestures themselves run from its mouse and key handlers. Points are client pixels.
#pragma once

#include <memory>

#include "platform/Window.h"

namespace Gdiplus {
class Bitmap;
}  // namespace Gdiplus
class CEditAutoClose;
class CItemHandle;
class CToolTip;

class ISchematicGestures {
 public:
  virtual ~ISchematicGestures() = default;
  // The running gesture (CSchematicWnd::DragMode).
  virtual int GetDragMode() const = 0;
  virtual void SetDragMode(int mode) = 0;
  // The panel edge (1 left, 2 top, 4 right, 8 bottom) and the panel item's corner (1 top left, 2 top right,
  // 4 bottom left, 8 bottom right) a resize holds.
  virtual void SetResizeHandles(int panelEdge, int itemCorner) = 0;
  // --- panning ---
  // Takes the picture of the whole module that panning at low zoom shows (the window owns it).
  virtual void SetPanSnapshot(std::unique_ptr<Gdiplus::Bitmap> snapshot) = 0;
  virtual bool HasPanSnapshot() const = 0;
  // Starts panning from drag mode `modeBefore`; EndPan returns to it and drops the snapshot.
  virtual void BeginPan(int modeBefore) = 0;
  virtual void EndPan() = 0;
  // Panning from the pointer (middle press, Alt + left press): at zoom 4 or less the whole module
  // is drawn once into the snapshot that panning shows; then BeginPan from the running mode.
  virtual void BeginPointerPan() = 0;
  // The settings "Mouse-Wheel Scroll" (the plain wheel scrolls, Ctrl + wheel zooms) and
  // "Middle-click ResetView" (the middle button resets the view instead of panning).
  virtual void SetPointerSettings(bool wheelScrolls, bool middleResetsView) = 0;
  // Drops every wheel message queued for the window.
  virtual void FlushMouseWheelMessages() = 0;
  // --- renaming and the sync pick ---
  // Opens the in-place edit over the edit item's label (or its connector's long label).
  virtual bool BeginRename() = 0;
  virtual CEditAutoClose& GetRenameEdit() = 0;
  // Starts handing out the sync group of a module (drag mode 13, until Escape): each click on
  // another module then applies the pick to it. Only in the editor, for a module.
  virtual bool BeginSyncPick(const CItemHandle& source) = 0;
  // The click of the pick: the one selected module leaves the source's group when it is in it,
  // else joins it when the two can be kept in sync; one edit either way.
  virtual void ApplySyncPick() = 0;
  // Leaves the sync pick (drag mode 13) and forgets its source.
  virtual void ResetHover() = 0;
  // --- the pointer ---
  // Runs the pointer logic at the pointer's place, so that hover follows a change made without
  // mouse movement.
  virtual void ResendMouseMove() = 0;
  virtual bool IsPointOverToolbox(POINT client) const = 0;
  // Opens the connector pop-up (editor/controls/ConnectorPopup.h) on the connector under a client
  // point when it may change its type, in the editor and with no gesture under way; true when
  // it opened.
  virtual bool OpenConnectorPopupAt(POINT client) = 0;
  // The component that holds the mouse (its own capture), or none.
  virtual const CItemHandle& GetGuiCapture() const = 0;
  virtual void SetGuiCapture(const CItemHandle& item) = 0;
  virtual POINT GetPointerPoint() const = 0;
  virtual HCURSOR GetWindowCursor() const = 0;
  virtual void SetWindowCursor(HCURSOR cursor) = 0;
  virtual CToolTip& GetToolTip() = 0;
};
