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
#include "look/SchematicPainter.h"
#include "platform/gdiplus/Gdiplus.h"

class CInst;
class CInstCustom;
class CLink;
class CSchematicWnd;
class CSynth;

class CSchematicView {
 public:
  explicit CSchematicView(CSchematicWnd* owner) : m_owner(owner) {}
  CSchematicView(const CSchematicView&) = delete;
  CSchematicView& operator=(const CSchematicView&) = delete;

  void SetSynth(CSynth* synth) { m_synth = synth; }
  CSynth* GetSynth() const { return m_synth; }
  // The engine's current module (its root module until one is opened); null without an engine.
  CInstCustom* GetOpenModule() const;
  bool OpenModule(CInstCustom* module);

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

  // --- selection (each item once, in selection order) ---
  bool IsSelected(const CItemHandle& item) const;
  void SetSelected(const CItemHandle& item, bool on);
  void ClearSelection() { m_selection.clear(); }
  const std::vector<CItemHandle>& GetSelection() const { return m_selection; }
  std::vector<CInst*> GetSelectedItems() const;

  // --- hit tests and geometry (view pixels; items tested last to first, the selection first) ---
  // The item under the point: inside its rectangle (in a product only modules), or on its label's
  // edit rectangle when it has a label or Ctrl is held (only in the editor).
  bool HitTestItem(Gdiplus::PointF view, CItemHandle& item, bool ctrl = false) const;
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
  // Background, then the item alone with its links.
  void PaintItem(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, CInst* item);
  // Background, then everything but the selected items.
  void PaintWithSelection(Gdiplus::Graphics* g, const Gdiplus::RectF& rect);
  // The selected items over the static layer: each on its highlight and with its outline, the
  // dashed area of several items (or of one linked to itself) and, for a single item, the boxes of
  // its connectors' long labels; while a rubber band runs, the items and highlights only.
  void PaintSelectionOverlay(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int frontPanelFlag,
                             bool rubberBand = false, bool longLabels = true);
  void PaintSelectedItemBack(Gdiplus::Graphics* g, const CItemHandle& item);
  void PaintSelectionOutline(Gdiplus::Graphics* g, const CItemHandle& item);
  void PaintLongLabels(Gdiplus::Graphics* g, const CItemHandle& item);
  const wb::CGridTile& GetGrid() const { return m_grid; }
  // The colour a product shows behind its panels (the engine's panel colour).
  void SetProductColour(Gdiplus::ARGB colour) { m_productColour = colour; }

 private:
  Gdiplus::ARGB ProductColour() const;
  void DrawContents(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int flags, const std::vector<CInst*>& list,
                    const std::vector<CInst*>& skip);

  CSchematicWnd* m_owner;
  std::vector<CItemHandle> m_selection;
  CSynth* m_synth = nullptr;
  wb::CGridTile m_grid;
  Gdiplus::ARGB m_productColour = 0xFFFFFFFF;
};
