#include "platform/Menu.h"

#include <algorithm>

namespace {
CMenu::Tracker& TrackerSlot() {
  static CMenu::Tracker tracker;
  return tracker;
}
}  // namespace

UINT CMenu::Track(POINT screen, CWnd* owner) const {
  // The menu takes the mouse, as a desktop's menus do: whichever window holds it lets go first
  // (and hears so), also one that took it for a component shown in another window, so that the
  // first press after the menu goes to the window under the pointer.
  if (CWnd* holder = FromHandle(GetCapture())) holder->ReleaseCapture();
  const Tracker& tracker = TrackerSlot();
  const UINT chosen = tracker ? tracker(*this, screen, owner) : 0;
  return chosen && IsItemEnabled(chosen) ? chosen : 0;
}

CMenu::Tracker CMenu::SetTracker(Tracker tracker) {
  Tracker old = std::move(TrackerSlot());
  TrackerSlot() = std::move(tracker);
  return old;
}

CMenu& CMenu::AppendSubMenu(const CString& text) {
  m_items.emplace_back(0, text);
  m_subMenus.push_back(std::make_shared<CMenu>());
  m_columnStarts.push_back(false);
  return *m_subMenus.back();
}

CMenu* CMenu::GetSubMenu(size_t position) const { return position < m_subMenus.size() ? m_subMenus[position].get() : nullptr; }

void CMenu::RemoveItem(UINT id) {
  for (size_t i = m_items.size(); i-- > 0;)
    if (m_items[i].first == id && !m_subMenus[i]) DeleteItemAt(i);
}

void CMenu::DeleteItemAt(size_t position) {
  if (position >= m_items.size()) return;
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
  m_subMenus.erase(m_subMenus.begin() + static_cast<std::ptrdiff_t>(position));
  m_columnStarts.erase(m_columnStarts.begin() + static_cast<std::ptrdiff_t>(position));
}
