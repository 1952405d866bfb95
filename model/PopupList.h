// CPopupList: what the pop-up list of a front panel's selector holds and decides, in pixels, apart
// from its window: the items, the rows it shows, the row over which it opens, the highlighted
// row as the pointer moves, the scrolling while the pointer is held above or below it, and
// whether the release picks. The window layer shows it (IPanelControls::OpenList) and feeds it
// the pointer and its 100 ms timer; the selector component (TypeIds::GuiPopupList) owns it.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/Window.h"

class CPopupList {
 public:
  // Colours as red | green << 8 | blue << 16.
  static constexpr DWORD kBack = 0xFFFFFF, kSelectedBack = 0xC36932, kText = 0, kSelectedText = 0xFFFFFF;

  void SetItems(const std::vector<CString>& items) { m_items = items; }
  const std::vector<CString>& GetItems() const { return m_items; }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  void SetRowsWanted(int rows) { m_rowsWanted = rows; }
  void SetSelection(int index) { m_selection = index; }
  int GetSelection() const { return m_selection; }
  int GetFirstVisible() const { return m_firstVisible; }
  int GetVisibleRows() const { return m_visibleRows; }
  int GetRowHeight() const { return m_rowHeight; }
  int GetScrollStep() const { return m_scrollStep; }
  bool IsInside() const { return m_inside; }

  // Highlights the first item equal to the text and scrolls it towards the middle; -1 when none.
  void SelectText(const CString& text);
  // The selected item's text; empty when the selection is not an item.
  CString GetSelectedText() const;
  // Where the window goes for a field rectangle (screen pixels), given the tallest and widest
  // item in the list's font: as many rows as wanted (at most the items), the selected row over
  // the field. Sets the visible rows, the row height and the first visible row.
  RECT Place(const RECT& field, int tallest, int widest);

  // What a pointer move (screen pixels) over the window at `window` did.
  struct MoveResult {
    bool repaint = false, startTimer = false, stopTimer = false;
  };
  MoveResult PointerMoved(POINT p, const RECT& window);
  // One tick of the timer: scrolls by the step within the items; true when it moved.
  bool TimerTick();

  DWORD back = kBack, selectedBack = kSelectedBack, text = kText, selectedText = kSelectedText;

 private:
  std::vector<CString> m_items;
  int m_rowHeight = 0;
  int m_rowsWanted = 8;
  int m_visibleRows = 8;
  int m_firstVisible = 0;
  int m_selection = -1;
  bool m_inside = true;
  int m_scrollStep = 0;
};
