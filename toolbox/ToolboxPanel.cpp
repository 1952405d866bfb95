/*
 * Lays out the toolbox panel, from the search field through the filter and sort buttons and the
 * tag chips to the scrolling list, and turns mouse input into changes of the toolbox. The filter,
 * sort and search state lives in CToolbox; the panel changes it, calls ApplyFilter and takes the
 * resulting rows over in Sync. Click, Hint and Draw use the same rectangle functions, so what is
 * drawn is also what is hit. The list works in its own coordinates, so points lose the list's
 * origin on the way in and rectangles gain it on the way out.
 */
#include "toolbox/ToolboxPanel.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "catalogue/ConnectorTypes.h"
#include "code/ConnectorTypeIds.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"
#include "editor/controls/EditorIcons.h"
#include "toolbox/Toolbox.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {


constexpr unsigned kSearchFont = 29;

// Right and bottom edges are outside, so an empty rectangle contains no point.
bool ToolboxPanelInside(const RectF& r, PointF p) { return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height; }

// A measuring graphics for layouts outside a draw.
struct Measuring {
  // One pixel is enough because nothing is drawn. The bitmap must stay declared before the
  // graphics, which is built from it and has to be destroyed first.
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
  // The list's height depends on whether a tag row is shown, so it is worked out from the current
  // tags on each call.
  const RectF list = GetListRect();
  m_list.SetClientSize(list.Width, list.Height, m.g.get());
}

// Takes over the toolbox's shown rows after a filter or a change of items. The size is set before
// the rows so that they are laid out at the final list size, and scrolling comes last because it
// needs their positions.
void CToolboxPanel::Sync() {
  // The rows may be new: nothing is hovered until the next move, and the tooltip and status
  // texts of the old hover go.
  m_hoveredRow = nullptr;
  // The part belongs to the hovered row, so the two are forgotten together.
  m_hoveredPart = nullptr;
  if (m_hint) m_hint(CString(), RectF(), CString());
  SetSize(m_width, m_height);  // a tag row may have come or gone
  Measuring m;
  m_list.SetItems(m_toolbox.GetShownItems(), m.g.get());
  if (CGOToolboxItem* selected = m_toolbox.GetSelectedItem())
    m_list.ScrollIntoView(*selected, false);
  else if (m_toolbox.GetShownItems().empty())
    m_list.SetScroll(0);
}

// The order here is the order of the buttons: the index into this list is the one
// GetTypeButtonRect takes in Click, Hint and Draw.
const std::vector<int>& CToolboxPanel::GetFilterTypes() {
  static const std::vector<int> types{ConnectorTypes::Float, ConnectorTypes::Int,     ConnectorTypes::String,
                                      ConnectorTypes::Boolean, ConnectorTypes::Trigger, ConnectorTypes::Midi,
                                      ConnectorTypes::Poly,  ConnectorTypes::Mono};
  return types;
}

// Buttons are 22 wide and 4 apart, so index 2 starts at 6 + 52 = 58.
RectF CToolboxPanel::GetTypeButtonRect(int index) const { return RectF(6 + index * 26.0f, 62, 22, 22); }

std::vector<CString> CToolboxPanel::GetTags() const {
  // The set removes duplicates and sorts. Tags come from every item and not just the shown ones,
  // so a chip does not disappear when the filter hides its rows.
  std::set<std::string> tags;
  for (const auto& item : m_toolbox.GetItems())
    for (const CString& tag : item->GetTags())
      if (!tag.IsEmpty()) tags.insert(tag.str());
  return std::vector<CString>(tags.begin(), tags.end());
}

std::vector<RectF> CToolboxPanel::GetTagChipRects(Gdiplus::Graphics* measuring) const {
  std::vector<RectF> chips;
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kSearchFont, 9));
  float x = 6;
  for (const CString& tag : GetTags()) {
    const RectF m = MeasureTextInWidth(measuring, tag, font.get(), 1000);
    const float w = m.Width + 8;
    // Chips stop at the first that would pass the right margin, so there may be fewer chips than
    // tags. Chip k still belongs to tag k, and callers must loop over the chips and not the tags.
    if (x + w > m_width - 4) break;
    chips.emplace_back(x, 88, w, 18);
    x += w + 4;
  }
  return chips;
}

