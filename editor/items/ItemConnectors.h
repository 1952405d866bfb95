// CItemConnectors: an item's connectors (item.Connectors()): their numbers, types, labels and
// places, and the edits that add, take out, put back, move, retype and rename them. The edits
// (ItemEdits.cpp) are each undone by their counterpart; the queries live in ItemHandle.cpp.
// Connector numbers and "window" points as in ItemHandle.h.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"

class CConnectorBase;
class CConnectorIn;
class CConnectorOut;

class CItemConnectors : private CItemHandle {
 public:
  explicit CItemConnectors(const CItemHandle& item) : CItemHandle(item) {}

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
  // Connector i's label may be edited by the user: a module's (the label of its inner input or
  // output component) and a script component's.
  bool CanRenameConnector(int i) const;
  bool HasEditableConnectors() const;
  // Connector i has a neighbour on its side in that direction.
  bool CanMoveConnector(int i, bool up) const;
  CConnectorBase* GetConnectorAt(Gdiplus::PointF window, float z) const {
    return GetConnector(HitTestConnector(window, z));
  }
  // A module's connector: the long label of its inner input or output when not empty (nor the
  // marker "<0>" of an explicitly empty one), else that component's label; other items: the
  // connector's label.
  CString GetConnectorLabel(int i) const;
  // The label the connector itself keeps (empty where it shows its help text): what a rename
  // replaces and its undo gives back. A module's connector: as GetConnectorLabel.
  CString GetStoredConnectorLabel(int i) const;
  // A module's connector: as GetConnectorLabel; other items: the connector's default label.
  CString GetConnectorDefaultLabel(int i) const;
  // The hover text of connector i: its name on the first line (its type and side when it has
  // none), then its type and side and what it is ("in\nStream input", "Value\nFloat output: the
  // knob's value"); empty outside the range.
  CString GetConnectorHint(int i) const;
  Gdiplus::PointF GetConnectorPosition(int i, float z) const;
  Gdiplus::RectF GetConnectorHotRect(int i, float z) const;
  // The first connector whose hot rectangle holds the point; -1 for none, and -1 when that
  // connector is of the invisible type.
  int HitTestConnector(Gdiplus::PointF window, float z) const;

  // --- edits ---
  // Connector edits renumber the side they change: index = position, relative y = base + 2 x
  // position (base 1 for a Ruby component, else 3). A new input stands at x 0, a new output at
  // the item's width - 2. The item hears of each edit before its connector list changes.
  // A new input after input `after` (-1: first) of that input's type (String for the first).
  CConnectorIn* InsertInput(int after) const;
  // A new output after connector number `after` (-2: first output).
  CConnectorOut* InsertOutput(int after) const;
  // Takes a connector out with its links detached from their far ends but kept on it; the caller
  // owns it until a restore. RemoveOutput takes connector number n (-1: the first output).
  CConnectorIn* RemoveInput(int i) const;
  CConnectorOut* RemoveOutput(int n) const;
  // Puts a removed connector back at its index (appended when beyond the side) and reattaches
  // its links.
  void RestoreInput(CConnectorIn* connector) const;
  void RestoreOutput(CConnectorOut* connector) const;
  // Swaps connector i with its neighbour on its side (up: towards the first).
  void MoveConnector(int i, bool up) const;
  // The type through the item's own retyping, then carried on through the connector's links.
  void SetConnectorType(int i, int type) const;
  // On a module the inner module input's or output's label; else the connector's own label.
  void SetConnectorLabel(int i, const CString& text) const;
  // The parent module rebuilds its connectors and re-derives their types.
  void RefreshParentConnectors() const;
};

inline CItemConnectors CItemHandle::Connectors() const { return CItemConnectors(*this); }
