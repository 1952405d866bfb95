/*
 * Keeps one tracker for the whole process, hands it each menu to show, and answers 0 when no
 * tracker is set or the chosen id is not enabled.
 */
#include "editor/controls/Menu.h"

#include <algorithm>

namespace {
CMenu::Tracker& TrackerSlot() {
  static CMenu::Tracker tracker;
  return tracker;
}
}  // namespace

UINT CMenu::Track(POINT screen, CWnd* owner) const {
  const Tracker& tracker = TrackerSlot();
  const UINT chosen = tracker ? tracker(*this, screen, owner) : 0;
  return chosen && IsItemEnabled(chosen) ? chosen : 0;
}

CMenu::Tracker CMenu::SetTracker(Tracker tracker) {
  Tracker old = std::move(TrackerSlot());
  TrackerSlot() = std::move(tracker);
  return old;
}

void CMenu::RemoveItem(UINT id) {
  // Takes out every item with the id, so id 0 removes all separators.
  m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [id](const auto& item) { return item.first == id; }),
                m_items.end());
}
