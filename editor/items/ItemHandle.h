// CItemHandle: how the editor names one item of a schematic (a component or a module) for its
// queries and small commands. A value type copied into selections, actions and the window's hover
// and capture slots; it does not own the item. Every operation is safe on an empty handle and
// then answers its neutral value (false, 0, -1, an empty text or rectangle).
//
// Connector numbers count an item's inputs first, then its outputs: with n inputs, number i < n is
// input i and number n + j is output j. Rectangles are x, y, width, height; "window" points and
// rectangles are pixels of the module view at a zoom z (grid units x z).
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CConnectorBase;
class CInst;
class CInstCustom;
class CLink;

class CItemHandle {
 public:
  CItemHandle() = default;
  explicit CItemHandle(CInst* item) : m_item(item) {}

  CInst* GetItem() const { return m_item; }
  bool IsEmpty() const { return m_item == nullptr; }
  // The same item; the flag takes no part.
  friend bool operator==(const CItemHandle& a, const CItemHandle& b) { return a.m_item == b.m_item; }
  BYTE m_flag = 0;

  // --- kind ---
  bool IsModule() const;
  bool IsContainer() const;
  CInstCustom* AsModule() const;
  WORD GetTypeId() const;
  CItemHandle GetParent() const;
  CString GetTypeHelp() const;
  // The labels of the enclosing modules from the topmost down, each followed by a backslash
  // ("[noname]" for an unlabelled one), then the item's own label.
  CString GetPathText() const;

  // --- labels ---
  CString GetLabel() const;
  void SetLabel(const CString& label) const;

  // --- geometry (z = zoom) ---
  // The item's rectangle at zoom 1, each value rounded, times z.
  Gdiplus::RectF GetRect(float z) const;
  // The rectangle of the in-place label editor at zoom z.
  Gdiplus::RectF GetLabelEditRect(float z) const;
  // The point on the label's edit rectangle (left and top edges inside); only in the editor.
  bool IsOnLabel(float z, Gdiplus::PointF window) const;
  float GetZoom() const;  // 8 for anything but a module
  void SetZoom(float z) const;
  Gdiplus::PointF GetScroll() const;
  void SetScroll(Gdiplus::PointF scroll) const;
  bool OpenModule() const;
  bool HasResizeHandle() const;
  // The corner square of one grid unit at the bottom right, its far edges one pixel wide.
  bool IsOnResizeHandle(Gdiplus::PointF window, float z) const;
  // Whether the position or the size changed.
  bool Move(Gdiplus::PointF delta) const;
  bool Resize(Gdiplus::SizeF size) const;
  // The item drawn with its origin moved to `at` (view pixels), smoothing on.
  void DrawAt(Gdiplus::Graphics* g, Gdiplus::PointF at, float z, const Gdiplus::RectF* clip, int flags) const;
  // False only for a module whose front panel is hidden in the schematic (never in this system
  // yet: modules keep no panel-hidden toggle).
  bool IsPanelShown() const { return true; }

  // --- connectors ---
  int GetInputCount() const;
  int GetOutputCount() const;
  int GetConnectorCount() const { return GetInputCount() + GetOutputCount(); }
  bool IsInputIndex(int i) const { return i >= 0 && i < GetInputCount(); }
  bool IsOutputNumber(int i) const { return i >= GetInputCount() && i < GetConnectorCount(); }
  CConnectorBase* GetConnector(int i) const;
  int GetConnectorType(int i) const;
  int GetInputType(int i) const { return IsInputIndex(i) ? GetConnectorType(i) : 0; }
  int GetOutputType(int i) const { return IsOutputNumber(i) ? GetConnectorType(i) : 0; }
  // The types the user may pick for connector i.
  std::vector<int> GetConnectorTypes(int i) const;
  bool CanRetypeConnector(int i) const;
  bool HasEditableConnectors() const;
  // Connector i has a neighbour on its side in that direction.
  bool CanMoveConnector(int i, bool up) const;
  bool IsValidLinkIndex(int i, int n) const;
  // The last link in input i's order; null when it has none.
  CLink* GetLastInputLink(int i) const;
  CConnectorBase* GetConnectorAt(Gdiplus::PointF window, float z) const { return GetConnector(HitTestConnector(window, z)); }
  // A module's connector: the long label of its inner input or output when not empty, else that
  // component's label; other items: the connector's label.
  CString GetConnectorLabel(int i) const;
  // A module's connector: as GetConnectorLabel; other items: the connector's default label.
  CString GetConnectorDefaultLabel(int i) const;
  Gdiplus::PointF GetConnectorPosition(int i, float z) const;
  Gdiplus::RectF GetConnectorHotRect(int i, float z) const;
  // The first connector whose hot rectangle holds the point; -1 for none, and -1 when that
  // connector is of the invisible type.
  int HitTestConnector(Gdiplus::PointF window, float z) const;
  bool IsInputLinked(int i) const;

 private:
  CInst* m_item = nullptr;
};

// The position of the first handle naming the same item, or -1.
int IndexOfItem(const CItemHandle& item, const std::vector<CItemHandle>& list);
// Left of (smaller x at zoom 1), or on equal x above: the order in which the view sorts items.
bool LessByPosition(const CItemHandle& a, const CItemHandle& b);
// The item at the same place inside `target` as `item` inside `source` (positions only, every
// component counted); empty when there is none. The synchronised copies of a module use it.
CItemHandle RetargetItemHandle(const CItemHandle& item, const CItemHandle& source, const CItemHandle& target);
