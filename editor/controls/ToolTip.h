// The editor's tooltip: a borderless pop-up drawn with GDI+ that shows one or more lines of text
// (the first of several lines as a title) once the pointer has rested in a tool rectangle for
// the initial delay (1000 ms), and hides after the display time (60000 ms), at the next move
// away from where it showed, at a button press or wheel turn, or once the pointer is no longer
// over its window (gone elsewhere, or another window raised over it there: checked every
// 200 ms while it shows). Its owner creates it with its
// window, shows it every message (RelayEvent), sets the text and tool rectangle (SetTip) when
// its hover target changes, and destroys it with its window. The delays run on the window
// timers of the tip's own window, so the headless loop's virtual clock drives them in tests.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"

// Sent to the coordinate window (WM_NOTIFY, as wParam) just before a tip shows.
constexpr WPARAM kTooltipShowingNotify = 99003;

class CToolTip : public CWnd {
 public:
  explicit CToolTip(CWnd* owner) : m_owner(owner) {}

  // Creates the (hidden) tip window for the owner; false without an owner.
  bool Create() { return m_owner && CreateWindowFor(m_owner); }
  // The tip's window, positions relative to `parent`'s client area; false for a null parent.
  bool CreateWindowFor(CWnd* parent);
  bool IsCreated() const { return GetSafeHwnd() != nullptr; }

  // The text (split at line feeds, empty pieces skipped) and the tool rectangle in client
  // pixels of the coordinate window; arms the tip.
  void SetTip(const CString& text, const RECT& tool);
  void SetText(const CString& text);
  void Activate();
  void Hide();
  void RelayEvent(const MSG& msg);

  bool IsActive() const { return m_active; }
  bool IsShown() const { return m_timer == kShowing; }
  const std::vector<CString>& GetLines() const { return m_lines; }
  const RECT& GetToolRect() const { return m_tool; }
  // The tip's size for its lines: (0, 0) without a window, 14 x 10 without lines.
  SIZE MeasureTip();
  void SetDelays(int initialMs, int displayMs) { m_initialDelay = initialMs, m_displayTime = displayMs; }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  void OnDestroy() override;

 private:
  static constexpr UINT_PTR kWaiting = 1, kShowing = 2, kWatching = 3;
  static constexpr UINT kWatchPeriod = 200;
  void ArmAtCursor();
  // Kills the running timer (and, for a shown tip, its watch).
  void KillRunningTimer();
  // Whether the pointer is over the coordinate window, no other window (ours or another
  // program's) over it there.
  bool IsPointerOverCoordinateWindow() const;

  bool m_active = false;
  UINT_PTR m_timer = 0;
  int m_initialDelay = 1000, m_displayTime = 60000;
  RECT m_tool{};
  POINT m_lastPoint{};
  CWnd* m_coordinateWnd = nullptr;
  std::vector<CString> m_lines;
  CWnd* m_owner;
};
