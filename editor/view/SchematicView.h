// CSchematicView: the editing state of one schematic window (which module of the engine is
// open, its zoom and scroll, the selection) and the painting of that module. It is not a window;
// CSchematicWnd holds one. Zoom and scroll are stored per module, so opening a module restores
// them.
//
// Coordinates: grid units (component positions), view pixels (grid units x zoom) and client
// pixels (view pixels - scroll).
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"
#include "editor/items/LinkHandle.h"
#include "editor/view/ViewPanels.h"
#include "look/SchematicPainter.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"

class CInst;
class CInstCustom;
class CLink;
class CSchematicWnd;
class CSynth;

// The front-panel edit layers the window keeps: the active one (the module whose panel is being
// edited in the schematic) and the temporary ones the selection overlay draws for selected
// modules whose edit-panel toggle is on. The window installs its layers; without them nothing
// of the kind is drawn.
class IPanelEditLayers {
 public:
  virtual ~IPanelEditLayers() = default;
  // The module of the active edit layer; null when none is active.
  virtual CInstCustom* GetActiveModule() = 0;
  // The active layer, refreshed from the window's state, drawn over the overlay.
  virtual void PaintActive(Gdiplus::Graphics* g) = 0;
  // A temporary layer for the module, drawn with its selected item.
  virtual void PaintTemporary(Gdiplus::Graphics* g, CInstCustom* module) = 0;
  // The active layer edits nothing any more (the selection was cleared or a module opened).
  virtual void ResetActive() {}
};

// The buttons of the action bar under a selection.
enum ActionBarButton : int {
  kActionDelete = 0, kActionSetName = 1, kActionMoveIntoModule = 2, kActionMakeModule = 3, kActionLinkSelected = 4,
  kActionAddToToolbox = 5, kActionEnableProperty = 6, kActionToggleFrontPanel = 7, kActionToggleMinimize = 8,
  kActionToggleShowInParent = 9, kActionToggleEditPanel = 10, kActionCreatePlugin = 11, kActionCreateStandalone = 12,
  kActionFocusMode = 13,
};
// The button's display name; empty for any other kind.
CString GetActionBarButtonName(int kind);
// The string resource id of its hint; 0 for any other kind.
int GetActionBarButtonHintId(int kind);

class CSchematicView {
 public:
  explicit CSchematicView(CSchematicWnd* owner) : m_owner(owner) {}
  CSchematicWnd* GetWindow() const { return m_owner; }
  // Unlinks the status bar; the panels are forgotten.
  ~CSchematicView();
  CSchematicView(const CSchematicView&) = delete;
  CSchematicView& operator=(const CSchematicView&) = delete;

  void SetSynth(CSynth* synth) { m_synth = synth; }
  CSynth* GetSynth() const { return m_synth; }
  // The engine's current module (its root module until one is opened); null without an engine.
  CInstCustom* GetOpenModule() const;
  // Makes a module the engine's open one (the selection emptied, its stored scroll applied, the
  // navigator rebuilt); with select, the child module the user came up from is selected. False
  // for no module or no engine.
  bool OpenModule(CInstCustom* module, bool select = false);
  // Opens the item's parent module; with select the item is selected there.
  bool OpenParentOf(const CItemHandle& item, bool select);

  // --- navigator, bookmarks, side panels and status bar (SchematicViewPanels.cpp) ---
  // The navigator rows, root first, the open module among them (deeper modules visited before
  // stay below it). Nothing in a product.
  void RebuildNavigator(bool scrollToCurrent, bool smoothly);
  const std::vector<CInstCustom*>& GetNavigatorRows() const { return m_navigatorRows; }
  // The row of the open module; -1 when it has none.
  int GetCurrentNavigatorRow() const;
  // The module of row `index` (relative: of the current row + index); empty outside the rows.
  CItemHandle GetNavigatorModule(int index, bool relative) const;
  struct CBookmarkRow {
    CInstCustom* module;
    int number;
  };
  const std::vector<CBookmarkRow>& GetBookmarkRows() const { return m_bookmarkRows; }
  // Gives a module the bookmark number (taking it from a module that had it).
  bool SetBookmark(const CItemHandle& module, int number);
  // Opens the module of the bookmark; pressed again on it, goes back to the module before.
  bool GoToBookmark(int number);
  // "F<number + 1>" for a bookmarked module, else "".
  CString GetBookmarkKeyText(const CItemHandle& module) const;
  // Drops every row and reference naming one of the items (before they are deleted).
  void ForgetItems(const std::vector<CInst*>& items);
  void SetNavigatorPanel(IViewportPanel* panel) { m_navigatorPanel = panel; }
  void SetBookmarkPanel(IViewportPanel* panel) { m_bookmarkPanel = panel; }
  void SetStatusbar(IStatusbar* statusbar);
  IStatusbar* GetStatusbar() const { return m_statusbar; }
  void RefreshPanels(int fromRow, bool relayout);
  void EnablePanelRefresh();
  void DisablePanelRefresh();
  // Shows the first selected item in the flash colours for 150 ms (blocking), then repaints.
  void FlashSelection();

