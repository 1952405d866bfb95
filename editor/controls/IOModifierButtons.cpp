/*
 * Draws the buttons of the connector pop-up as a framed rectangle with one icon on top, and keeps
 * each icon placed inside its button. Drawing goes through the base class: the frame is painted
 * from colours chosen by the button's state, then the subclass's icon hook runs with the same zoom
 * and offset. Icon rectangles are worked out when a button is built or given a new rectangle, not
 * while drawing, so both paths must place the icon. Command buttons share one template, whose icon
 * proportions are picked by id at compile time.
 */
#include "editor/controls/IOModifierButtons.h"

#include <algorithm>
#include <cmath>

#include "look/DrawingHelpers.h"
#include "look/StyleTable.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {


// The top byte of an ARGB value is its alpha; at zero the fill or border would be invisible, so
// its drawing is skipped.
bool IOModifierButtonsHasAlpha(Gdiplus::ARGB c) { return (c >> 24) != 0; }

// A square icon of side t centred in r (rounded).
RectF Centred(const RectF& r, float t, float aspect) {
  // t is the width and aspect is width over height. With r 20 x 20 at (0,0), t 7 and aspect 0.75,
  // the height is 9.33 and the result (7,5,7,9), as 6.5 rounds away from zero.
  return RectF(std::round(r.X + (r.Width - t) / 2), std::round(r.Y + (r.Height - t / aspect) / 2), std::round(t),
               std::round(t / aspect));
}

// Each icon's rectangle is written only when it differs.
void Place(CGraphicsObj& icon, const RectF& rect) {
  icon.SetRect(rect);  // SetRect stores only a different rectangle
}

// Left undefined on purpose of lookup: an id without its own specialisation fails to compile
// instead of getting a default shape.
template <int Id>
struct IconShape;
template <>
struct IconShape<kAddConnectorButtonId> {
  static RectF Of(const RectF& r) { return Centred(r, std::min(r.Width, r.Height) * 0.6f - 2, 1); }
};
template <>
struct IconShape<kRemoveConnectorButtonId> {
  static RectF Of(const RectF& r) { return Centred(r, std::min(r.Width, r.Height) * 0.5f - 2, 1); }
};
template <>
struct IconShape<kRenameConnectorButtonId> {
  // Taking the smaller of 0.75 x height and width keeps the tall icon within both sides: 20 x 20
  // gives 15 x 0.6 - 2 = 7 wide.
  static RectF Of(const RectF& r) { return Centred(r, std::min(0.75f * r.Height, r.Width) * 0.6f - 2, 0.75f); }
};
struct MoveShape {
  static RectF Of(const RectF& r) { return Centred(r, std::min(0.9f * r.Height, r.Width) * 0.6f - 2, 0.9f); }
};
template <>
struct IconShape<kMoveConnectorUpButtonId> : MoveShape {};
template <>
struct IconShape<kMoveConnectorDownButtonId> : MoveShape {};

template <typename Icon>
Icon MakeIcon(int id) {
  // The move icon takes a direction before its rectangle, 0 for up and 1 for down; if constexpr
  // drops the branch whose constructor call doesn't fit the icon type.
  if constexpr (std::is_same_v<Icon, CGOIconMoveConnector>)
    return Icon(id == kMoveConnectorUpButtonId ? 0 : 1, RectF());
  else
    return Icon(RectF());
}

}  // namespace

CGOIOModifierBtn::Colors CGOIOModifierBtn::GetColors() const {
  using namespace UiStyleIds;
  Colors c;
  // Checked wins over pressed here, so pressing a checked button leaves its frame in the selected
  // colours.
  if (IsChecked()) {
    c.fill = UiColour(IsHover() ? ColorIOModifierModifierBtnSelHovBackground : ColorIOModifierModifierBtnSelBackground);
    c.border = UiColour(IsHover() ? ColorIOModifierModifierBtnSelHovBorder : ColorIOModifierModifierBtnSelBorder);
    c.icon = UiColour(ColorIOModifierModifierBtnIcon);
  } else if (IsPressed()) {
    c = {UiColour(ColorIOModifierModifierBtnDownBackground), UiColour(ColorIOModifierModifierBtnDownBorder),
         UiColour(ColorIOModifierModifierBtnDownIcon)};
  } else if (IsHover()) {
    c = {UiColour(ColorIOModifierModifierBtnHovBackground), UiColour(ColorIOModifierModifierBtnHovBorder),
         UiColour(ColorIOModifierModifierBtnHovIcon)};
  } else {
    c = {UiColour(ColorIOModifierModifierBtnBackground), UiColour(ColorIOModifierModifierBtnBorder), UiColour(ColorIOModifierModifierBtnIcon)};
  }
  return c;
}

void CGOIOModifierBtn::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  DrawFrame(g, zoom, offset);
  DrawIcon(g, zoom, offset);
}

