#include "startup/ProductEditor.h"

#include <array>
#include <cstdio>
#include <functional>

#include "editor/window/SchematicWindow.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "platform/MessageLoop.h"
#include "ruby/RubySettings.h"
#include "startup/ProductEngine.h"

namespace {

// How much longer than a script may run the host waits for the UI thread to take the editor's
// window back.
constexpr DWORD kRestoreGraceMs = 1000;

// Runs work on the plug-in's UI thread (the window's) and waits for it; directly when called
// there or when no UI thread runs.
void OnUiThread(const std::function<void()>& work) {
  wb::CMessageLoop* loop = wb::UiMessageLoop();
  if (loop && !loop->IsLoopThread())
    loop->Send(work);
  else
    work();
}

class CProductEditor final : public wb::IProductEditor {
 public:
  CProductEditor(ISchematicWindow* wnd, CInstCustom* topModule, float zoom) : m_wnd(wnd), m_topModule(topModule), m_zoom(zoom) {}

  void GetEditorSize(int& width, int& height) const override;
  bool ReparentInto(std::uintptr_t parent) override;
  void RestoreToDesktop() override;
  void Resize(int width, int height) override;
  bool ForwardKey(UINT vk, bool up) override;

 private:
  ISchematicWindow* m_wnd;
  CInstCustom* m_topModule;
  float m_zoom;
  std::array<BYTE, 256> m_keyState{};
};

void CProductEditor::GetEditorSize(int& width, int& height) const {
  width = height = 0;
  if (!m_topModule) return;
  const Gdiplus::SizeF cells = m_topModule->GetEditorCells();
  width = static_cast<int>(cells.Width * m_zoom);
  height = static_cast<int>(cells.Height * m_zoom);
}

bool CProductEditor::ReparentInto(std::uintptr_t parent) {
  if (!m_wnd) return false;
  int width = 0, height = 0;
  GetEditorSize(width, height);
  bool ok = false;
  OnUiThread([&] {
    if (!m_wnd->GetWnd()->GetSafeHwnd()) return;
    m_wnd->GetWnd()->SetParent(nullptr, parent);
    m_wnd->GetWnd()->MoveWindow(0, 0, width, height, false);
    m_wnd->GetWnd()->ShowWindow(true);
    if (CSynth* synth = m_wnd->GetSynth()) synth->SetEditorOpen(true);
    m_wnd->StopTimer();
    m_wnd->StartTimer();
    m_wnd->SetBufferStale();
    m_wnd->Repaint(1);
    ok = true;
  });
  return ok;
}

void CProductEditor::RestoreToDesktop() {
  const auto restore = [&] {
    if (m_wnd && m_wnd->GetWnd()->GetSafeHwnd()) {
      m_wnd->RenderAll();
      m_wnd->SetBufferStale();
      m_wnd->GetWnd()->ShowWindow(false);
      m_wnd->GetWnd()->SetParent(nullptr, 0);
    }
    if (m_wnd && m_wnd->GetSynth()) m_wnd->GetSynth()->SetEditorOpen(false);
  };
  wb::CMessageLoop* loop = wb::UiMessageLoop();
  if (!loop || loop->IsLoopThread()) {
    restore();
    return;
  }
  // The host closes its window after this: it waits no longer for a UI thread that a script
  // holds than the script may run, and a second more.
  const int timeout = wb::RubyTimeout();
  const DWORD limit = static_cast<DWORD>(timeout > 0 ? timeout : 0) + kRestoreGraceMs;
  if (!loop->Send(restore, limit)) {
    std::fprintf(stderr, "Wirebench: the editor's window was not taken back from the host in time: its UI thread is busy\n");
    std::fflush(stderr);
  }
}

void CProductEditor::Resize(int width, int height) {
  OnUiThread([&] {
    const bool window = m_wnd && m_wnd->GetWnd()->GetSafeHwnd();
    // The top module's front panel takes the new size and redraws, and the window is painted
    // again from it.
    if (CInstModuleGui* panel = m_topModule && m_zoom > 0 ? m_topModule->GetFrontPanel() : nullptr) {
      const Gdiplus::RectF view = panel->GetViewRect();
      const float w = static_cast<float>(width) / m_zoom, h = static_cast<float>(height) / m_zoom;
      if (view.Width != w || view.Height != h) {
        panel->SetViewRect(false, Gdiplus::RectF(view.X, view.Y, w, h));
        if (CConnectorIn* above = panel->GetInput(0)) above->R2L_Redraw(panel->NewTriggerId());
        if (window) {
          m_wnd->SetBufferStale();
          m_wnd->Repaint(1);
        }
      }
    }
    if (!window) return;
    // The window keeps its place and z-order and is not redrawn by the move (the host's resize
    // exposes what it newly shows).
    RECT place;
    m_wnd->GetWnd()->GetWindowRect(&place);
    m_wnd->GetWnd()->MoveWindow(place.left, place.top, width, height, false);
  });
}

bool CProductEditor::ForwardKey(UINT vk, bool up) {
  const bool wasDown = (m_keyState[vk & 0xFF] & 0x80) != 0;
  // Our own keyboard state: the keys the host forwarded, down or up.
  std::array<BYTE, 256> now = m_keyState;
  if (vk) now[vk & 0xFF] = up ? 0 : 0x80;
  int changed = -1;
  for (int k = 0; k < 256; ++k)
    if ((now[static_cast<size_t>(k)] ^ m_keyState[static_cast<size_t>(k)]) & 0x80) changed = k;
  m_keyState = now;
  if (!m_wnd || !m_wnd->GetSynth()) return false;
  if (m_wnd->HasHandledOwnKeys() && m_wnd->GetWnd()->HasFocus()) return false;
  if (vk == 0) {
    if (changed <= 0) return false;
    vk = static_cast<UINT>(changed);
  }
  CSynth* synth = m_wnd->GetSynth();
  bool used = false;
  OnUiThread([&] {
    used = up ? synth->OnKeyUp(vk, 1, vk | 0x4000) : synth->OnKeyDown(vk, 1, wasDown ? (vk | 0x4000) : vk);
  });
  return used;
}

}  // namespace

namespace wb {

std::unique_ptr<IProductEditor> CreateProductEditor(ISchematicWindow* wnd, CInstCustom* topModule, float zoom) {
  return std::make_unique<CProductEditor>(wnd, topModule, zoom);
}

std::unique_ptr<IProductEditor> CreateProductEditor(const IProductEngine* product, float zoom) {
  return CreateProductEditor(product ? product->Window() : nullptr, product ? product->TopModule() : nullptr, zoom);
}

}  // namespace wb
