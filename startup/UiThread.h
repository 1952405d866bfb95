// The plug-in's own UI thread. A Linux host shares no message loop with the library, so start-up
// runs one of its own (a CPosixMessageLoop that becomes the process's UI loop): it carries the
// window-less timers, the central tickers and the 10 ms drain of the sync events, with or
// without an editor open. Shut-down ends it before the library can be unloaded.
#pragma once

namespace wb {
// Starts the thread and the drain's timer on it; true when it runs (also when it ran already).
bool StartUiThread();
// Kills the drain's timer and ends the thread; harmless when it does not run.
void StopUiThread();
bool UiThreadRuns();
}  // namespace wb
