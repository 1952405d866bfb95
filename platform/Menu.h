// A pop-up menu: command ids with their texts (each enabled or not, checked or not) and entries
// that open submenus, shown at a screen point by the menu tracker, which answers the chosen id
// (0: none). Without a tracker the menu chooses nothing; the editor installs the modal pop-up
// that every window back end shows (editor/controls/PopupMenu.h).
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"

class CMenu {
 public:
  // Id 0 with an empty text is a separator.
  void AppendItem(UINT id, const CString& text) {
    m_items.emplace_back(id, text);
    m_subMenus.emplace_back();
    m_columnStarts.push_back(false);
  }
  void AppendSeparator() { AppendItem(0, CString()); }
  // An entry that opens a submenu (its id is 0).
  CMenu& AppendSubMenu(const CString& text);
  const std::vector<std::pair<UINT, CString>>& GetItems() const { return m_items; }
  // The submenu of the entry at a position; null for a command or a separator.
  CMenu* GetSubMenu(size_t position) const;
  // The entry at a position starts a new column of the menu (the first entry always starts one).
  void StartColumnAt(size_t position) {
    if (position < m_columnStarts.size()) m_columnStarts[position] = true;
  }
  bool StartsColumn(size_t position) const { return position < m_columnStarts.size() && m_columnStarts[position]; }
  void RemoveItem(UINT id);
  // Takes out the entry at a position.
  void DeleteItemAt(size_t position);
  void EnableItem(UINT id, bool enabled) { enabled ? (void)m_disabled.erase(id) : (void)m_disabled.insert(id); }
  void CheckItem(UINT id, bool checked) { checked ? (void)m_checked.insert(id) : (void)m_checked.erase(id); }
  bool IsItemEnabled(UINT id) const { return !m_disabled.count(id); }
  bool IsItemChecked(UINT id) const { return m_checked.count(id) != 0; }
  // Shows the menu at a screen point for `owner` and answers the chosen command id; the window
  // that held the mouse, whichever it is, gives it back first.
  UINT Track(POINT screen, CWnd* owner) const;

  using Tracker = std::function<UINT(const CMenu& menu, POINT screen, CWnd* owner)>;
  // Answers the tracker that was set before.
  static Tracker SetTracker(Tracker tracker);

 private:
  std::vector<std::pair<UINT, CString>> m_items;
  std::vector<std::shared_ptr<CMenu>> m_subMenus;  // by position, null for a command
  std::vector<bool> m_columnStarts;                 // by position
  std::set<UINT> m_disabled, m_checked;
};