  // --- coordinates ---
  float GetZoom() const;  // 8 without an open module
  Gdiplus::PointF GetScroll() const;
  float GetExtentPixels() const { return wb::kSchematicExtent * GetZoom(); }
  Gdiplus::PointF ClientToView(Gdiplus::PointF p) const;
  Gdiplus::PointF ViewToClient(Gdiplus::PointF p) const;
  Gdiplus::RectF ViewToClientRect(const Gdiplus::RectF& r) const;
  Gdiplus::RectF ClientToViewRect(const Gdiplus::RectF& r) const;
  // The client area in grid units.
  Gdiplus::RectF GetVisibleRect() const;
  // Stores a scroll position (whole pixels); with clamp, within 0 .. zoom x (1024 - 5). True
  // when it changed.
  bool ScrollTo(Gdiplus::PointF point, bool clamp);
  bool ScrollBy(Gdiplus::PointF current, Gdiplus::PointF deltaUnits);
  // Zoom rounded, at least 1, then ScrollTo(point) without clamp.
  void SetZoomAt(Gdiplus::PointF scrollPoint, float zoom);
  // The zoom of the setting "Default Zoom" (rounded, at least 1) at scroll (0, 0).
  void ResetZoom();
  POINT ClientToViewInt(POINT p) const;
  // A Windows rectangle of the client area as origin and size in view pixels.
  Gdiplus::RectF ClientRectToView(const RECT& r) const;

  // --- where the next inserted item goes (grid units) ---
  Gdiplus::PointF GetInsertPoint() const { return m_insertPoint; }
  void SetInsertPoint(Gdiplus::PointF grid) { m_insertPoint = grid; }
  void SetInsertPointAt(Gdiplus::PointF client);
  // What newly made static wireless components get: a label and the type of connector 0.
  CString m_wirelessTemplateLabel;
  int m_wirelessTemplateType = 20;

  // --- item editing steps (SchematicViewEdits.cpp); the actions record what they did ---
  // A component of the type at a point (view pixels of the target, limited to the extent) in the
  // module (the open one when null): grid x = round(max(x, z) / z), at least 1, y = round(max(y,
  // 0) / z). A static wireless component takes the view's template label and type. Kept inside
  // the 1024-unit extent. Empty when nothing was made.
  CItemHandle CreateItem(Gdiplus::PointF view, int typeId, CInstCustom* module = nullptr);
  // Takes the items out of their modules (modules among them forgotten by the navigator and the
  // bookmarks) and empties the selection.
  void RemoveItems(const std::vector<CItemHandle>& items);
  // Puts the items back, last first, each at the index it left.
  void RestoreItems(std::vector<CItemHandle> items);
  // Moves the items by an offset in view pixels, with the bend points of the links among them;
  // the insert point goes right of them. False when nothing moved.
  bool MoveItems(const std::vector<CItemHandle>& items, Gdiplus::PointF offset);
  // The same by an offset in grid units, whatever the zoom.
  bool MoveItemsByUnits(const std::vector<CItemHandle>& items, Gdiplus::PointF grid);
  bool MoveSelection(Gdiplus::PointF offset, bool refreshPanels);
  // The first selected item resized by a delta in view pixels.
  bool ResizeSelectedItem(Gdiplus::PointF delta);
  // A new module in the items' module holding copies of them with the links among them; links
  // that crossed the group's edge reach the copies through new module inputs and outputs (at
  // least 4 grid units apart) and keep their places in the outside connectors' orders. The items
  // themselves are left as they are. Empty without items.
  CItemHandle MakeModuleFromItems(std::vector<CItemHandle> items);
  // The link rule for the connectors under two view points (the first as an output, the second
  // as an input); without allowDuplicate also false when that input already hears that output.
  bool CanLinkPoints(Gdiplus::PointF from, Gdiplus::PointF to, bool allowDuplicate) const;
  // "Link Selected": for each selected item (left to right), the items of the next column right
  // of it, each paired through the first free output and input (not yet proposed when the item
  // has several). Types are not checked here.
  std::vector<CLinkRecord> ProposeLinksForSelection() const;
  // The auto link of a moved item: at most one link to the nearest neighbour right of it (within
  // `distance` grid units, overlapping it vertically) and one from the nearest left of it, each
  // between the first output and input lying exactly level that are not yet linked and may be.
  std::vector<CLinkRecord> ProposeAutoLinks(const CItemHandle& item, int distance) const;
  // Dropping an item onto a link of the open module: the first link its rectangle touches whose
  // output may feed one of the item's free inputs while one of its free outputs may feed the
  // link's input; null and empty records when none fits.
  struct CSpliceProposal {
    CLink* link = nullptr;
    CLinkRecord into, from;
  };
  CSpliceProposal ProposeSpliceIntoLink(const CItemHandle& item) const;

