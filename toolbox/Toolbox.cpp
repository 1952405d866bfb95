/*
 * Keeps the library of toolbox items and decides which are listed, in what order and which is
 * selected, and carries out inserting, saving, tagging and searching. m_items owns the items,
 * while m_shown and m_selected hold plain pointers into it. Changes to the search text, filters,
 * tags or usage lead to ApplyFilter, which rebuilds m_shown and repairs the selection. Inserting
 * goes through the attached schematic window. Writes to the module folders are bracketed by
 * StopWatcher and RestartWatcher.
 */
#include "toolbox/Toolbox.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "catalogue/TypeIdNames.h"
#include "editor/items/DirectoryWatcher.h"
#include "editor/items/ItemHandle.h"
#include "editor/view/SchematicView.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/QuickSelector.h"
#include "toolbox/ToolboxSdk.h"
#include "toolbox/ToolboxSearch.h"
#include "toolbox/ToolboxTags.h"
#include "util/Folders.h"

// The mode's own criterion decides first; ties fall to the search score and then to the name
// without regard to case. With kSortMostUsed, counts of 5 and 3 settle it, while 5 and 5 go on to
// the score. ApplyFilter must have set the scores before it sorts with this.
bool CompareToolboxItems(const CGOToolboxItem* a, const CGOToolboxItem* b, int sortMode) {
  if (sortMode == kSortMostUsed && a->GetInsertCount() != b->GetInsertCount())
    return a->GetInsertCount() > b->GetInsertCount();
  if (sortMode == kSortRecent && a->GetLastUse() != b->GetLastUse()) return a->GetLastUse() > b->GetLastUse();
  if (sortMode == kSortFavourites && a->IsFavorite() != b->IsFavorite()) return a->IsFavorite();
  if (a->GetScore() != b->GetScore()) return a->GetScore() > b->GetScore();
  return a->GetName().CompareNoCase(b->GetName().GetString()) < 0;
}

CToolbox::CToolbox() = default;

CToolbox::~CToolbox() {
  // The pop-up goes first, because closing it enables and focuses its owner window, which m_wnd
  // still links here. The deletion it posts later finds m_self expired and does nothing.
  m_quickSelector.reset();
  if (m_wnd) {
    ISchematicInsertTarget* wnd = m_wnd;
    m_wnd = nullptr;
    wnd->SetToolbox(nullptr);
  }
}

void CToolbox::AttachSchematicWnd(ISchematicInsertTarget* wnd) {
  if (m_wnd == wnd) return;
  if (m_wnd) {
    ISchematicInsertTarget* old = m_wnd;
    // Cleared before the old window is told, so a call back into the toolbox finds the link
    // already cut.
    m_wnd = nullptr;
    old->SetToolbox(nullptr);
  }
  m_wnd = wnd;
  if (wnd) wnd->SetToolbox(this);
}

void CToolbox::RedrawItems() {
  if (m_listChanged) m_listChanged();
}

bool CToolbox::IsOverItems(POINT screen) const { return m_overItems && m_overItems(screen); }

// Builds SDK modules and module files only; other kinds give null, as do a missing parent and a
// cell size of 0 or less. A library item's loaded entry is used when there is one.
CInst* CToolbox::InstantiateItem(const CToolboxItemKey& key, CInstCustom* parent, float x, float y, float cell) {
  if (!parent || cell <= 0) return nullptr;
  if (key.typeId == TypeIds::Sdk) return InstantiateSdkModule(key.location, parent, x, y, cell);
  if (!key.IsModuleFile()) return nullptr;
  CGOToolboxItem* item = FindItem(key);
  if (item && item->GetEntry()) return item->GetEntry()->Instantiate(parent, x, y, cell);
  // A file that is not in the library (a dropped file): read through a passing entry.
  CModuleFileEntry entry;
  if (!entry.LoadHeader(key.location, false)) return nullptr;
  return entry.Instantiate(parent, x, y, cell);
}

// Takes ownership. The returned pointer stays valid as m_items grows, since only the owning
// pointers move. The item is not listed until the next ApplyFilter.
CGOToolboxItem* CToolbox::AddItem(std::unique_ptr<CGOToolboxItem> item) {
  m_items.push_back(std::move(item));
  return m_items.back().get();
}

// Drops the plain pointers in m_selected and m_shown before the owner is erased, which deletes the
// item. The caller's pointer is dangling afterwards.
void CToolbox::RemoveItem(CGOToolboxItem* item) {
  if (!item) return;
  if (m_selected == item) m_selected = nullptr;
  m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), item), m_shown.end());
  m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [item](const auto& owned) { return owned.get() == item; }),
                m_items.end());
}

