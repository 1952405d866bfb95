// CToolbox: the schematic editor's library: one item for every component kind that may be listed
// and one for every module file of the library. It narrows the list by search words, a kind
// filter, connector types and tags, orders it in one of four ways, keeps one shown row selected,
// counts how often and how recently each kind was inserted, and turns modules of the schematic
// into new module files ("Add to Toolbox"). The schematic window attached to it asks it for
// items by key and reports every component it inserts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/window/SchematicToolbox.h"
#include "toolbox/ToolboxItem.h"
#include "editor/items/ToolboxItemKey.h"

class CDirectoryWatcher;
class CQuickSelectorWnd;
class CItemHandle;
class ISchematicInsertTarget;

enum ToolboxSortMode { kSortAlphabetic = 0, kSortFavourites = 1, kSortRecent = 2, kSortMostUsed = 3 };
enum ToolboxKindFilter : unsigned { kKindPrimitive = 1, kKindNoGui = 2, kKindGui = 4 };

// A's place before B in the shown list for the sort mode.
bool CompareToolboxItems(const CGOToolboxItem* a, const CGOToolboxItem* b, int sortMode);

class CToolbox : public ISchematicToolbox {
 public:
  CToolbox();
  ~CToolbox() override;
  CToolbox(const CToolbox&) = delete;
  CToolbox& operator=(const CToolbox&) = delete;

  // --- the schematic window ---
  void AttachSchematicWnd(ISchematicInsertTarget* wnd) override;
  ISchematicInsertTarget* GetSchematicWnd() const { return m_wnd; }
  void RedrawItems() override;
  bool IsOverItems(POINT screen) const override;
  CInst* InstantiateItem(const CToolboxItemKey& key, CInstCustom* parent, float x, float y, float cell) override;
  void NoteItemUsed(int typeId) override;
  std::vector<CString> GetMenuItemNames(bool recent) const override;
  bool HasItem(const CToolboxItemKey& key) const override { return FindItem(key) != nullptr; }
  void AddToToolbox(const std::vector<CItemHandle>& selection) override { AddModulesToToolbox(selection); }
  bool OfferQuickItems(const std::vector<CToolboxItemKey>& keys, const CShortcutKey& stroke, POINT screen) override;
  // The quick selector while it is shown; null otherwise.
  CQuickSelectorWnd* GetQuickSelector() const { return m_quickSelector.get(); }
  // A change of the list the window shows (null: none).
  void SetListChangedHandler(std::function<void()> handler) { m_listChanged = std::move(handler); }
  // Where the window that shows the list lies: whether a screen point is over its rows (null:
  // no list is shown).
  void SetItemsLocator(std::function<bool(POINT screen)> over) { m_overItems = std::move(over); }

  // --- the items ---
  // Takes the item (appended in item order).
  CGOToolboxItem* AddItem(std::unique_ptr<CGOToolboxItem> item);
  // Deletes the item (shown no more; the selection drops it).
  void RemoveItem(CGOToolboxItem* item);
  const std::vector<std::unique_ptr<CGOToolboxItem>>& GetItems() const { return m_items; }
  CGOToolboxItem* FindItem(const CToolboxItemKey& key) const;
  int FindItemIndex(const CToolboxItemKey& key) const;
  // False without a window; else whether the open module takes an item of the key.
  bool CanInsertItem(const CGOToolboxItem& item) const;
  std::vector<CGOToolboxItem*> GetFavoriteItems() const;
  std::vector<CGOToolboxItem*> GetRecentItems() const;

  // --- filters ---
  void SetSearchText(const CString& text) { m_searchText = text; }
  const CString& GetSearchText() const { return m_searchText; }
  void SetSelectedTags(const std::vector<CString>& tags) { m_selectedTags = tags; }
  const std::vector<CString>& GetSelectedTags() const { return m_selectedTags; }
  void SetSelectedConnectorTypes(const std::vector<int>& types) { m_connectorTypes = types; }
  const std::vector<int>& GetSelectedConnectorTypes() const { return m_connectorTypes; }
  void SetKindMask(unsigned mask) { m_kindMask = mask; }
  unsigned GetKindMask() const { return m_kindMask; }
  void SetSortMode(int mode) { m_sortMode = mode; }
  int GetSortMode() const { return m_sortMode; }
  void SetDeviceSwitches(const CGOToolboxItem::DeviceSwitches& switches) { m_switches = switches; }
  bool MatchesKindFilter(const CGOToolboxItem& item) const;
  bool MatchesConnectorFilter(const CGOToolboxItem& item) const;
  bool MatchesTagFilter(const CGOToolboxItem& item) const;
  // Filters, scores and sorts the items into the shown list; with selectFirst the first row is
  // selected, else the selection stays when its row is still shown.
  void ApplyFilter(bool selectFirst);
  const std::vector<CGOToolboxItem*>& GetShownItems() const { return m_shown; }

