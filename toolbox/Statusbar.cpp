/*
 * Lays out and draws the strip under the schematic view and turns presses on its zoom control into
 * zoom changes of the attached view. Relayout fills m_parts, which Draw paints and Click and Move
 * hit-test, so input answers to the last layout. Click and Move go through ZoomView, which sets
 * the zoom on the view; the knob's place, m_slider, changes only when SetZoom is called. Bar and
 * view point at each other, so attaching, detaching and destruction must keep both ends in step.
 */
#include "toolbox/Statusbar.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/view/SchematicView.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"
#include "editor/controls/EditorIcons.h"

using Gdiplus::RectF;

namespace {


// The font role of the bar's texts.
constexpr unsigned kTextFont = 30;

// The zoom range of the slider, and one step of the buttons.
constexpr float kMinZoom = 1, kMaxZoom = 200, kZoomStep = 1.2f;

// The right and bottom edges count as outside, so an empty rectangle contains no point; before the
// first Relayout nothing can be hit.
bool StatusbarInside(const RectF& r, Gdiplus::PointF p) { return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height; }

}  // namespace

// The view holds a pointer to this bar and must drop it before the bar is gone. m_view is cleared
// first, so a call back into the bar finds the link already cut.
CStatusbar::~CStatusbar() {
  if (m_view) {
    CSchematicView* view = m_view;
    m_view = nullptr;
    view->Navigation().SetStatusbar(nullptr);
  }
}

// Cuts the old link on both sides before making the new one. m_view is set before
// SetStatusbar(this), so a nested call with the same view returns at once. Detaching also resets
// the meter to "---" and disables the zoom control.
void CStatusbar::AttachView(CSchematicView* view) {
  if (view == m_view) return;
  if (m_view) {
    CSchematicView* old = m_view;
    m_view = nullptr;
    old->Navigation().SetStatusbar(nullptr);
  }
  m_view = view;
  if (view) {
    view->Navigation().SetStatusbar(this);
    m_zoomDisabled = false;
  } else {
    SetMeterValue(-1);
    m_zoomDisabled = true;
  }
}

void CStatusbar::SetZoom(float zoom) {
  // Zoom 100 gives ln(50.25) / ln(100), about 0.85, so low zooms get most of the track. A zoom
  // below about -1 makes the logarithm's argument negative and the result NaN, which clamp would
  // let through; it is taken as 0.
  const float position = std::log(1 + (zoom - 1) / 199 * 99) / std::log(100.0f);
  m_slider = std::isnan(position) ? 0 : std::clamp(position, 0.0f, 1.0f);
}

// The raw value is compared, before clamping. For example 0.005 shows as "0.50%" and 0.25 as
// "25.0%".
bool CStatusbar::SetMeterValue(float value) {
  if (value == m_meter) return false;
  m_meter = value;
  if (value < 0) {
    m_meterText = "---";
  } else {
    const float v = std::clamp(value, 0.0f, 1.0f);
    m_meterText = FormatString(v < 0.01f ? "%.2f%%" : "%.1f%%", static_cast<double>(v * 100));
  }
  return true;
}

void CStatusbar::SetTitle(const CString& upper, const CString& lower) {
  m_upper = upper;
  m_lower = lower;
}

void CStatusbar::Relayout(const RectF& client) {
  // x + w is the right edge of the space still free, and w shrinks by each part plus a gap of 10.
  // A client 800 wide at X = 0 gives the keyboard 774 to 790, the meters 554 to 764, the zoom
  // control 412 to 544 and the title 10 to 402.
  const float x = client.X + 10, y = client.Y + 2, h = client.Height - 3;
  float w = client.Width - 20;
  Parts& p = m_parts;
  p.keyboard = RectF(x + w - 16, y + (h - 16) / 2, 16, 16);
  w -= 26;
  p.meters = RectF(x + w - 210, y, 210, h - 2);
  w -= 220;
  p.zoom = RectF(x + w - 132, y + (h - 18) / 2, 132, 18);
  w -= 142;
  // The other parts and margins take 408 pixels, so a narrower client makes this width negative;
  // Draw then leaves the title out.
  p.title = RectF(x, y, w, h);
  // The title's lines meet at its middle.
  const RectF t = p.title;
  if (!m_upper.IsEmpty()) {
    p.upperText = RectF(t.X, t.Y + t.Height / 2 - t.Height / 2.25f, t.Width, t.Height / 2.25f);
    p.upperFont = t.Height / 2.25f * 0.85f;
    p.lowerText = RectF(t.X, t.Y + t.Height / 2, t.Width, t.Height / 2.25f);
    p.lowerFont = t.Height / 2.25f * 0.8f;
  } else {
    // A lone lower line gets the full height. The upper rectangle keeps its old values, which Draw
    // does not read while m_upper is empty.
    p.lowerText = t;
    p.lowerFont = 0.38f * t.Height;
  }
  // The meters: two rows of title and value in two columns.
  const RectF m = p.meters;
  const float r = (m.Height - 2) / 2;
  for (int row = 0; row < 2; ++row) {
    const float ry = m.Y + row * (r + 2);
    // Cells come in pairs, title then value: 0 to 3 hold the left column from top to bottom, 4 to
    // 7 the right one. Draw counts on this when it takes cells 2k and 2k + 1 for meter k.
    p.meterCells[row * 2] = RectF(m.X, ry, 40, r);
    p.meterCells[row * 2 + 1] = RectF(m.X + 45, ry, (m.Width - 10) / 2 - 45, r);
    const float right = m.X + (m.Width + 10) / 2;
    p.meterCells[4 + row * 2] = RectF(right, ry, 40, r);
    p.meterCells[4 + row * 2 + 1] = RectF(right + 45, ry, m.Width - ((m.Width + 10) / 2 + 45), r);
  }
  const RectF z = p.zoom;
  p.zoomOut = RectF(z.X, z.Y + (z.Height - 12) / 2, 12, 12);
  // Each button takes 12 pixels and a gap of 4, which leaves a slider 100 wide.
  p.slider = RectF(z.X + 16, z.Y, z.Width - 32, z.Height);
  p.zoomIn = RectF(z.X + z.Width - 12, z.Y + (z.Height - 12) / 2, 12, 12);
}

