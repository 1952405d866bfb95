// CItemHandle: how the editor names one item of a schematic (a component or a module) for its
// queries and small commands. A value type copied into selections, actions and the window's hover
// and capture slots; it does not own the item. Every operation is safe on an empty handle and
// then answers its neutral value (false, 0, -1, an empty text or rectangle).
//
// The handle answers the item's kind, labels, place and size, and runs its lifetime commands. The
// rest comes in parts, each a small value that the handle gives out for the same item and that
// has a header of its own beside this one:
//   item.Connectors()  CItemConnectors (ItemConnectors.h): the connectors and their edits
//   item.Links()       CItemLinks (ItemLinks.h): the links at its connectors and their edits
//   item.Panels()      CItemPanels (ItemPanels.h): a module's front panels and panel flags
//   item.Pointer()     CItemPointer (ItemPointer.h): what lies under a point, mouse events
//   item.Wireless()    CItemWireless (ItemWireless.h): the partners of a wireless component
//   item.Sync()        CItemSync (ItemSync.h): module synchronisation
// This header includes the parts' headers, so that a handle's parts are at hand wherever it is.
//
// Connector numbers count an item's inputs first, then its outputs: with n inputs, number i < n is
// input i and number n + j is output j. Rectangles are x, y, width, height; "window" points and
// rectangles are pixels of the module view at a zoom z (grid units x z).
#pragma once

#include <functional>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInst;
class CInstCustom;
struct RECT;
class CItemConnectors;
class CItemLinks;
class CItemPanels;
class CItemPointer;
class CItemSync;
class CItemWireless;

class CItemHandle {
 public:
  CItemHandle() = default;
  explicit CItemHandle(CInst* item) : m_item(item) {}

  CInst* GetItem() const { return m_item; }
  bool IsEmpty() const { return m_item == nullptr; }
  // The same item; the flag takes no part.
  friend bool operator==(const CItemHandle& a, const CItemHandle& b) { return a.m_item == b.m_item; }
  BYTE m_flag = 0;

  // --- the parts (each defined in its header) ---
  CItemConnectors Connectors() const;
  CItemLinks Links() const;
  CItemPanels Panels() const;
  CItemPointer Pointer() const;
  CItemWireless Wireless() const;
  CItemSync Sync() const;

  // --- kind ---
  bool IsModule() const;
  bool IsContainer() const;
  CInstCustom* AsModule() const;
  WORD GetTypeId() const;
  CItemHandle GetParent() const;
  CString GetTypeHelp() const;
  bool IsProperty() const;
  bool CanBeProperty() const;
  // The item opens an in-place editor of its own (the text edit component).
  bool HasInPlaceEditor() const;
  bool HasError() const;
  // A module with inputs and outputs and a regular panel whose connectors are all Mono, Stream or
  // Midi: what may be exported as a plug-in.
  bool IsPluginCandidate() const;
  // The editing environment's export of this module as a program or a plug-in, its dialogs beside
  // `view` (the schematic window's client area in screen pixels); nothing for a component or
  // while no export commands are installed (wb::SetModuleExportCommands).
  void ExportExecutable(const RECT& view) const;
  void ExportPlugin(const RECT& view) const;
  // The labels of the enclosing modules from the topmost down, each followed by a backslash
  // ("[noname]" for an unlabelled one), then the item's own label.
  CString GetPathText() const;

  // --- labels ---
  CString GetLabel() const;
  void SetLabel(const CString& label) const;
  // The text of the rename box: a module input's or output's label and long label joined by the
  // two characters backslash and n (label + "\\n" alone for an explicitly empty long label), the
  // label of anything else. SetLabel splits it again.
  CString GetEditLabel() const;
  // The hover text: the kind's (or the module's) name, a line feed and its description.
  CString GetInfoText() const;

  // --- geometry (z = zoom) ---
  // The item's rectangle at zoom 1, each value rounded, times z.
  Gdiplus::RectF GetRect(float z) const;
  // The rectangle of the in-place label editor at zoom z.
  Gdiplus::RectF GetLabelEditRect(float z) const;
  float GetZoom() const;  // 8 for anything but a module
  void SetZoom(float z) const;
  Gdiplus::PointF GetScroll() const;
  void SetScroll(Gdiplus::PointF scroll) const;
  bool OpenModule() const;
  bool HasResizeHandle() const;
  // Whether the position or the size changed.
  bool Move(Gdiplus::PointF delta) const;
  bool Resize(Gdiplus::SizeF size) const;
  // The item drawn with its origin moved to `at` (view pixels), smoothing on.
  void DrawAt(Gdiplus::Graphics* g, Gdiplus::PointF at, float z, const Gdiplus::RectF* clip, int flags) const;

  // --- lifetime and component commands ---
  // A copy of the item inside the target module (empty when the target is not a module).
  CItemHandle Clone(const CItemHandle& target) const;
  // Deletes the item (the engine's closing flag set meanwhile, so nothing unlinks piecemeal).
  void DeleteItem() const;
  // Out of the parent module (links and index kept for RestoreToModule) / back at its index.
  void RemoveFromModule() const;
  void RestoreToModule() const;
  // The after-load pass of the item's tree with redraws suspended.
  void RunAfterLoadTree() const;
  void OpenInPlaceEditor() const;
  void ToggleProperty() const;

  // An item inside a property editor's module (found from the topmost module above the item)
  // keeps that editor open while something refers to it; whether it lies in one.
  bool KeepEnclosingEditorOpen() const;

 protected:
  // The parts reach the item through the handle they are made from.
  CInst* m_item = nullptr;
};

namespace wb {
// The export commands of the editing environment, which start-up provides (the editor cannot
// reach them): each takes a module and the window's client area in screen pixels.
struct ModuleExportCommands {
  std::function<void(CInstCustom&, const RECT&)> executable, plugin;
};
// Installs them (empty members: none); answers the former ones.
ModuleExportCommands SetModuleExportCommands(ModuleExportCommands commands);
}  // namespace wb

// The position of the first handle naming the same item, or -1.
int IndexOfItem(const CItemHandle& item, const std::vector<CItemHandle>& list);
// Left of (smaller x at zoom 1), or on equal x above: the order in which the view sorts items.
bool LessByPosition(const CItemHandle& a, const CItemHandle& b);
// The item at the same place inside `target` as `item` inside `source` (positions only, every
// component counted); empty when there is none. The synchronised copies of a module use it.
CItemHandle RetargetItemHandle(const CItemHandle& item, const CItemHandle& source, const CItemHandle& target);
// Copies of the items inside the target module with the links among them, in the items' order;
// each copied link takes its original's places in both connectors' orders, bend points and
// straightness.
std::vector<CItemHandle> CloneItems(const std::vector<CItemHandle>& items, const CItemHandle& target);

#include "editor/items/ItemConnectors.h"
#include "editor/items/ItemLinks.h"
#include "editor/items/ItemPanels.h"
#include "editor/items/ItemPointer.h"
#include "editor/items/ItemSync.h"
#include "editor/items/ItemWireless.h"