  // --- the selected row ---
  CGOToolboxItem* GetSelectedItem() const { return m_selected; }
  void SelectItem(CGOToolboxItem* item);
  // The row after (forward) or before the selected one; stays at the ends.
  void SelectNext(bool forward);
  unsigned GetSelectionMark() const { return m_selectionMark; }
  // Inserts the selected row into the attached window's open module; false when nothing was.
  bool InsertSelected();

  // --- the search keys ---
  // Space (unless the search is active) starts a new search: the text it had stays, selected, so
  // that the first character typed replaces it (the Space's own character is not typed into it).
  // A click on the search box (ActivateSearch) keeps the text as it is. While it is active the
  // keys that type (letters, digits, Space, punctuation) are taken and their characters come through
  // TypeSearchCharacter, as a keyboard gives a key and then its character; Backspace takes the
  // last character (the whole text while it is selected), Ctrl+Backspace the last word, Ctrl+A
  // selects the text (the next character typed replaces it), Up and Down step the selection,
  // Return inserts the selected row, Escape clears the text and ends the search. Each change of
  // the text filters at once with the first row selected. True for a key it took; other keys with
  // Ctrl are left to the window.
  bool HandleSearchKey(UINT vk, bool shift, bool ctrl = false);
  // A character typed while the search is active joins the text (a Space does not start it).
  // True when it was taken.
  bool TypeSearchCharacter(char c);
  bool IsSearchActive() const { return m_searchActive; }
  bool IsSearchTextSelected() const { return m_searchSelected; }
  void ActivateSearch() { m_searchActive = true; }
  // A click elsewhere (the view, a component's text): the search keeps its text and filter but
  // takes no more keys until it is started again.
  void LeaveSearch();
  // Marks or unmarks a row as favourite (the usage counts as changed).
  void ToggleFavorite(CGOToolboxItem& item);

  // --- usage ---
  bool IsUsageChanged() const { return m_usageChanged; }
  void ClearUsageChanged() { m_usageChanged = false; }
  // The clock of NoteItemUsed (seconds since 1970; the system clock unless set).
  void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

  // --- writing module files ---
  void SetDirectoryWatcher(CDirectoryWatcher* watcher) { m_watcher = watcher; }
  // "Add to Toolbox": every module of the selection becomes a new module file in the user's
  // folder, tagged with the selected tags; then the tag files are written again. The paths
  // written go to *written when asked. `pause` waits between the handles (250 ms in the editor).
  void AddModulesToToolbox(const std::vector<CItemHandle>& selection, std::vector<CString>* written = nullptr,
                           unsigned pauseMs = 250);
  // Gives a row the tags (its module file's or its kind's) and writes the tag files again (the
  // folder watcher stopped meanwhile); the list is filtered again, the selection kept. Answers
  // the paths written.
  std::vector<CString> SetItemTags(CGOToolboxItem& item, const std::vector<CString>& tags);
  // "Toolbox Auto Cancel Filters": after an insert from the list the search text and the kind,
  // connector-type and tag filters are cleared (the inserted row stays selected).
  void SetAutoCancelFilters(bool on) { m_autoCancelFilters = on; }
  bool GetAutoCancelFilters() const { return m_autoCancelFilters; }
  // What follows an insert of a row from the list (by keys or by dragging it).
  void AfterListInsert(CGOToolboxItem* inserted);
  // Writes the entry of a module-file row as a new file of the location kind (a name made from the
  // item's name, unique in its folder); the path on success, empty on failure.
  CString SaveModuleItem(CGOToolboxItem& item, int locationKind);

 private:
  void StopWatcher();
  void RestartWatcher();

  ISchematicInsertTarget* m_wnd = nullptr;
  CDirectoryWatcher* m_watcher = nullptr;
  CString m_searchText;
  std::vector<CString> m_selectedTags;
  std::vector<int> m_connectorTypes;
  unsigned m_kindMask = 0;
  int m_sortMode = kSortAlphabetic;
  CGOToolboxItem::DeviceSwitches m_switches;
  std::vector<std::unique_ptr<CGOToolboxItem>> m_items;
  std::vector<CGOToolboxItem*> m_shown;
  CGOToolboxItem* m_selected = nullptr;
  unsigned m_selectionMark = 1;
  bool m_usageChanged = false;
  bool m_searchActive = false;
  bool m_searchSelected = false;  // Ctrl+A or a new search: the next character replaces the text
  bool m_startCharPending = false;  // the character of the Space that started the search is to come
  bool m_autoCancelFilters = false;
  std::function<std::int64_t()> m_clock;
  std::function<void()> m_listChanged;
  std::function<bool(POINT)> m_overItems;
  std::unique_ptr<CQuickSelectorWnd> m_quickSelector;
  // Tasks posted for the toolbox hold it weakly.
  std::shared_ptr<CToolbox*> m_self = std::make_shared<CToolbox*>(this);
};
