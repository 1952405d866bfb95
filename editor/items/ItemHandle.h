// CItemHandle: how the editor names one item of a schematic (a component or a module) for its
// queries and small commands. A value type copied into selections, actions and the window's hover
// and capture slots; it does not own the item. Every operation is safe on an empty handle and
// then answers its neutral value (false, 0, -1, an empty text or rectangle).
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

class CConnectorBase;
class CConnectorIn;
class CConnectorOut;
class CInst;
class CInstCustom;
struct CMousePositionInfo;
struct RECT;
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
  // The modules carrying the item's sync group id (0 outside a group and for components).
  int GetSyncGroupSize() const;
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

  // --- front panels and module flags (modules only; the panels answer through IModulePanels) ---
  // The module's front-panel rectangle times z; empty for components.
  Gdiplus::RectF GetGuiRect(float z) const;
  // The square of side 2z left of the bottom-right corner of a module that holds a superseded
  // panel; only in the editor.
  bool IsOnPanelSwitch(Gdiplus::PointF window, float z) const;
  CInst* HitTestGuiElement(Gdiplus::PointF window, float z) const;
  // What the item answers for the point (a cursor kind and a hint; null when nothing).
  CMousePositionInfo* GetMousePositionInfo(Gdiplus::PointF window, float z) const;
  // On the front panel shown in the schematic; only in the editor.
  bool IsInPanelView(Gdiplus::PointF window, float z) const;
  bool HasFrontPanel() const;
  bool HasRegularPanel() const;
  bool LacksRegularPanel() const;
  bool LacksSupersededPanel() const;
  bool HasSupersededGui() const;
  bool ListHasSupersededGui() const;
  // Showing the superseded panel: no regular panel object kept; else: no panel shown.
  bool LacksModuleGui() const;
  bool ShowsPropertyPanel() const;
  bool ShowsOldPropertyPanel() const;
  void TogglePropertyPanel() const;
  void ToggleOldPropertyPanel() const;
  void ShowRegularPanel() const;
  void ShowSupersededPanel() const;
  bool IsPanelEnabled() const;
  void SetPanelEnabled(bool on) const;
  bool PanelHasFrame() const;
  bool HasPanelFlag(int bit) const;
  // A rectangle in window units at zoom z.
  void SetPanelRect(const Gdiplus::RectF& window, float z) const;
  // False only for a module with a front panel whose panel-hidden toggle (the edit toggle) is on.
  bool IsPanelShown() const;
  void TogglePanelShown() const;
  // The stored bit 0 of the module's second flags byte; set only while a superseded panel exists.
  bool GetLegacyPanelFlag() const;
  void SetLegacyPanelFlag(bool on) const;
  // While hidden the module draws no sync mark of its own (set while items are dragged).
  void HideSyncMark() const;
  void ShowSyncMark() const;
  // The property panels applied, the "Properties" wireless outputs inside relinked, then the
  // panels triggered; UnlinkPropertyWireless unlinks those outputs.
  void ApplyProperties() const;
  void UnlinkPropertyWireless() const;
  // An item inside a property editor's module (found from the topmost module above the item)
  // keeps that editor open while something refers to it; whether it lies in one.
  bool KeepEnclosingEditorOpen() const;

  // --- wireless components ---
  // Steps through the partners (the outputs feeding a wireless input, the inputs any other
  // wireless component feeds): item, partner 1 .. n, item again. Empty for a non-wireless item.
  CItemHandle GetNextWirelessPartner(const CItemHandle& current, bool reverse) const;
  // 0 when current is the item, p + 1 for partner p, -1 when it is neither (and for a
  // non-wireless item); count = number of partners, isInput = the item is a wireless input.
  int GetWirelessPartnerPosition(const CItemHandle& current, int* count, bool* isInput) const;
  void RelinkAllWireless() const;
  // A wireless input sends a fresh trigger from its output (when linked).
  void ResendWirelessInput() const;
  // An internal wireless output re-triggers its input 0 (when linked).
  void RetriggerWirelessOutput() const;
  // After a change of type or label: the outputs that matched the old type and name relink.
  void RelinkOldWirelessGroup() const;
  void RelinkWirelessGroupNamed(const CString& name) const;
  void RelinkWirelessGroupTyped(int type) const;

  // --- mouse forwarding: the point (window pixels) divided by z, to the item's OnMouse; the
  // answer is whether the item used the event ---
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
  // Connector i's label may be edited by the user: a module's (the label of its inner input or
  // output component) and a script component's.
  bool CanRenameConnector(int i) const;
  bool HasEditableConnectors() const;
  // Connector i has a neighbour on its side in that direction.
  bool CanMoveConnector(int i, bool up) const;
  bool IsValidLinkIndex(int i, int n) const;
  // The last link in input i's order; null when it has none.
  CLink* GetLastInputLink(int i) const;
  CConnectorBase* GetConnectorAt(Gdiplus::PointF window, float z) const { return GetConnector(HitTestConnector(window, z)); }
  // A module's connector: the long label of its inner input or output when not empty (nor the
  // marker "<0>" of an explicitly empty one), else that component's label; other items: the
  // connector's label.
  CString GetConnectorLabel(int i) const;
  // A module's connector: as GetConnectorLabel; other items: the connector's default label.
  CString GetConnectorDefaultLabel(int i) const;
  Gdiplus::PointF GetConnectorPosition(int i, float z) const;
  Gdiplus::RectF GetConnectorHotRect(int i, float z) const;
  // The first connector whose hot rectangle holds the point; -1 for none, and -1 when that
  // connector is of the invisible type.
  int HitTestConnector(Gdiplus::PointF window, float z) const;
  bool IsInputLinked(int i) const;
  // The place of the first link of input i (in its link order) whose output is connector number
  // n of the source; -1 when there is none.
  int FindInputLinkPosition(int i, const CItemHandle& source, int n) const;

  // --- making links ---
  // A link from connector number n (an output) of this item to input i of the target, made for
  // this item's module. Each end joins at the end of its connector's links (the connector's
  // orders renumbered) when its position is below 0, else at that stored position (the
  // connector's links sorted by their stored positions). With notify the connectors hear of the
  // new link as when the user draws it (the input, the output, the input again): adaptive types
  // follow the link, and components that grow a connector when their last one is linked grow.
  // Null, and nothing changes, when an index is out of range.
  CLink* AddLink(int n, const CItemHandle& target, int i, bool notify, int outPos = -1, int inPos = -1) const;
  // What AddLink's notify does to a link already made, one end or both: the input hears of it,
  // then the output, then the input again. An end left out keeps its links as a file gives them.
  static void NotifyNewLink(CLink* link, bool input, bool output);

  // --- connector and link edits (ItemEdits.cpp); each is undone by its counterpart ---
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
  // Moves input i's link at `from` (-1: the last) to `to` (-1: the end); false for bad indexes.
  bool ReorderInputLink(int i, int from, int to) const;
  // Moves the last link of input i to the end of the target's input j; false when nothing moved.
  // The link keeps its place in the output's order and, within one module, in the module's list.
  bool MoveInputLink(int i, const CItemHandle& target, int j) const;
  CLink* FindInputLink(int i, const CItemHandle& source, int n) const;
  // Every link of the inputs (input order, link order), then of the outputs; with both, a link
  // from the item to itself once.
  std::vector<CLink*> CollectLinks(bool inputs, bool outputs) const;

  // --- module synchronisation (ItemSync.cpp); 0, false or empty for a non-module ---
  short GetSyncId() const;
  void SetSyncId(short id) const;
  // A module without a group gets a fresh group id.
  void EnsureSyncId() const;
  // A group id above 0 shared by more than one module of the engine.
  bool IsSynced() const;
  bool IsSyncedWith(const CItemHandle& other) const;
  // The item or its nearest ancestor that is a synchronised module.
  CItemHandle GetSyncedModule() const;
  // The two modules' contents are alike: the same components at the same places with the same
  // labels, pin counts, kinds (code and script texts too) and the same links in the same order.
  bool CanSyncWith(const CItemHandle& other) const;

 private:
  CInst* m_item = nullptr;
};

