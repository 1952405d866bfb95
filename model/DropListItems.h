// CDropListItems parses the one-line description of a drop list (a pop-up menu of choices)
// into a flat list of items with nesting levels and numeric ids, and finds an item by the id
// that was chosen. Entries are separated by commas or line breaks; "<<" opens a sub-list of
// the entry before it, ">>" closes it, "-----" is a separator line. Selectable entries are
// numbered from 0 in text order; an entry that opens a sub-list has id -1 and takes no number.
#pragma once

#include <vector>

#include "platform/CString.h"

class CDropListItems {
 public:
  struct Item {
    CString m_text;
    int m_level = 0;
    int m_id = 0;
    bool m_hasChildren = false;
  };

  explicit CDropListItems(const CString& text = CString()) { SetText(text); }

  void SetText(const CString& text);
  const CString& GetText() const { return m_text; }
  const std::vector<Item>& GetItems() const { return m_items; }
  // The first item with the id, or nullptr; with `skipSeparators` a separator is never found.
  const Item* FindById(int id, bool skipSeparators) const;

 private:
  CString m_text;
  std::vector<Item> m_items;
};
