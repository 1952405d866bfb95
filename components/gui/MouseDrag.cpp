// The mouse capture component and the two drag components.
#include "components/gui/MouseDrag.h"

#include <cmath>

#include "engine/EditorSessionFace.h"
#include "engine/SchematicViewFace.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "platform/Archive.h"
#include "platform/MessageLoop.h"

namespace {

using Kind = CGuiMouseEvent::Kind;

// Holds the mouse for chain components and turns left-button drags into points. The shared base
// runs a drag from press through held moves to release: it keeps m_dragging and the capture, gives
// the position to Pressed, Moved and Released, and fires afterwards, so receivers pull values
// already updated. The accumulating kind works out its value from a pair of references, one for
// the mouse and one for the value, instead of adding up single moves.
constexpr float kDefaultScale = 0.05f;  // a drag of 20 grid units covers the whole range
constexpr int kHiddenCursor = 14;
constexpr int kConfineMargin = 5;       // pixels inside the work area

float Clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // NaN too
  return v > 1.0f ? 1.0f : v;
}

IEditorSession* Session(CInst& component) {
  CSynth* engine = component.GetSynth();
  return engine ? &SessionOf(*engine) : nullptr;
}

// The engine's mouse holder and capture list, and the chain's capture through input 0. No window
// takes the mouse: the drags begin with a press, whose window holds it until the release.
void TakeMouse(CInst& component, DWORD triggerId) {
  if (IEditorSession* session = Session(component)) session->AddMouseCapturer(&component);
  if (CConnectorIn* chain = component.GetInput(0)) chain->R2L_SetCapture(triggerId);
}

// Undoes TakeMouse. The two halves do not depend on each other: without an engine the chain is
// still told, and without input 0 the engine still is.
void GiveMouseBack(CInst& component, DWORD triggerId) {
  if (IEditorSession* session = Session(component)) session->RemoveMouseCapturer(&component);
  if (CConnectorIn* chain = component.GetInput(0)) chain->R2L_ReleaseCapture(triggerId);
}

}  // namespace

// --- capture ---

void CInstMouseCapture::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex == 1) {
    m_capturing = true;
    // Moves outside the window still arrive: the window that shows this chain takes the mouse.
    if (IEditorSession* session = Session(*this)) session->CaptureMouseWhereShown(*this, 0);
    TakeMouse(*this, NewTriggerId());
  } else if (inIndex == 2) {
    if (IEditorSession* session = Session(*this)) session->ReleaseMouseWhereShown(*this, 0);
    GiveMouseBack(*this, NewTriggerId());
    m_capturing = false;
  }
}

void CInstMouseCapture::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (inIndex != 0 || !event) return;
  // Rewritten in the event itself: the sender and the links after this one see the new kind.
  if (m_capturing) {
    // CInstMouseArea tests the kind again after its call below returns, so this rewrite also keeps
    // it from sending a second, plain move.
    if (event->m_kind == Kind::MoveCaptured) event->m_kind = Kind::Move;
    else if (event->m_kind == Kind::LeftUpCaptured) event->m_kind = Kind::LeftUp;
  }
  if (CConnectorOut* below = GetOutput(0)) below->L2R_TriggerIdMouse(triggerId, event);
}

// --- the drags' shared part ---

void CInstMouseDragBase::BeginDrag(DWORD triggerId) {
  TakeMouse(*this, triggerId);
  m_dragging = true;
  // Kept in screen pixels for two uses: EndDrag can put the cursor back here, and so can a hidden
  // cursor's drag that runs out of the work area.
  GetCursorPos(&m_screenStart);
  // -1 stands for no drag cursor. It is reset at each press, so a name from an earlier drag does
  // not linger when input 1 is now empty.
  m_cursor.m_cursor = -1;
  CConnectorIn* name = GetInput(1);
  CString text = name ? name->GetString(triggerId) : CString();
  text.Trim();
  if (!text.IsEmpty()) m_cursor.m_cursor = ParseCursorName(text);
}

void CInstMouseDragBase::EndDrag(DWORD triggerId) {
  GiveMouseBack(*this, triggerId);
  m_dragging = false;
  CConnectorIn* restore = GetInput(2);
  if (restore && restore->GetBoolean(triggerId)) SetCursorPos(m_screenStart.x, m_screenStart.y);
}

void CInstMouseDragBase::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (inIndex != 0 || !event) return;
  const Gdiplus::PointF at(event->m_x, event->m_y);
  // A further press during a drag matches no branch and is left unhandled.
  if (event->m_kind == Kind::LeftDown && !m_dragging) {
    BeginDrag(triggerId);
    Pressed(at, triggerId);
    Fire({3, 0, 1});
  } else if (event->m_kind == Kind::MoveCaptured && m_dragging) {
    Moved(at, triggerId);
    Fire({1});
  } else if (event->m_kind == Kind::LeftUpCaptured) {
    Released(at);
    // Comes before Fire, so a receiver that pulls output 3 already reads false, and after
    // Released, which still sees the drag as running.
    EndDrag(triggerId);
    Fire({2, 3});
  } else {
    return;
  }
  event->m_handled = true;
}