  // --- selection (each item once, in selection order) ---
  bool IsSelected(const CItemHandle& item) const;
  void SetSelected(const CItemHandle& item, bool on);
  // Empties the selection; the active front-panel edit layer is reset with it.
  void ClearSelection() {
    m_selection.clear();
    if (m_editLayers) m_editLayers->ResetActive();
  }
  const std::vector<CItemHandle>& GetSelection() const { return m_selection; }
  std::vector<CInst*> GetSelectedItems() const;
  // The item under a client point: with toggle it leaves or joins the selection, else it alone is
  // selected. False, the selection unchanged, when nothing lies there.
  bool SelectAt(Gdiplus::PointF client, bool toggle, bool ctrl = false);
  // Without add the selection is emptied first; then each item leaves it when selected, else
  // joins it.
  void ToggleSelection(const std::vector<CItemHandle>& items, bool add);
  // The items inside (edges may touch) or overlapping a rectangle of view pixels, toggled.
  void SelectInRect(const Gdiplus::RectF& rect, bool add) { ToggleSelection(FindItemsInRect(rect, true), add); }
  void SelectTouchingRect(const Gdiplus::RectF& rect, bool add) { ToggleSelection(FindItemsInRect(rect, false), add); }
  bool AnySelectedIsModule() const;
  bool AreAllSelectedModules() const;  // true for an empty selection
  // The component after (before) the item in its module's reading order (by columns left to
  // right, each top to bottom), wrapping; empty when that is the item itself.
  CItemHandle GetNextItem(const CItemHandle& item) const { return Neighbour(item, 1); }
  CItemHandle GetPreviousItem(const CItemHandle& item) const { return Neighbour(item, -1); }
  // Whether a component of the type may be inserted into the open module: -1 without limit, 0
  // refused, 1 allowed once more. Module inputs and outputs only inside a module; one host MIDI
  // input, audio device and goal progress per engine; one help, preset manager, delay
  // compensation and plug-in info per module, never at the top level.
  int CanInsertItem(int typeId) const;
  bool IsInsertAllowed(int typeId) const { return CanInsertItem(typeId) != 0; }
  // Off: the selection overlay draws the selected items plainly, without highlight.
  void SetSelectionHighlight(bool on) { m_selectionHighlight = on; }

