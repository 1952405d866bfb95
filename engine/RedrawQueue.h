// CRedrawQueue: the redraw requests of one engine and the painting of them. Components ask for
// redraws from any thread; the schematic window's timer drains the queues on the UI thread and
// paints each queued component once however many requests arrived, copying the queues under the
// lock and painting outside it so that requesters never wait for painting. With them the paint
// lock, the redraw suspension and the pending UI tasks.
//
// The engine owns one (CSynth::Redraws()); it paints through the editor session's schematic
// view. The component model reaches it with RedrawsOf(engine).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/SchematicViewFace.h"
#include "platform/Mutex.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CEditorSessionHolder;
class CEnginePhases;
class CInst;
class CSynth;

class CRedrawQueue {
 public:
  CRedrawQueue(CEnginePhases& phases, const CEditorSessionHolder& session) : m_phases(phases), m_session(session) {}
  CRedrawQueue(const CRedrawQueue&) = delete;
  CRedrawQueue& operator=(const CRedrawQueue&) = delete;

  // Held around painting and GUI-state changes.
  CMutex& GetPaintLock() { return m_paintLock; }
  // While above 0 redraw requests are dropped and nothing is painted. The engine's SuspendEngine
  // and ResumeEngine raise and lower it, and so does the owner around loading and bulk changes.
  // Host threads change it while the window's timers read it on the UI thread.
  int GetRedrawSuspendCount() const { return m_redrawSuspendCount.load(std::memory_order_relaxed); }
  void SuspendRedraw() { m_redrawSuspendCount.fetch_add(1, std::memory_order_relaxed); }
  // Lowers the count; never below 0.
  void ResumeRedraw() {
    int count = m_redrawSuspendCount.load(std::memory_order_relaxed);
    while (count > 0 && !m_redrawSuspendCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
  }
  // Records a redraw of the component from any thread: whole when the rectangle is empty, else
  // the rectangle (schematic units relative to the component), merged into the rectangles it
  // overlaps when asked. Ignored without a visible schematic window, while loading and for
  // removed components. A null component stands for the whole window.
  void QueueRedraw(CInst* component, const Gdiplus::RectF& rect, bool merge = false);
  // Drops the pending redraw requests of the listed components; the editor session forgets them
  // too (IEditorSession::Forget).
  void ForgetComponent(const std::vector<CInst*>& components);
  bool HasPendingRedraw(CInst* component);
  // The rectangles queued for a component (tests and diagnostics).
  std::vector<Gdiplus::RectF> GetQueuedRects(CInst* component);
  // On the UI thread: paints each queued component once, unless redraws are suspended or the
  // window is dragging or frozen (the queues then wait for a later flush).
  void FlushRedraws();
  // Paints an item within a rectangle (window units of the open module's view), the whole
  // item, or without an item the whole window, now.
  void RedrawImmediately(CInst* item, const Gdiplus::RectF* rect, bool flag = false);
  void RedrawComponentWithMarks(CInst* component, int extraWidth);
  // The pending UI tasks (owned); each runs at every timer tick until it reports it is done.
  void AddUiTask(IUiTask* task);
  void RunPendingTasks();

 private:
  void PaintQueuedRedraw(CInst* component, const Gdiplus::RectF& rect);
  // The schematic view of the editor's session in force; null without a window.
  ISchematicView* View() const;

  CEnginePhases& m_phases;    // redraws are dropped while loading
  const CEditorSessionHolder& m_session;  // the schematic view painted into
  CMutex m_paintLock;
  std::atomic<int> m_redrawSuspendCount{0};
  CMutex m_redrawQueueLock;  // guards the redraw queues
  std::set<CInst*> m_wholeRedraws;
  std::map<CInst*, std::vector<Gdiplus::RectF>> m_partialRedraws;
  CMutex m_uiTaskLock;
  std::vector<std::unique_ptr<IUiTask>> m_uiTasks;
};

// The redraw queue of an engine, for code that does not see the whole engine.
CRedrawQueue& RedrawsOf(CSynth& engine);
