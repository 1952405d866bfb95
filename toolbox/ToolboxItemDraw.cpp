// A toolbox row's layout and drawing: the picture, the favourite star, the label cut with "...",
// the tag chips with the tag button, the insert counter and the experimental marker, each in the
// UI style's colours of the row's state.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "catalogue/PrimitiveSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "model/Inst.h"
#include "platform/gdiplus/Gdiplus.h"
#include "toolbox/ModuleFileEntry.h"
#include "editor/items/QuickShortcuts.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxItem.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {


// Rectangles are stored without the drawing offset; it is added here, at draw time only.
RectF ToolboxItemDrawMoved(const RectF& r, PointF offset) { return RectF(r.X + offset.X, r.Y + offset.Y, r.Width, r.Height); }

// The font roles of the row's texts.
constexpr unsigned kLabelFont = 25, kShortcutFont = 26, kTagFont = 23, kCounterFont = 27;

}  // namespace

// --- the buttons ---

bool CGOToolboxItemFavoriteBtn::IsChecked() const { return m_item->IsFavorite(); }

// The star has no state of its own to set: IsChecked reads the item's favourite flag, which is
// changed on the item instead.
bool CGOToolboxItemFavoriteBtn::SetChecked(bool) { throw std::runtime_error("Not allowed"); }

// The icon and the button get the same rectangle, so what is drawn and what is hit stay together.
bool CGOToolboxItemFavoriteBtn::SetRect(const RectF& rect) {
  m_star.SetRect(rect);
  return CGOButton::SetRect(rect);
}

void CGOToolboxItemFavoriteBtn::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  // Picks one entry from a run of colours: the button's state, plus 3 for a favourite, plus 6 in a
  // selected row. State 1 of a favourite in a selected row gives 1 + 3 + 6 = 10. The fill and icon
  // runs must keep the same order.
  const int state = StateIndex() + (m_item->IsFavorite() ? 3 : 0) + (m_item->GetSelectionMark() > 0 ? 6 : 0);
  m_star.m_fill = UiColour(UiStyleIds::ColorToolboxItemFavFill + state);
  m_star.m_outline = UiColour(UiStyleIds::ColorToolboxItemFavIcon + state);
  if (m_star.IsVisible()) m_star.Draw(g, zoom, offset);
}

bool CGOToolboxItemAddTagBtn::SetRect(const RectF& rect) {
  m_tag.SetRect(rect);
  return CGOButton::SetRect(rect);
}

void CGOToolboxItemAddTagBtn::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const int state = StateIndex() + (m_item->GetSelectionMark() > 0 ? 3 : 0);
  m_tag.m_fill = UiColour(UiStyleIds::ColorToolboxItemAddTagFill + state);
  m_tag.m_outline = UiColour(UiStyleIds::ColorToolboxItemAddTagIcon + state);
  if (m_tag.IsVisible()) m_tag.Draw(g, zoom, offset);
}

// --- the row ---

// Some kinds paint beyond their rectangle (the code boxes made without an engine are as tall as
// their background, not their rectangle): the prototype is drawn once, offscreen at
// kMeasureZoom pixels a grid unit with its rectangle's size around it on every side, and what it
// painted grows its rectangle.
RectF CGOToolboxItem::PaintedBounds() {
  // Measured once per item; a width of 0 or more means the result is already there. Needs a
  // prototype, so Draw calls it only on that branch.
  if (m_paintedBounds.Width >= 0) return m_paintedBounds;
  const RectF body = m_prototype->GetRect(1.0f);
  // Stored before the early returns below, so a body that cannot be measured or paints nothing
  // falls back to its own rectangle.
  m_paintedBounds = body;
  constexpr float kMeasureZoom = 8;
  // The canvas is three bodies wide and high with the body in the middle cell: a body of 10 by 5
  // units gives 240 by 120 pixels. The 4096 limit below keeps the buffer bounded and skips bodies
  // wider or higher than about 170 units.
  const int w = static_cast<int>(std::ceil(3 * body.Width * kMeasureZoom));
  const int h = static_cast<int>(std::ceil(3 * body.Height * kMeasureZoom));
  if (body.Width <= 0 || body.Height <= 0 || w > 4096 || h > 4096) return m_paintedBounds;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  {
    // The bitmap draws straight into the pixels vector. The enclosing block ends the graphics and
    // then the bitmap before the pixels are read.
    Gdiplus::Bitmap canvas(w, h, w * 4, Gdiplus::PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
    std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&canvas));
    g->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    m_prototype->DrawFitted(g.get(), RectF(body.Width * kMeasureZoom, body.Height * kMeasureZoom,
                                           body.Width * kMeasureZoom, body.Height * kMeasureZoom), 3);
  }
  // The limits start inside out, so the first pixel with any alpha sets all four. If right is
  // still -1 after the scan, nothing was painted.
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] >> 24) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return m_paintedBounds;
  // Pixel p lies at body.X - body.Width + p / kMeasureZoom grid units.
  const float x0 = body.X - body.Width + static_cast<float>(left) / kMeasureZoom;
  const float y0 = body.Y - body.Height + static_cast<float>(top) / kMeasureZoom;
  // The + 1 takes in the full width of the last painted pixel. For a body at X 0 and 10 wide,
  // pixels 80 to 159 give x0 = -10 + 80 / 8 = 0 and x1 = -10 + 160 / 8 = 10, exactly the body.
  const float x1 = body.X - body.Width + static_cast<float>(right + 1) / kMeasureZoom;
  const float y1 = body.Y - body.Height + static_cast<float>(bottom + 1) / kMeasureZoom;
  // The union with the body means the result can grow beyond the body's rectangle but never shrink
  // inside it. Draw relies on this when it places the body within the painted bounds.
  const float l = std::min(body.X, x0), t = std::min(body.Y, y0);
  m_paintedBounds = RectF(l, t, std::max(body.GetRight(), x1) - l, std::max(body.GetBottom(), y1) - t);
  return m_paintedBounds;
}

