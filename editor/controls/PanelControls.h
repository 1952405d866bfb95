// The window layer's side of the front panel's text fields, drop lists and pop-up lists
// (model/PanelControlsFace.h): the in-place edit (CEditAutoClose) over the field's area, the pop-up
// menu of the drop list, and the list window of the selector (class "TqPopupList": a frameless
// top-level window that holds the mouse and scrolls every 100 ms while the pointer is above or
// below it).
// A menu shown while a dialog answer is queued (`wirebench run --answer`) takes that answer
// instead of waiting: the text of the item to choose, or an empty answer to dismiss it.
#pragma once

namespace wb {
// Makes these the installed panel controls (once per process; the schematic window and the
// command line do it).
void InstallPanelControls();
}  // namespace wb
