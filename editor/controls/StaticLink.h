// A text that looks and acts like a hyperlink: underlined, blue, purple once visited, with the
// hand cursor (5007). A click opens its target, or in message mode shows the target in a message
// box. Without a target it opens its own caption.
//
// Opening is the link's job, kept safe: the target opens by `xdg-open` started with an argument
// vector (no shell), and a target that came from outside the program (a schematic, a plug-in's
// header, the caption) opens only as a web address (http, https), a mail address (mailto), a
// file address (file) or a path of a file or folder; any other scheme is refused. A path that
// starts with '-' is given as "./-..." so that the opener never takes it for an option. A target
// is tried once more when the first attempt fails, a path from its folder and an address from
// the current one: when the opener cannot be started or answers that it could not open the
// target (xdg-open's exit status, which comes when the program it started has ended; the link
// turns purple then).
#pragma once

#include <functional>
#include <memory>

#include "platform/CString.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

constexpr HCURSOR kHandCursor = 5007;

class CStaticLink : public CWnd {
 public:
  static constexpr Gdiplus::ARGB kLinkColour = 0xFF0000FF, kVisitedColour = 0xFF800080;

  void SetText(const CString& text);
  const CString& GetText() const { return m_text; }
  // The target: `own` for one the program made itself (it may name a file or folder).
  void SetTarget(const CString& target, bool own);
  const CString& GetTarget() const { return m_target; }
  void SetMessageMode(bool on) { m_messageMode = on; }
  bool IsVisited() const { return m_visited; }
  // The click: opens the target (or shows it in message mode).
  void OnClicked();

  // Whether a target from outside the program may be opened: an http, https, mailto or file
  // address, or a path (a text without a scheme and without control characters).
  static bool IsSafeTarget(const CString& target);
  // Starts the opener for a target, in a working folder (empty: the current one), and calls
  // `opened` with whether it opened the target: false when it cannot start or reports a failure;
  // now, or later from another thread. Tests set their own.
  using Opened = std::function<void(bool opened)>;
  using Launcher = std::function<void(const CString& target, const CString& folder, Opened opened)>;
  static Launcher SetLauncher(Launcher launcher);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  void MarkVisited();
  // What an answer of the opener that comes later reaches the link through, while it lives.
  std::shared_ptr<CStaticLink*> m_self = std::make_shared<CStaticLink*>(this);
  CString m_text, m_target;
  bool m_ownTarget = false;
  bool m_visited = false;
  bool m_messageMode = false;
  bool m_pressed = false;
};
