// CInstDrawRedraw: the base of the components that redraw a view when a trigger arrives. A
// request made while MIDI input or a preset change is being processed (the engine's process-wide
// MIDI dispatch flag, raised on whichever thread delivers it) is not carried out there: it waits
// for the next 10 ms tick on the UI thread. Nothing is redrawn while the engine suspends redraws,
// nor, in an exported plug-in, while its editor is closed. The view chain's messages pass through
// it as through every view component.
#pragma once

#include <atomic>

#include "components/gui/InstViewBase.h"
#include "components/logic/InstTicker10.h"
#include "engine/MidiSlots.h"

class CInstDrawRedraw : public CViewPassThrough<CInstTicker10> {
 public:
  CInstDrawRedraw(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // Called by the subclasses when their trigger arrives.
  void RequestRedraw();
  void Tick() override;
  // The redraw itself; the subclasses implement it.
  virtual void DoRedraw() {}

  bool IsPending() const { return m_pending; }

  // Whether requests wait for the next tick: while MIDI input or a preset change is processed.
  static bool IsDeferred() { return MidiDispatchActive(); }

 private:
  bool CanRedraw() const;

  std::atomic<bool> m_pending{false};
};

namespace wb {
// Raises the dispatch flag for one scope (MIDI input, a preset change) and lowers it again, so
// that a scope inside another leaves it raised.
class ScopedRedrawDeferral {
 public:
  ScopedRedrawDeferral() { SetMidiDispatchActive(true); }
  ~ScopedRedrawDeferral() { SetMidiDispatchActive(false); }
  ScopedRedrawDeferral(const ScopedRedrawDeferral&) = delete;
  ScopedRedrawDeferral& operator=(const ScopedRedrawDeferral&) = delete;
};
}  // namespace wb
