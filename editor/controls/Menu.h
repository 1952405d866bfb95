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
  // Id 0 with an empty text is a separator.
  void AppendItem(UINT id, const CString& text) { m_items.emplace_back(id, text); }
  void AppendSeparator() { m_items.emplace_back(0, CString()); }
  const std::vector<std::pair<UINT, CString>>& GetItems() const { return m_items; }
  // Greyed items cannot be chosen; every item is enabled until it is greyed.
  void EnableItem(UINT id, bool enabled);
  bool IsItemEnabled(UINT id) const;
  // Shows the menu at a screen point for `owner` and answers the chosen command id.
  UINT Track(POINT screen, CWnd* owner) const;

  using Tracker = std::function<UINT(const CMenu& menu, POINT screen, CWnd* owner)>;
  // Answers the tracker that was set before.
  static Tracker SetTracker(Tracker tracker);

 private:
  std::vector<std::pair<UINT, CString>> m_items;
  std::vector<UINT> m_greyed;
};
