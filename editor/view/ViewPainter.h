// IViewPainter: how a schematic view paints its open module (view.Painter(); CSchematicView
// implements it in SchematicView.cpp): the static layer (background, items and links), the
// selection overlay drawn over it, and the panning snapshot. The caller holds the engine's GUI
// lock; rectangles are client pixels unless said otherwise.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"
#include "look/SchematicPainter.h"
#include "platform/gdiplus/Gdiplus.h"

class CInst;
class CInstCustom;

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

class IViewPainter {
 public:
  virtual ~IViewPainter() = default;
  virtual void PaintBackground(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, Gdiplus::PointF scroll) = 0;
  // Background, then every item and link except the selected items.
  virtual void PaintRect(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int frontPanelFlag) = 0;
  // Background, then the item alone with its links and the selection overlay.
  virtual void PaintItem(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, CInst* item) = 0;
  // Background, everything but the selected items, then the selection overlay.
  virtual void PaintWithSelection(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, bool longLabels = true) = 0;
  // The whole module from the client origin at scroll (0, 0), offset by the rectangle's origin:
  // the panning snapshot.
  virtual void PaintSnapshot(Gdiplus::Graphics* g, const Gdiplus::RectF& rect) = 0;
  // The items and the links touching them, no background: the items under a rubber band.
  virtual void PaintItemsOnly(Gdiplus::Graphics* g, const std::vector<CInst*>& items, int frontPanelFlag) = 0;
  // The selected items over the static layer: each on its highlight and with its outline, the
  // dashed area of several items (or of one linked to itself), the resize handle and the boxes of
  // the connectors' long labels of a single item; while a rubber band runs, the items, highlights
  // and outlines only. With gray out, selected components (not modules) are covered by the
  // gray-out colour instead of a highlight.
  virtual void PaintSelectionOverlay(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int frontPanelFlag,
                                     bool rubberBand = false, bool longLabels = true, bool grayOut = false) = 0;
  virtual void PaintSelectionOutline(Gdiplus::Graphics* g, const CItemHandle& item) = 0;
  // The quarter-round mark at the bottom-right corner of a resizable item.
  virtual void PaintResizeHandle(Gdiplus::Graphics* g, const CItemHandle& item) = 0;
  virtual void PaintLongLabels(Gdiplus::Graphics* g, const CItemHandle& item) = 0;
  // The panel's place cut out of a selected item's highlight; a module's cut-out shows the
  // schematic background, over which the module is drawn again.
  virtual void PaintSelectedItemBack(Gdiplus::Graphics* g, const CItemHandle& item, const Gdiplus::RectF& rect,
                                     bool grayOut) = 0;
  virtual const wb::CGridTile& GetGrid() const = 0;
  // Off: the selection overlay draws the selected items plainly, without highlight.
  virtual void SetSelectionHighlight(bool on) = 0;
  // The window's front-panel edit layers, which the overlay draws.
  virtual void SetPanelEditLayers(IPanelEditLayers* layers) = 0;
  // The colour a product shows behind its panels (the engine's panel colour).
  virtual void SetProductColour(Gdiplus::ARGB colour) = 0;
};
