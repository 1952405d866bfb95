/*
 * Draws the connector pop-up's buttons from their state flags. The shared Draw scales the
 * rectangle to pixels, picks three colours by state and paints the fill and the frame, then hands
 * the same pixel rectangle to DrawIcon, which each kind of button overrides. No state changes
 * here: whoever sets a flag has to see to the repaint.
 */
#include "editor/controls/Buttons.h"

#include <algorithm>

#include "editor/controls/PopupStyle.h"
#include "look/ConnectorSymbol.h"
#include "look/UiStyleIds.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

void CGOIOModifierBtn::Draw(Gdiplus::Graphics* g, float zoom, PointF origin) {
  if (!g || !IsVisible()) return;
  const RectF r((m_rect.X + origin.X) * zoom, (m_rect.Y + origin.Y) * zoom, m_rect.Width * zoom, m_rect.Height * zoom);
  using namespace UiStyleIds;
  int fill = ColorIOModifierModifierBtnBackground, border = ColorIOModifierModifierBtnBorder,
      icon = ColorIOModifierModifierBtnIcon;
  // Pressed wins over checked, and checked over hover. A checked button under the pointer has a
  // fill and border of its own and shares only the icon colour with plain hover.
  if (IsPressed()) {
    fill = ColorIOModifierModifierBtnDownBackground, border = ColorIOModifierModifierBtnDownBorder;
    icon = ColorIOModifierModifierBtnDownIcon;
  } else if (IsChecked()) {
    fill = IsHover() ? ColorIOModifierModifierBtnSelHovBackground : ColorIOModifierModifierBtnSelBackground;
    border = IsHover() ? ColorIOModifierModifierBtnSelHovBorder : ColorIOModifierModifierBtnSelBorder;
    icon = IsHover() ? ColorIOModifierModifierBtnHovIcon : ColorIOModifierModifierBtnIcon;
  } else if (IsHover()) {
    fill = ColorIOModifierModifierBtnHovBackground, border = ColorIOModifierModifierBtnHovBorder;
    icon = ColorIOModifierModifierBtnHovIcon;
  }
  Gdiplus::SolidBrush brush(ConnectorPopupColour(fill));
  g->FillRectangle(&brush, r);
  Gdiplus::Pen pen(ConnectorPopupColour(border), 1);
  // The pen is centred on its path, so starting half a pixel in and ending half a pixel early
  // keeps the frame on the button's own pixels: a 22-pixel button at 0 is framed from 0.5 to 21.5.
  g->DrawRectangle(&pen, RectF(r.X + 0.5f, r.Y + 0.5f, r.Width - 1, r.Height - 1));
  DrawIcon(g, r, ConnectorPopupColour(icon));
}

void CGOIOModifierConnectorBtn::DrawIcon(Gdiplus::Graphics* g, const RectF& area, ARGB) {
  CGOConnectorSymbol* symbol = GetConnectorTypeSymbol(m_type);
  if (!symbol) return;
  // The symbol spans two grid units around its centre: 14 pixels wide in a 22-pixel button.
  const float z = std::min(area.Width, area.Height) * 7 / 22;
  // The centre is passed in the symbol's units, not in pixels: a 22-pixel area at 0 gives z = 7
  // and a centre of 11 / 7.
  symbol->Draw(g, z, PointF((area.X + area.Width / 2) / z, (area.Y + area.Height / 2) / z));
}

template <int Id>
void CGOIOModifierCommandBtn<Id>::DrawIcon(Gdiplus::Graphics* g, const RectF& area, ARGB colour) {
  // The marks are drawn in a square of 5/8 of the button around its centre.
  const float s = std::min(area.Width, area.Height) * 5 / 8;
  const float x = area.X + (area.Width - s) / 2, y = area.Y + (area.Height - s) / 2;
  // Bars stay at least one pixel thick on small buttons. For a 22-pixel button s is 13.75, x is
  // 4.125 and w about 2.3.
  const float w = std::max(1.0f, s / 6);
  Gdiplus::SolidBrush brush(colour);
  Gdiplus::Pen pen(colour, w);
  switch (Id) {
    case kAddConnectorButtonId:
      g->FillRectangle(&brush, RectF(x, y + (s - w) / 2, s, w));
      g->FillRectangle(&brush, RectF(x + (s - w) / 2, y, w, s));
      break;
    case kRemoveConnectorButtonId:
      g->FillRectangle(&brush, RectF(x, y + (s - w) / 2, s, w));
      break;
    case kRenameConnectorButtonId:
      // A text cursor: a bar with serifs.
      g->FillRectangle(&brush, RectF(x + (s - w) / 2, y, w, s));
      g->FillRectangle(&brush, RectF(x + s / 4, y, s / 2, w));
      g->FillRectangle(&brush, RectF(x + s / 4, y + s - w, s / 2, w));
      break;
    case kMoveConnectorUpButtonId:
    case kMoveConnectorDownButtonId: {
      const bool up = Id == kMoveConnectorUpButtonId;
      // Tip and base lie a sixth of s inside the square, swapped between up and down.
      const float tip = up ? y + s / 6 : y + s - s / 6, base = up ? y + s - s / 6 : y + s / 6;
      const PointF triangle[3] = {PointF(x, base), PointF(x + s, base), PointF(x + s / 2, tip)};
      g->FillPolygon(&brush, triangle, 3);
      break;
    }
    default:
      break;
  }
}

// The template's body is in this file, so an id used elsewhere needs its instantiation here to
// link.
template class CGOIOModifierCommandBtn<kAddConnectorButtonId>;
template class CGOIOModifierCommandBtn<kRemoveConnectorButtonId>;
template class CGOIOModifierCommandBtn<kRenameConnectorButtonId>;
template class CGOIOModifierCommandBtn<kMoveConnectorUpButtonId>;
template class CGOIOModifierCommandBtn<kMoveConnectorDownButtonId>;
