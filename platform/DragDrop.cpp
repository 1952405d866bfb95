/*
 * Routes a drag, reported in screen points, to the drop target registered for the window beneath,
 * and decodes the file URIs a drag may carry. DragMoveAt turns a change of window into DragLeave
 * and DragEnter, and a stay into DragOver; DropAt ends the drag with Drop, or with DragLeave when
 * the effect is none. They share one current drag, held in g_dragWindow and g_dragEffect. The
 * DragOut functions send a dragged text down the same path while a window of ours is under the
 * point, and otherwise hand it to the back end, cancelling the side not in use.
 */
#include "platform/DragDrop.h"

#include <cctype>
#include <map>
#include <mutex>

#include "platform/HexDigit.h"
#include "platform/WindowBackend.h"

namespace wb {
namespace {

std::mutex g_targetsMutex;
// Holds plain pointers that it does not own; a target takes itself out in Revoke, which its
// destructor calls.
std::map<HWND, CDropTarget*> g_targets;
// The window the drag is over (it heard DragEnter), and its last answer.
HWND g_dragWindow = nullptr;
DWORD g_dragEffect = DROPEFFECT_NONE;

CDropTarget* TargetOf(HWND hwnd) {
  std::lock_guard lock(g_targetsMutex);
  const auto it = g_targets.find(hwnd);
  // An entry whose window no longer exists counts as no target, so callers need not ask IsWindow
  // themselves.
  return it == g_targets.end() || !IsWindow(hwnd) ? nullptr : it->second;
}

// The registered window under the point: the window there or the nearest of its parents that
// takes drops.
HWND TargetWindowAt(POINT screen) {
  for (HWND hwnd = WindowFromPoint(screen); hwnd; hwnd = GetParentOf(hwnd))
    if (TargetOf(hwnd)) return hwnd;
  return nullptr;
}

POINT ClientPoint(HWND hwnd, POINT screen) {
  if (CWnd* wnd = FromHandle(hwnd)) wnd->ScreenToClient(&screen);
  return screen;
}

}  // namespace

std::vector<std::string> FilePathsOfUriList(const std::string& list) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    // The last line may lack its newline; start then becomes size() + 1, which ends the loop.
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 7 || line.compare(0, 7, "file://") != 0) continue;
    // file://HOST/PATH or file:/PATH; only this machine's files.
    std::string rest = line.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) continue;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") continue;
    std::string path;
    bool bad = false;
    for (size_t i = slash; i < rest.size(); ++i) {
      if (rest[i] == '%') {
        const int hi = i + 2 < rest.size() ? HexDigitValue(rest[i + 1]) : -1;
        const int lo = i + 2 < rest.size() ? HexDigitValue(rest[i + 2]) : -1;
        // An escape cut short (a final %4), a bad digit or %00 drops the whole URI, since a zero
        // byte would end the path early as a C string. A good %41 gives 4 * 16 + 1 = 65, the
        // letter A.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
          bad = true;
          break;
        }
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        path += rest[i];
      }
    }
    if (!bad && !path.empty()) paths.push_back(path);
  }
  return paths;
}

CDropTarget::~CDropTarget() { Revoke(); }

bool CDropTarget::Register(CWnd* wnd) {
  Revoke();
  if (!wnd || !IsWindow(wnd->GetSafeHwnd())) return false;
  m_hwnd = wnd->GetSafeHwnd();
  {
    std::lock_guard lock(g_targetsMutex);
    g_targets[m_hwnd] = this;
  }
  if (CWnd* top = FromHandle(GetTopWindowOf(m_hwnd))) GetWindowBackend().AcceptDrops(top->GetNativeId());
  return true;
}

void CDropTarget::Revoke() {
  if (!m_hwnd) return;
  {
    std::lock_guard lock(g_targetsMutex);
    const auto it = g_targets.find(m_hwnd);
    // Another target may have registered for the same window since and replaced the entry; that
    // one must stay.
    if (it != g_targets.end() && it->second == this) g_targets.erase(it);
  }
  if (g_dragWindow == m_hwnd) g_dragWindow = nullptr;
  m_hwnd = nullptr;
}