RectF CToolboxPanel::GetListRect() const {
  // Without tags the list starts where the chips would. With them it starts at 110, which is the
  // chip row's 88 + 18 plus a gap of 4.
  const float top = GetTags().empty() ? 88.0f : 110.0f;
  return RectF(0, top, m_width, m_height > top ? m_height - top : 0);
}

RectF CToolboxPanel::GetKindButtonRect(int index) const { return RectF(6 + index * 26.0f, 34, 22, 22); }

// Counted from the right edge: at width 300, mode 0 starts at 190 and mode 3 at 268.
RectF CToolboxPanel::GetSortButtonRect(int mode) const { return RectF(m_width - 6 - (4 - mode) * 26.0f, 34, 22, 22); }

// Tries the areas from the buttons down to the rows and stops at the first hit. True means that
// the press was used or that the list moved; false also covers taking hold of the thumb, which
// changes nothing until the mouse moves.
bool CToolboxPanel::Click(PointF point) {
  // Cleared first, so a press elsewhere does not leave an earlier row for TakePressedRow to hand
  // out.
  m_pressedRow = nullptr;
  static const unsigned kinds[3] = {kKindPrimitive, kKindNoGui, kKindGui};
  for (int k = 0; k < 3; ++k)
    if (ToolboxPanelInside(GetKindButtonRect(k), point)) {
      // Kinds are toggled; with none checked every kind shows.
      // (The mask is the toolbox's; the panel only flips its bits.)
      m_toolbox.SetKindMask(m_toolbox.GetKindMask() ^ kinds[k]);
      m_toolbox.ApplyFilter(true);
      return true;
    }
  for (int mode = 0; mode < 4; ++mode)
    if (ToolboxPanelInside(GetSortButtonRect(mode), point)) {
      m_toolbox.SetSortMode(mode);
      m_toolbox.ApplyFilter(true);
      return true;
    }
  // Connector types and tags toggle in and out of their filters.
  const auto toggle = [](auto& list, const auto& value) {
    // One press adds the value and the next removes it. It is generic because it serves both type
    // ids and tag texts.
    const auto at = std::find(list.begin(), list.end(), value);
    if (at == list.end())
      list.push_back(value);
    else
      list.erase(at);
  };
  const std::vector<int>& types = GetFilterTypes();
  for (size_t k = 0; k < types.size(); ++k)
    if (ToolboxPanelInside(GetTypeButtonRect(static_cast<int>(k)), point)) {
      // The toggle works on a copy, which goes back through the setter, so the toolbox's own list
      // is not changed behind its back.
      std::vector<int> selected = m_toolbox.GetSelectedConnectorTypes();
      toggle(selected, types[k]);
      m_toolbox.SetSelectedConnectorTypes(selected);
      m_toolbox.ApplyFilter(true);
      return true;
    }
  {
    Measuring m;
    // The chips' widths depend on their texts, so they are measured again here to find what was
    // hit.
    const std::vector<RectF> chips = GetTagChipRects(m.g.get());
    const std::vector<CString> tags = GetTags();
    for (size_t k = 0; k < chips.size(); ++k)
      if (ToolboxPanelInside(chips[k], point)) {
        std::vector<CString> selected = m_toolbox.GetSelectedTags();
        toggle(selected, tags[k]);
        m_toolbox.SetSelectedTags(selected);
        m_toolbox.ApplyFilter(true);
        return true;
      }
  }
  if (ToolboxPanelInside(GetSearchRect(), point)) {
    m_toolbox.ActivateSearch();
    return true;
  }
  const RectF list = GetListRect();
  if (!ToolboxPanelInside(list, point)) return false;
  const PointF at(point.X - list.X, point.Y - list.Y);
  // Tested before the rows, because these are laid out at the full list width and run beneath the
  // bar.
  if (m_list.GetThumbSize() < 1 && ToolboxPanelInside(m_list.GetScrollBarRect(), at)) {
    // The thumb is taken where it was pressed; beside it the list moves a page.
    const RectF thumb = m_list.GetThumbRect();
    if (at.Y >= thumb.Y && at.Y < thumb.Y + thumb.Height) {
      // The distance from the thumb's top to the press is kept so that the thumb does not jump.
      // With the top at 112.5 and a press at 130 it is 17.5, which Move subtracts from each later
      // position.
      m_thumbGrab = at.Y - thumb.Y;
      return false;
    }
    // Scroll offsets are negative downwards, so a press above the thumb adds a page and one below
    // it subtracts a page.
    return m_list.ScrollBy(at.Y < thumb.Y ? list.Height : -list.Height) != 0;
  }
  CGOToolboxItem* row = m_list.ItemAt(at);
  if (!row) return false;
  // The scroll is cut to whole pixels as in ItemAt, so the row and its parts are tested at the
  // same point.
  CGraphicsObj* hit = row->HitTest(PointF(at.X, at.Y - static_cast<float>(static_cast<int>(m_list.GetScroll()))));
  // Both buttons are handled before the selection, so pressing one neither selects the row nor
  // marks it as pressed for a drag.
  if (hit == &row->GetFavoriteButton()) {
    m_toolbox.ToggleFavorite(*row);
    return true;
  }
  if (hit == &row->GetAddTagButton()) {
    if (m_editTags) {
      const RectF r = GetRowRect(*row);
      // The editor's place along the row's bottom: a row at (0, 100) of 200 by 60 gives x 2, y
      // 139, width 186 and height 20. It ends 12 pixels before the row's right edge, clear of the
      // scroll bar.
      m_editTags(*row, RectF(r.X + 2, r.Y + r.Height - 21, r.Width - 14, 20));
    }
    return true;
  }
  m_toolbox.SelectItem(row);
  m_pressedRow = row;
  m_toolbox.RedrawItems();
  return true;
}

