/*
 * Keeps the toolbox's rows stacked in list pixels, starting at 0, and shows them through a scroll
 * offset that is zero or negative. Relayout places the rows and derives the counter badge, the
 * thumb size and the scroll limit, so it has to run after the rows, the size or the preview scale
 * change. Scrolling by ScrollBy, ScrollIntoView or SetThumbTop ends in UpdateVisibleItems, which
 * loads previews near the view and unloads modules far from it; a bare SetScroll does not. Drawing
 * and hit testing both cut the offset to whole pixels, so a click lands on the row seen there.
 */
#include "toolbox/ToolboxList.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "platform/gdiplus/Gdiplus.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/ToolboxItem.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {


// The font of the list's own texts.
constexpr unsigned kListFont = 29;

// Spans that merely touch do not overlap: 0..21 and 21..42 share a length of 0, which is below the
// threshold.
bool ToolboxListOverlaps(float a0, float a1, float b0, float b1) { return std::min(a1, b1) - std::max(a0, b0) > 1.1920929e-7f; }

}  // namespace

void CToolboxItemList::SetItems(const std::vector<CGOToolboxItem*>& items, Gdiplus::Graphics* measuring) {
  // The old rows are set aside so that, once the new ones are placed, those that dropped out can
  // unload their modules.
  const std::vector<CGOToolboxItem*> old = std::move(m_items);
  m_items = items;
  for (CGOToolboxItem* row : m_items) row->SetHover(false);
  Relayout(measuring);
  UpdateVisibleItems();
  for (CGOToolboxItem* row : old)
    if (row->GetEntry() && std::find(m_items.begin(), m_items.end(), row) == m_items.end()) row->GetEntry()->UnloadModule();
}

void CToolboxItemList::SetClientSize(float width, float height, Gdiplus::Graphics* measuring) {
  m_width = width;
  m_height = height;
  Relayout(measuring);
}

void CToolboxItemList::Relayout(Gdiplus::Graphics* measuring) {
  const float W = m_width, H = m_height;
  // The counter badge: its text's size plus a margin, at the top right while there is room.
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kListFont, 9));
  const RectF m = MeasureTextInWidth(measuring, FormatString("%zu", m_items.size()), font.get(), 1000);
  const float w = m.Width + 8, h = m.Height + 2;
  // The badge ends 25 pixels before the right edge, clear of the 10-pixel scroll bar. At width 200
  // with a text 12 wide, w is 20 and a is 155; at width 55 a is 10 and the badge is hidden.
  const float a = W - w - 25;
  m_counterVisible = a > 10;
  m_counterRect = RectF(a, 0, w, h);
  float y = 0;
  for (CGOToolboxItem* row : m_items) {
    row->Layout(measuring, PointF(0, y), W, m_previewScale);
    y += row->GetRect().Height;
  }
  m_total = y;
  // The share of the list that fits the window: 300 of 1200 pixels gives 0.25. A result of 1 means
  // all rows fit, and no scroll bar is drawn.
  m_thumb = m_total > 0 ? std::clamp(H / m_total, 0.0f, 1.0f) : 1.0f;
  // The limit may have moved with the new heights, so the old offset is clamped again.
  SetScroll(m_scroll);
}

float CToolboxItemList::GetMinimumScroll() const {
  if (m_items.empty()) return 0;
  const RectF last = m_items.back()->GetRect();
  // With a window of 300 and the last row ending at 1200 this is -900. A list shorter than the
  // window gives 0, which also keeps the clamp in SetScroll valid.
  return std::min(m_height - (last.Y + last.Height), 0.0f);
}

void CToolboxItemList::SetScroll(float offset) { m_scroll = std::clamp(offset, GetMinimumScroll(), 0.0f); }

float CToolboxItemList::ScrollBy(float amount) {
  if (amount == 0 || m_items.empty()) return 0;
  const float old = m_scroll;
  SetScroll(old + amount);
  UpdateVisibleItems();
  // The distance really moved, 0 at either end of the list, which callers use to tell whether
  // anything changed.
  return m_scroll - old;
}

float CToolboxItemList::TargetScroll(const CGOToolboxItem& row) const {
  const RectF r = row.GetRect();
  // With the scroll at -100, a row at 50 lies above the view and gives -50. In a window of 300, a
  // row from 400 to 421 lies below and gives -121.
  if (m_scroll + r.Y < 0) return -r.Y;
  if (r.Y + r.Height + m_scroll > m_height) return m_height - (r.Y + r.Height);
  return m_scroll;
}

void CToolboxItemList::ScrollIntoView(const CGOToolboxItem& row, bool stepped, std::vector<float>* steps) {
  const float target = TargetScroll(row);
  const float distance = std::fabs(m_scroll - target);
  if (stepped && distance > 10) {
    const float step = distance / 10;
    float left = distance;
    while (left > 0) {
      // A distance of 200 goes in steps of 20. ScrollBy clamps each step, so the distance actually
      // moved is what gets subtracted.
      const float moved = std::fabs(ScrollBy(std::copysign(std::min(step, left), target - m_scroll)));
      if (steps) steps->push_back(m_scroll);
      left -= moved;
      // A target beyond the scroll limit, or a rest too small to move the offset, would otherwise
      // keep the loop running for ever.
      if (moved < 0.00001f) break;
    }
    return;
  }
  SetScroll(target);
  UpdateVisibleItems();
}