  // --- hit tests and geometry (view pixels; items tested last to first, the selection first) ---
  // The item under the point: inside its rectangle (in a product only modules), or on its label's
  // edit rectangle when it has a label or Ctrl is held (only in the editor), or, for a selected
  // item in the editor, on a long label it may rename.
  bool HitTestItem(Gdiplus::PointF view, CItemHandle& item, bool ctrl = false) const;
  // The first connector of a selected item whose label the user may rename and whose long label
  // holds the point, when that label is not empty or Ctrl is held; -1 when none (or outside the
  // editor).
  int HitTestRenameConnector(const CItemHandle& item, Gdiplus::PointF view, bool ctrl) const;
  // The connector under the point (inputs first, then outputs); false and -1 when none.
  bool HitTestConnector(Gdiplus::PointF view, CItemHandle& item, int& connector) const;
  // The components of the open module inside the rectangle (edges may touch) or, without
  // `contained`, overlapping it; a rectangle drawn backwards counts as drawn forwards.
  std::vector<CItemHandle> FindItemsInRect(Gdiplus::RectF rect, bool contained) const;
  std::vector<CLink*> GetLinks() const;
  // The links of the open module that the rectangle touches, at most `limit` (-1: all).
  std::vector<CLink*> FindLinksInRect(const Gdiplus::RectF& rect, int limit) const;
  // Every link touching a selected item, once each, in selection order.
  std::vector<CLink*> GetSelectionLinks() const;
  // The box of a connector's long label: left of an input, right of an output.
  Gdiplus::RectF GetLongLabelRect(const CItemHandle& item, int connector) const;
  // The union of the long-label boxes of every input (output) with a label.
  Gdiplus::RectF GetInputLongLabelsRect(const CItemHandle& item) const { return LongLabelsRect(item, true); }
  Gdiplus::RectF GetOutputLongLabelsRect(const CItemHandle& item) const { return LongLabelsRect(item, false); }
  Gdiplus::RectF GetItemsBounds(const std::vector<CItemHandle>& items, bool innerLinks, bool labels,
                                bool selectionLinks) const;
  // Everything the selection overlay may touch.
  Gdiplus::RectF GetSelectionRedrawRect(bool withLinks) const;
  // A link's bounds at the zoom (CLinkHandle::GetBounds).
  Gdiplus::RectF GetLinkBounds(CLink* link) const;

  // --- painting (the caller holds the engine's GUI lock) ---
  void PaintBackground(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, Gdiplus::PointF scroll);
  // Background, then every item and link except the selected items.
  void PaintRect(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int frontPanelFlag);
  // Background, then the item alone with its links and the selection overlay.
  void PaintItem(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, CInst* item);
  // Background, everything but the selected items, then the selection overlay.
  void PaintWithSelection(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, bool longLabels = true);
  // The whole module from the client origin at scroll (0, 0), offset by the rectangle's origin:
  // the panning snapshot.
  void PaintSnapshot(Gdiplus::Graphics* g, const Gdiplus::RectF& rect);
  // The items and the links touching them, no background: the items under a rubber band.
  void PaintItemsOnly(Gdiplus::Graphics* g, const std::vector<CInst*>& items, int frontPanelFlag);
  // The selected items over the static layer: each on its highlight and with its outline, the
  // dashed area of several items (or of one linked to itself), the resize handle and the boxes of
  // the connectors' long labels of a single item; while a rubber band runs, the items, highlights
  // and outlines only. With gray out, selected components (not modules) are covered by the
  // gray-out colour instead of a highlight.
  void PaintSelectionOverlay(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int frontPanelFlag,
                             bool rubberBand = false, bool longLabels = true, bool grayOut = false);
  void PaintSelectionOutline(Gdiplus::Graphics* g, const CItemHandle& item);
  // The quarter-round mark at the bottom-right corner of a resizable item.
  void PaintResizeHandle(Gdiplus::Graphics* g, const CItemHandle& item);
  void PaintLongLabels(Gdiplus::Graphics* g, const CItemHandle& item);
  // The panel's place cut out of a selected item's highlight; a module's cut-out shows the
  // schematic background, over which the module is drawn again.
  void PaintSelectedItemBack(Gdiplus::Graphics* g, const CItemHandle& item, const Gdiplus::RectF& rect, bool grayOut);
  const wb::CGridTile& GetGrid() const { return m_grid; }

  // --- follow marks and sync badges ---
  // One step through the partners of a wireless component (following starts at a wireless
  // item given); opens the module that shows the next one and selects it there.
  void FollowWirelessNext(const CItemHandle& item) { FollowWireless(item, false); }
  void FollowWirelessPrevious(const CItemHandle& item) { FollowWireless(item, true); }
  void StopFollowWireless();
  bool IsFollowingWireless() const;
  // 0 at the source, the target's 1-based place among the source's partners, -1 otherwise.
  int GetFollowWirelessIndex(int* count, bool* side) const;
  void StopFollowSync();
  // With one selected module of a sync group and no item given: one step through the group's
  // copies (opening the next one's module). Otherwise one step through the open module's
  // components with an in-place editor, after (before) the given item, and opens its editor.
  void FollowNext(const CItemHandle& item) { FollowStep(item, false); }
  void FollowPrevious(const CItemHandle& item) { FollowStep(item, true); }
  // Appends the followed item shown in the open module to the selection; false when none is.
  bool SelectFollowedItem();
  // The disc and caption around the followed wireless partner (or source) in the open module.
  void PaintWirelessFollowMark(Gdiplus::Graphics* g);
  // The disc and caption around the followed synchronised copy; error colours when out of sync.
  void PaintSyncFollowMark(Gdiplus::Graphics* g);
  // "x%d " at the bottom left of a module of a sync group with more than one member.
  void PaintSyncCountBadge(Gdiplus::Graphics* g, const CItemHandle& item);

