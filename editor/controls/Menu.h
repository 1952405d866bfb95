// A pop-up menu: command ids with their texts, shown at a screen point by the menu tracker,
// which answers the chosen id (0: none). No back end shows pop-up menus yet: the default tracker
// chooses nothing; a test or a later back end sets its own.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"

class CMenu {
 public:
  void AppendItem(UINT id, const CString& text) { m_items.emplace_back(id, text); }
  const std::vector<std::pair<UINT, CString>>& GetItems() const { return m_items; }
  // Shows the menu at a screen point for `owner` and answers the chosen command id.
  UINT Track(POINT screen, CWnd* owner) const;

  using Tracker = std::function<UINT(const CMenu& menu, POINT screen, CWnd* owner)>;
  // Answers the tracker that was set before.
  static Tracker SetTracker(Tracker tracker);

 private:
  std::vector<std::pair<UINT, CString>> m_items;
};