void CGOIOModifierBtn::DrawFrame(Gdiplus::Graphics* g, float zoom, PointF offset) {
  // The offset is added before scaling, so it is in unzoomed units.
  const RectF R = ScaleRectF(RectF(m_rect.X + offset.X, m_rect.Y + offset.Y, m_rect.Width, m_rect.Height), zoom, true);
  const Colors c = GetColors();
  CSmoothingOffScope plain(g, false);
  if (IOModifierButtonsHasAlpha(c.fill)) {
    Gdiplus::SolidBrush fill(c.fill);
    g->FillRectangle(&fill, R);
  }
  if (IOModifierButtonsHasAlpha(c.border)) {
    // The border grows with the zoomed height but never goes below 1: height 20 gives 1, height 50
    // gives 2.5.
    Gdiplus::Pen border(c.border, std::max(1.0f, R.Height / 20));
    g->DrawRectangle(&border, R);
  }
}

CGOIOModifierConnectorBtn::CGOIOModifierConnectorBtn(int type, const RectF& rect, bool visible)
    : CGOIOModifierBtn(rect, visible), m_icon(type, RectF(), true) {
  // The icon starts with an empty rectangle and is placed here, because the base constructor can't
  // reach this class's IconRect.
  Place(m_icon, IconRect(rect));
}

RectF CGOIOModifierConnectorBtn::IconRect(const RectF& r) const { return RectF(r.X + 1, r.Y + 1, r.Width - 2, r.Height - 2); }

bool CGOIOModifierConnectorBtn::SetRect(const RectF& rect) {
  // The base result is dropped and true is returned even for an unchanged rectangle.
  CGOIOModifierBtn::SetRect(rect);
  Place(m_icon, IconRect(rect));
  return true;
}

void CGOIOModifierConnectorBtn::DrawIcon(Gdiplus::Graphics* g, float zoom, PointF offset) {
  using namespace UiStyleIds;
  // Pressed first, then checked, then hovered.
  int alpha = ColorIOModifierModifierTypeAlpha, desat = ColorIOModifierModifierTypeDesat;
  if (IsPressed()) {
    alpha = ColorIOModifierModifierTypeDownAlpha, desat = ColorIOModifierModifierTypeDownDesat;
  } else if (IsChecked()) {
    alpha = IsHover() ? ColorIOModifierModifierTypeSelHovAlpha : ColorIOModifierModifierTypeSelAlpha;
    desat = IsHover() ? ColorIOModifierModifierTypeSelHovDesat : ColorIOModifierModifierTypeSelDesat;
  } else if (IsHover()) {
    alpha = ColorIOModifierModifierTypeHovAlpha, desat = ColorIOModifierModifierTypeHovDesat;
  }
  // Opacity and desaturation are looked up again at each draw, so the icon holds no state of its
  // own between draws.
  m_icon.m_opacity = GetUiStyle(alpha).GetNumber();
  m_icon.m_desaturation = GetUiStyle(desat).GetNumber();
  if (m_icon.IsVisible()) m_icon.Draw(g, zoom, offset);
}

template <int Id, typename Icon>
CGOIOModifierCommandBtn<Id, Icon>::CGOIOModifierCommandBtn(const RectF& rect, bool visible)
    : CGOIOModifierBtn(rect, visible), m_icon(MakeIcon<Icon>(Id)) {
  Place(m_icon, IconRect(rect));
}

template <int Id, typename Icon>
RectF CGOIOModifierCommandBtn<Id, Icon>::IconRect(const RectF& r) const {
  return IconShape<Id>::Of(r);
}

template <int Id, typename Icon>
bool CGOIOModifierCommandBtn<Id, Icon>::SetRect(const RectF& rect) {
  CGOIOModifierBtn::SetRect(rect);
  Place(m_icon, IconRect(rect));
  return true;
}

template <int Id, typename Icon>
void CGOIOModifierCommandBtn<Id, Icon>::DrawIcon(Gdiplus::Graphics* g, float zoom, PointF offset) {
  if (!m_icon.IsVisible()) return;
  m_icon.m_colour = GetColors().icon;
  if (Id == kRemoveConnectorButtonId) {
    CSmoothingOffScope crisp(g, false);  // a crisp X
    m_icon.Draw(g, zoom, offset);
  } else {
    m_icon.Draw(g, zoom, offset);
  }
}

// The template's members are defined in this source file, so each id and icon pair used elsewhere
// needs an instantiation here to link. A new command also needs an IconShape specialisation.
template class CGOIOModifierCommandBtn<kAddConnectorButtonId, CGOIconAddConnector>;
template class CGOIOModifierCommandBtn<kRemoveConnectorButtonId, CGOIconRemoveConnector>;
template class CGOIOModifierCommandBtn<kRenameConnectorButtonId, CGOIconRenameConnector>;
template class CGOIOModifierCommandBtn<kMoveConnectorUpButtonId, CGOIconMoveConnector>;
template class CGOIOModifierCommandBtn<kMoveConnectorDownButtonId, CGOIconMoveConnector>;
