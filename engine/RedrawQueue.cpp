// The redraw queue: requests from any thread, painted on the UI thread through the session's view.
#include "engine/RedrawQueue.h"

#include <algorithm>
#include <cmath>

#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "model/Inst.h"


// Asked anew by each operation, since the session in force and its window can change.
ISchematicView* CRedrawQueue::View() const { return m_session.Get().GetSchematicView(); }

void CRedrawQueue::QueueRedraw(CInst* component, const Gdiplus::RectF& rect, bool merge) {
  ISchematicView* view = View();
  if (!view || !view->IsViewVisible() || m_phases.IsLoading()) return;
  // A null component skips this test and is queued as a request for the whole window.
  if (component && component->IsLocked(false)) return;
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  if (rect.IsEmptyArea()) {
    m_wholeRedraws.insert(component);
    return;
  }
  std::vector<Gdiplus::RectF>& rects = m_partialRedraws[component];
  bool merged = false;
  if (merge) {
    // The new rectangle widens every held one it touches, and the widened ones are not joined with
    // each other. With 0..10 and 20..30 held, 5..25 leaves 0..25 and 5..30.
    for (Gdiplus::RectF& held : rects) {
      if (held.IntersectsWith(rect)) {
        Gdiplus::RectF::Union(held, held, rect);
        merged = true;
      }
    }
  }
  if (!merged) rects.push_back(rect);
}

void CRedrawQueue::ForgetComponent(const std::vector<CInst*>& components) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  for (CInst* component : components) {
    m_wholeRedraws.erase(component);
    m_partialRedraws.erase(component);
    // The session forgets the component under the same lock, so no request for it can be queued in
    // between.
    m_session.Get().Forget(component);
  }
}

bool CRedrawQueue::HasPendingRedraw(CInst* component) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  return m_wholeRedraws.count(component) || m_partialRedraws.count(component);
}

std::vector<Gdiplus::RectF> CRedrawQueue::GetQueuedRects(CInst* component) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  const auto it = m_partialRedraws.find(component);
  return it == m_partialRedraws.end() ? std::vector<Gdiplus::RectF>() : it->second;
}

void CRedrawQueue::FlushRedraws() {
  ISchematicView* view = View();
  // Leaving before the swap keeps the requests for a later flush. Without a view the flush goes
  // on: the queues are emptied and PaintQueuedRedraw drops what they held.
  if (view && (m_redrawSuspendCount > 0 || view->IsPaintingBlocked())) return;
  std::set<CInst*> whole;
  std::map<CInst*, std::vector<Gdiplus::RectF>> partial;
  {
    // Requests that arrive during painting land in the emptied members and wait for the next
    // flush.
    CSingleLock lock(&m_redrawQueueLock, TRUE);
    whole.swap(m_wholeRedraws);
    partial.swap(m_partialRedraws);
  }
  for (CInst* component : whole) PaintQueuedRedraw(component, Gdiplus::RectF());
  for (const auto& [component, rects] : partial)
    for (const Gdiplus::RectF& rect : rects) PaintQueuedRedraw(component, rect);
}

void CRedrawQueue::PaintQueuedRedraw(CInst* component, const Gdiplus::RectF& rect) {
  ISchematicView* view = View();
  // Tested again for each request, as another thread can suspend redraws in the middle of a flush;
  // requests already taken are then dropped.
  if (!view || !view->IsViewVisible() || m_redrawSuspendCount > 0) return;
  if (!component) {
    view->Repaint(true);
    return;
  }
  if (!component->IsInCurrentModule()) return;
  if (rect.IsEmptyArea()) {
    view->RedrawItem(component);
    return;
  }
  const float z = view->GetViewZoom();
  const Gdiplus::PointF o = view->GetViewOffset();
  const float cx = component->GetX(), cy = component->GetY();
  CPixelRect pixels;
  // Left and top are cut down and right and bottom pushed up, so partly covered pixels are painted
  // too. At zoom 7 without offset, 3.5..4.5 units is 24.5..31.5 pixels and becomes 24..32.
  pixels.left = static_cast<int>((rect.X + cx) * z - o.X);
  pixels.top = static_cast<int>((rect.Y + cy) * z - o.Y);
  pixels.right = static_cast<int>((rect.X + rect.Width + cx) * z - o.X + 0.9999f);
  pixels.bottom = static_cast<int>((rect.Y + rect.Height + cy) * z - o.Y + 0.9999f);
  view->RedrawItemRect(component, pixels);
}

void CRedrawQueue::RedrawImmediately(CInst* item, const Gdiplus::RectF* rect, bool flag) {
  ISchematicView* view = View();
  if (!view || m_redrawSuspendCount > 0) return;
  CSingleLock lock(&m_paintLock, TRUE);
  // Tested after the paint lock is taken, because the window may have been hidden during the wait.
  if (!view->IsViewVisible()) return;
  if (!item) {
    view->Repaint(flag);
    return;
  }
  if (!rect) {
    view->RedrawItem(item);
    return;
  }
  const Gdiplus::PointF o = view->GetViewOffset();
  CPixelRect pixels;
  // The rectangle is already zoomed, so only the offset is taken off. The width is rounded by
  // itself, which keeps the size the same wherever the item stands: X 10.4 and width 5.3 give
  // 10..15.
  pixels.left = static_cast<int>(std::lround(rect->X - o.X));
  pixels.top = static_cast<int>(std::lround(rect->Y - o.Y));
  pixels.right = pixels.left + static_cast<int>(std::lround(rect->Width));
  pixels.bottom = pixels.top + static_cast<int>(std::lround(rect->Height));
  view->RedrawItemRect(item, pixels);
}

void CRedrawQueue::RedrawComponentWithMarks(CInst* component, int extraWidth) {
  if (ISchematicView* view = View()) view->RedrawItemWithMarks(component, extraWidth);
}

void CRedrawQueue::AddUiTask(IUiTask* task) {
  if (!task) return;
  CSingleLock lock(&m_uiTaskLock, TRUE);
  m_uiTasks.emplace_back(task);
}

void CRedrawQueue::RunPendingTasks() {
  CSingleLock lock(&m_uiTaskLock, TRUE);
  // Erasing moves the next task into slot i, so i advances only past a task that stays. The lock
  // is held while tasks run, so another thread's AddUiTask waits for them.
  for (size_t i = 0; i < m_uiTasks.size();) {
    if (m_uiTasks[i]->Run())
      m_uiTasks.erase(m_uiTasks.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