void CStatusbar::Draw(Gdiplus::Graphics* g, const RectF& client) {
  // Done on each draw, so a new title or client size also reaches the rectangles that Click and
  // Move test.
  Relayout(client);
  const Parts& p = m_parts;
  Gdiplus::SolidBrush background(UiColour(UiStyleIds::ColorStatusbarBackground));
  g->FillRectangle(&background, client);
  Gdiplus::Pen top(UiColour(UiStyleIds::ColorStatusbarBorderTop), 1);
  g->DrawLine(&top, client.X, client.Y, client.X + client.Width, client.Y);
  CSmoothingOnScope smooth(g, true);
  if (p.title.Width > 0) {
    if (!m_upper.IsEmpty()) {
      std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kTextFont, p.upperFont));
      DrawTextInRect(g, p.upperText, m_upper, font.get(), UiColour(UiStyleIds::ColorStatusbarTitle), Gdiplus::StringAlignmentNear,
                     Gdiplus::StringAlignmentCenter, false);
    }
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kTextFont, p.lowerFont));
    DrawTextInRect(g, p.lowerText, m_lower, font.get(), UiColour(UiStyleIds::ColorStatusbarForeground),
                   Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
  }
  // The zoom control: a track with a knob at the slider's place, a minus and a plus.
  // Each part's state: 1 hovered, 2 held, 3 disabled.
  const auto state = [this](int part) { return m_zoomDisabled ? 3 : m_pressedPart == part ? 2 : m_hoverPart == part ? 1 : 0; };
  // Despite its name this is the slider's full state, 0 to 3, used as an offset from the normal
  // colour's id. The style ids must therefore stay consecutive in that order.
  const int disabled = state(2);
  Gdiplus::SolidBrush track(UiColour(UiStyleIds::ColorStatusbarZoomSliderTrack + disabled));
  const RectF s = p.slider;
  FillRoundRect(g, &track, RectF(s.X, s.Y + s.Height / 2 - 2, s.Width, 4), 4);
  // The knob is 10 wide, so its left edge travels the track's width less 10; Click and Move undo
  // the same sum.
  const float knobX = s.X + m_slider * (s.Width - 10);
  Gdiplus::SolidBrush knob(UiColour(UiStyleIds::ColorStatusbarZoomKnobFill + disabled));
  g->FillEllipse(&knob, RectF(knobX, s.Y + s.Height / 2 - 5, 10, 10));
  Gdiplus::Pen knobBorder(UiColour(UiStyleIds::ColorStatusbarZoomKnobBorder + disabled), 1);
  g->DrawEllipse(&knobBorder, RectF(knobX, s.Y + s.Height / 2 - 5, 10, 10));
  CGOIconAddConnector plus(p.zoomIn);
  // The icon colours of one button lie two ids apart, hence twice the state.
  plus.m_colour = UiColour(UiStyleIds::ColorStatusbarZoomInIcon + 2 * state(3));
  plus.Draw(g, 1, Gdiplus::PointF(0, 0));
  Gdiplus::Pen minus(UiColour(UiStyleIds::ColorStatusbarZoomOutIcon + 2 * state(1)), 1);
  g->DrawLine(&minus, p.zoomOut.X, p.zoomOut.Y + 6, p.zoomOut.X + 12, p.zoomOut.Y + 6);
  // The meter block: the load of the engine's audio in the upper right cell.
  std::unique_ptr<Gdiplus::Font> small(CreateEditorFont(kTextFont, 9));
  const char* titles[4] = {"CPU", "Mem", "Audio", "Trig"};
  for (int k = 0; k < 4; ++k) {
    DrawTextInRect(g, p.meterCells[2 * k], titles[k], small.get(), UiColour(UiStyleIds::ColorStatusbarCpuTitleText + k),
                   Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
    const RectF cell = p.meterCells[2 * k + 1];
    Gdiplus::SolidBrush fill(UiColour(UiStyleIds::ColorStatusbarCpuValueBackground + k));
    g->FillRectangle(&fill, cell);
    Gdiplus::Pen border(UiColour(UiStyleIds::ColorStatusbarCpuValueBorder + k), 1);
    g->DrawRectangle(&border, cell);
    // Only meter 2 has a measured value; the other three show the dashes.
    DrawTextInRect(g, cell, k == 2 ? m_meterText : CString("---"), small.get(), UiColour(UiStyleIds::ColorStatusbarCpuValueText + k),
                   Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
  }
  // The keyboard indicator.
  Gdiplus::SolidBrush key(UiColour(UiStyleIds::ColorStatusbarKeyboardFill));
  FillRoundRect(g, &key, p.keyboard, 4);
  Gdiplus::Pen keyLine(UiColour(UiStyleIds::ColorStatusbarKeyboardIcon), 1);
  DrawRoundRect(g, &keyLine, p.keyboard, 4);
}

// Position 0.5 gives 1 + (10 - 1) x 199 / 99, about 19.1. Positions outside 0..1 are clamped, so a
// drag past either end stays at 1 or 200.
float CStatusbar::ZoomAtPosition(float position) {
  const float p = std::clamp(position, 0.0f, 1.0f);
  return 1 + (std::pow(100.0f, p) - 1) * 199 / 99;
}

// Does nothing without an open module or when the rounded, clamped zoom is the present one;
// m_zoomed is then not called either.
void CStatusbar::ZoomView(float zoom) {
  if (!m_view || !m_view->GetOpenModule()) return;
  const float z = m_view->GetZoom();
  zoom = std::clamp(std::round(zoom), kMinZoom, kMaxZoom);
  if (zoom == z || z <= 0) return;
  // The centre of the view stays where it is.
  const RectF v = m_view->GetVisibleRect();
  // The visible rectangle times the old zoom is the view's size in pixels, which zooming does not
  // change. With a centre of 50, a width of 40 and zoom 20 the half width is 400; at zoom 24 the
  // new left is 50 x 24 - 400 = 800. The max with 0 stops at the origin, so near it the centre may
  // shift.
  const float cx = v.X + v.Width / 2, cy = v.Y + v.Height / 2;
  const float halfW = std::floor(v.Width * z / 2), halfH = std::floor(v.Height * z / 2);
  m_view->SetZoomAt(Gdiplus::PointF(std::max(0.0f, std::round(cx * zoom) - halfW), std::max(0.0f, std::round(cy * zoom) - halfH)),
                    zoom);
  if (m_zoomed) m_zoomed();
}

bool CStatusbar::Click(Gdiplus::PointF point) {
  if (m_zoomDisabled || !m_view) return false;
  const Parts& p = m_parts;
  const float z = m_view->GetZoom();
  if (StatusbarInside(p.zoomIn, point)) {
    m_pressedPart = 3;
    // Rounding up makes each step move by at least one: 1 goes to 2, and 21 to 26. Zooming out
    // rounds down, 26 to 21, and ZoomView keeps the result at 1 or more.
    ZoomView(std::ceil(z * kZoomStep));
    return true;
  }
  if (StatusbarInside(p.zoomOut, point)) {
    m_pressedPart = 1;
    ZoomView(std::floor(z / kZoomStep));
    return true;
  }
  if (StatusbarInside(p.slider, point)) {
    m_pressedPart = 2;
    // The 5 is half the knob, so the knob's centre lands under the pointer: 50 pixels into a
    // slider 100 wide gives 45 / 90 = 0.5.
    ZoomView(ZoomAtPosition((point.X - p.slider.X - 5) / (p.slider.Width - 10)));
    return true;
  }
  return false;
}

bool CStatusbar::Move(Gdiplus::PointF point, UINT flags) {
  const Parts& p = m_parts;
  // A drag goes on outside the slider's rectangle and leaves the hovered part alone. It reports a
  // change only if SetZoom has moved m_slider by the time ZoomView returns.
  if (m_pressedPart == 2 && (flags & MK_LBUTTON)) {
    const float before = m_slider;
    ZoomView(ZoomAtPosition((point.X - p.slider.X - 5) / (p.slider.Width - 10)));
    return m_slider != before;
  }
  // With the button up no part can be held, so this ends a press whose release did not reach the
  // bar.
  if (!(flags & MK_LBUTTON)) m_pressedPart = 0;
  const int part = m_zoomDisabled ? 0 : StatusbarInside(p.zoomOut, point) ? 1 : StatusbarInside(p.slider, point) ? 2 : StatusbarInside(p.zoomIn, point) ? 3 : 0;
  if (part == m_hoverPart) return false;
  m_hoverPart = part;
  return true;
}

bool CStatusbar::Release() {
  if (!m_pressedPart) return false;
  m_pressedPart = 0;
  return true;
}