// Cached on the first call, with a negative width meaning not measured yet. The (0, 0) of a row
// without a source counts as measured, and a later change of the entry's size is not picked up.
SizeF CGOToolboxItem::GetPictureSize() {
  if (m_pictureSize.Width < 0) {
    if (m_entry) {
      m_pictureSize = SizeF(m_entry->GetWidth(1), m_entry->GetHeight(1));
    } else if (m_prototype) {
      const RectF r = m_prototype->GetRect(1);
      m_pictureSize = SizeF(r.Width, r.Height);
    } else {
      m_pictureSize = SizeF(0, 0);
    }
  }
  return m_pictureSize;
}

CString CGOToolboxItem::GetShortcutText() const {
  const std::vector<CShortcutKey> keys = GetItemShortcuts(GetKey());
  return keys.empty() ? CString() : ShortcutToText(keys.front());
}

CString CGOToolboxItem::GetLabelText() const {
  const CString name = GetName();
  // A cut of -1 (nothing measured yet) or of the full length means the whole name.
  if (m_labelCut < 0 || m_labelCut >= static_cast<int>(name.GetLength())) return name;
  return CString(name.str().substr(0, static_cast<size_t>(m_labelCut)) + "...");
}

// Tries the full name, then ever shorter prefixes: "Gain" is followed by "Gai...", "Ga..." and so
// on down to "..." alone. The first that fits sets the size and the cut together, so the label
// rectangle matches the text drawn. If none fits, both keep their earlier values.
SizeF CGOToolboxItem::MeasureLabel(Gdiplus::Graphics* measuring, SizeF maximum) {
  const CString name = GetName();
  const int n = static_cast<int>(name.GetLength());
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kLabelFont, 10));
  for (int i = n; i >= 0; --i) {
    const CString candidate = i >= n ? name : CString(name.str().substr(0, static_cast<size_t>(i)) + "...");
    const RectF m = MeasureTextInWidth(measuring, candidate, font.get(), 1000);
    if (m.Width > maximum.Width || m.Height > maximum.Height) continue;
    m_labelSize = SizeF(m.Width, m.Height);
    m_labelCut = i;
    break;
  }
  return m_labelSize;
}

