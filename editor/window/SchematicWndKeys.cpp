// The schematic window's keys: who hears them (the editor, the PC keyboard as MIDI input, or a
// product's components, whose unused keys go on to the host's top-level window), the keys that
// change a running gesture, and the editor's key commands.
#include <algorithm>
#include <cmath>

#include "editor/actions/Actions.h"
#include "editor/items/LinkHandle.h"
#include "editor/window/SchematicWnd.h"
#include "engine/SyncIds.h"
#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "editor/items/QuickShortcuts.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

bool IsProductMode() { return RunMode() == 2 || RunMode() == 3; }

}  // namespace

int CSchematicWnd::GetKeyboardTarget() const {
  CSynth* synth = GetSynth();
  if (!IsProductMode() && synth && synth->Midi().IsPcKeyboardMidiActive()) return 1;
  if (RunMode() != 0) return 2;
  return m_editable ? 0 : 2;
}

void CSchematicWnd::HideToolTipAndPaint() {
  if (!m_toolTip.IsShown()) return;
  m_toolTip.Hide();
  // Only the paint that the hidden tip asks for runs here; other queued input waits its turn.
  if (GetSafeHwnd()) UpdateWindow();
}

void CSchematicWnd::RefreshAfterNavigation() {
  Repaint(1);
  ResendMouseMove();
  if (m_toolbox) m_toolbox->RedrawItems();
}

void CSchematicWnd::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  m_noOwnKeys = false;
  HideToolTipAndPaint();
  bool used = false;
  CSynth* synth = GetSynth();
  switch (m_dragMode) {
    case kSyncPick:
      if (vk == VK_ESCAPE) {
        m_dragMode = kIdle;
        m_syncSource = CItemHandle();
        used = true;
      }
      break;
    case kMovingLinkPoint:
      // Shift or Ctrl (each key-down, repeats too) flips the dragged link's straightness.
      if ((vk == VK_SHIFT || vk == VK_CONTROL) && m_dragLink) {
        const CLinkHandle link(m_dragLink);
        const float z = m_view.GetZoom();
        const RectF before = link.GetBounds(z);
        link.SetForcedStraight(!link.IsForcedStraight());
        RectF area = UnionOfAreas(before, link.GetBounds(z));
        area = RectF(area.X - z, area.Y - z, area.Width + 2 * z, area.Height + 2 * z);
        RedrawClientArea(m_view.ViewToClientRect(area));
      }
      break;
    case kNewLink:
      // Keys name the components suggested at the link end.
      if (RunMode() == 0) SuggestionKey(vk);
      break;
    case kIdle:
      switch (GetKeyboardTarget()) {
        case 0: used = HandleUndoKey(vk) || HandleQuickShortcutKey(vk) || HandleEditorKey(vk, repeat, flags); break;
        case 1:
          used = synth->Midi().PcKeyboardToMidi(vk, true, flags & 0xFF) || HandleUndoKey(vk) || HandleEditorKey(vk, repeat, flags);
          break;
        default: used = synth && synth->OnKeyDown(vk, repeat, flags); break;
      }
      break;
    default: break;
  }
  if (!(flags & 0x4000)) ResendMouseMove();
  // The pointer may rest where it was while the key changed the selection under it.
  if (used) RefreshStatusLines();
  m_lastKeyUsed = used;
  // In a product the keys nobody used go on to the host's window.
  if (!used && IsProductMode()) SendKeyToTopLevel(WM_KEYDOWN, vk, (static_cast<LPARAM>(flags) << 16) | (repeat & 0xFFFF));
}

void CSchematicWnd::OnKeyUp(UINT vk, UINT repeat, UINT flags) {
  m_noOwnKeys = false;
  if (m_dragMode != kIdle) return;
  CSynth* synth = GetSynth();
  bool used = false;
  switch (GetKeyboardTarget()) {
    case 1: used = synth->Midi().PcKeyboardToMidi(vk, false, flags & 0xFF); break;
    case 2: used = synth && synth->OnKeyUp(vk, repeat, flags); break;
    default: break;
  }
  ResendMouseMove();
  if (!used && IsProductMode()) SendKeyToTopLevel(WM_KEYUP, vk, (static_cast<LPARAM>(flags) << 16) | (repeat & 0xFFFF));
}

bool CSchematicWnd::HandleQuickShortcutKey(UINT vk) {
  if (RunMode() != 0 || m_dragMode != kIdle) return false;
  CShortcutKey stroke;
  stroke.key = static_cast<int>(vk);
  stroke.shift = IsKeyDown(VK_SHIFT);
  stroke.ctrl = IsKeyDown(VK_CONTROL);
  stroke.alt = IsKeyDown(VK_MENU);
  const std::vector<CToolboxItemKey> found = FindQuickShortcuts(stroke);
  if (found.size() == 1) return InsertToolboxItem(found.front());
  // Several bound items: the toolbox's quick selector offers them a little above and left of the
  // pointer.
  if (found.empty() || !m_toolbox) return false;
  POINT at = m_pointerPoint;
  ClientToScreen(&at);
  return m_toolbox->OfferQuickItems(found, stroke, POINT{at.x - 10, at.y - 10});
}

