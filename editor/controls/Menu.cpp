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

void CMenu::EnableItem(UINT id, bool enabled) {
  const auto at = std::find(m_greyed.begin(), m_greyed.end(), id);
  if (enabled && at != m_greyed.end()) m_greyed.erase(at);
  if (!enabled && at == m_greyed.end()) m_greyed.push_back(id);
}

bool CMenu::IsItemEnabled(UINT id) const { return std::find(m_greyed.begin(), m_greyed.end(), id) == m_greyed.end(); }
