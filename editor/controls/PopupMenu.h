// The pop-up menu that every window back end shows: a frameless top-level window at the screen
// point, tracked modally. Up and Down move the highlight over the enabled items (wrapping),
// Return chooses the highlighted item and Escape closes the menu without a choice; the pointer
// highlights the item under it, a button release on an enabled item chooses it (not a release
// at the point where the menu opened, which ends the click that opened it), and a press outside
// closes it. An entry with a submenu opens it beside the menu when the pointer rests on it or it
// is chosen (Right and Return too); Left or Escape closes a submenu alone. An entry that starts a
// column (CMenu::StartColumnAt) begins a new column right of the one before, a line between
// them; each column is as wide as its longest text needs. While it is open every mouse and key message of the thread goes to it, as under a
// pointer and keyboard grab; everything else (timers, paints, posted tasks) is dispatched as
// usual.
#pragma once

#include <functional>

#include "platform/Menu.h"

// The chosen command id, 0 for none; also 0 when `stop` answers true while the menu waits, or
// when the thread's loop can bring no more messages.
UINT TrackPopupMenu(const CMenu& menu, POINT screen, CWnd* owner, const std::function<bool()>& stop = {});

// Makes TrackPopupMenu the tracker of every CMenu, with `stop` as its end condition.
void UsePopupMenus(std::function<bool()> stop = {});

// The modal loop of the dialogs: every message goes to `filter` first (true: it took it), the
// others are dispatched, until `done` answers true, the end condition of UsePopupMenus answers
// true, or the thread's loop can bring no more messages. False when it did not end by `done`.
bool RunModalLoop(const std::function<bool()>& done, const std::function<bool(const MSG&)>& filter);
