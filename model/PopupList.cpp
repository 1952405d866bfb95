// The pop-up list's rows, placement, highlight and scrolling.
#include "model/PopupList.h"

#include <algorithm>

void CPopupList::SelectText(const CString& text) {
  const auto it = std::find(m_items.begin(), m_items.end(), text);
  if (it == m_items.end()) {
    m_selection = -1;
    return;
  }
  m_selection = static_cast<int>(it - m_items.begin());
  // Half the visible rows go above the match, kept within the scroll range: with 20 items and 8
  // rows, a match at 18 gives 14, limited to 12.
  m_firstVisible = std::max(0, std::min(m_selection - m_visibleRows / 2, std::max(0, GetCount() - m_visibleRows)));
}

CString CPopupList::GetSelectedText() const {
  return m_selection >= 0 && m_selection < GetCount() ? m_items[static_cast<size_t>(m_selection)] : CString();
}

RECT CPopupList::Place(const RECT& field, int tallest, int widest) {
  const int count = GetCount();
  m_visibleRows = std::min(count, m_rowsWanted);
  if (count > 0) m_rowHeight = tallest;
  const int width = std::max<int>(field.right - field.left, widest + (m_visibleRows < count ? 12 : 4));
  int h = m_visibleRows / 2;
  const int s = m_selection;
  if (s >= 0) {
    if (s < h) {
      h = s;
    } else {
      m_firstVisible = std::min(count - m_visibleRows, s - h);
      // Near the end the rows cannot scroll far enough to centre the selection, so the list itself
      // moves up: with 20 items, 8 rows and selection 18, the first row is 12 and h grows from 4
      // to 6.
      if (static_cast<unsigned>(count - s - 1) < static_cast<unsigned>(m_visibleRows - h - 1)) h = s + m_visibleRows - count;
    }
  }
  m_firstVisible = std::max(0, m_firstVisible);
  const LONG top = field.top - h * m_rowHeight;
  return RECT{field.left, top, field.left + width, top + m_rowHeight * m_visibleRows + 2};
}

CPopupList::MoveResult CPopupList::PointerMoved(POINT p, const RECT& r) {
  MoveResult result;
  if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
    // The timer is started or stopped only when the pointer crosses the edge, so further moves on
    // the same side ask for nothing.
    if (!m_inside) result.stopTimer = true;
    m_inside = true;
    if (m_rowHeight != 0) {
      const int row = (p.y - r.top) / m_rowHeight + m_firstVisible;
      if (row != m_selection) {
        m_selection = row;
        result.repaint = true;
      }
    }
    return result;
  }
  if (m_selection != -1) {
    m_selection = -1;
    result.repaint = true;
  }
  if (r.left <= p.x && p.x <= r.right) {
    if (m_inside) result.startTimer = true;
    const int d = (p.y - r.top) / 50;
    // The division drops the fraction, so less than 50 pixels above gives 0, replaced by -1 to
    // keep the list scrolling; 120 pixels above gives -2.
    if (p.y < r.top) m_scrollStep = d != 0 ? d : -1;
    if (p.y > r.bottom) m_scrollStep = d;
  }
  m_inside = false;
  return result;
}

bool CPopupList::TimerTick() {
  // The upper limit keeps the rows filled: 20 items in 8 rows stop at first row 12.
  m_firstVisible = std::min(std::max(0, m_firstVisible + m_scrollStep), std::max(0, GetCount() - m_visibleRows));
  return m_scrollStep != 0;
}
