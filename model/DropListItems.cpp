// Drop-list text parsing.
#include "model/DropListItems.h"

#include "util/StringUtils.h"

void CDropListItems::SetText(const CString& text) {
  m_text = text;
  m_items.clear();
  if (text.IsEmpty()) return;
  std::vector<CString> entries;
  SplitString(text, entries, ",", true, true);
  int depth = 0;
  int nextId = 0;
  for (const CString& entry : entries) {
    if (entry == "<<") {
      ++depth;
    } else if (entry == ">>") {
      // A surplus ">>" is dropped, so the level stays at 0 or above.
      if (depth > 0) --depth;
    } else if (!entry.IsEmpty()) {
      // The entry before a deeper one heads a sub-list: it gives its number to this entry.
      if (!m_items.empty() && m_items.back().m_level < depth) {
        m_items.back().m_hasChildren = true;
        m_items.back().m_id = -1;
        // With the entries A, <<, B, >>, C: A first takes 0; at B it becomes -1 and nextId falls
        // from 1 back to 0, so B is 0 and C is 1.
        --nextId;
      }
      m_items.push_back(Item{entry, depth, nextId++, false});
    }
  }
}

const CDropListItems::Item* CDropListItems::FindById(int id, bool skipSeparators) const {
  for (const Item& item : m_items) {
    if (item.m_id != id) continue;
    if (skipSeparators && item.m_text == "-----") continue;
    return &item;
  }
  return nullptr;
}
