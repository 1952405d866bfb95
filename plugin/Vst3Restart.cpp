/*
 * Collects restart flags and passes them to the host's handler from a message loop. Post merges
 * flags into the shared state and queues one task; Deliver empties that state and calls the
 * handler. Where both mutexes are needed, delivering is taken before mutex; the reverse order
 * could deadlock.
 */
#include "plugin/Vst3Restart.h"

#include "platform/MessageLoop.h"

namespace wb {

CRestartPoster::CRestartPoster() : m_state(std::make_shared<State>()) {}

CRestartPoster::~CRestartPoster() { Close(); }

void CRestartPoster::SetHandler(vst3::IComponentHandler* handler) {
  vst3::IComponentHandler* old = nullptr;
  {
    std::lock_guard delivering(m_state->delivering);
    std::lock_guard lock(m_state->mutex);
    // Taken before the old reference is released, so setting the same handler again cannot destroy
    // it.
    if (handler) handler->addRef();
    old = m_state->handler;
    m_state->handler = handler;
    if (!handler) m_state->pending = 0;
  }
  if (old) old->release();
}

vst3::int32 CRestartPoster::Pending() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->pending;
}

void CRestartPoster::Post(vst3::int32 flags) {
  {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->handler) return;
    m_state->pending |= flags;
    if (m_state->posted) return;
    m_state->posted = true;
  }
  std::shared_ptr<State> state = m_state;
  auto task = [state] { Deliver(state); };
  CMessageLoop* ui = UiMessageLoop();
  bool posted = ui && ui->Post(task);
  if (!posted)
    if (CMessageLoop* loop = CMessageLoop::Current()) posted = loop->Post(task);
  if (!posted) {
    std::lock_guard lock(m_state->mutex);
    m_state->posted = false;  // kept: the next Post tries again
  }
}

void CRestartPoster::Deliver(const std::shared_ptr<State>& state) {
  std::lock_guard delivering(state->delivering);
  vst3::IComponentHandler* handler = nullptr;
  vst3::int32 flags = 0;
  {
    std::lock_guard lock(state->mutex);
    // Reset together with the flags, so a Post during restartComponent queues a new task instead
    // of being lost.
    state->posted = false;
    flags = state->pending;
    state->pending = 0;
    handler = state->handler;
  }
  // The handler cannot go while `delivering` is held: SetHandler takes it first.
  if (handler && flags) handler->restartComponent(flags);
}

}  // namespace wb
