// The command loop of `wirebench edit` (tools/EditCommand.cpp) and the steps it feeds the window:
// the display's loop, or headless a virtual clock that only the steps' waits and --seconds move.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/MessageLoop_headless.h"
#include "platform/MessageLoop_posix.h"
#include "tools/EditWindow.h"

class CInstCustom;
class CTimedEventQueue;
class CUndoHistory;

namespace wb::tool {

// The command's message loop: the display's, or headless a virtual clock that only the steps'
// waits (and --seconds) move.
class CEditLoop {
 public:
  explicit CEditLoop(const EditOptions& options) {
    // Either is this thread's loop and the process's UI loop from here on.
    if (options.headless) {
      m_virtual.emplace(true);
    } else {
      m_real.emplace();
      m_real->BindToCallingThread();
    }
    // Headless without an end of its own the command stops a second after the waits and --seconds.
    m_limit = static_cast<std::uint64_t>(options.seconds * 1000) + 1000;
    for (const EditStep& step : options.parsed) m_limit += step.waitMs;
  }
  wb::CMessageLoop& Get() { return m_virtual ? static_cast<wb::CMessageLoop&>(*m_virtual) : *m_real; }
  wb::CPosixMessageLoop* Real() { return m_real ? &*m_real : nullptr; }
  void Post(wb::CMessageLoop::Task task) { Get().Post(std::move(task)); }
  void End() {
    m_quit = true;
    if (m_real) m_real->Quit();
  }
  // The command is over: ended, or headless past its time.
  bool IsOver() const { return m_quit || (m_virtual && m_virtual->Now() > m_limit); }

  // Runs until the end. Headless, time moves a millisecond at a time so that nothing runs after
  // the window ended the command. The engine's event clock moves with it, so that what a
  // component sets for a later time (a script's output, edit field or drop list) falls due as the
  // window's timer flushes it.
  void Run(CTimedEventQueue& queue);

 private:
  std::optional<wb::CPosixMessageLoop> m_real;
  std::optional<wb::CHeadlessMessageLoop> m_virtual;
  std::uint64_t m_limit = 0;
  bool m_quit = false;
};

// The steps enter the queue as real input does, up to each wait, whose timer feeds the rest.
// Each input goes in only once the one before was handled, to the window that would receive it
// then: the pointer to the window under it (or holding the mouse), keys to the focus.
class CStepFeeder {
 public:
  CStepFeeder(const EditOptions& options, CEditLoop& loop, CEditWindow& window, CInstCustom& module,
              CUndoHistory& history, int& status)
      : m_options(options), m_loop(loop), m_window(window), m_module(module), m_history(history), m_status(status) {}

  // Queues the steps up to the next wait (whose timer calls this again); after the last, the end
  // timer of --seconds, or the end once all is delivered with --save.
  void Feed();

 private:
  // A step input not yet given to a window.
  struct CPendingInput {
    bool save, endsBatch;
    std::function<void()> run;
  };

  void StartDelivery();

  // Moves and wheel turns go in together, as a burst of real input waits in the queue; a press,
  // release or key goes last in its batch, since the window it reaches may open or close others;
  // a save runs once what went before was handled.
  void Deliver();

  // Another program's drag: over the point, then dropped there.
  void QueueDrop(const EditStep& step);

  // save:PATH writes the module as a blob at that point of the steps.
  void QueueSave(const std::string& path);

  void QueueInputs(const EditStep& step);

  // The bare view's input: to the window that would receive it now.
  void Route(const EditInput& input);

  const EditOptions& m_options;
  CEditLoop& m_loop;
  CEditWindow& m_window;
  CInstCustom& m_module;
  CUndoHistory& m_history;
  int& m_status;
  std::deque<CPendingInput> m_pending;
  bool m_delivering = false, m_endWhenDelivered = false;
  size_t m_next = 0;  // the first step not yet queued
};

}  // namespace wb::tool
