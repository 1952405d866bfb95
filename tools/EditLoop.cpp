/*
 * Runs the edit command's loop and turns its parsed steps into window messages. Feed queues steps
 * as closures up to a wait, whose timer is set to bring it back for the rest, and Deliver runs
 * those closures in batches, reposting itself through the loop so each batch is handled before the
 * next. Inputs, drops and saves share that one queue, which keeps them in step order. Once the
 * loop is over, whatever is still queued is dropped.
 */
#include "tools/EditLoop.h"

#include <algorithm>
#include <cstdio>

#include "editor/actions/UndoHistory.h"
#include "model/TimedEventQueue.h"
#include "platform/DragDrop.h"
#include "tools/EditPanels.h"

namespace wb::tool {

void CEditLoop::Run(CTimedEventQueue& queue) {
  if (m_real) {
    m_real->Run();
    return;
  }
  m_virtual->AdvanceTime(0);
  // With 2 seconds and waits totalling 500 ms the limit is 2000 + 1000 + 500 = 3500.
  while (!m_quit && m_virtual->Now() < m_limit) {
    // The event clock counts seconds, so 0.001 matches the millisecond below; it moves first so
    // that a timer firing in that millisecond finds its events due.
    queue.AdvanceTo(queue.GetCurrentTime() + 0.001);
    m_virtual->AdvanceTime(1);
  }
}

void CStepFeeder::Feed() {
  for (; m_next < m_options.parsed.size(); ++m_next) {
    const EditStep& step = m_options.parsed[m_next];
    if (step.kind == EditStep::Wait) {
      // The return skips the loop's own increment; without this the next Feed would meet the same
      // wait again.
      ++m_next;
      m_window.SetTimer(kStepTimer, std::max(1u, step.waitMs));
      StartDelivery();
      return;
    }
    if (step.kind == EditStep::Drop)
      QueueDrop(step);
    else if (step.kind == EditStep::Save)
      QueueSave(step.path);
    else
      QueueInputs(step);
  }
  if (m_options.seconds > 0) m_window.SetTimer(kEndTimer, static_cast<UINT>(m_options.seconds * 1000));
  // Must be set before StartDelivery, since Deliver reads it when the queue runs empty.
  if (!m_options.save.empty() && m_options.seconds <= 0) m_endWhenDelivered = true;
  StartDelivery();
}

void CStepFeeder::StartDelivery() {
  // A Deliver already posted will reach the new steps; a second chain would let inputs overtake
  // each other.
  if (!m_delivering) Deliver();
}

void CStepFeeder::Deliver() {
  // Once the window has ended the command (an Escape with nothing selected, a close), the steps
  // after it are not fed.
  if (m_loop.IsOver()) m_pending.clear();
  bool posted = false;
  while (!m_pending.empty()) {
    CPendingInput& next = m_pending.front();
    // For a move followed by a save, the move is posted now and the save waits for the next
    // Deliver, queued behind it.
    if (next.save && posted) break;
    // Taken out first, because pop_front destroys the element next refers to.
    const std::function<void()> run = std::move(next.run);
    const bool ends = next.save || next.endsBatch;
    m_pending.pop_front();
    run();
    posted = true;
    if (ends) break;
  }
  m_delivering = !m_pending.empty();
  if (m_delivering)
    m_loop.Post([this] { Deliver(); });
  else if (m_endWhenDelivered)
    m_loop.Post([this] { m_loop.End(); });
}

void CStepFeeder::QueueDrop(const EditStep& step) {
  m_pending.push_back(CPendingInput{false, true, [this, step] {
    wb::CDragData data;
    // Files win over text: a step with both offers only the files.
    data.offersFiles = !step.files.empty();
    data.files = step.files;
    data.offersText = step.files.empty();
    data.text = step.text;
    // With the panels the point is the main window's, as the other pointer steps' are.
    POINT at = step.at;
    if (CEditPanels* panels = m_window.m_panels)
      panels->GetMain()->ClientToScreen(&at);
    else
      m_window.ClientToScreen(&at);
    wb::DragMoveAt(data, MK_LBUTTON, at);
    const bool done = wb::DropAt(data, MK_LBUTTON, at);
    std::printf("drop: %s\n", done ? "done" : "nothing done");
    std::fflush(stdout);
  }});
}

void CStepFeeder::QueueSave(const std::string& path) {
  m_pending.push_back(CPendingInput{true, false, [this, path] {
    // A failed save sets the exit status and leaves the history unmarked, but later steps still
    // run.
    if (!SaveBlob(m_module, path)) {
      m_status = 1;
      return;
    }
    std::printf("saved: %s, title \"%s\"\n", path.c_str(), m_window.GetWindowText().c_str());
    std::fflush(stdout);
    m_history.MarkSaved();
  }});
}

void CStepFeeder::QueueInputs(const EditStep& step) {
  for (const EditInput& input : step.inputs) {
    const bool endsBatch = input.message != WM_MOUSEMOVE && input.message != WM_MOUSEWHEEL;
    if (CEditPanels* panels = m_window.m_panels) {
      m_pending.push_back(CPendingInput{false, endsBatch, [this, panels, input] {
        panels->Post(m_window, input.message, input.wParam, input.lParam, input.screenPoint);
      }});
      continue;
    }
    m_pending.push_back(CPendingInput{false, endsBatch, [this, input] { Route(input); }});
  }
}

void CStepFeeder::Route(const EditInput& input) {
  CWnd* target = &m_window;
  LPARAM lParam = input.lParam;
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  m_window.ClientToScreen(&at);
  if (input.message >= WM_KEYDOWN && input.message <= WM_SYSKEYUP) {
    if (CWnd* focus = FromHandle(GetFocus())) target = focus;
  } else if (input.screenPoint) {
    lParam = MAKELPARAM(at.x, at.y);
  } else if (CWnd* holder = FromHandle(GetCapture())) {
    target = holder;
  } else if (CWnd* under = FromHandle(WindowFromPoint(at))) {
    target = under;
  }
  // Client coordinates must be the target's own: (10, 20) here becomes (6, 15) in a child placed
  // at (4, 5).
  if (target != &m_window && !input.screenPoint && input.message >= WM_MOUSEMOVE) {
    target->ScreenToClient(&at);
    lParam = MAKELPARAM(at.x, at.y);
  }
  target->PostMessage(input.message, input.wParam, lParam);
}

}  // namespace wb::tool