bool CSchematicWnd::HandleEditorKey(UINT vk, UINT, UINT) {
  if (RunMode() != 0) return false;
  const bool shift = IsKeyDown(VK_SHIFT);
  const std::vector<CItemHandle>& selection = m_view.GetSelection();
  switch (vk) {
    case VK_TAB:
      shift ? TabBackward() : TabForward();
      return true;
    case VK_ESCAPE:
      if (selection.empty()) return false;
      ClearSelection();
      Repaint(0);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (selection.empty()) return false;
      if (IsGuiNudgeTarget())
        NudgeGuiSelection(vk);
      else
        NudgeSelection(vk);
      return true;
    case VK_SPACE:
      // The application's main window decides what Space does; the key stays unused here.
      if (const HWND main = wb::GetMainWindow()) ::SendMessage(main, WM_COMMAND, kMainCmdSpace, 0);
      return false;
    case VK_DELETE:
      DeleteSelection();
      return true;
    default: break;
  }
  if (shift && (vk == 'C' || vk == 'D' || vk == 'F' || vk == 'X')) {
    CopySelectionPicture(vk);
    return true;
  }
  if (vk == 'S' && shift && IsKeyDown(VK_CONTROL)) {
    ReleaseSynchronisation();
    return true;
  }
  if (vk == 'X' && !shift) {
    // The front-panel edit marks hide and show again.
    GetEditLayer().SetHidden(!GetEditLayer().IsHidden());
    RedrawSelectionArea(0);
    return true;
  }
  if (vk >= '1' && vk <= '9') {
    const CItemHandle module = m_view.Navigation().GetNavigatorModule(static_cast<int>(vk - '1'), false);
    if (module.IsModule() && m_view.OpenModule(module.AsModule(), true)) RefreshAfterNavigation();
    return true;
  }
  if (vk >= VK_F1 && vk <= VK_F24) {
    const int number = static_cast<int>(vk - VK_F1);
    if (shift) {
      if (m_view.Navigation().SetBookmark(CItemHandle(m_view.GetOpenModule()), number))
        m_view.Navigation().RefreshPanels(1, true);
      return true;
    }
    if (!m_view.Navigation().GoToBookmark(number)) return false;
    RefreshAfterNavigation();
    return true;
  }
  return false;
}

void CSchematicWnd::ReleaseSynchronisation() {
  const CString question("Release the synchronisation of every module? Synchronised copies then change on their own.");
  // Asked as the components' questions are: a dialog box where one can be shown, or the answer
  // given beforehand; else the message box, whose default is Yes.
  int answer = wb::ShowDialogBox(question, "Wirebench", MB_YESNO | MB_ICONQUESTION);
  if (!answer) answer = AfxMessageBox(question.GetString(), MB_YESNO);
  if (answer != IDYES) return;
  if (CSynth* synth = GetSynth()) SyncIdsOf(*synth).ReleaseAllSyncIds();
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}

void CSchematicWnd::NudgeSelection(UINT vk) {
  m_freezeItemRedraw = true;
  const float z = m_view.GetZoom();
  PointF step(vk == VK_LEFT ? -z : vk == VK_RIGHT ? z : 0, vk == VK_UP ? -z : vk == VK_DOWN ? z : 0);
  const RectF s = m_view.GetItemsBounds(m_view.GetSelection(), true, false, false);
  const RectF c = m_view.ViewToClientRect(s);
  const RectF r = ClientRectF();
  const PointF before = m_view.GetScroll();
  PointF p = before;
  const float scrollStep = 1.5f * z, extent = wb::kSchematicExtent * z;
  // The view scrolls towards a selection outside the window; an axis that would leave the
  // schematic does not move.
  const RectF range = m_view.GetScrollRange();
  if (c.X < r.X) p.X = std::max(std::min(range.X, p.X), p.X - scrollStep);
  if (s.X + step.X < 0) step.X = 0;
  if (c.GetRight() > r.GetRight()) p.X += scrollStep;
  if (s.GetRight() + step.X > extent) step.X = 0;
  if (c.Y < r.Y) p.Y = std::max(std::min(range.Y, p.Y), p.Y - scrollStep);
  if (s.Y + step.Y < 0) step.Y = 0;
  if (c.GetBottom() > r.GetBottom()) p.Y += scrollStep;
  if (s.GetBottom() + step.Y > extent) step.Y = 0;
  const bool scrolled = p.X != before.X || p.Y != before.Y;
  if (scrolled) {
    m_pressPoint.x -= static_cast<LONG>(std::lround(p.X - before.X));
    m_pressPoint.y -= static_cast<LONG>(std::lround(p.Y - before.Y));
    m_view.ScrollTo(p, false);
  }
  const bool moves = step.X != 0 || step.Y != 0;
  if (moves) {
    std::vector<CItemHandle> items = m_view.GetSelection();
    ExecuteAction(new CSchematicActionMoveItems(&m_view, items, step));
  }
  if (moves || scrolled) {
    m_bufferStale = true;
    Repaint(0);
    m_view.Navigation().RefreshPanels(1, true);
  }
  m_freezeItemRedraw = false;
}