bool CToolboxItemList::IsItemInView(const CGOToolboxItem& row, float margin) const {
  const RectF r = row.GetRect();
  // The margin counts window heights: at height 300, margin 0 tests 0..300 and margin 1 tests
  // -300..600.
  const float shift = std::trunc(m_scroll);
  return ToolboxListOverlaps(r.X, r.X + r.Width, 0, m_width) &&
         ToolboxListOverlaps(r.Y + shift, r.Y + shift + r.Height, -margin * m_height, (margin + 1) * m_height);
}

void CToolboxItemList::UpdateVisibleItems() {
  for (CGOToolboxItem* row : m_items) {
    CModuleFileEntry* entry = row->GetEntry();
    if (!entry) continue;
    if (IsItemInView(*row, 1)) {
      // The picture's size comes from the last layout, so Relayout has to run before this.
      if (row->ShowsPicture()) entry->EnsurePreview(row->GetPictureRect().Width, row->GetPictureRect().Height);
    } else {
      entry->UnloadModule();
    }
  }
}

RectF CToolboxItemList::GetThumbRect() const {
  if (m_thumb >= 1) return RectF();
  const RectF bar = GetScrollBarRect();
  const float minimum = GetMinimumScroll();
  // Both values are negative, so the quotient runs from 0 at the top to 1 at the end. At height
  // 300, thumb size 0.25 and scroll -450 of -900, the thumb is 75 high and its top is at 0.5 * 225
  // = 112.5.
  const float position = minimum < 0 ? std::clamp(m_scroll / minimum, 0.0f, 1.0f) : 0.0f;
  const float thumbHeight = std::max(8.0f, bar.Height * m_thumb);
  return RectF(bar.X + 2, bar.Y + position * (bar.Height - thumbHeight), bar.Width - 4, thumbHeight);
}

bool CToolboxItemList::SetThumbTop(float y) {
  const RectF thumb = GetThumbRect();
  // The inverse of GetThumbRect: a top of 112.5 in a room of 225 gives half of the minimum scroll.
  // When all rows fit the thumb is empty and nothing moves.
  const float room = m_height - thumb.Height;
  if (thumb.Height <= 0 || room <= 0) return false;
  const float old = m_scroll;
  SetScroll(std::clamp(y / room, 0.0f, 1.0f) * GetMinimumScroll());
  if (m_scroll == old) return false;
  UpdateVisibleItems();
  return true;
}

CGOToolboxItem* CToolboxItemList::ItemAt(PointF client) const {
  const PointF at(client.X, client.Y - std::trunc(m_scroll));
  for (CGOToolboxItem* row : m_items) {
    const RectF r = row->GetRect();
    // The right and bottom edges are excluded, so a point on the border of two rows belongs to the
    // lower one.
    if (at.X >= r.X && at.X < r.X + r.Width && at.Y >= r.Y && at.Y < r.Y + r.Height) return row;
  }
  return nullptr;
}

void CToolboxItemList::DrawList(Gdiplus::Graphics* g) {
  Gdiplus::SolidBrush background(UiColour(UiStyleIds::ColorToolboxListBackground));
  g->FillRectangle(&background, RectF(0, 0, m_width, m_height));
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kListFont, 11));
  if (m_items.empty()) {
    CSmoothingOnScope smooth(g, true);
    DrawTextInRect(g, RectF(0, 0, m_width, m_height), m_loadProgress < 1 ? "Loading..." : "<no items>", font.get(),
                   UiColour(UiStyleIds::ColorToolboxListText), Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter,
                   true);
  } else {
    const PointF shift(0, std::trunc(m_scroll));
    CGOToolboxItem* onTop = nullptr;
    bool seen = false;
    for (CGOToolboxItem* row : m_items) {
      if (!IsItemInView(*row, 0)) {
        // Rows are in order from top to bottom, so the first one out of view after a visible one
        // ends the loop.
        if (seen) break;
        continue;
      }
      seen = true;
      if (row->IsChecked())
        onTop = row;
      else
        row->Draw(g, 1, shift);
    }
    // The checked row comes last so that its neighbours cannot paint over its edges.
    if (onTop) onTop->Draw(g, 1, shift);
  }
  if (m_counterVisible) {
    CSmoothingOnScope smooth(g, true);
    Gdiplus::SolidBrush fill(UiColour(UiStyleIds::ColorToolboxListCounterBackground));
    FillRoundRect(g, &fill, m_counterRect, m_counterRect.Height);
    Gdiplus::Pen border(UiColour(UiStyleIds::ColorToolboxListCounterBorder), 1);
    DrawRoundRect(g, &border, m_counterRect, m_counterRect.Height);
    std::unique_ptr<Gdiplus::Font> small(CreateEditorFont(kListFont, 9));
    DrawTextInRect(g, m_counterRect, FormatString("%zu", m_items.size()), small.get(),
                   UiColour(UiStyleIds::ColorToolboxListCounterText), Gdiplus::StringAlignmentCenter,
                   Gdiplus::StringAlignmentCenter, false);
  }
  if (m_thumb < 1) {
    Gdiplus::SolidBrush track(UiColour(UiStyleIds::ColorToolboxListScrollbarTrack));
    g->FillRectangle(&track, GetScrollBarRect());
    Gdiplus::SolidBrush thumb(UiColour(UiStyleIds::ColorToolboxListScrollbarHandle));
    g->FillRectangle(&thumb, GetThumbRect());
  }
  if (m_loadProgress > 0 && m_loadProgress < 1) {
    Gdiplus::SolidBrush progress(UiColour(UiStyleIds::ColorToolboxListProgress));
    g->FillRectangle(&progress, RectF(0, 0, m_width * m_loadProgress, GetUiStyle(UiStyleIds::FloatToolboxListProgress).GetNumber()));
  }
}
