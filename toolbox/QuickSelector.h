// CQuickSelectorWnd: the small pop-up that offers the toolbox rows bound to one key stroke. The
// first candidate starts selected and a countdown bar runs across the top (a tick every 40 ms);
// the same stroke again selects the next candidate (wrapping), Up and Down step, the wheel steps
// without wrapping, a click selects and its release over the selected candidate inserts it, Tab,
// Return and Space insert it, Escape closes without inserting, and after 50 ticks without a new
// selection the selected candidate is inserted into the owner schematic window's open module.
// The pop-up shows compact copies of the rows (star, tags, shortcut and counter hidden) that
// borrow their entries or prototypes. While it shows, its owner window is disabled.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Window.h"
#include "editor/items/QuickShortcuts.h"
#include "editor/window/SchematicToolbox.h"

class CGOToolboxItem;

class CQuickSelectorWnd : public CWnd {
 public:
  // Copies of the candidates, laid out 150 pixels wide one under the other with pictures at
  // scale 8; the first is checked. `closed` is called once the window is gone.
  CQuickSelectorWnd(const std::vector<CGOToolboxItem*>& candidates, const CShortcutKey& stroke, ISchematicInsertTarget* owner,
                    std::function<void()> closed);
  ~CQuickSelectorWnd() override;

  // Creates the pop-up at the screen point: 152 wide, the copies' height (at most 300) + 2 high,
  // moved inside the screen; false without candidates or when it cannot be created.
  bool Show(POINT screen);

  const std::vector<std::unique_ptr<CGOToolboxItem>>& GetCopies() const { return m_copies; }
  CGOToolboxItem* GetChecked() const;
  int GetTicks() const { return m_ticks; }
  float GetScroll() const { return m_scroll; }
  void SelectItem(CGOToolboxItem* copy);
  void SelectNext(bool forward, bool wrap);
  // The owner inserts the copy's item; then the pop-up closes.
  void InsertItem(CGOToolboxItem* copy);
  // One countdown tick.
  void OnTick();
  void Close();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate() override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;

 private:
  CGOToolboxItem* CopyAt(POINT client) const;
  void Draw(Gdiplus::Graphics* g);

  std::vector<std::unique_ptr<CGOToolboxItem>> m_copies;
  CShortcutKey m_stroke;
  ISchematicInsertTarget* m_owner;
  std::function<void()> m_closed;
  float m_scroll = 0;
  int m_ticks = 0;
  float m_height = 0;
  bool m_ownerDisabled = false;  // Show disabled the owner (it was enabled before)
};
