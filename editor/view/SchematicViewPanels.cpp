// The view's navigation: opening modules, the navigator rows (root first, down to the open
// module), the bookmarks, the side panels and the status bar that show them, and the selection
// flash.
#include <algorithm>
#include <chrono>
#include <thread>

#include "editor/view/SchematicView.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"

// The panels are only let go of, not told. The status bar holds a link back to this view, so it is
// detached; the member is cleared first, so a call back into the view during AttachView finds no
// status bar.
CSchematicView::~CSchematicView() {
  m_navigatorPanel = m_bookmarkPanel = nullptr;
  if (IStatusbar* statusbar = m_statusbar) {
    m_statusbar = nullptr;
    statusbar->AttachView(nullptr);
  }
}

void CSchematicView::SetStatusbar(IStatusbar* statusbar) {
  // Setting the same bar again does nothing; a new one is attached first and then given the
  // current zoom, and null just leaves the view without one.
  if (statusbar == m_statusbar) return;
  m_statusbar = statusbar;
  if (!statusbar) return;
  statusbar->AttachView(this);
  statusbar->SetZoom(GetZoom());
}

void CSchematicView::ShowZoomInStatusbar() {
  if (m_statusbar) m_statusbar->SetZoom(GetZoom());
}

void CSchematicView::RefreshPanels(int fromRow, bool relayout) {
  for (IViewportPanel* panel : {m_navigatorPanel, m_bookmarkPanel})
    if (panel) panel->Refresh(fromRow, relayout);
}

void CSchematicView::EnablePanelRefresh() {
  for (IViewportPanel* panel : {m_navigatorPanel, m_bookmarkPanel})
    if (panel) panel->SetRefreshEnabled(true);
}

void CSchematicView::DisablePanelRefresh() {
  for (IViewportPanel* panel : {m_navigatorPanel, m_bookmarkPanel})
    if (panel) panel->SetRefreshEnabled(false);
}

// Returns false, with nothing changed, for a null module or a view without a synth. Opening the
// module that is already open runs through every step again.
bool CSchematicView::OpenModule(CInstCustom* module, bool select) {
  if (!module || !m_synth) return false;
  SessionOf(*m_synth).SetCurrentModule(module);
  // Emptied before the select step below, because SelectFollowedItem appends to the selection.
  ClearSelection();
  ScrollTo(module->GetViewScroll(), false);
  ShowZoomInStatusbar();
  RebuildNavigator(true, true);
  if (m_bookmarkPanel) m_bookmarkPanel->ScrollToCurrent(true);
  // A followed item takes precedence; the child module is only the fallback.
  if (select && !SelectFollowedItem()) {
    // The child module the user came up from, when the navigator still lists it.
    const CItemHandle child = GetNavigatorModule(1, true);
    // The rows are kept while the open module is among them, so the row below may be older than
    // the tree; it is selected only if its parent is still this module.
    if (!child.IsEmpty() && child.GetParent().AsModule() == module) SetSelected(child, true);
  }
  return true;
}

// Opens with select off, so that OpenModule's own fallback can't add a child next to the item
// selected here. An item whose parent is no module gives null, which OpenModule refuses.
bool CSchematicView::OpenParentOf(const CItemHandle& item, bool select) {
  CInstCustom* parent = item.GetParent().AsModule();
  if (!OpenModule(parent, false)) return false;
  if (select && !SelectFollowedItem()) SetSelected(item, true);
  return true;
}

int CSchematicView::GetCurrentNavigatorRow() const {
  const auto at = std::find(m_navigatorRows.begin(), m_navigatorRows.end(), GetOpenModule());
  return at == m_navigatorRows.end() ? -1 : static_cast<int>(at - m_navigatorRows.begin());
}

CItemHandle CSchematicView::GetNavigatorModule(int index, bool relative) const {
  if (relative) {
    const int current = GetCurrentNavigatorRow();
    // Without this test the -1 would count as a row: index 1 would become 0 and return the root.
    if (current < 0) return CItemHandle();
    index += current;
  }
  // With three rows and the current one at 1, relative 1 gives row 2, while relative -2 gives -1
  // and so an empty handle.
  if (index < 0 || index >= static_cast<int>(m_navigatorRows.size())) return CItemHandle();
  return CItemHandle(m_navigatorRows[static_cast<size_t>(index)]);
}

void CSchematicView::RebuildNavigator(bool scrollToCurrent, bool smoothly) {
  if (RunMode() != 0) return;
  CInstCustom* open = GetOpenModule();
  if (!open) {
    m_navigatorRows.clear();
    if (m_navigatorPanel) {
      m_navigatorPanel->Relayout();
      m_navigatorPanel->Refresh(0, false);
    }
    return;
  }
  // Going up keeps the rows: with root, A, B listed, opening A leaves B below it, which is how
  // OpenModule finds the child to select. Opening a module outside the list replaces all rows.
  const bool listed = GetCurrentNavigatorRow() >= 0;
  if (!listed) {
    // Built from the open module upwards, each parent put in front: B, then A B, then root A B.
    std::vector<CInstCustom*> rows;
    // Guarded against a parent chain that loops (a damaged tree): no module is listed twice.
    for (CInstCustom* m = open; m && std::find(rows.begin(), rows.end(), m) == rows.end(); m = m->GetParent())
      rows.insert(rows.begin(), m);
    m_navigatorRows = std::move(rows);
    if (m_navigatorPanel) m_navigatorPanel->Relayout();
  }
  if (!m_navigatorPanel) return;
  if (scrollToCurrent)
    m_navigatorPanel->ScrollToCurrent(smoothly);
  else
    m_navigatorPanel->Refresh(0, false);
}

