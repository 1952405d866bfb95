#include "toolbox/ToolboxPanel.h"

#include <memory>

#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "platform/gdiplus/Gdiplus.h"
#include "toolbox/EditorIcons.h"
#include "toolbox/Toolbox.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

Gdiplus::ARGB Ui(int id) { return GetUiStyle(id).GetColour(); }

constexpr unsigned kSearchFont = 29;

bool Inside(const RectF& r, PointF p) { return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height; }

// A measuring graphics for layouts outside a draw.
struct Measuring {
  Gdiplus::Bitmap bitmap{1, 1, Gdiplus::PixelFormat32bppARGB};
  std::unique_ptr<Gdiplus::Graphics> g{Gdiplus::Graphics::FromImage(&bitmap)};
};

}  // namespace

CToolboxPanel::CToolboxPanel(CToolbox& toolbox) : m_toolbox(toolbox) {}

CToolboxPanel::~CToolboxPanel() = default;

void CToolboxPanel::SetSize(float width, float height) {
  m_width = width;
  m_height = height;
  Measuring m;
  const RectF list = GetListRect();
  m_list.SetClientSize(list.Width, list.Height, m.g.get());
}

void CToolboxPanel::Sync() {
  Measuring m;
  m_list.SetItems(m_toolbox.GetShownItems(), m.g.get());
  if (CGOToolboxItem* selected = m_toolbox.GetSelectedItem())
    m_list.ScrollIntoView(*selected, false);
  else if (m_toolbox.GetShownItems().empty())
    m_list.SetScroll(0);
}

RectF CToolboxPanel::GetKindButtonRect(int index) const { return RectF(6 + index * 26.0f, 34, 22, 22); }

RectF CToolboxPanel::GetSortButtonRect(int mode) const { return RectF(m_width - 6 - (4 - mode) * 26.0f, 34, 22, 22); }

bool CToolboxPanel::Click(PointF point) {
  static const unsigned kinds[3] = {kKindPrimitive, kKindNoGui, kKindGui};
  for (int k = 0; k < 3; ++k)
    if (Inside(GetKindButtonRect(k), point)) {
      // Kinds are toggled; with none checked every kind shows.
      // (The mask is the toolbox's; the panel only flips its bits.)
      m_toolbox.SetKindMask(m_toolbox.GetKindMask() ^ kinds[k]);
      m_toolbox.ApplyFilter(true);
      return true;
    }
  for (int mode = 0; mode < 4; ++mode)
    if (Inside(GetSortButtonRect(mode), point)) {
      m_toolbox.SetSortMode(mode);
      m_toolbox.ApplyFilter(true);
      return true;
    }
  if (Inside(GetSearchRect(), point)) {
    m_toolbox.ActivateSearch();
    return true;
  }
  const RectF list = GetListRect();
  if (!Inside(list, point)) return false;
  const PointF at(point.X - list.X, point.Y - list.Y);
  CGOToolboxItem* row = m_list.ItemAt(at);
  if (!row) return false;
  CGraphicsObj* hit = row->HitTest(PointF(at.X, at.Y - static_cast<float>(static_cast<int>(m_list.GetScroll()))));
  if (hit == &row->GetFavoriteButton()) {
    m_toolbox.ToggleFavorite(*row);
    return true;
  }
  m_toolbox.SelectItem(row);
  m_toolbox.RedrawItems();
  return true;
}

bool CToolboxPanel::Wheel(PointF point, int delta) {
  if (!Inside(GetListRect(), point)) return false;
  return m_list.ScrollBy(delta / 120.0f * 21 * 3) != 0;
}