  // --- the action bar under the selection (view pixels unless an area is given) ---
  std::vector<int> GetActionBarButtons() const;
  int GetActionBarButtonCount() const { return static_cast<int>(GetActionBarButtons().size()); }
  int GetActionBarButton(int index) const;
  Gdiplus::RectF GetActionBarRect(const Gdiplus::RectF* area = nullptr) const;
  Gdiplus::RectF GetActionBarButtonRect(int index, const Gdiplus::RectF* area = nullptr) const;
  // The button under the point (left and top edges inside), or -1.
  int HitTestActionBar(Gdiplus::PointF view) const;
  // The bar under the area (client pixels).
  void PaintActionBar(Gdiplus::Graphics* g, const Gdiplus::RectF& area);
  void PaintActionBarIcon(Gdiplus::Graphics* g, int kind, const Gdiplus::RectF& rect, bool hovered);
  // The button the pointer rests on (set by the window), -1 for none.
  void SetHoveredActionBarButton(int index) { m_hoveredActionBarButton = index; }
  int GetHoveredActionBarButton() const { return m_hoveredActionBarButton; }
  bool AnyEditPanelLocked() const;
  bool AnyShowInParent() const;
  void ToggleEditPanelLock();
  // The one selected plug-in candidate exported as a plug-in, its dialogs beside the window.
  void CreatePluginFromSelection();

  // --- front-panel edit layers (installed by the window) ---
  void SetPanelEditLayers(IPanelEditLayers* layers) { m_editLayers = layers; }
  // The colour a product shows behind its panels (the engine's panel colour).
  void SetProductColour(Gdiplus::ARGB colour) { m_productColour = colour; }

 private:
  Gdiplus::ARGB ProductColour() const;
  CItemHandle Neighbour(const CItemHandle& item, int step) const;
  void FollowWireless(const CItemHandle& item, bool reverse);
  // Where a followed item is shown in the open module: itself, or the module enclosing an Ext
  // output; empty when it is not shown there.
  CItemHandle ShownInOpenModule(CInst* item) const;
  // The disc and caption of a follow mark around an item.
  struct FollowMarkStyle;
  void FollowStep(const CItemHandle& item, bool reverse);
  void PaintFollowMark(Gdiplus::Graphics* g, const CItemHandle& item, const CString* caption, const FollowMarkStyle& style);
  // A temporary edit layer for a selected module whose edit-panel toggle is on.
  void PaintTemporaryEditLayer(Gdiplus::Graphics* g, const CItemHandle& item);
  Gdiplus::RectF LongLabelsRect(const CItemHandle& item, bool inputs) const;
  // The flags every contents pass adds: components first when "Links on top" is on.
  static int LinksOnTopFlag();
  void DrawContents(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int flags, const std::vector<CInst*>& list,
                    const std::vector<CInst*>& skip);

  void ShowZoomInStatusbar();

  CSchematicWnd* m_owner;
  IViewportPanel* m_navigatorPanel = nullptr;
  IViewportPanel* m_bookmarkPanel = nullptr;
  IStatusbar* m_statusbar = nullptr;
  std::vector<CInstCustom*> m_navigatorRows;
  std::vector<CBookmarkRow> m_bookmarkRows;
  CInstCustom* m_previousModule = nullptr;
  std::vector<CItemHandle> m_selection;
  CSynth* m_synth = nullptr;
  wb::CGridTile m_grid;
  Gdiplus::ARGB m_productColour = 0xFFFFFFFF;
  Gdiplus::PointF m_insertPoint{6.0f, 6.0f};
  bool m_selectionHighlight = true;
  int m_hoveredActionBarButton = -1;
  IPanelEditLayers* m_editLayers = nullptr;
};
