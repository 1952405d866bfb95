// CItemPointer: the item under the pointer (item.Pointer()): which of its parts lies under a point
// of the module view, and the mouse events forwarded to the item. Points are "window" pixels at
// zoom z (ItemHandle.h). Implemented in ItemHandle.cpp and ItemHandleCommands.cpp.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"

struct CMousePositionInfo;

class CItemPointer : private CItemHandle {
 public:
  explicit CItemPointer(const CItemHandle& item) : CItemHandle(item) {}

  // --- hits ---
  // The point on the label's edit rectangle (left and top edges inside); only in the editor.
  bool IsOnLabel(float z, Gdiplus::PointF window) const;
  // The corner square of one grid unit at the bottom right, its far edges one pixel wide.
  bool IsOnResizeHandle(Gdiplus::PointF window, float z) const;
  // The square of side 2z left of the bottom-right corner of a module that holds a superseded
  // panel; only in the editor.
  bool IsOnPanelSwitch(Gdiplus::PointF window, float z) const;
  CInst* HitTestGuiElement(Gdiplus::PointF window, float z) const;
  // What the item answers for the point (a cursor kind and a hint; null when nothing).
  CMousePositionInfo* GetMousePositionInfo(Gdiplus::PointF window, float z) const;
  // On the front panel shown in the schematic; only in the editor.
  bool IsInPanelView(Gdiplus::PointF window, float z) const;

  // --- mouse forwarding: the point divided by z, to the item's OnMouse; the answer is whether
  // the item used the event ---
  bool SendLButtonDown(Gdiplus::PointF window, float z) const;
  bool SendLButtonUp(Gdiplus::PointF window, float z) const;
  bool SendCaptureLost(Gdiplus::PointF window, float z) const;
  bool SendMouseMove(Gdiplus::PointF window, float z) const;
  bool SendCapturedMouseMove(Gdiplus::PointF window, float z) const;
  bool SendRButtonDown(Gdiplus::PointF window, float z) const;
  bool SendRButtonUp(Gdiplus::PointF window, float z) const;
  bool SendLButtonDblClk(Gdiplus::PointF window, float z) const;
  bool SendRButtonDblClk(Gdiplus::PointF window, float z) const;
  bool SendMouseWheel(Gdiplus::PointF window, float z, float wheel) const;
  bool SendCapturedMouseWheel(Gdiplus::PointF window, float z, float wheel) const;
  bool SendDragOver(Gdiplus::PointF window, float z, const std::vector<CString>& files) const;
  bool SendDrop(Gdiplus::PointF window, float z, const std::vector<CString>& files) const;
  bool SendDragLeave(Gdiplus::PointF window, float z, const std::vector<CString>& files) const;
};

inline CItemPointer CItemHandle::Pointer() const { return CItemPointer(*this); }