void CInstMouseDragBase::Fire(std::initializer_list<WORD> outputs) {
  // One new id serves all the outputs of this step, which marks their triggers as belonging to the
  // same event.
  const DWORD t = NewTriggerId();
  for (WORD i : outputs)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(t);
}

CMousePositionInfo* CInstMouseDragBase::L2R_GetMousePositionInfo(DWORD, Gdiplus::PointF*, WORD) {
  // Null outside a drag or without a named cursor, which leaves the answer to others in the chain.
  return m_dragging && m_cursor.m_cursor != -1 ? &m_cursor : nullptr;
}

bool CInstMouseDragBase::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 3 && m_dragging; }

// --- drag ---

Gdiplus::PointF CInstMouseDrag::R2L_GetPoint(DWORD, WORD outIndex) {
  switch (outIndex) {
    case 0: return m_start;
    case 1: return m_current;
    case 2: return m_end;
    default: return Gdiplus::PointF();
  }
}

// --- accumulating drag ---

Gdiplus::PointF CInstMouseDragAccu::Scale(DWORD triggerId) {
  CConnectorIn* in = GetInput(3);
  // The link count decides, not the value: a linked (0, 0) is a valid scale and holds the value
  // still.
  if (in && in->GetLinkCount() > 0) return in->GetPoint(triggerId);
  return Gdiplus::PointF(kDefaultScale, kDefaultScale);
}

void CInstMouseDragAccu::SetPosition(float x, float y) { m_value = Gdiplus::PointF(Clamp01(x), Clamp01(y)); }

void CInstMouseDragAccu::Pressed(Gdiplus::PointF at, DWORD triggerId) {
  IEditorSession* session = Session(*this);
  ISchematicView* view = session ? session->GetSchematicView() : nullptr;
  // The monitor's work area less 5 pixels on each side: a width from 0 to 1920 becomes 5 to 1915.
  m_confine = wb::GetMonitorWorkArea(view ? static_cast<HWND>(view->GetWindowHandle()) : nullptr);
  m_confine.left += kConfineMargin;
  m_confine.top += kConfineMargin;
  m_confine.right -= kConfineMargin;
  m_confine.bottom -= kConfineMargin;
  m_mouseReference = at;
  // The value moves relative to what it was, so the press alone does not change it.
  m_valueReference = m_startValue = m_value;
  m_scale = Scale(triggerId);
}

void CInstMouseDragAccu::Moved(Gdiplus::PointF at, DWORD triggerId) {
  const Gdiplus::PointF s = Scale(triggerId);
  if (s.X != m_scale.X || s.Y != m_scale.Y) {
    // A new scale starts from where the drag is: the value does not jump.
    m_scale = s;
    m_valueReference = m_value;
    m_mouseReference = at;
  }
  // Measured from the reference, so overshoot counts. From 0.5 at scale 0.05, a way of 4 units
  // gives 0.7; 14 units would give 1.2 and is kept at 1, and the mouse must then come back 4 units
  // before the value starts to fall.
  m_value.X = Clamp01((at.X - m_mouseReference.X) * m_scale.X + m_valueReference.X);
  m_value.Y = Clamp01((at.Y - m_mouseReference.Y) * m_scale.Y + m_valueReference.Y);
  if (m_cursor.m_cursor == kHiddenCursor) {
    POINT now{0, 0};
    GetCursorPos(&now);
    if (now.x < m_confine.left || now.x >= m_confine.right || now.y < m_confine.top || now.y >= m_confine.bottom) {
      // The value reached so far becomes the reference before the cursor jumps, so the drag goes
      // on from it.
      m_valueReference = m_value;
      SetCursorPos(m_screenStart.x, m_screenStart.y);
      MSG pending;
      // Moves still queued carry positions from before the jump. Measured against the new
      // reference they would count the same way twice, so they are thrown away.
      while (PeekMessage(&pending, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
      }
    }
  }
}

void CInstMouseDragAccu::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // A value from outside is ignored during a drag, whose next move would overwrite it from its own
  // references.
  if (inIndex != 4 || m_dragging) return;
  CConnectorIn* in = GetInput(4);
  if (!in) return;
  const Gdiplus::PointF p = in->GetPoint(triggerId);
  SetPosition(p.X, p.Y);
}

Gdiplus::PointF CInstMouseDragAccu::R2L_GetPoint(DWORD, WORD outIndex) {
  switch (outIndex) {
    case 0: return m_startValue;
    case 1: return m_value;
    case 2: return m_endValue;
    default: return Gdiplus::PointF();
  }
}

// The value as stored, without clamping.
void CInstMouseDragAccu::LoadData(CArchive& ar, int) { ar >> m_value.X >> m_value.Y; }

// X before Y, the order in which LoadData reads them; changing one side alone would swap the axes
// of saved schematics.
void CInstMouseDragAccu::SaveData(CArchive& ar) { ar << m_value.X << m_value.Y; }
