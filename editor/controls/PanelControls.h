// The window layer's side of the front panel's text fields and drop lists (model/PanelControls.h):
// the in-place edit (CEditAutoClose) over the field's area, and the pop-up menu of the drop list.
// A menu shown while a dialog answer is queued (`wirebench run --answer`) takes that answer
// instead of waiting: the text of the item to choose, or an empty answer to dismiss it.
#pragma once

namespace wb {
// Makes these the installed panel controls (once per process; the schematic window and the
// command line do it).
void InstallPanelControls();
}  // namespace wb