int CToolbox::FindItemIndex(const CToolboxItemKey& key) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->GetKey() == key) return static_cast<int>(i);
  return -1;
}

CGOToolboxItem* CToolbox::FindItem(const CToolboxItemKey& key) const {
  const int i = FindItemIndex(key);
  return i < 0 ? nullptr : m_items[static_cast<size_t>(i)].get();
}

bool CToolbox::CanInsertItem(const CGOToolboxItem& item) const {
  if (!m_wnd) return false;
  const CToolboxItemKey key = item.GetKey();
  // A module file goes in wherever a module may.
  const int answer = m_wnd->GetView().Edits().CanInsertItem(key.IsModuleFile() ? TypeIds::Custom : key.typeId);
  // Both a positive answer and -1 allow the insert; 0 and other negative values refuse it.
  return answer > 0 || answer == -1;
}

std::vector<CGOToolboxItem*> CToolbox::GetFavoriteItems() const {
  std::vector<CGOToolboxItem*> list;
  for (const auto& item : m_items)
    if (item->IsFavorite()) list.push_back(item.get());
  std::sort(list.begin(), list.end(), [](const CGOToolboxItem* a, const CGOToolboxItem* b) {
    return a->GetName().CompareNoCase(b->GetName().GetString()) < 0;
  });
  return list;
}

std::vector<CString> CToolbox::GetMenuItemNames(bool recent) const {
  std::vector<CString> names;
  for (const CGOToolboxItem* item : recent ? GetRecentItems() : GetFavoriteItems()) names.push_back(item->GetName());
  return names;
}

std::vector<CGOToolboxItem*> CToolbox::GetRecentItems() const {
  std::vector<CGOToolboxItem*> list;
  // A last use of -1 keeps an item out of the list.
  for (const auto& item : m_items)
    if (item->GetLastUse() != -1) list.push_back(item.get());
  std::sort(list.begin(), list.end(),
            [](const CGOToolboxItem* a, const CGOToolboxItem* b) { return a->GetLastUse() > b->GetLastUse(); });
  return list;
}

// An item has one kind bit at most, and a mask of 0 switches the filter off. With a mask set, an
// item with neither prototype nor entry never passes.
bool CToolbox::MatchesKindFilter(const CGOToolboxItem& item) const {
  if (m_kindMask == 0) return true;
  unsigned kind = 0;
  if (item.GetPrototype())
    kind = kKindPrimitive;
  else if (item.GetEntry())
    kind = item.HasPanel() ? kKindGui : kKindNoGui;
  return (m_kindMask & kind) != 0;
}