// Keeps each number and each module in at most one row. Returns false when the handle is no module
// or the module already has this number.
bool CSchematicView::SetBookmark(const CItemHandle& module, int number) {
  CInstCustom* target = module.AsModule();
  if (!target) return false;
  bool removed = false;
  const auto holder = std::find_if(m_bookmarkRows.begin(), m_bookmarkRows.end(),
                                   [&](const CBookmarkRow& row) { return row.number == number; });
  if (holder != m_bookmarkRows.end()) {
    if (holder->module == target) return false;
    // If A holds 3 and B holds 5, giving B number 3 drops A's row here, and B's own row is
    // renumbered below.
    m_bookmarkRows.erase(holder);
    removed = true;
  }
  // Searched only after the erase, which invalidates iterators into the vector.
  const auto own = std::find_if(m_bookmarkRows.begin(), m_bookmarkRows.end(),
                                [&](const CBookmarkRow& row) { return row.module == target; });
  if (own != m_bookmarkRows.end()) {
    own->number = number;
    if (!removed) return true;
  } else {
    m_bookmarkRows.push_back(CBookmarkRow{target, number});
  }
  if (m_bookmarkPanel) m_bookmarkPanel->Relayout();
  return true;
}

bool CSchematicView::GoToBookmark(int number) {
  const auto row = std::find_if(m_bookmarkRows.begin(), m_bookmarkRows.end(),
                                [&](const CBookmarkRow& r) { return r.number == number; });
  if (row == m_bookmarkRows.end()) return false;
  CInstCustom* target = row->module;
  CInstCustom* open = GetOpenModule();
  // From A, the key of B opens B and remembers A; pressed again, it opens A and remembers B, so
  // the key toggles between the two. The old m_previousModule must be read before the next line
  // overwrites it.
  if (target == open && m_previousModule) target = m_previousModule;
  m_previousModule = open;
  return OpenModule(target, true);
}

CString CSchematicView::GetBookmarkKeyText(const CItemHandle& module) const {
  for (const CBookmarkRow& row : m_bookmarkRows)
    if (row.module == module.GetItem()) {
      CString text;
      text.Format("F%d", row.number + 1);
      return text;
    }
  return CString();
}

// Must run while the items and their parents still exist, since the test walks up through
// GetParent.
void CSchematicView::ForgetItems(const std::vector<CInst*>& items) {
  auto named = [&](const CInst* item) { return std::find(items.begin(), items.end(), item) != items.end(); };
  // A deleted module takes the modules inside it along: a row is forgotten when its module or any
  // module above it goes.
  auto inside = [&](CInstCustom* module) {
    for (CInst* m = module; m; m = m->GetParent())
      if (named(m)) return true;
    return false;
  };
  // The sizes before the erasing tell below whether rows went, so a panel is laid out again only
  // when its own list shrank.
  const size_t bookmarks = m_bookmarkRows.size();
  m_bookmarkRows.erase(std::remove_if(m_bookmarkRows.begin(), m_bookmarkRows.end(),
                                      [&](const CBookmarkRow& row) { return inside(row.module); }),
                       m_bookmarkRows.end());
  const size_t rows = m_navigatorRows.size();
  m_navigatorRows.erase(std::remove_if(m_navigatorRows.begin(), m_navigatorRows.end(), inside), m_navigatorRows.end());
  if (m_previousModule && inside(m_previousModule)) m_previousModule = nullptr;
  m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                   [&](const CItemHandle& h) { return named(h.GetItem()); }),
                    m_selection.end());
  if (m_bookmarkPanel && bookmarks != m_bookmarkRows.size()) m_bookmarkPanel->Relayout();
  if (m_navigatorPanel && rows != m_navigatorRows.size()) m_navigatorPanel->Relayout();
}

void CSchematicView::FlashSelection() {
  if (!m_owner || m_selection.empty()) return;
  m_owner->RenderAll();
  // Only the first selected item is flagged, and before the redraw, so that the redraw shows it.
  m_selection.front().m_flag = 1;
  m_owner->Painting().RedrawSelectionArea(0);
  // Holds up the calling thread, so nothing else runs on it until the flash ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Tested again after the redraw and the wait, because front() on an empty vector is undefined.
  // The flag is cleared before the repaint, which then draws the item normally.
  if (!m_selection.empty()) m_selection.front().m_flag = 0;
  m_owner->Repaint(0);
}
