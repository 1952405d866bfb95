// The steps of `wirebench run` and the menus they feed.
#include "tools/RunSteps.h"

#include <cmath>
#include <utility>

#include "editor/controls/PopupMenu.h"
#include "platform/Menu.h"
#include "platform/MessageLoop.h"

namespace wb::tool {

namespace {

// The runner whose menu is open (one runs at a time), for the steps that feed it.
CStepRunner* g_feeding = nullptr;

bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMessageLoop* loop = CMessageLoop::Current();
  if (!loop) return false;
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return loop->PostMessage(msg);
}

}  // namespace

CStepRunner::CStepRunner(size_t count, std::function<void(size_t)> apply, std::function<void(size_t)> finish)
    : m_count(count), m_apply(std::move(apply)), m_finish(std::move(finish)) {
  CMenu::SetTracker([this](const CMenu& menu, POINT screen, CWnd* owner) { return Track(menu, screen, owner); });
}

CStepRunner::~CStepRunner() {
  CMenu::SetTracker({});
  if (g_feeding == this) g_feeding = nullptr;
}

void CStepRunner::Run() {
  m_owed = 0;
  while (StepOnce()) {
  }
}

bool CStepRunner::StepOnce() {
  if (m_owed) m_finish(*std::exchange(m_owed, std::nullopt));
  if (m_next >= m_count) return false;
  const size_t k = m_next++;
  m_owed = k + 1;
  try {
    m_apply(k);
  } catch (...) {
    if (!m_failed) m_failed = k;
    throw;
  }
  return true;
}

UINT CStepRunner::Track(const CMenu& menu, POINT screen, CWnd* owner) {
  CMessageLoop* loop = CMessageLoop::Current();
  if (!loop) return 0;
  const unsigned id = ++m_lastMenu;
  struct Open {
    CStepRunner& runner;
    CStepRunner* outer;
    Open(CStepRunner& r, unsigned menu) : runner(r), outer(g_feeding) {
      runner.m_menus.push_back(menu);
      g_feeding = &runner;
    }
    ~Open() {
      runner.m_menus.pop_back();
      runner.m_stop = false;
      g_feeding = outer;
    }
  } open(*this, id);
  // The steps after this one come to the menu through the loop, after the input they post.
  loop->Post([this, id] { FeedMenu(id); });
  return TrackPopupMenu(menu, screen, owner, [this, id] { return m_stop && !m_menus.empty() && m_menus.back() == id; });
}

void CStepRunner::FeedMenu(unsigned id) {
  if (m_menus.empty() || m_menus.back() != id) return;  // that menu closed meanwhile
  // With no step left the menu closes without a choice; the print after the last step then
  // shows what that did.
  if (m_next >= m_count) {
    m_stop = true;
    return;
  }
  StepOnce();
  if (!m_menus.empty() && m_menus.back() == id)
    if (CMessageLoop* loop = CMessageLoop::Current()) loop->Post([this, id] { FeedMenu(id); });
}

bool KeysIntoMenu(const std::vector<UINT>& keys) {
  if (!g_feeding || keys.empty()) return false;
  for (UINT vk : keys) Post(nullptr, WM_KEYDOWN, vk, 1);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) Post(nullptr, WM_KEYUP, *it, 1);
  return true;
}

bool TypeIntoMenu(const std::string& text) {
  if (!g_feeding) return false;
  for (unsigned char c : text) Post(nullptr, WM_CHAR, c, 1);
  return true;
}

bool MouseIntoMenu(HWND window, UINT message, float x, float y) {
  if (!g_feeding || !window) return false;
  const LPARAM at = MAKELPARAM(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  Post(window, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, at);
  return true;
}

}  // namespace wb::tool