// Hands the pressed row out once: the member is cleared, so a second call gives null until another
// row is pressed.
CGOToolboxItem* CToolboxPanel::TakePressedRow() {
  CGOToolboxItem* row = m_pressedRow;
  m_pressedRow = nullptr;
  // A row the list no longer shows is not dragged.
  const auto& shown = m_toolbox.GetShownItems();
  // The stored pointer is only compared with the shown rows and not followed, so it does not
  // matter here whether its row still exists.
  return std::find(shown.begin(), shown.end(), row) != shown.end() ? row : nullptr;
}

RectF CToolboxPanel::GetRowRect(const CGOToolboxItem& row) const {
  const RectF list = GetListRect(), r = row.GetRect();
  // The scroll is cut to whole pixels as in drawing, so the rectangle matches the row on screen.
  return RectF(list.X + r.X, list.Y + r.Y + std::trunc(m_list.GetScroll()), r.Width, r.Height);
}

RectF CToolboxPanel::GetThumbRect() const {
  RectF thumb = m_list.GetThumbRect();
  const RectF list = GetListRect();
  // An empty thumb means that all rows fit; it is left unshifted so that it stays an empty
  // rectangle at the origin.
  if (thumb.Height > 0) {
    thumb.X += list.X;
    thumb.Y += list.Y;
  }
  return thumb;
}

bool CToolboxPanel::Release() {
  // 0 is a valid grab, a press on the very top of the thumb, so a negative value stands for no
  // grab.
  const bool held = m_thumbGrab >= 0;
  m_thumbGrab = -1;
  return held;
}

// Handles a thumb drag or, without one, moves the hover and its hint. True means that the scroll
// or some hover state changed.
bool CToolboxPanel::Move(PointF point, UINT flags) {
  const RectF list = GetListRect();
  if (m_thumbGrab >= 0) {
    // While the thumb is held it takes every move, wherever the pointer is, and hover stays as it
    // was.
    if (flags & MK_LBUTTON) return m_list.SetThumbTop(point.Y - list.Y - m_thumbGrab);
    // The button is up although Release did not end the drag, so the grab is dropped here and the
    // move counts as plain hovering.
    m_thumbGrab = -1;
  }
  // A row of the list and its part under the point (none over the scroll bar).
  CGOToolboxItem* row = nullptr;
  CGraphicsObj* part = nullptr;
  if (ToolboxPanelInside(list, point)) {
    const PointF at(point.X - list.X, point.Y - list.Y);
    if (m_list.GetThumbSize() >= 1 || !ToolboxPanelInside(m_list.GetScrollBarRect(), at)) {
      row = m_list.ItemAt(at);
      if (row) part = row->HitTest(PointF(at.X, at.Y - std::trunc(m_list.GetScroll())));
    }
  }
  bool changed = false;
  const auto& shown = m_list.GetItems();
  // Must come before the hover is cleared below, because a row that has left the list must not be
  // called any more.
  if (m_hoveredRow && std::find(shown.begin(), shown.end(), m_hoveredRow) == shown.end()) m_hoveredRow = nullptr;
  if (m_hoveredRow && m_hoveredRow != row) {
    // SetHover stands before the "||" on purpose: the other way round, a true "changed" would skip
    // the call and leave a part highlighted.
    changed = m_hoveredRow->SetHover(false) || changed;
    changed = m_hoveredRow->GetFavoriteButton().SetHover(false) || changed;
    changed = m_hoveredRow->GetAddTagButton().SetHover(false) || changed;
  }
  if (row) {
    changed = row->SetHover(true) || changed;
    // Each button is lit only when it is the part that was hit, so moving from one to the other
    // clears the first.
    changed = row->GetFavoriteButton().SetHover(part == &row->GetFavoriteButton()) || changed;
    changed = row->GetAddTagButton().SetHover(part == &row->GetAddTagButton()) || changed;
  }
  m_hoveredRow = row;
  m_hoveredPart = part;
  Hint(point, row, part);
  return changed;
}

