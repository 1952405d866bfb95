// IProductEditor: the product's window as the plug-in's editor view drives it. The window that
// every plug-in instance makes hidden (startup/ProductEngine.h) already shows the product; the
// view the host asks for moves it into the host's parent window (an X window id) while the editor
// is open and back to the desktop, hidden, when it closes, sizes it, and passes the host's keys
// to the engine.
//
// Threads: the host calls the view on its UI thread; the window belongs to the plug-in's own UI
// thread, so every step that touches the window runs there (posted and waited for) and never
// while holding the global engine mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/WinTypes.h"

class CInstCustom;
class ISchematicWindow;

namespace wb {

class IProductEngine;

class IProductEditor {
 public:
  virtual ~IProductEditor() = default;
  // Front-panel size x zoom, truncated.
  virtual void GetEditorSize(int& width, int& height) const = 0;
  // Moves the window into the native parent and shows it; false without a window.
  virtual bool ReparentInto(std::uintptr_t parent) = 0;
  // Renders once more, hides the window and gives it back to the desktop.
  virtual void RestoreToDesktop() = 0;
  virtual void Resize(int width, int height) = 0;
  // A key of the host (a Windows virtual key; 0: the key whose state changed) for the engine's
  // keyboard listeners; true when one used it.
  virtual bool ForwardKey(UINT vk, bool up) = 0;
};

// The editor of a window showing the top module at the zoom; either may be null (no window: the
// view attaches, resizes and forwards nothing; no top module: size 0).
std::unique_ptr<IProductEditor> CreateProductEditor(ISchematicWindow* wnd, CInstCustom* topModule, float zoom);
// The editor of a product engine's window and top module (null: a product that did not load).
std::unique_ptr<IProductEditor> CreateProductEditor(const IProductEngine* product, float zoom);

}  // namespace wb