// The order matters: the picture fixes the row's height, the star and shortcut fix the width left
// for the label, and SetRect comes last because it reads m_noPicture, m_shortcutSize and
// m_labelSize.
void CGOToolboxItem::Layout(Gdiplus::Graphics* measuring, PointF p, float width, float pictureScale) {
  m_noPicture = true;
  float b = 21;
  const SizeF natural = GetPictureSize();
  if (pictureScale > 0 && natural.Width > 0 && natural.Height > 0) {
    float k = pictureScale;
    // The 24 is the picture's margin, 12 on each side. A 300 by 100 picture at scale 1 in a row
    // 224 wide gets k = 200 / 300, a height of 66.7 rounded to 67, and so a row 97 high.
    if (natural.Width * k > width - 24) k = (width - 24) / natural.Width;
    float ih = natural.Height * k;
    // A picture less than a pixel high is dropped and the row stays 21 high. This also catches a
    // row narrower than 24, where k turns negative.
    if (ih >= 1) {
      ih = std::round(ih);
      m_noPicture = false;
      b = ih + 30;
    }
  }
  // Sums the width the label must leave to the star and the shortcut badge. The 13 and the 5 have
  // to match the steps SetRect takes for the same parts.
  float c = m_favoriteBtn.IsVisible() ? 13.0f : 0.0f;
  // The shortcut's badge: as high as its text less 3, at least as wide as high.
  const CString shortcut = m_shortcutVisible ? GetShortcutText() : CString();
  if (!shortcut.IsEmpty()) {
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kShortcutFont, 9));
    const RectF m = MeasureTextInWidth(measuring, shortcut, font.get(), 1000);
    m_shortcutSize = SizeF(std::max(m.Width + 4, m.Height - 3), m.Height - 3);
    c += m_shortcutSize.Width + 5;
  } else {
    // Clears the size of an earlier layout; SetRect shows a badge whenever this width is above 0.
    m_shortcutSize = SizeF(0, 0);
  }
  // The 34 is made of SetRect's 19 for the margins, 5 after the label and 10 for the tag button.
  // In a row 200 wide with a star and no shortcut the label may take 153, which leaves 200 - 19 -
  // 13 - 153 - 5 = 10, just the button.
  MeasureLabel(measuring, SizeF(width - 34 - c, b));
  SetRect(RectF(p.X, p.Y, width, b));
}

// R is the space still free: each part takes its share from the left and moves R on, and the tags
// get the rest. Sizes come from the last Layout, so a plain move needs no new measuring.
bool CGOToolboxItem::SetRect(const RectF& r) {
  CGOButton::SetRect(r);
  RectF R = r;
  if (!m_noPicture) {
    // Undoes Layout's height of picture plus 30. A row 97 high gives a picture of 67 starting 7
    // below the top, and a text line of 20 starting 77 below it.
    const float ih = r.Height - 30;
    const SizeF natural = GetPictureSize();
    m_pictureRect = RectF(r.X + 12, r.Y + 7, natural.Height > 0 ? natural.Width * ih / natural.Height : 0, ih);
    R.Y += ih + 10;
    R.Height -= ih + 10;
  }
  m_pictureVisible = !m_noPicture;
  m_marker = HasKindFlag(CPrimitiveSymbol::FlagExperimental);
  // The strip runs down the text line only and ends one pixel early, clear of the row's bottom
  // line.
  if (m_marker) m_markerRect = RectF(R.X, R.Y, 4, r.Y + r.Height - R.Y - 1);
  R.X += 7;
  // 7 on the left, already stepped over, and 12 on the right.
  R.Width -= 19;
  if (m_favoriteBtn.IsVisible()) {
    // In a row 21 high, (21 - 12) / 2 = 4.5 rounds to 5, less 1 puts the star 4 pixels below the
    // top.
    m_favoriteBtn.SetRect(RectF(R.X, R.Y + std::round((R.Height - 12) / 2) - 1, 12, 12));
    R.X += 13;
    R.Width -= 13;
  }
  m_labelRect = RectF(R.X, R.Y + std::round((R.Height - m_labelSize.Height) / 2), m_labelSize.Width, m_labelSize.Height);
  R.X += m_labelSize.Width + 5;
  R.Width -= m_labelSize.Width + 5;
  if (m_shortcutSize.Width > 0) {
    // R.X is already 5 past the label, so the -4 leaves a gap of one pixel between label and
    // badge.
    m_shortcutRect = RectF(R.X - 4, R.Y + 1 + std::round((R.Height - m_shortcutSize.Height) / 2), m_shortcutSize.Width,
                           m_shortcutSize.Height);
    R.X += m_shortcutSize.Width + 5;
    R.Width -= m_shortcutSize.Width + 5;
  } else {
    m_shortcutRect = RectF();
  }
  // Includes the tag button's place at the right end; Draw stops the chips short of the button.
  m_tagsRect = R;
  m_addTagBtn.SetRect(RectF(R.X + R.Width - 10, R.Y + (R.Height - 10) / 2, 10, 10));
  return true;
}

// Only sets flags. Layout reads the star's and the shortcut's visibility for the label's width, so
// call this before Layout.
void CGOToolboxItem::SetCompact(bool compact) {
  m_favoriteBtn.SetVisible(!compact);
  m_addTagBtn.SetVisible(!compact);
  m_shortcutVisible = !compact;
  m_tagsVisible = !compact;
  m_counterVisible = !compact;
}

