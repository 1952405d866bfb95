#include "editor/controls/StaticLink.h"

#include <cctype>
#include <memory>
#include <thread>
#include <vector>

#include "look/DrawingHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/MessageLoop.h"
#include "platform/MessageBox.h"
#include "platform/WebAddress.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// xdg-open answers with its exit status whether it opened the target (0), and may run the
// program it chose until that ends: its answer comes from our thread that waits for it.
void StartOpener(const CString& target, const CString& folder, CStaticLink::Opened opened) {
  auto answer = std::make_shared<CStaticLink::Opened>(std::move(opened));
  if (!wb::StartDetachedProcess("xdg-open", std::vector<CString>{target}, folder,
                                [answer](int status) { (*answer)(status == 0); }))
    (*answer)(false);
}

CStaticLink::Launcher& LauncherSlot() {
  static CStaticLink::Launcher launcher = StartOpener;
  return launcher;
}

// "mailto:" (any case) and an address without blanks or control characters.
bool IsMailAddress(const CString& text) {
  const std::string& s = text.str();
  static const char kScheme[] = "mailto:";
  if (s.size() <= sizeof kScheme - 1) return false;
  for (size_t i = 0; i < sizeof kScheme - 1; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != kScheme[i]) return false;
  for (const char c : s)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return false;
  return true;
}

// The scheme of an address in lower case ("http" of "HTTP://x"): a letter, then letters, digits,
// '+', '-' or '.', up to the first ':'; empty when the text starts with none.
std::string SchemeOf(const CString& text) {
  const std::string& s = text.str();
  const size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(s[0]))) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

bool HasControlCharacters(const CString& text) {
  for (const char c : text.str())
    if (static_cast<unsigned char>(c) < ' ' || c == 127) return true;
  return false;
}

// A file or folder named by its path: no scheme.
bool IsPath(const CString& text) { return !text.IsEmpty() && SchemeOf(text).empty() && !HasControlCharacters(text); }

// The argument the opener is given: a path that starts with '-' is made relative ("./-x"), so
// that it never reads as one of the opener's options.
CString OpenerArgument(const CString& target) { return target.str().front() == '-' ? CString("./") + target : target; }

// The part of a path before its last separator (empty when it has none).
CString StaticLinkFolderOf(const CString& path) {
  const size_t cut = path.str().find_last_of("\\/");
  return cut == std::string::npos ? CString() : CString(path.str().substr(0, cut));
}

}  // namespace

CStaticLink::Launcher CStaticLink::SetLauncher(Launcher launcher) {
  Launcher old = std::move(LauncherSlot());
  LauncherSlot() = launcher ? std::move(launcher) : Launcher(StartOpener);
  return old;
}

bool CStaticLink::IsSafeTarget(const CString& target) {
  if (wb::IsWebAddress(target) || IsMailAddress(target) || IsPath(target)) return true;
  return SchemeOf(target) == "file" && !HasControlCharacters(target);
}

void CStaticLink::SetText(const CString& text) {
  m_text = text;
  if (GetSafeHwnd()) Invalidate();
}

void CStaticLink::SetTarget(const CString& target, bool own) {
  m_target = target;
  m_ownTarget = own;
}

void CStaticLink::OnClicked() {
  if (m_target.IsEmpty()) {
    // The caption came from wherever the text did: it counts as an outside target.
    m_target = m_text;
    m_ownTarget = false;
  }
  if (m_messageMode) {
    AfxMessageBox(m_target.GetString(), MB_OK);
    return;
  }
  if (m_target.IsEmpty() || (!m_ownTarget && !IsSafeTarget(m_target))) return;
  const CString argument = OpenerArgument(m_target);
  // A target the opener could not open is tried once more (the answer to that is not waited
  // for), a path from its own folder, an address from the current one; the link stays unvisited.
  const CString folder = IsPath(m_target) ? StaticLinkFolderOf(m_target) : CString();
  const std::weak_ptr<CStaticLink*> link = m_self;
  const auto answered = std::make_shared<Opened>([link, argument, folder](bool opened) {
    if (opened) {
      if (const auto alive = link.lock()) (*alive)->MarkVisited();
    } else {
      LauncherSlot()(argument, folder, [](bool) {});
    }
  });
  // An answer from another thread is handled on the thread of the link's window while that
  // exists, else on the UI loop's (without either it is dropped).
  const HWND window = GetSafeHwnd();
  const std::thread::id here = std::this_thread::get_id();
  LauncherSlot()(argument, CString(), [answered, window, here](bool opened) {
    if (std::this_thread::get_id() == here) return (*answered)(opened);
    auto task = [answered, opened] { (*answered)(opened); };
    if (window && PostTaskToWindow(window, task)) return;
    if (wb::CMessageLoop* loop = wb::UiMessageLoop()) loop->Post(std::move(task));
  });
}

void CStaticLink::MarkVisited() {
  m_visited = true;
  if (GetSafeHwnd()) Invalidate(true);
}

LRESULT CStaticLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(kHandCursor);
      return TRUE;
    case WM_MOUSEMOVE:
      SetCursor(kHandCursor);
      break;
    case WM_LBUTTONDOWN:
      m_pressed = true;
      return 0;
    case WM_LBUTTONUP: {
      RECT client;
      GetClientRect(&client);
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      const bool inside = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
      if (m_pressed && inside) OnClicked();
      m_pressed = false;
      return 0;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CStaticLink::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  // The text on what lies behind it, underlined, in the colour of its state.
  const Gdiplus::RectF area = GetClientArea();
  Gdiplus::Font font(u"Arial", std::max(1.0f, area.Height * 0.7f), Gdiplus::FontStyleUnderline, Gdiplus::UnitPixel);
  DrawTextInRect(g, area, m_text, &font, m_visited ? kVisitedColour : kLinkColour, Gdiplus::StringAlignmentNear,
                 Gdiplus::StringAlignmentNear, false);
}
