// CInstDrawRedraw: the base of the components that redraw a view when a trigger arrives. A
// request made while MIDI input or a preset change is being processed (the process-wide
// deferral flag, set on another thread) is not carried out there: it waits for the next 10 ms
// tick on the UI thread. Nothing is redrawn while the engine suspends redraws, nor, in an
// exported plug-in, while its editor is closed.
#pragma once

#include <atomic>

#include "components/logic/InstTicker10.h"

class CInstDrawRedraw : public CInstTicker10 {
 public:
  CInstDrawRedraw(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // Called by the subclasses when their trigger arrives.
  void RequestRedraw();
  void Tick() override;
  // The redraw itself; the subclasses implement it.
  virtual void DoRedraw() {}

  bool IsPending() const { return m_pending; }

  // The process-wide deferral flag: set while MIDI input or a preset change is processed.
  static void SetDeferral(bool deferred) { s_deferred.store(deferred, std::memory_order_relaxed); }
  static bool IsDeferred() { return s_deferred.load(std::memory_order_relaxed); }

 private:
  bool CanRedraw() const;

  std::atomic<bool> m_pending{false};
  static inline std::atomic<bool> s_deferred{false};
};

namespace wb {
// Sets the deferral flag for one scope (MIDI input, a preset change) and gives it back the value
// it had, so that a scope inside another leaves it set.
class ScopedRedrawDeferral {
 public:
  ScopedRedrawDeferral() : m_before(CInstDrawRedraw::IsDeferred()) { CInstDrawRedraw::SetDeferral(true); }
  ~ScopedRedrawDeferral() { CInstDrawRedraw::SetDeferral(m_before); }
  ScopedRedrawDeferral(const ScopedRedrawDeferral&) = delete;
  ScopedRedrawDeferral& operator=(const ScopedRedrawDeferral&) = delete;

 private:
  const bool m_before;
};
}  // namespace wb
