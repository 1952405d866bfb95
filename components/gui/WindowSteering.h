// The components through which a schematic steers the window that shows it: its zoom, its full
// screen, closing the program in focus mode, and the mouse cursor. In the editing environment
// (run mode 0) they notify the application's main window; in an exported program (run mode 1)
// they call the program's frame (IProgramHost); in the plug-in most of them do nothing.
#pragma once

#include "engine/WindowLink.h"
#include "model/Inst.h"
#include "model/TriggerKind.h"
#include "platform/Window.h"

namespace wb {

// The notifications the schematic window sends its application's main window (WM_NOTIFY, the
// code in wParam, the record in lParam): the header names the schematic window.
struct NotifyHeader {
  HWND from = nullptr;
  UINT_PTR id = 0;
  UINT code = 0;
};
struct ZoomNotify {
  NotifyHeader header;
  float zoom = 0.0f;
  int reserved = 0;
};
constexpr WPARAM kNotifyZoom = 99004, kNotifyFullScreen = 99005;

}  // namespace wb

// A component that hears its engine's window link (Listener, joined with Add and left with
// Remove) from its construction on and while it is registered.
template <class Listener, void (CWindowLink::*Add)(Listener*), void (CWindowLink::*Remove)(Listener*)>
class CInstWindowListener : public CInst, public Listener {
 public:
  CInstWindowListener(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInst(typeId, parent, position) {
    Join();
  }
  ~CInstWindowListener() override { Leave(); }
  void Register(CInst*) override { Join(); }
  void Unregister(CInst*) override { Leave(); }

 private:
  void Join() {
    if (m_synth) (WindowLinkOf(*m_synth).*Add)(this);
  }
  void Leave() {
    if (m_synth) (WindowLinkOf(*m_synth).*Remove)(this);
  }
};

// Type id 688: input 0 the zoom, input 1 sets it; output 0 the zoom, fired when it changed.
class CInstZoom
    : public CInstWindowListener<IZoomListener, &CWindowLink::AddZoomListener, &CWindowLink::RemoveZoomListener> {
 public:
  using CInstWindowListener::CInstWindowListener;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void OnZoomChanged() override;
};

// Type id 485: input 0 toggles full screen; output 0 the full-screen state, fired when it changed.
class CInstFullScreen : public CInstWindowListener<IFullScreenListener, &CWindowLink::AddFullScreenListener,
                                                   &CWindowLink::RemoveFullScreenListener> {
 public:
  using CInstWindowListener::CInstWindowListener;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  void OnFullScreenChanged() override;
};

// Type id 1067: input 0 closes the main window while the program runs in focus mode.
WB_TRIGGER_KIND(CInstFocusMode, CInst)

// Type id 329: input 0 shows (true) or hides (false) the mouse cursor on a trigger; input 1, read
// when hiding, puts the cursor back where it was hidden when it shows again. The shown state is
// shared by every such component (a new one takes the cursor as shown).
class CInstShowCursor : public CInst {
 public:
  CInstShowCursor(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  static bool IsCursorShown();

 private:
  POINT m_hiddenAt;
  bool m_restore = false;
};
