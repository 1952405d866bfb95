// CSchematicView: the editing state of one schematic window (which module of the engine is
// open, its zoom and scroll, the selection) and the painting of that module. It is not a window;
// CSchematicWnd holds one. Zoom and scroll are stored per module, so opening a module restores
// them.
//
// The view answers the open module, its coordinates, the selection and what lies under a point.
// Its other parts it gives out as faces, each with a header of its own beside this one:
//   view.Navigation()  IViewNavigation (ViewNavigation.h): navigator rows, bookmarks, side panels
//   view.Edits()       IViewEdits (ViewEdits.h): the insert point, the editing steps on items and
//                      the link proposals
//   view.Painter()     IViewPainter (ViewPainter.h): the static layer and the selection overlay
//   view.Follow()      IViewFollow (ViewFollow.h): following wireless partners and sync copies
//   view.ActionBar()   IViewActionBar (ViewActionBar.h): the buttons under the selection
//
// Coordinates: grid units (component positions), view pixels (grid units x zoom) and client
// pixels (view pixels - scroll).
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"
#include "editor/items/LinkHandle.h"
#include "editor/view/ViewActionBar.h"
#include "editor/view/ViewEdits.h"
#include "editor/view/ViewFollow.h"
#include "editor/view/ViewNavigation.h"
#include "editor/view/ViewPainter.h"
#include "editor/view/ViewPanels.h"
#include "look/SchematicPainter.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"

class CInst;
class CInstCustom;
class CLink;
class CSchematicWnd;
class CSynth;

