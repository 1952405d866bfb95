// The window a product shows its top module's front panel in (the plug-in's editor): made on the
// window layer's thread, bound to the engine, scrolled so that the panel starts at its top-left
// corner. The product engine (startup/ProductEngine.h) opens it and holds it by the window's face
// (editor/window/SchematicWindow.h); the plug-in's editor view drives it only through
// startup/ProductEditor.h.
#pragma once

#include <memory>

#include "editor/window/SchematicWindow.h"

class CInstCustom;
struct CPluginHeader;
class CSynth;
namespace wb {
class CMessageLoop;
}  // namespace wb

// On a display the panel's menus and dialogs become windows first; the code editors are
// installed. The window is sized to the top module's front panel (its body without one) at the
// header's zoom, in the header's panel colour; null when it could not be created. Runs on the
// loop's thread.
std::unique_ptr<ISchematicWindow> OpenProductWindow(wb::CMessageLoop& loop, CSynth& engine, CInstCustom& top,
                                                    const CPluginHeader& header);