// Link sets over a group of items (membership by item): every link touching an item, once, in
// the order the items' CollectLinks give them; those inside; those entering (source outside);
// those leaving (target outside); those crossing the group's edge either way.
std::vector<CLink*> CollectItemLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectInternalLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectIncomingLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectOutgoingLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectBoundaryLinks(const std::vector<CItemHandle>& items);
// Copies of the items inside the target module with the links among them, in the items' order;
// each copied link takes its original's places in both connectors' orders, bend points and
// straightness.
std::vector<CItemHandle> CloneItems(const std::vector<CItemHandle>& items, const CItemHandle& target);
void CloneItemLinks(const std::vector<CItemHandle>& items, const std::vector<CItemHandle>& clones);
// Group ids of freshly inserted items: a lone inserted module leaves its former group, modules
// inside the inserted ones that were synchronised with each other stay so under a fresh id, and
// nothing inserted joins a group that exists already.
void RenewSyncIds(const std::vector<CItemHandle>& items);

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
// The wireless inputs in module m (and below it), and those of its parent, that accept the
// wireless outputs among the items (a module's own Ext outputs standing for it), appended; an
// input may appear more than once.
void CollectFedWirelessInputs(const CItemHandle& m, const std::vector<CItemHandle>& items, std::vector<CItemHandle>& inputs);
// Left of (smaller x at zoom 1), or on equal x above: the order in which the view sorts items.
bool LessByPosition(const CItemHandle& a, const CItemHandle& b);
// The item at the same place inside `target` as `item` inside `source` (positions only, every
// component counted); empty when there is none. The synchronised copies of a module use it.
CItemHandle RetargetItemHandle(const CItemHandle& item, const CItemHandle& source, const CItemHandle& target);
