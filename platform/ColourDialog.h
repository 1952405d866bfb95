// The colour dialog service: a modal choice of a colour's red, green and blue. A window layer
// that can show a dialog installs a handler; a text answer of platform/Dialogs.h ("#RRGGBB") given
// beforehand goes before it. Without a handler (headless runs, tests, tools) the next queued
// colour is taken, then the text answers, and without any the dialog is cancelled, so a choice
// never blocks a thread.
#pragma once

#include <functional>
#include <optional>

#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {

// Answers the chosen colour (alpha ignored), or nothing when the dialog is cancelled.
using ColourDialogHandler = std::function<std::optional<Gdiplus::ARGB>(Gdiplus::ARGB initial)>;
// Installs the handler; returns the former one.
ColourDialogHandler SetColourDialogHandler(ColourDialogHandler handler);

// Queues the answer of a dialog shown without a handler: a colour (chosen with OK) or nothing
// (cancelled).
void QueueColourDialogAnswer(std::optional<Gdiplus::ARGB> answer);

// Shows the dialog with the initial colour's red, green and blue; the chosen red, green and blue
// (alpha 0), or nothing when it was cancelled.
std::optional<Gdiplus::ARGB> ChooseColour(Gdiplus::ARGB initial);

}  // namespace wb