// The buttons lie inside the row's rectangle, so they must be asked before the row, which would
// otherwise take their clicks.
CGraphicsObj* CGOToolboxItem::HitTest(PointF point) {
  if (m_favoriteBtn.IsVisible())
    if (CGraphicsObj* hit = m_favoriteBtn.HitTest(point)) return hit;
  if (m_tagsVisible && m_addTagBtn.IsVisible())
    if (CGraphicsObj* hit = m_addTagBtn.HitTest(point)) return hit;
  return CGOButton::HitTest(point);
}

// Paints from back to front: background, picture, hatch, marker, star, label, badge, tags,
// counter. It uses the rectangles of the last layout and changes none of them, so a row must be
// laid out first.
void CGOToolboxItem::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const bool selected = GetSelectionMark() > 0;
  const int hover = m_hover ? 1 : 0;
  // The background: one pixel taller upwards with a top line while highlighted.
  RectF row = ToolboxItemDrawMoved(m_rect, offset);
  const bool highlighted = selected || m_hover;
  if (highlighted) {
    row.Y -= 1;
    row.Height += 1;
  }
  {
    CSmoothingOffScope plain(g, false);
    // Each colour has a plain entry followed by its hover entry, so adding hover (0 or 1) picks
    // between them.
    Gdiplus::SolidBrush fill(UiColour((selected ? UiStyleIds::ColorToolboxItemSelBackground : UiStyleIds::ColorToolboxItemBackground) + hover));
    g->FillRectangle(&fill, row);
    Gdiplus::Pen line(UiColour((selected ? UiStyleIds::ColorToolboxItemSelBorder : UiStyleIds::ColorToolboxItemBorder) + hover), 1);
    g->DrawLine(&line, row.X, row.Y + row.Height - 1, row.X + row.Width, row.Y + row.Height - 1);
    if (highlighted) g->DrawLine(&line, row.X, row.Y, row.X + row.Width, row.Y);
  }
  if (m_pictureVisible) {
    CSmoothingOnScope smooth(g, false);
    const RectF picture = ToolboxItemDrawMoved(m_pictureRect, offset);
    if (m_entry) {
      m_entry->DrawPreview(g, picture);
    } else if (m_prototype) {
      // The highlight pass is a setting outside this row. It is switched off while the prototype
      // draws and then put back for whatever is drawn next.
      const bool highlight = wb::HighlightPassOn();
      wb::SetHighlightPass(false);
      // All the prototype paints fits the picture's rectangle: its own rectangle lies where the
      // painted bounds fitted there put it.
      const RectF painted = PaintedBounds(), body = m_prototype->GetRect(1.0f);
      // The smaller ratio makes everything painted fit. With a body of 10 by 10, painted bounds of
      // 10 by 20 from the same corner and a picture of 40 by 40, z = min(4, 2) = 2: the body is
      // drawn 20 by 20 and its overhang fills the 20 below.
      const float z = std::min(picture.Width / painted.Width, picture.Height / painted.Height);
      m_prototype->DrawFitted(g,
                              RectF(picture.X + (body.X - painted.X) * z, picture.Y + (body.Y - painted.Y) * z,
                                    body.Width * z, body.Height * z),
                              3);
      wb::SetHighlightPass(highlight);
    }
  }
  // Hatches a row the open module does not take. It lies over the background and picture but under
  // the texts drawn later, which stay readable. A row without an owner is never hatched.
  if (m_owner && !m_owner->CanInsertItem(*this)) {
    Gdiplus::HatchBrush hatch(22, UiColour(UiStyleIds::ColorToolboxItemDisabledLine1), UiColour(UiStyleIds::ColorToolboxItemDisabledLine2));
    g->FillRectangle(&hatch, ToolboxItemDrawMoved(m_rect, offset));
  }
  CSmoothingOnScope smooth(g, true);
  if (m_marker) {
    // The marker's "Sel" entries colour the unselected row.
    const int base = selected ? UiStyleIds::ColorToolboxItemExperimentalFill1 : UiStyleIds::ColorToolboxItemSelExperimentalFill1;
    // Two hatch colours per state: base and base + 1 normally, base + 2 and base + 3 under the
    // mouse.
    Gdiplus::HatchBrush hatch(23, UiColour(base + 2 * hover), UiColour(base + 2 * hover + 1));
    g->FillRectangle(&hatch, ToolboxItemDrawMoved(m_markerRect, offset));
  }
  if (m_favoriteBtn.IsVisible()) m_favoriteBtn.Draw(g, zoom, offset);
  {
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kLabelFont, 10));
    DrawTextInRect(g, ToolboxItemDrawMoved(m_labelRect, offset), GetLabelText(), font.get(),
                   UiColour(UiStyleIds::ColorToolboxItemText + (selected ? 2 : 0) + hover), Gdiplus::StringAlignmentNear,
                   Gdiplus::StringAlignmentCenter, false);
  }
  if (m_shortcutVisible && m_shortcutRect.Width > 0) {
    const RectF badge = ToolboxItemDrawMoved(m_shortcutRect, offset);
    // The badge's colours depend on selection only; hovering does not change them.
    const int set = selected ? 3 : 0;
    Gdiplus::SolidBrush fill(UiColour(UiStyleIds::ColorToolboxItemShortcutBackground + set));
    FillRoundRect(g, &fill, badge, badge.Height);
    Gdiplus::Pen border(UiColour(UiStyleIds::ColorToolboxItemShortcutBorder + set), zoom);
    DrawRoundRect(g, &border, badge, badge.Height);
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kShortcutFont, 9));
    DrawTextInRect(g, badge, GetShortcutText(), font.get(), UiColour(UiStyleIds::ColorToolboxItemShortcutText + set),
                   Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
  }
  if (m_tagsVisible) {
    const std::vector<CString> tags = GetTags();
    // Four colour sets, 4 entries apart: plain 0, hovered 4, selected 8, both 12.
    const int set = (selected ? 8 : 0) + (m_hover ? 4 : 0);
    const Gdiplus::ARGB fillColour = UiColour(UiStyleIds::ColorToolboxItemTagBackground + set);
    const Gdiplus::ARGB borderColour = UiColour(UiStyleIds::ColorToolboxItemTagBorder + set);
    const Gdiplus::ARGB textColour = UiColour(UiStyleIds::ColorToolboxItemTagText + set);
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kTagFont, 9));
    const RectF tagsRect = m_tagsRect;
    // The width left for chips, ending 3 pixels before the tag button. Chips are placed from right
    // to left, so the first tag stands next to the button. Both terms are without the offset,
    // which is added when a chip is placed.
    float free = m_addTagBtn.GetRect().X - tagsRect.X - 3;
    for (const CString& tag : tags) {
      const RectF m = MeasureTextInWidth(g, tag, font.get(), 1000);
      const float ch = m.Height - 2, cw = m.Width + 2;
      // The first chip that does not fit ends the row, even if a later one would. With 100 free
      // and chips of 40, 70 and 10, the first leaves 100 - 42 = 58, the second stops the loop and
      // the third is not tried.
      if (free < cw) break;
      const RectF chip(tagsRect.X + offset.X + free - cw, std::round(tagsRect.Y + offset.Y + (tagsRect.Height - ch) / 2), cw, ch);
      Gdiplus::SolidBrush fill(fillColour);
      FillRoundRect(g, &fill, chip, 5);
      Gdiplus::Pen border(borderColour, zoom);
      DrawRoundRect(g, &border, chip, 5);
      DrawTextInRect(g, chip, tag, font.get(), textColour, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter,
                     false);
      free -= cw + 2;
    }
    if (m_addTagBtn.IsVisible()) m_addTagBtn.Draw(g, zoom, offset);
  }
  const unsigned mark = GetSelectionMark();
  // A mark of 1 is a plain selection and shows no counter; from 2 on the text is "+2" and up. A
  // row without an owner has a mark of 1 at most, so it never gets here.
  if (m_counterVisible && mark >= 2) {
    const float x = m_rect.X + offset.X, y = m_rect.Y + offset.Y;
    {
      // Both ellipses reach beyond the row's top left corner, and the clip leaves about a quarter
      // of each, ending above the bottom line. The border ellipse lies 1 pixel right of and 2
      // below the background one, so it shows as a thin rim.
      CClipScope clip(g, RectF(x, y, m_rect.Width, m_rect.Height - 1));
      Gdiplus::SolidBrush border(UiColour(UiStyleIds::ColorToolboxItemInsertCountBorder));
      g->FillEllipse(&border, x - 24, y - 16, 50, 36);
      Gdiplus::SolidBrush back(UiColour(UiStyleIds::ColorToolboxItemInsertCountBackground));
      g->FillEllipse(&back, x - 25, y - 18, 50, 36);
    }
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kCounterFont, 10));
    DrawTextAt(g, PointF(x + 2, y), FormatString("+%u", mark), font.get(), UiColour(UiStyleIds::ColorToolboxItemInsertCountText),
               Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear);
  }
}