void CToolboxPanel::Draw(Gdiplus::Graphics* g) {
  Gdiplus::SolidBrush background(Ui(UiStyleIds::ColorToolboxSearchBackground));
  g->FillRectangle(&background, RectF(0, 0, m_width, 60));
  CSmoothingOnScope smooth(g, true);
  // The search field: its text, or the placeholder.
  const RectF field = GetSearchRect();
  const bool active = m_toolbox.IsSearchActive();
  Gdiplus::SolidBrush fieldFill(Ui(active ? UiStyleIds::ColorToolboxSearchFieldActiveBackground : UiStyleIds::ColorToolboxSearchFieldBackground));
  FillRoundRect(g, &fieldFill, field, 8);
  Gdiplus::Pen fieldBorder(Ui(active ? UiStyleIds::ColorToolboxSearchFieldActiveBorder : UiStyleIds::ColorToolboxSearchFieldBorder), 1);
  DrawRoundRect(g, &fieldBorder, field, 8);
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kSearchFont, 11));
  const CString text = m_toolbox.GetSearchText();
  const RectF textRect(field.X + 8, field.Y, field.Width - 16, field.Height);
  if (text.IsEmpty() && !active)
    DrawTextInRect(g, textRect, "Search", font.get(), Ui(UiStyleIds::ColorToolboxSearchFieldPlaceholder),
                   Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
  else
    DrawTextInRect(g, textRect, active ? text + "|" : text, font.get(), Ui(UiStyleIds::ColorToolboxSearchFieldActiveText),
                   Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
  // The kind buttons: checked while their kind is in the mask.
  Gdiplus::SolidBrush row(Ui(UiStyleIds::ColorToolboxFilterBackground));
  g->FillRectangle(&row, GetButtonsRect());
  static const unsigned kinds[3] = {kKindPrimitive, kKindNoGui, kKindGui};
  static const char* kindTexts[3] = {"C", "M", "P"};
  for (int k = 0; k < 3; ++k) {
    const RectF r = GetKindButtonRect(k);
    const bool on = (m_toolbox.GetKindMask() & kinds[k]) != 0;
    Gdiplus::SolidBrush fill(Ui(on ? UiStyleIds::ColorToolboxFilterBtnTypeSelBackground : UiStyleIds::ColorToolboxFilterBtnTypeBackground));
    FillRoundRect(g, &fill, r, 6);
    Gdiplus::Pen border(Ui(on ? UiStyleIds::ColorToolboxFilterBtnTypeSelBorder : UiStyleIds::ColorToolboxFilterBtnTypeBorder), 1);
    DrawRoundRect(g, &border, r, 6);
    DrawTextInRect(g, r, kindTexts[k], font.get(), Ui(UiStyleIds::ColorToolboxListText), Gdiplus::StringAlignmentCenter,
                   Gdiplus::StringAlignmentCenter, false);
  }
  // The sort buttons: alphabetic, favourites (a star), recent, most used.
  static const int fills[4] = {UiStyleIds::ColorToolboxSearchAlphabeticBtnFill, UiStyleIds::ColorToolboxSearchFavBtnFill,
                               UiStyleIds::ColorToolboxSearchRecentBtnFill, UiStyleIds::ColorToolboxSearchMostUsedBtnFill};
  static const char* sortTexts[4] = {"A", "", "R", "#"};
  for (int mode = 0; mode < 4; ++mode) {
    const RectF r = GetSortButtonRect(mode);
    const int state = m_toolbox.GetSortMode() == mode ? 4 : 0;  // the down entries for the chosen order
    Gdiplus::SolidBrush fill(Ui(fills[mode] + state));
    FillRoundRect(g, &fill, r, 6);
    Gdiplus::Pen line(Ui(fills[mode] + 1 + state), 1);
    DrawRoundRect(g, &line, r, 6);
    if (mode == kSortFavourites) {
      CGOIconFavorite star(RectF(r.X + 4, r.Y + 4, r.Width - 8, r.Height - 8));
      star.m_outline = Ui(fills[mode] + 1 + state);
      star.Draw(g, 1, PointF(0, 0));
    } else {
      DrawTextInRect(g, r, sortTexts[mode], font.get(), Ui(fills[mode] + 1 + state), Gdiplus::StringAlignmentCenter,
                     Gdiplus::StringAlignmentCenter, false);
    }
  }
  const RectF list = GetListRect();
  const Gdiplus::GraphicsState saved = g->Save();
  g->TranslateTransform(list.X, list.Y);
  g->SetClip(RectF(0, 0, list.Width, list.Height));
  m_list.DrawList(g);
  g->Restore(saved);
}