// The item must have every chosen connector type, unlike the tag filter, where one matching tag is
// enough. Without chosen types everything passes.
bool CToolbox::MatchesConnectorFilter(const CGOToolboxItem& item) const {
  for (int type : m_connectorTypes) {
    if (CModuleFileEntry* entry = item.GetEntry()) {
      if (!entry->HasConnectorType(type)) return false;
    } else if (CInst* prototype = item.GetPrototype()) {
      if (!prototype->HasConnectorType(type)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool CToolbox::MatchesTagFilter(const CGOToolboxItem& item) const {
  if (m_selectedTags.empty()) return true;
  for (const CString& tag : m_selectedTags)
    if (item.HasTag(tag)) return true;
  return false;
}

// Filters, scores, sorts and then settles the selection. With selectFirst the top row is selected;
// otherwise the selection stays unless its item is no longer shown. Items that fail a filter are
// dropped before the text is scored.
void CToolbox::ApplyFilter(bool selectFirst) {
  const std::vector<CString> words = wb::toolbox::SplitSearchWords(m_searchText);
  std::vector<CGOToolboxItem*> shown;
  for (const auto& owned : m_items) {
    CGOToolboxItem& item = *owned;
    if (!item.PassesDeviceFilter(m_switches) || !MatchesKindFilter(item) || !MatchesConnectorFilter(item) ||
        !MatchesTagFilter(item))
      continue;
    const CString fallback = item.GetEntry() ? item.GetHelpText() : item.GetDescription();
    const wb::toolbox::SearchScore s = wb::toolbox::ScoreSearch(words, item.GetName(), item.GetKindName(), fallback);
    if (!s.matches) continue;
    // The score is stored on the item because the sort below reads it from there.
    item.SetScore(s.score);
    shown.push_back(&item);
  }
  const int mode = m_sortMode;
  std::sort(shown.begin(), shown.end(),
            [mode](const CGOToolboxItem* a, const CGOToolboxItem* b) { return CompareToolboxItems(a, b, mode); });
  // Replaced before the selection is touched, since SelectItem accepts only items found in
  // m_shown.
  m_shown = std::move(shown);
  if (selectFirst)
    SelectItem(m_shown.empty() ? nullptr : m_shown.front());
  else if (m_selected && std::find(m_shown.begin(), m_shown.end(), m_selected) == m_shown.end())
    SelectItem(nullptr);
  RedrawItems();
}

// An item that is not shown clears the selection instead of being refused, so m_selected is either
// null or in m_shown. Repainting is left to the caller.
void CToolbox::SelectItem(CGOToolboxItem* item) {
  if (item && std::find(m_shown.begin(), m_shown.end(), item) == m_shown.end()) item = nullptr;
  m_selected = item;
  m_selectionMark = 1;
}

// Stops at both ends, unlike the quick selector's keys. With nothing selected, either direction
// picks the first row.
void CToolbox::SelectNext(bool forward) {
  if (m_shown.empty()) return;
  auto at = std::find(m_shown.begin(), m_shown.end(), m_selected);
  if (at == m_shown.end()) {
    SelectItem(m_shown.front());
  } else if (forward) {
    if (at + 1 != m_shown.end()) SelectItem(*(at + 1));
  } else if (at != m_shown.begin()) {
    SelectItem(*(at - 1));
  }
  RedrawItems();
}

bool CToolbox::InsertSelected() {
  if (!m_wnd || !m_selected) return false;
  // Kept in a local because m_selected can move during the insert: if NoteItemUsed runs, its
  // ApplyFilter(true) may select the first row.
  CGOToolboxItem* inserted = m_selected;
  if (!m_wnd->InsertToolboxItem(inserted->GetKey())) return false;
  AfterListInsert(inserted);
  return true;
}

// With automatic cancelling on, clears the search text and the tag, connector and kind filters,
// then selects the inserted item again in the full list. When none of them was set, the list and
// selection are left alone.
void CToolbox::AfterListInsert(CGOToolboxItem* inserted) {
  if (!m_autoCancelFilters) return;
  if (m_searchText.IsEmpty() && m_selectedTags.empty() && m_connectorTypes.empty() && m_kindMask == 0) return;
  m_searchText = CString();
  m_selectedTags.clear();
  m_connectorTypes.clear();
  m_kindMask = 0;
  ApplyFilter(true);
  const auto& items = m_items;
  // Compares addresses only, so the pointer is not followed if the item has been removed
  // meanwhile.
  if (std::any_of(items.begin(), items.end(), [inserted](const auto& item) { return item.get() == inserted; }))
    SelectItem(inserted);
  RedrawItems();
}

// The tag files are written from all items, so the new tags must be on the item before the save.
// The watcher is stopped meanwhile so that it does not answer to the toolbox's own writes. The
// list is filtered again because the item may no longer match the selected tags.
std::vector<CString> CToolbox::SetItemTags(CGOToolboxItem& item, const std::vector<CString>& tags) {
  item.SetTags(tags);
  StopWatcher();
  std::vector<CGOToolboxItem*> items;
  for (const auto& each : m_items) items.push_back(each.get());
  std::vector<CString> written = SaveToolboxTags(items, wb::ModulesUserDataFolder());
  RestartWatcher();
  ApplyFilter(false);
  return written;
}

// Counts a use of a built-in kind; a type without an item in the library is ignored.
void CToolbox::NoteItemUsed(int typeId) {
  const int i = FindItemIndex(CToolboxItemKey::ForKind(typeId));
  if (i < 0) return;
  CGOToolboxItem& item = *m_items[static_cast<size_t>(i)];
  // Seconds since the system clock's epoch. A clock set in m_clock must use the same unit, or the
  // order of recent items breaks.
  const std::int64_t now =
      m_clock ? m_clock()
              : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
  item.SetLastUse(now);
  item.SetInsertCount(item.GetInsertCount() + 1);
  m_usageChanged = true;
  // Only these two orders depend on usage; the others need no new sort. Sorting again also selects
  // the first row.
  if (m_sortMode == kSortRecent || m_sortMode == kSortMostUsed) ApplyFilter(true);
}

void CToolbox::StopWatcher() {
  if (m_watcher) m_watcher->StopAll();
}

void CToolbox::RestartWatcher() {
  if (m_watcher) m_watcher->Restart();
}

// Returns the path written, or an empty string when the item has no entry or the save fails. The
// name is made unique before the file is written, and the watcher is restarted whether or not the
// save worked.
CString CToolbox::SaveModuleItem(CGOToolboxItem& item, int locationKind) {
  CModuleFileEntry* entry = item.GetEntry();
  if (!entry) return CString();
  StopWatcher();
  CModuleFileLocation location(locationKind, MakeValidFileName(item.GetName()) + ".hom");
  location.MakeNameUnique();
  const bool saved = entry->SaveToFile(location);
  RestartWatcher();
  return saved ? location.GetPath() : CString();
}

// Adds each module in the selection as a new item and saves its file, then writes the tag files
// once for all items. Handles that are not modules are skipped, though the pause still follows
// them. The paths in `written` are those of the module files, then those of the tag files.
void CToolbox::AddModulesToToolbox(const std::vector<CItemHandle>& selection, std::vector<CString>* written,
                                   unsigned pauseMs) {
  for (const CItemHandle& handle : selection) {
    if (handle.IsModule()) {
      CString name = handle.GetLabel();
      if (name.IsEmpty()) name = "New Module";
      auto* entry = new CModuleFileEntry(name, handle.AsModule());
      // Marked busy before the item is first listed and until its file has been saved, so repaints
      // in between can show it.
      entry->SetBusy(true);
      CGOToolboxItem* item = AddItem(std::make_unique<CGOToolboxItem>(this, entry, false));
      // With the selected tags the new item passes the tag filter, which stays on while the other
      // filters are cleared below. The device filter can still hide it, and SelectItem then clears
      // the selection.
      if (!m_selectedTags.empty()) item->SetTags(m_selectedTags);
      m_searchText = CString();
      m_connectorTypes.clear();
      m_kindMask = 0;
      ApplyFilter(true);
      SelectItem(item);
      const CString path = SaveModuleItem(*item, CModuleFileLocation::kUser);
      if (written && !path.IsEmpty()) written->push_back(path);
      entry->SetBusy(false);
    }
    // Blocks the calling thread, so nothing is painted or handled on it meanwhile.
    if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  StopWatcher();
  std::vector<CGOToolboxItem*> items;
  for (const auto& item : m_items) items.push_back(item.get());
  const std::vector<CString> tagFiles = SaveToolboxTags(items, wb::ModulesUserDataFolder());
  if (written) written->insert(written->end(), tagFiles.begin(), tagFiles.end());
  RestartWatcher();
  RedrawItems();
  m_searchActive = true;  // the search box takes the keys again
}

namespace {

// The keys whose characters type into the search text (they come as characters after the key).
bool IsTypingKey(UINT vk) {
  // Beyond letters, digits and Space, the ranges cover the punctuation keys (0xBA to 0xC0, 0xDB to
  // 0xDF) and the number pad with its operators (0x60 to 0x6F).
  return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE || (vk >= 0xBA && vk <= 0xC0) ||
         (vk >= 0xDB && vk <= 0xDF) || (vk >= 0x60 && vk <= 0x6F);
}

}  // namespace

// Returns true when the key is used up; false leaves it to others. While the search is inactive
// only Space without Ctrl is taken. Keys that edit the text fall through to the end, where the
// text is stored and the list filtered; the others return early.
bool CToolbox::HandleSearchKey(UINT vk, bool shift, bool ctrl) {
  (void)shift;
  if (!m_searchActive) {
    if (vk != VK_SPACE || ctrl) return false;
    // A new search: the old text stays shown, selected, so that the first character typed
    // replaces it. The Space's own character is the view's, not the search's.
    m_searchActive = true;
    m_searchSelected = !m_searchText.IsEmpty();
    m_startCharPending = true;
    ApplyFilter(true);
    return true;
  }
  // The opening Space's character is expected before the next key, so any further key ends the
  // wait for it.
  m_startCharPending = false;
  std::string text = m_searchText.str();
  if (ctrl) {
    if (vk == 'A') {
      m_searchSelected = !text.empty();
      RedrawItems();
      return true;
    }
    // Ctrl+Backspace turns "low pass " into "low ": trailing blanks go first, then the word, and
    // the blank before it stays.
    if (vk != VK_BACK) return false;
    // The last word and the blanks after it.
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.back() != ' ') text.pop_back();
  } else if (IsTypingKey(vk)) {
    // Taken without touching m_searchSelected, so that TypeSearchCharacter can still replace the
    // selected text.
    return true;  // its character follows
  } else if (vk == VK_BACK) {
    if (m_searchSelected)
      text.clear();
    else if (!text.empty())
      text.pop_back();
  } else if (vk == VK_UP || vk == VK_DOWN) {
    SelectNext(vk == VK_DOWN);
    return true;
  } else if (vk == VK_RETURN) {
    InsertSelected();
    return true;
  } else if (vk == VK_ESCAPE) {
    // Escape drops the text and leaves the search, but the tag, connector and kind filters stay
    // on.
    m_searchText = CString();
    m_searchActive = false;
    m_searchSelected = false;
    m_startCharPending = false;
    ApplyFilter(true);
    return true;
  } else {
    return false;
  }
  m_searchSelected = false;
  m_searchText = CString(text);
  ApplyFilter(true);
  return true;
}

// Ends typing but keeps the text and the filtered list, whereas Escape clears the text.
void CToolbox::LeaveSearch() {
  if (!m_searchActive) return;
  m_searchActive = false;
  m_searchSelected = false;
  m_startCharPending = false;
  RedrawItems();
}

bool CToolbox::TypeSearchCharacter(char c) {
  // Control characters and DEL are refused. The cast matters where char is signed: a byte such as
  // 0xE9 would be negative and count as below 0x20.
  if (!m_searchActive || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const bool startChar = m_startCharPending;
  m_startCharPending = false;
  // Swallows the character of the Space that opened the search; without this it would replace the
  // old, selected text.
  if (startChar && c == ' ') return true;
  const bool replaced = m_searchSelected;
  std::string text = replaced ? std::string() : m_searchText.str();
  m_searchSelected = false;
  if (text.empty() && c == ' ') {
    // A leading blank is not kept; over a selected text it still replaces it.
    if (replaced) {
      m_searchText = CString();
      ApplyFilter(true);
    }
    return true;
  }
  text += c;
  m_searchText = CString(text);
  ApplyFilter(true);
  return true;
}

void CToolbox::ToggleFavorite(CGOToolboxItem& item) {
  item.SetFavorite(!item.IsFavorite());
  m_usageChanged = true;
  // Only this order depends on the favourite flag. Passing false keeps the selection on its item.
  if (m_sortMode == kSortFavourites) ApplyFilter(false);
}

// Turns the keys into items that exist and may be inserted now, each once and in the keys' order.
// None gives false, one is inserted at once without a pop-up, and several open the quick selector.
bool CToolbox::OfferQuickItems(const std::vector<CToolboxItemKey>& keys, const CShortcutKey& stroke, POINT screen) {
  if (!m_wnd) return false;
  std::vector<CGOToolboxItem*> candidates;
  for (const CToolboxItemKey& key : keys)
    if (CGOToolboxItem* item = FindItem(key))
      if (CanInsertItem(*item) && std::find(candidates.begin(), candidates.end(), item) == candidates.end())
        candidates.push_back(item);
  if (candidates.empty()) return false;
  if (candidates.size() == 1) return m_wnd->InsertToolboxItem(candidates.front()->GetKey());
  // One pop-up at a time; a closed one is deleted once its window has gone.
  m_quickSelector.reset();
  wb::CMessageLoop* loop = m_wnd->GetWnd()->GetLoop();
  // The pop-up tells when its window has gone; it is deleted afterwards, unless the toolbox went
  // first or shows another one by then.
  auto shown = std::make_shared<CQuickSelectorWnd*>(nullptr);
  std::weak_ptr<CToolbox*> self = m_self;
  // The handler is made before the pop-up exists, so it captures a shared slot that is filled
  // right after the construction.
  m_quickSelector = std::make_unique<CQuickSelectorWnd>(
      candidates, stroke, m_wnd, [self, loop, shown] {
        if (!loop) return;
        // Deletion is posted because the handler runs inside the pop-up's own OnDestroy, where
        // deleting it would pull the object from under its running methods. Without a loop the
        // closed pop-up stays until the next offer or the toolbox's end.
        loop->Post([self, shown] {
          const std::shared_ptr<CToolbox*> alive = self.lock();
          // The address check spares a newer pop-up that has taken this one's place.
          if (alive && (*alive)->m_quickSelector.get() == *shown) (*alive)->m_quickSelector.reset();
        });
      });
  *shown = m_quickSelector.get();
  if (!m_quickSelector->Show(screen)) {
    m_quickSelector.reset();
    return false;
  }
  return true;
}
