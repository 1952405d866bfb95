// The redraw control components: requests that a view chain's host redraw the whole view (type id
// 132) or an area of it (131) when triggered, a limiter that lets at most one trigger through per
// tick of the 10 ms GUI ticker (478), and whether the engine suspends redraws (477). Triggers may
// come on any thread (the host's audio thread while it dispatches MIDI input and preset changes);
// requests made there wait for the next tick on the GUI thread, others redraw at once under the
// engine's window lock, as the window's painting takes it. The flags the two sides share are
// atomic.
#pragma once

#include <atomic>

#include "components/gui/InstDrawRedraw.h"

// The two redraw requests: the last input is the immediate flag (Boolean), read after loading
// and whenever it changes: an immediate redraw happens at once even while the engine suspends
// redraws or MIDI input is dispatched.
template <WORD kImmediateInput>
class CInstDrawInvalidating : public CInstDrawRedraw {
 public:
  using CInstDrawRedraw::CInstDrawRedraw;
  void AfterLoad() override { m_immediate = InBool(kImmediateInput, NewTriggerId()); }
  void AdaptInputTypes(int inputIndex) override {
    if (inputIndex == kImmediateInput) m_immediate = InBool(kImmediateInput, NewTriggerId());
  }

 protected:
  // Keeps the flag when the trigger came to the immediate input; answers whether it did.
  bool KeepImmediate(DWORD triggerId, WORD inIndex) {
    if (inIndex != kImmediateInput) return false;
    m_immediate = InBool(kImmediateInput, triggerId);
    return true;
  }

  std::atomic<bool> m_immediate{false};
};

// Inputs: 0 view, 1 redraw (Trigger), 2 immediate (Boolean).
class CInstDrawInvalidate : public CInstDrawInvalidating<2> {
 public:
  using CInstDrawInvalidating::CInstDrawInvalidating;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void DoRedraw() override;
};

// Inputs: 0 view, 1 area, 2 redraw (Trigger), 3 immediate (Boolean). A request deferred from the
// host's input path keeps the area it had then and redraws it together with the area at the tick.
class CInstDrawInvalidateArea : public CInstDrawInvalidating<3> {
 public:
  using CInstDrawInvalidating::CInstDrawInvalidating;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void DoRedraw() override;

 private:
  // Written by the thread of a deferred trigger, read at the tick: under the engine's window lock.
  Gdiplus::RectF m_stored;
  bool m_storedMark = false;
};

// The first trigger after a quiet tick passes at once; further ones within the tick period pass
// as one at the next tick; triggers of the host's input path always wait for the tick; while the
// preset manager switches programs every trigger passes.
class CInstRedrawLimiter : public CInstTicker10 {
 public:
  using CInstTicker10::CInstTicker10;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void Tick() override;

 private:
  void Fire();
  std::atomic<bool> m_blocked{false};
  std::atomic<bool> m_held{false};
};

class CInstRedrawsSuspended : public CInst {
 public:
  using CInst::CInst;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
};