// Sends one text, its rectangle and a status line for whatever lies under the point. Rows come
// first, then the buttons and the search field; anything else, tag chips included, sends empty
// values that clear the old hint.
void CToolboxPanel::Hint(PointF point, CGOToolboxItem* row, CGraphicsObj* part) {
  if (!m_hint) return;
  if (row) {
    const RectF r = GetRowRect(*row);
    if (part == &row->GetFavoriteButton()) {
      const RectF b = part->GetRect();
      // The button's Y is in list pixels like the row's, so the row's own Y is taken off and the
      // row's place on the panel added. A button at 215 in a row at 210 whose top shows at 150
      // lands at 155.
      m_hint(row->IsFavorite() ? "Remove from favourites" : "Add to favourites", RectF(r.X + b.X, r.Y + b.Y - row->GetRect().Y, b.Width, b.Height),
             row->GetName());
      return;
    }
    if (part == &row->GetAddTagButton()) {
      const RectF b = part->GetRect();
      m_hint("Edit tags", RectF(r.X + b.X, r.Y + b.Y - row->GetRect().Y, b.Width, b.Height), row->GetName());
      return;
    }
    // The name as the title, the description or help text below it.
    CString about = row->GetEntry() ? row->GetHelpText() : row->GetDescription();
    about.Trim();
    const CString shortcut = row->GetShortcutText();
    // The line break joins only when there is text below the name.
    m_hint(about.IsEmpty() ? row->GetName() : row->GetName() + "\n" + about, r,
           row->GetKindName() + (shortcut.IsEmpty() ? CString() : " (" + shortcut + ")"));
    return;
  }
  static const char* const kKindTips[3] = {"Components", "Modules without a front panel", "Modules with a front panel"};
  for (int k = 0; k < 3; ++k)
    if (ToolboxPanelInside(GetKindButtonRect(k), point)) return m_hint(kKindTips[k], GetKindButtonRect(k), "Show only these kinds");
  static const char* const kSortTips[4] = {"By name", "Favourites first", "Recently used first", "Most used first"};
  for (int mode = 0; mode < 4; ++mode)
    if (ToolboxPanelInside(GetSortButtonRect(mode), point)) return m_hint(kSortTips[mode], GetSortButtonRect(mode), "Sort the list");
  const std::vector<int>& types = GetFilterTypes();
  for (size_t k = 0; k < types.size(); ++k) {
    const RectF r = GetTypeButtonRect(static_cast<int>(k));
    if (ToolboxPanelInside(r, point)) return m_hint(GetConnectorTypeName(types[k]), r, "Show only items with this connector type");
  }
  if (ToolboxPanelInside(GetSearchRect(), point)) return m_hint("Search", GetSearchRect(), "Type to search the toolbox (Space)");
  m_hint(CString(), RectF(), CString());
}

bool CToolboxPanel::Wheel(PointF point, int delta) {
  if (!ToolboxPanelInside(GetListRect(), point)) return false;
  // One wheel notch is 120 units and moves 63 pixels. A positive delta raises the offset towards
  // 0, which is up the list.
  return m_list.ScrollBy(delta / 120.0f * 21 * 3) != 0;
}

