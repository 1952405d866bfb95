// CStatusbar: the strip under the schematic view: from the right a keyboard indicator, a meter
// block (a load value in percent, "---" without one), a zoom control (a logarithmic slider
// between the zoom-out and zoom-in buttons) and the title block that takes what is left. It is
// linked to one view, which gives it the open module's zoom; without a view the zoom control is
// disabled. A window shows it (its size is the client's).
#pragma once

#include <functional>

#include "editor/view/ViewPanels.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CStatusbar : public IStatusbar {
 public:
  ~CStatusbar() override;
  void AttachView(CSchematicView* view) override;
  CSchematicView* GetView() const { return m_view; }
  // Slider position ln(1 + (zoom - 1) / 199 x 99) / ln(100), within 0..1: zoom 1 at the left end,
  // zoom 200 at the right.
  void SetZoom(float zoom) override;
  float GetSliderPosition() const { return m_slider; }
  bool IsZoomDisabled() const { return m_zoomDisabled; }
  // The meter's value: below 0 "---", else clamped to 0..1 and shown in percent ("%.2f%%" below
  // 0.01, else "%.1f%%"); false when the value is the one it has.
  bool SetMeterValue(float value);
  const CString& GetMeterText() const { return m_meterText; }
  // The title's two lines (an empty upper line hides it).
  void SetTitle(const CString& upper, const CString& lower);

  // Places the parts in the client rectangle from the right, each visible one with a gap of 10.
  void Relayout(const Gdiplus::RectF& client);
  struct Parts {
    Gdiplus::RectF keyboard, meters, zoom, title;
    Gdiplus::RectF upperText, lowerText;
    float upperFont = 0, lowerFont = 0;
    Gdiplus::RectF meterCells[8];
    Gdiplus::RectF zoomOut, slider, zoomIn;
  };
  const Parts& GetParts() const { return m_parts; }
  void Draw(Gdiplus::Graphics* g, const Gdiplus::RectF& client);

  // --- input (client points; true when what the bar shows changed) ---
  // The zoom buttons zoom the view one step in or out about its centre (as the wheel does: x 1.2
  // rounded up, / 1.2 rounded down, within 1 .. 200); a press on the slider sets the zoom of
  // its position, and moves with the button held drag it. Nothing while the zoom is disabled.
  bool Click(Gdiplus::PointF point);
  bool Move(Gdiplus::PointF point, UINT flags);
  bool Release();
  // The zoom a slider position gives (the inverse of SetZoom): 1 at 0, 200 at 1.
  static float ZoomAtPosition(float position);
  // Zooms the attached view about its centre (rounded, within 1 .. 200).
  void ZoomView(float zoom);
  // Told after the bar zoomed the view (the window repaints it).
  void SetZoomedHandler(std::function<void()> handler) { m_zoomed = std::move(handler); }
  // The part under the pointer (0 none, 1 zoom out, 2 slider, 3 zoom in) and the one held.
  int GetHoveredPart() const { return m_hoverPart; }
  int GetPressedPart() const { return m_pressedPart; }

 private:
  CSchematicView* m_view = nullptr;
  float m_slider = 0;
  bool m_zoomDisabled = true;
  float m_meter = -2;
  CString m_meterText = "---";
  CString m_upper, m_lower;
  Parts m_parts;
  int m_hoverPart = 0, m_pressedPart = 0;
  std::function<void()> m_zoomed;
};