class CSchematicView : public IViewNavigation,
                       public IViewEdits,
                       public IViewPainter,
                       public IViewFollow,
                       public IViewActionBar {
 public:
  explicit CSchematicView(CSchematicWnd* owner) : m_owner(owner) {}
  CSchematicWnd* GetWindow() const { return m_owner; }
  // Unlinks the status bar; the panels are forgotten.
  ~CSchematicView() override;
  CSchematicView(const CSchematicView&) = delete;
  CSchematicView& operator=(const CSchematicView&) = delete;

  // --- the parts, each behind its face ---
  IViewNavigation& Navigation() { return *this; }
  const IViewNavigation& Navigation() const { return *this; }
  IViewEdits& Edits() { return *this; }
  const IViewEdits& Edits() const { return *this; }
  IViewPainter& Painter() { return *this; }
  IViewFollow& Follow() { return *this; }
  const IViewFollow& Follow() const { return *this; }
  IViewActionBar& ActionBar() { return *this; }
  const IViewActionBar& ActionBar() const { return *this; }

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
  // Stores a scroll position (whole pixels); with clamp, within GetScrollRange. True when it
  // changed.
  bool ScrollTo(Gdiplus::PointF point, bool clamp);
  // The scroll positions a user may pan, scroll or nudge to (view pixels): from 0, or from before
  // it as far as the open module's items paint there (pins, labels, the selection's action bar,
  // half a grid unit around them), to zoom x (1024 - 5).
  Gdiplus::RectF GetScrollRange() const;
  bool ScrollBy(Gdiplus::PointF current, Gdiplus::PointF deltaUnits);
  // Zoom rounded, at least 1, then ScrollTo(point) without clamp.
  void SetZoomAt(Gdiplus::PointF scrollPoint, float zoom);
  // The zoom of the setting "Default Zoom" (rounded, at least 1) at scroll (0, 0).
  void ResetZoom();
  POINT ClientToViewInt(POINT p) const;
  // A Windows rectangle of the client area as origin and size in view pixels.
  Gdiplus::RectF ClientRectToView(const RECT& r) const;

  // What newly made static wireless components get: a label and the type of connector 0.
  CString m_wirelessTemplateLabel;
  int m_wirelessTemplateType = 20;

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

 protected:
  // --- IViewNavigation (SchematicViewPanels.cpp) ---
  void RebuildNavigator(bool scrollToCurrent, bool smoothly) override;
  const std::vector<CInstCustom*>& GetNavigatorRows() const override { return m_navigatorRows; }
  int GetCurrentNavigatorRow() const override;
  CItemHandle GetNavigatorModule(int index, bool relative) const override;
  const std::vector<CBookmarkRow>& GetBookmarkRows() const override { return m_bookmarkRows; }
  bool SetBookmark(const CItemHandle& module, int number) override;
  bool GoToBookmark(int number) override;
  CString GetBookmarkKeyText(const CItemHandle& module) const override;
  void ForgetItems(const std::vector<CInst*>& items) override;
  void SetNavigatorPanel(IViewportPanel* panel) override { m_navigatorPanel = panel; }
  void SetBookmarkPanel(IViewportPanel* panel) override { m_bookmarkPanel = panel; }
  void SetStatusbar(IStatusbar* statusbar) override;
  IStatusbar* GetStatusbar() const override { return m_statusbar; }
  void RefreshPanels(int fromRow, bool relayout) override;
  void EnablePanelRefresh() override;
  void DisablePanelRefresh() override;
  void FlashSelection() override;

  // --- IViewEdits (SchematicViewEdits.cpp, SchematicView.cpp) ---
  Gdiplus::PointF GetInsertPoint() const override { return m_insertPoint; }
  void SetInsertPoint(Gdiplus::PointF grid) override { m_insertPoint = grid; }
  void SetInsertPointAt(Gdiplus::PointF client) override;
  int CanInsertItem(int typeId) const override;
  CItemHandle CreateItem(Gdiplus::PointF view, int typeId, CInstCustom* module = nullptr) override;
  void RemoveItems(const std::vector<CItemHandle>& items) override;
  void RestoreItems(std::vector<CItemHandle> items) override;
  bool MoveItems(const std::vector<CItemHandle>& items, Gdiplus::PointF offset) override;
  bool MoveItemsByUnits(const std::vector<CItemHandle>& items, Gdiplus::PointF grid) override;
  bool MoveSelection(Gdiplus::PointF offset, bool refreshPanels) override;
  bool ResizeSelectedItem(Gdiplus::PointF delta) override;
  CItemHandle MakeModuleFromItems(std::vector<CItemHandle> items) override;
  bool CanLinkPoints(Gdiplus::PointF from, Gdiplus::PointF to, bool allowDuplicate) const override;
  std::vector<CLinkRecord> ProposeLinksForSelection() const override;
  std::vector<CLinkRecord> ProposeAutoLinks(const CItemHandle& item, int distance) const override;
  CSpliceProposal ProposeSpliceIntoLink(const CItemHandle& item) const override;

  // --- IViewPainter (SchematicView.cpp) ---
  void PaintBackground(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, Gdiplus::PointF scroll) override;
  void PaintRect(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int frontPanelFlag) override;
  void PaintItem(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, CInst* item) override;
  void PaintWithSelection(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, bool longLabels = true) override;
  void PaintSnapshot(Gdiplus::Graphics* g, const Gdiplus::RectF& rect) override;
  void PaintItemsOnly(Gdiplus::Graphics* g, const std::vector<CInst*>& items, int frontPanelFlag) override;
  void PaintSelectionOverlay(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int frontPanelFlag,
                             bool rubberBand = false, bool longLabels = true, bool grayOut = false) override;
  void PaintSelectionOutline(Gdiplus::Graphics* g, const CItemHandle& item) override;
  void PaintResizeHandle(Gdiplus::Graphics* g, const CItemHandle& item) override;
  void PaintLongLabels(Gdiplus::Graphics* g, const CItemHandle& item) override;
  void PaintSelectedItemBack(Gdiplus::Graphics* g, const CItemHandle& item, const Gdiplus::RectF& rect,
                             bool grayOut) override;
  const wb::CGridTile& GetGrid() const override { return m_grid; }
  void SetSelectionHighlight(bool on) override { m_selectionHighlight = on; }
  void SetPanelEditLayers(IPanelEditLayers* layers) override { m_editLayers = layers; }
  void SetProductColour(Gdiplus::ARGB colour) override { m_productColour = colour; }

  // --- IViewFollow (FollowMarks.cpp) ---
  void FollowWirelessNext(const CItemHandle& item) override { FollowWireless(item, false); }
  void FollowWirelessPrevious(const CItemHandle& item) override { FollowWireless(item, true); }
  void StopFollowWireless() override;
  bool IsFollowingWireless() const override;
  int GetFollowWirelessIndex(int* count, bool* side) const override;
  void StopFollowSync() override;
  void FollowNext(const CItemHandle& item) override { FollowStep(item, false); }
  void FollowPrevious(const CItemHandle& item) override { FollowStep(item, true); }
  bool SelectFollowedItem() override;
  void PaintWirelessFollowMark(Gdiplus::Graphics* g) override;
  void PaintSyncFollowMark(Gdiplus::Graphics* g) override;
  void PaintSyncCountBadge(Gdiplus::Graphics* g, const CItemHandle& item) override;

  // --- IViewActionBar (ActionBar.cpp) ---
  std::vector<int> GetActionBarButtons() const override;
  int GetActionBarButton(int index) const override;
  Gdiplus::RectF GetActionBarRect(const Gdiplus::RectF* area = nullptr) const override;
  Gdiplus::RectF GetActionBarButtonRect(int index, const Gdiplus::RectF* area = nullptr) const override;
  int HitTestActionBar(Gdiplus::PointF view) const override;
  void PaintActionBar(Gdiplus::Graphics* g, const Gdiplus::RectF& area) override;
  void PaintActionBarIcon(Gdiplus::Graphics* g, int kind, const Gdiplus::RectF& rect, bool hovered) override;
  void SetHoveredActionBarButton(int index) override { m_hoveredActionBarButton = index; }
  int GetHoveredActionBarButton() const override { return m_hoveredActionBarButton; }
  bool AnyEditPanelLocked() const override;
  bool AnyShowInParent() const override;
  void ToggleEditPanelLock() override;
  void CreatePluginFromSelection() override;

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
