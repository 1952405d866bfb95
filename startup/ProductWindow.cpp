#include "startup/ProductWindow.h"

#include <algorithm>
#include <string>

#include "codeedit/CodeEditors.h"
#include "codeedit/DialogWindows.h"
#include "editor/controls/PopupMenu.h"
#include "editor/view/SchematicView.h"
#include "model/InstCustom.h"
#include "platform/WindowBackend.h"
#include "startup/PluginHeader.h"

std::unique_ptr<ISchematicWindow> OpenProductWindow(wb::CMessageLoop& loop, CSynth& engine, CInstCustom& top,
                                                    const CPluginHeader& header) {
  // On a display the panel's menus and dialogs are windows.
  if (std::string(wb::UseDesktopWindowBackend(&loop)) != "headless") {
    UsePopupMenus();
    wb::UseDialogWindows();
  }
  // The code components draw their code and open their editors through the code editors.
  wb::InstallCodeEditors();
  std::unique_ptr<ISchematicWindow> wnd = CreateSchematicWindow();
  wnd->GetView().Painter().SetProductColour(header.m_panelColour);
  const float zoom = std::max(1.0f, header.m_zoom);
  // The size of the top module's front panel (its body without one).
  const Gdiplus::SizeF cells = top.GetEditorCells();
  const RECT rect{0, 0, static_cast<LONG>(cells.Width * zoom), static_cast<LONG>(cells.Height * zoom)};
  if (!wnd->GetWnd()->Create(rect, nullptr, 0, false)) return nullptr;
  wnd->AttachSynth(&engine);
  // The view shows the top module's front panel (or body): scrolled so that the panel's
  // rectangle on the body starts at the window's top-left corner.
  const Gdiplus::RectF panel = top.GetGuiRect();
  wnd->GetView().ScrollTo(Gdiplus::PointF((top.GetX() + panel.X) * zoom, (top.GetY() + panel.Y) * zoom), false);
  return wnd;
}