// Paints from the top down, so later strips cover earlier ones, and reads the state from the
// toolbox on each call. The list comes last, inside its own clip.
void CToolboxPanel::Draw(Gdiplus::Graphics* g) {
  Gdiplus::SolidBrush background(UiColour(UiStyleIds::ColorToolboxSearchBackground));
  g->FillRectangle(&background, RectF(0, 0, m_width, 60));
  CSmoothingOnScope smooth(g, true);
  // The search field: its text, or the placeholder.
  const RectF field = GetSearchRect();
  const bool active = m_toolbox.IsSearchActive();
  Gdiplus::SolidBrush fieldFill(UiColour(active ? UiStyleIds::ColorToolboxSearchFieldActiveBackground : UiStyleIds::ColorToolboxSearchFieldBackground));
  FillRoundRect(g, &fieldFill, field, 8);
  Gdiplus::Pen fieldBorder(UiColour(active ? UiStyleIds::ColorToolboxSearchFieldActiveBorder : UiStyleIds::ColorToolboxSearchFieldBorder), 1);
  DrawRoundRect(g, &fieldBorder, field, 8);
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kSearchFont, 11));
  const CString text = m_toolbox.GetSearchText();
  const RectF textRect(field.X + 8, field.Y, field.Width - 16, field.Height);
  if (text.IsEmpty() && !active)
    DrawTextInRect(g, textRect, "Search", font.get(), UiColour(UiStyleIds::ColorToolboxSearchFieldPlaceholder),
                   Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
  else {
    // Selected (Ctrl+A), the text stands on the selection colour of the tag chips.
    if (active && m_toolbox.IsSearchTextSelected()) {
      // The bar behind selected text is as wide as the text but no wider than the field, so a long
      // search does not spill out of it.
      const RectF measured = MeasureTextInWidth(g, text, font.get(), textRect.Width);
      Gdiplus::SolidBrush selection(UiColour(UiStyleIds::ColorToolboxTagsTagSelectedBackground));
      const float width = std::min(measured.Width, textRect.Width);
      g->FillRectangle(&selection, RectF(textRect.X, field.Y + 4, width, field.Height - 8));
    }
    DrawTextInRect(g, textRect, active ? text + "|" : text, font.get(), UiColour(UiStyleIds::ColorToolboxSearchFieldActiveText),
                   Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
  }
  // The kind buttons: checked while their kind is in the mask (normal, then selected entries).
  Gdiplus::SolidBrush row(UiColour(UiStyleIds::ColorToolboxFilterBackground));
  // Covers the search strip from 32 down and reaches to the top of the list, so it grows by itself
  // when a tag row appears.
  g->FillRectangle(&row, RectF(0, 32, m_width, GetListRect().Y - 32));
  static const unsigned kinds[3] = {kKindPrimitive, kKindNoGui, kKindGui};
  static const int kindStyles[3] = {UiStyleIds::ColorToolboxFilterBtnPrimBackground, UiStyleIds::ColorToolboxFilterBtnNoGuiBackground,
                                    UiStyleIds::ColorToolboxFilterBtnGuiBackground};
  static const char* kindTexts[3] = {"C", "M", "P"};
  for (int k = 0; k < 3; ++k) {
    const RectF r = GetKindButtonRect(k);
    // A checked button uses the fourth entry of each group of five: background at base + 3, border
    // at base + 8 and text at base + 13.
    const int state = (m_toolbox.GetKindMask() & kinds[k]) != 0 ? 3 : 0;
    // Each family: 5 backgrounds, 5 borders, 5 icon colours.
    Gdiplus::SolidBrush fill(UiColour(kindStyles[k] + state));
    FillRoundRect(g, &fill, r, 6);
    Gdiplus::Pen border(UiColour(kindStyles[k] + 5 + state), 1);
    DrawRoundRect(g, &border, r, 6);
    DrawTextInRect(g, r, kindTexts[k], font.get(), UiColour(kindStyles[k] + 10 + state), Gdiplus::StringAlignmentCenter,
                   Gdiplus::StringAlignmentCenter, false);
  }
  // The connector-type buttons: the type's symbol, faded until selected.
  const std::vector<int>& types = GetFilterTypes();
  const std::vector<int>& selectedTypes = m_toolbox.GetSelectedConnectorTypes();
  for (size_t k = 0; k < types.size(); ++k) {
    const RectF r = GetTypeButtonRect(static_cast<int>(k));
    const bool on = std::find(selectedTypes.begin(), selectedTypes.end(), types[k]) != selectedTypes.end();
    const int state = on ? 3 : 0;
    Gdiplus::SolidBrush fill(UiColour(UiStyleIds::ColorToolboxFilterBtnTypeBackground + state));
    FillRoundRect(g, &fill, r, 6);
    Gdiplus::Pen border(UiColour(UiStyleIds::ColorToolboxFilterBtnTypeBorder + state), 1);
    DrawRoundRect(g, &border, r, 6);
    CGOIconConnector icon(types[k], RectF(r.X + 3, r.Y + 3, r.Width - 6, r.Height - 6), true);
    // Opacity and desaturation are picked with the same offset as the colours, so their style
    // entries must keep the same order of states.
    icon.m_opacity = GetUiStyle(UiStyleIds::FloatToolboxFilterBtnTypeAlpha + state).GetNumber();
    icon.m_desaturation = GetUiStyle(UiStyleIds::FloatToolboxFilterBtnTypeDesat + state).GetNumber();
    icon.Draw(g, 1, PointF(0, 0));
  }
  // The tag chips.
  const std::vector<CString> tags = GetTags();
  const std::vector<RectF> chips = GetTagChipRects(g);
  std::unique_ptr<Gdiplus::Font> small(CreateEditorFont(kSearchFont, 9));
  const std::vector<CString>& selectedTags = m_toolbox.GetSelectedTags();
  for (size_t k = 0; k < chips.size(); ++k) {
    const bool on = std::find(selectedTags.begin(), selectedTags.end(), tags[k]) != selectedTags.end();
    // Three consecutive entries are used from the base: background, border and text. Both chip
    // families have to keep that order.
    const int base = on ? UiStyleIds::ColorToolboxTagsTagSelectedBackground : UiStyleIds::ColorToolboxTagsTagBackground;
    Gdiplus::SolidBrush fill(UiColour(base));
    FillRoundRect(g, &fill, chips[k], 8);
    Gdiplus::Pen border(UiColour(base + 1), 1);
    DrawRoundRect(g, &border, chips[k], 8);
    DrawTextInRect(g, chips[k], tags[k], small.get(), UiColour(base + 2), Gdiplus::StringAlignmentCenter,
                   Gdiplus::StringAlignmentCenter, false);
  }
  // The sort buttons: alphabetic, favourites (a star), recent, most used.
  static const int fills[4] = {UiStyleIds::ColorToolboxSearchAlphabeticBtnFill, UiStyleIds::ColorToolboxSearchFavBtnFill,
                               UiStyleIds::ColorToolboxSearchRecentBtnFill, UiStyleIds::ColorToolboxSearchMostUsedBtnFill};
  static const char* sortTexts[4] = {"A", "", "R", "#"};
  for (int mode = 0; mode < 4; ++mode) {
    const RectF r = GetSortButtonRect(mode);
    // Here fill and line entries lie next to each other, so the chosen order uses base + 4 for the
    // fill and base + 5 for the line, text or star outline.
    const int state = m_toolbox.GetSortMode() == mode ? 4 : 0;  // the down entries for the chosen order
    Gdiplus::SolidBrush fill(UiColour(fills[mode] + state));
    FillRoundRect(g, &fill, r, 6);
    Gdiplus::Pen line(UiColour(fills[mode] + 1 + state), 1);
    DrawRoundRect(g, &line, r, 6);
    if (mode == kSortFavourites) {
      CGOIconFavorite star(RectF(r.X + 4, r.Y + 4, r.Width - 8, r.Height - 8));
      star.m_outline = UiColour(fills[mode] + 1 + state);
      star.Draw(g, 1, PointF(0, 0));
    } else {
      DrawTextInRect(g, r, sortTexts[mode], font.get(), UiColour(fills[mode] + 1 + state), Gdiplus::StringAlignmentCenter,
                     Gdiplus::StringAlignmentCenter, false);
    }
  }
  const RectF list = GetListRect();
  // The list draws from its own origin. The clip is set after the shift, so it is in list
  // coordinates, and it keeps half-scrolled rows from painting over the buttons above. Restoring
  // the state undoes both for whatever is drawn next.
  const Gdiplus::GraphicsState saved = g->Save();
  g->TranslateTransform(list.X, list.Y);
  g->SetClip(RectF(0, 0, list.Width, list.Height));
  m_list.DrawList(g);
  g->Restore(saved);
}