DWORD CDropTarget::DragEnter(const CDragData& data, DWORD keyState, POINT client) {
  m_lastKeyState = 0;
  // Forgets the last drag-over, so that an answer from an earlier visit is not repeated in this
  // one.
  m_lastPoint = POINT{-999, -999};
  m_lastEffect = DROPEFFECT_NONE;
  return OnDragEnter(data, keyState, client);
}

DWORD CDropTarget::DragOver(const CDragData& data, DWORD keyState, POINT client) {
  if (keyState == m_lastKeyState && client.x == m_lastPoint.x && client.y == m_lastPoint.y) return m_lastEffect;
  m_lastEffect = OnDragOver(data, keyState, client);
  m_lastKeyState = keyState;
  m_lastPoint = client;
  return m_lastEffect;
}

void CDropTarget::DragLeave() { OnDragLeave(); }

bool CDropTarget::Drop(const CDragData& data, DWORD effect, POINT client) { return OnDrop(data, effect, client); }

DWORD DragMoveAt(const CDragData& data, DWORD keyState, POINT screen) {
  const HWND under = TargetWindowAt(screen);
  if (under != g_dragWindow) {
    // The window left hears DragLeave before the new one hears DragEnter; its first DragOver comes
    // with the next move.
    DragCancel();
    g_dragWindow = under;
    CDropTarget* target = TargetOf(under);
    g_dragEffect = target ? target->DragEnter(data, keyState, ClientPoint(under, screen)) : DROPEFFECT_NONE;
    return g_dragEffect;
  }
  CDropTarget* target = TargetOf(under);
  g_dragEffect = target ? target->DragOver(data, keyState, ClientPoint(under, screen)) : DROPEFFECT_NONE;
  return g_dragEffect;
}

void DragCancel() {
  const HWND old = g_dragWindow;
  // Cleared before the target is called, so that a DragCancel from inside OnDragLeave finds no
  // window and does not notify twice.
  g_dragWindow = nullptr;
  if (CDropTarget* target = TargetOf(old)) target->DragLeave();
}

bool DropAt(const CDragData& data, DWORD keyState, POINT screen) {
  // The answer of the last move holds at its window; a drop elsewhere moves there first.
  const DWORD effect = TargetWindowAt(screen) == g_dragWindow && g_dragWindow ? g_dragEffect
                                                                               : DragMoveAt(data, keyState, screen);
  // A target that refused the drag hears that it left instead.
  if (effect == DROPEFFECT_NONE) {
    DragCancel();
    return false;
  }
  const HWND hwnd = g_dragWindow;
  // The drag is over before OnDrop runs, so a DragCancel made from there sends no DragLeave.
  g_dragWindow = nullptr;
  CDropTarget* target = TargetOf(hwnd);
  return target && target->Drop(data, effect, ClientPoint(hwnd, screen));
}

HWND GetDragTargetWindow() { return g_dragWindow; }

namespace {

CDragData TextData(const std::string& utf8) {
  CDragData data;
  data.offersText = true;
  data.text = utf8;
  return data;
}

std::uintptr_t NativeIdOf(HWND hwnd) {
  CWnd* wnd = FromHandle(hwnd);
  return wnd ? wnd->GetNativeId() : 0;
}

}  // namespace

DWORD DragOutMove(HWND source, const std::string& utf8, DWORD keyState, POINT screen) {
  if (WindowFromPoint(screen)) {
    GetWindowBackend().DragTextCancel();
    return DragMoveAt(TextData(utf8), keyState, screen);
  }
  DragCancel();
  return GetWindowBackend().DragTextMove(NativeIdOf(source), utf8, keyState, screen);
}

DWORD DragOutDrop(HWND source, const std::string& utf8, DWORD keyState, POINT screen) {
  if (WindowFromPoint(screen)) {
    GetWindowBackend().DragTextCancel();
    const CDragData data = TextData(utf8);
    const DWORD effect = DragMoveAt(data, keyState, screen);
    // DropAt normally finds the window the move has just settled on and reuses its answer.
    return DropAt(data, keyState, screen) ? effect : DROPEFFECT_NONE;
  }
  DragCancel();
  // The window of the last move takes the drop.
  return GetWindowBackend().DragTextDrop();
}

void DragOutCancel() {
  DragCancel();
  GetWindowBackend().DragTextCancel();
}

}  // namespace wb
