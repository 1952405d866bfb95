/*
 * Triggers on these components become requests to whatever shows the schematic. Zoom and full
 * screen go to the program host if the window link has one, otherwise in run mode 0 as a
 * notification to the main window. The resulting changes come back through the listener callbacks,
 * which fire output 0. The cursor component works apart from this: it calls the platform directly
 * and keeps one shown flag for the whole process.
 */
#include "components/gui/WindowSteering.h"

#include <atomic>
#include <cmath>

#include "engine/EditorSessionFace.h"
#include "engine/WindowLink.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "platform/RunMode.h"

namespace {

// Sends a notification to the main window, naming the schematic window; only while both exist.
void NotifyMainWindow(CSynth& engine, WPARAM code, wb::NotifyHeader& header) {
  const ISchematicView* view = SessionOf(engine).GetSchematicView();
  const HWND main = wb::GetMainWindow();
  if (!view || !main) return;
  header.from = static_cast<HWND>(view->GetWindowHandle());
  header.id = static_cast<UINT_PTR>(view->GetControlId());
  header.code = 0;
  // SendMessage returns only after the message is handled, so the record may live on the caller's
  // stack. The header is the first member of ZoomNotify, so its address is also that of the whole
  // record.
  SendMessage(main, WM_NOTIFY, code, reinterpret_cast<LPARAM>(&header));
}

void WindowSteeringFire(CInst& component, int output) {
  if (CConnectorOut* out = component.GetOutput(output)) out->SendTrigger(component.NewTriggerId());
}

std::atomic<bool> g_cursorShown{true};

}  // namespace

// --- zoom ---

void CInstZoom::OnZoomChanged() { WindowSteeringFire(*this, 0); }

void CInstZoom::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1 || !m_synth) return;
  CConnectorIn* in = GetInput(0);
  float zoom = in ? in->GetFloat(triggerId) : 0.0f;
  if (!(zoom >= 0.0f)) zoom = 0.0f;  // negative, or not a number
  if (IProgramHost* host = WindowLinkOf(*m_synth).GetProgramHost()) {
    host->SetZoom(zoom);
  } else if (RunMode() == 0) {
    wb::ZoomNotify record;
    record.zoom = zoom;
    NotifyMainWindow(*m_synth, wb::kNotifyZoom, record.header);
  }
}

float CInstZoom::R2L_GetFloat(DWORD, WORD) {
  if (!m_synth) return 0.0f;
  if (RunMode() == 1) {
    IProgramHost* host = WindowLinkOf(*m_synth).GetProgramHost();
    return host ? host->GetZoom() : 0.0f;
  }
  if (RunMode() == 0 && FocusMode())
    if (const CInstCustom* module = SessionOf(*m_synth).GetCurrentModule())
      return wb::DefaultZoom() > 0.0f ? module->GetViewZoom() / wb::DefaultZoom() : 0.0f;
  return 0.0f;
}

// --- full screen ---

void CInstFullScreen::OnFullScreenChanged() { WindowSteeringFire(*this, 0); }

void CInstFullScreen::L2R_TriggerId(DWORD, WORD) {
  if (!m_synth) return;
  if (IProgramHost* host = WindowLinkOf(*m_synth).GetProgramHost()) {
    host->ToggleFullScreen();
  } else if (RunMode() == 0) {
    wb::NotifyHeader header;
    NotifyMainWindow(*m_synth, wb::kNotifyFullScreen, header);
  }
}

bool CInstFullScreen::R2L_GetBoolean(DWORD, WORD) {
  const ISchematicView* view = m_synth ? SessionOf(*m_synth).GetSchematicView() : nullptr;
  return view && view->IsFullScreen();
}

// --- focus mode ---

void CInstFocusMode::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 0 || !FocusMode()) return;
  // Posted, not sent, so this trigger finishes before the window starts to close.
  if (CWnd* main = FromHandle(wb::GetMainWindow())) main->PostMessage(WM_CLOSE);
}

// --- the cursor ---

CInstShowCursor::CInstShowCursor(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  g_cursorShown = true;  // the cursor itself is not touched
}

bool CInstShowCursor::IsCursorShown() { return g_cursorShown; }

void CInstShowCursor::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 0) return;
  CConnectorIn* showIn = GetInput(0);
  const bool show = showIn && showIn->GetBoolean(NewTriggerId());
  // With nothing linked to input 0, a hidden cursor comes back whatever the input's value, and is
  // not moved.
  if (!(showIn && showIn->HasLinks()) && !g_cursorShown) {
    ShowCursor(TRUE);
    g_cursorShown = true;
    return;
  }
  if (show) {
    // ShowCursor counts its calls, so it is called only on a change of state; a second show would
    // outweigh the next hide.
    if (g_cursorShown) return;
    if (m_restore) SetCursorPos(m_hiddenAt.x, m_hiddenAt.y);
    ShowCursor(TRUE);
    g_cursorShown = true;
    m_restore = false;
  } else if (g_cursorShown) {
    CConnectorIn* restoreIn = GetInput(1);
    m_restore = restoreIn && restoreIn->GetBoolean(NewTriggerId());
    // m_hiddenAt is written whenever m_restore becomes true, so showing never moves the cursor to
    // an unset position.
    if (m_restore) GetCursorPos(&m_hiddenAt);
    ShowCursor(FALSE);
    g_cursorShown = false;
  }
}
