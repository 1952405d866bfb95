// Quick shortcuts: key strokes bound to toolbox items, so that a component or a module file goes
// into the open module without the toolbox. The bindings are text, a built-in list (empty here)
// followed by the user's file "quick.setting" in the folder "Settings" of the user data folder,
// one binding a line:
//   TYPEID = KEYS                  a component kind, e.g. 15 = CTRL+A
//   -1 "{USER}\PATH" = KEYS        a module file of the user's ({SYSTEM}\: the installed) modules
// KEYS are key names joined by "+": SHIFT, CTRL and ALT, then one key (a letter, digit or other
// character of the keyboard layout, or a virtual-key name such as F5, NUMPAD1 or OEM_PLUS).
// The table is read once, on the first look-up, and only in the editor (run mode 0).
#pragma once

#include <vector>

#include "platform/CString.h"
#include "editor/items/ToolboxItemKey.h"

struct CShortcutKey {
  int key = -1;  // the virtual key; -1 none
  bool shift = false, ctrl = false, alt = false;
  friend bool operator==(const CShortcutKey&, const CShortcutKey&) = default;
};

struct CQuickShortcut {
  CToolboxItemKey item;
  CShortcutKey key;
};

// "<user data>/Settings/quick.setting".
CString GetQuickSettingPath();
// The bindings of a quick.setting text, in line order; lines that fit no form are left out.
std::vector<CQuickShortcut> ParseQuickShortcuts(const CString& text);
// A key text in upper case; key -1 when it names no key or more than one.
CShortcutKey ParseShortcutKey(const CString& text);
// "ALT+CTRL+SHIFT+KEY" as far as held; empty without a key.
CString ShortcutToText(const CShortcutKey& key);
// The items bound to the stroke, in table order.
std::vector<CToolboxItemKey> FindQuickShortcuts(const CShortcutKey& stroke);
// The strokes bound to the item, in table order.
std::vector<CShortcutKey> GetItemShortcuts(const CToolboxItemKey& item);
// Forgets the table, so that the next look-up reads it again (for tests).
void ResetQuickShortcuts();
