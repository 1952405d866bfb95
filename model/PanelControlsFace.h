// What the front panel's text fields and drop lists ask of the window layer: an in-place edit
// opened over a rectangle of the window that shows the panel (also the value box's, over the
// schematic window), and a pop-up menu tracked by that window. The editor layer installs them (InstallPanelControls, editor/controls/PanelControls.h);
// until then no edit opens and every menu is dismissed.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

class IPanelEditOwner {
 public:
  virtual ~IPanelEditOwner() = default;
  // The text of the open edit changed (every change, also the one an Escape makes).
  virtual void OnPanelEditChanged(const CString& text) = 0;
  // The edit closed (once per opening) with the text it opened with and its last text; `tabbed`
  // when Tab closed it.
  virtual void OnPanelEditFinished(const CString& initialText, const CString& finalText, bool tabbed) = 0;
};

class CPopupList;

class IPanelListOwner {
 public:
  virtual ~IPanelListOwner() = default;
  // The list closed at the button's release; `picked` when the pointer was last inside it.
  virtual void OnPanelListReleased(bool picked) = 0;
};

struct PanelEditStyle {
  bool multiLine = false;  // Return and Tab are keys of the text, and it scrolls vertically
  bool password = false;   // one line, each character shown as a dot
  CString face = "Arial";
  int style = 0;           // 1 bold, 2 italic
  float height = 0;        // pixels; 0: the control's client height
  Gdiplus::ARGB fore = 0xFF000000, back = 0xFFFFFFFF;
};

// One entry of a pop-up menu: a command (its id), a separator (id unused), or a sub-menu (its
// entries in `sub`). `columnBreak` starts a new column with this entry; a greyed command cannot
// be chosen.
struct PanelMenuEntry {
  CString text;
  UINT id = 0;
  bool separator = false, checked = false, columnBreak = false, greyed = false;
  std::vector<PanelMenuEntry> sub = {};
  bool IsSubMenu() const { return !sub.empty(); }
};

class IPanelControls {
 public:
  virtual ~IPanelControls() = default;
  // Opens the owner's edit as a child of `host` over `rect` (client pixels) with the text, all of
  // it selected, and gives it the focus; no change is reported for the text it starts with.
  // False when it could not open or is open already.
  virtual bool OpenEdit(IPanelEditOwner& owner, CWnd* host, const RECT& rect, const CString& text,
                        const PanelEditStyle& style) = 0;
  virtual bool IsEditOpen(const IPanelEditOwner& owner) const = 0;
  // The owner is going away: its edit closes without telling it.
  virtual void Forget(IPanelEditOwner& owner) = 0;
  // Shows the menu at a client point of `host` and answers the chosen command id (0: dismissed).
  // A host that is an ISchematicControlParent (model/SchematicControlArea.h) tracks it itself.
  virtual UINT TrackMenu(CWnd* host, POINT client, const std::vector<PanelMenuEntry>& menu) = 0;
  // The height of a menu row (pixels), which decides when a long menu needs columns.
  virtual int GetMenuRowHeight() const = 0;
  // Shows the owner's list over `field` (client pixels of `host`) in the face and style (1 bold,
  // 2 italic) at the field's height, holding the mouse until the button is released. False when
  // it could not open or is open already.
  virtual bool OpenList(IPanelListOwner& owner, CPopupList& list, CWnd* host, const RECT& field, const CString& face,
                        int style) = 0;
  virtual bool IsListOpen(const IPanelListOwner& owner) const = 0;
  virtual void ForgetList(IPanelListOwner& owner) = 0;
};

namespace wb {
inline IPanelControls*& PanelControlsSlot() {
  static IPanelControls* slot = nullptr;
  return slot;
}
// The installed panel controls, or null.
inline IPanelControls* PanelControls() { return PanelControlsSlot(); }
inline void SetPanelControls(IPanelControls* controls) { PanelControlsSlot() = controls; }
}  // namespace wb
