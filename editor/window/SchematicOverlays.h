// The schematic window's overlays and hints: the info panels of the hovered connector and link
// (their readouts fade in by phase), the hover's rectangles, the edit mark on the label the
// pointer can rename, and what the pointer's place shows (cursor, tooltip, status lines). The
// window (editor/window/SchematicWnd.h) implements it; rectangles are client pixels.
#pragma once

#include "platform/CString.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CConnectorBase;
class CItemHandle;
class CLink;

// What the pointer's place shows: the cursor, the tooltip over its rectangle (client pixels;
// none when empty) and the status title and text.
struct CSchematicHints {
  HCURSOR cursor = 0;
  CString tip;
  Gdiplus::RectF tipRect;
  CString title, text;
};

class ISchematicOverlays {
 public:
  virtual ~ISchematicOverlays() = default;
  // --- info panels and hover ---
  virtual void ShowLinkInfo(CLink* link) = 0;
  virtual void ShowConnectorInfo(const CItemHandle& item, int connector) = 0;
  virtual void HideInfoPanels() = 0;
  virtual bool IsLinkInfoShown() const = 0;
  virtual bool IsConnectorInfoShown() const = 0;
  virtual float GetLinkInfoPhase() const = 0;
  virtual float GetConnectorInfoPhase() const = 0;
  virtual void SetInfoPhases(float link, float connector) = 0;
  // The hovered link's redraw rectangle (client pixels); empty without one.
  virtual Gdiplus::RectF GetHoverLinkRect() const = 0;
  // The connector overlay's redraw rectangle: the hovered connector's hit rectangle joined with
  // its panel area, grown by one zoom unit and truncated (client pixels); empty while no
  // connector is hovered.
  virtual Gdiplus::RectF GetConnectorInfoRect() const = 0;
  // The hovered connector (null while none is hovered) and its hit rectangle (client pixels).
  virtual CConnectorBase* GetHoverConnector() const = 0;
  virtual Gdiplus::RectF GetHoverConnectorRect() const = 0;
  // The areas (client pixels) in which the readout of the hovered connector and of the hovered
  // link are placed: 24 x 16 units beside the connector, on its outer side, or beside the link's
  // point under the pointer, ahead along the link.
  virtual Gdiplus::RectF GetConnectorPanelRect() const = 0;
  virtual Gdiplus::RectF GetLinkPanelRect() const = 0;
  // Whether the hovered connector shows the ring of a connector that can be linked.
  virtual void SetHoverConnectorLinkable(bool linkable) = 0;
  virtual void SetHoverActionButton(int button, const Gdiplus::RectF& rect) = 0;
  // --- the edit mark ---
  // Which label shows the edit mark (connector -1: the item's own label).
  virtual void SetEditMark(const CItemHandle& item, int connector, bool shown) = 0;
  virtual const CItemHandle& GetEditItem() const = 0;
  virtual int GetEditConnectorIndex() const = 0;
  // --- cursor and hints (SchematicWndHints.cpp) ---
  // Decides them for a client point (by the gesture under way, else by what lies there), and
  // shows them: the cursor, the tooltip, and the status lines posted to the main window (99002;
  // the selection's summary when the place gives no text).
  virtual CSchematicHints DecideHints(POINT point) const = 0;
  virtual void UpdateCursorAndHints(POINT point) = 0;
  // The status lines decided again where the pointer rests (a key or an edit changed the
  // selection under it), posted when they changed; the cursor and tooltip stay. Nothing while a
  // gesture runs.
  virtual void RefreshStatusLines() = 0;
  virtual const CSchematicHints& GetLastHints() const = 0;
};
