// Mouse areas, buttons, the wheel, the cursor and hint, and file drops on a view chain.
#include "components/gui/MouseInput.h"

#include <algorithm>
#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "look/DrawingHelpers.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "util/Folders.h"
#include "util/StringUtils.h"

namespace {

using MouseInputKind = CGuiMouseEvent::Kind;

// Decides which mouse events reach the components below an area, and turns those that arrive into
// triggers. Areas hold back events outside their shape, but let moves and captured releases
// through everywhere, so a drag can go on and end outside. Button, wheel and drop components store
// the event's data before firing, because receivers pull it back, and mark the event handled,
// which an area can turn into m_stop. Position queries travel the same way and are answered with a
// pointer to a member of the answering component.
void Fire(CInst& owner, DWORD triggerId, WORD outIndex) {
  if (CConnectorOut* out = owner.GetOutput(outIndex)) out->SendTrigger(triggerId);
}

// A NaN coordinate lies outside every area.
bool InRect(const Gdiplus::RectF& r, float x, float y, bool closed) {
  if (std::isnan(x) || std::isnan(y)) return false;
  if (closed) return r.X <= x && x <= r.X + r.Width && r.Y <= y && y <= r.Y + r.Height;
  // The right and bottom edges are left out, so two adjoining areas do not both take a click on
  // their common edge. With X 0 and width 10, x = 10 is outside here but inside for the closed
  // test that position queries use.
  return r.X <= x && x < r.X + r.Width && r.Y <= y && y < r.Y + r.Height;
}

}  // namespace

// --- the areas ---

void CInstMouseArea::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (inIndex != 0 || !event) return;
  CConnectorOut* below = GetOutput(0);
  switch (event->m_kind) {
    case MouseInputKind::LeftUpCaptured:
    case MouseInputKind::Move:
    case MouseInputKind::MoveCaptured: {
      // Tested before the call, unlike in the default branch: a move first used below this area
      // does not set m_stop here.
      if (event->m_handled) event->m_stop = true;
      if (below) below->L2R_TriggerIdMouse(triggerId, event);
      if (event->m_kind == MouseInputKind::MoveCaptured) {
        // Components that do not hold the press see the held move as a plain move too.
        CGuiMouseEvent plain = *event;
        // Changed in a copy, so the sender's event keeps its captured kind, and whatever is marked
        // in the copy does not reach the sender.
        plain.m_kind = MouseInputKind::Move;
        if (below) below->L2R_TriggerIdMouse(triggerId, &plain);
      }
      return;
    }
    default:
      if (!Contains(triggerId, event->m_x, event->m_y, false)) return;
      if (below) below->L2R_TriggerIdMouse(triggerId, event);
      // The links added before this one do not see an event used here.
      if (event->m_handled) event->m_stop = true;
  }
}

CMousePositionInfo* CInstMouseArea::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) {
  if (inIndex != 0 || !point || !Contains(triggerId, point->X, point->Y, true)) return nullptr;
  if (CConnectorOut* below = GetOutput(0))
    if (CMousePositionInfo* answer = below->L2R_GetMousePositionInfo(triggerId, point)) return answer;
  // The point is taken by this area, with the default cursor.
  m_info.m_cursor = 0;
  // Points to a member that is reused for each query, so the answer lives no longer than this
  // component.
  return &m_info;
}

void CInstMouseArea::R2L_SetCapture(DWORD triggerId, CLink*, WORD) {
  // Passed on whatever the area's shape, so a drag component below can hold the mouse beyond it.
  if (CConnectorIn* chain = GetInput(0)) chain->R2L_SetCapture(triggerId);
}

void CInstMouseArea::R2L_ReleaseCapture(DWORD triggerId, WORD) {
  if (CConnectorIn* chain = GetInput(0)) chain->R2L_ReleaseCapture(triggerId);
}

bool CInstMouseRectArea::Contains(DWORD triggerId, float x, float y, bool closed) {
  CConnectorIn* in = GetInput(1);
  const Gdiplus::RectF* area = in ? in->GetArea(triggerId) : nullptr;
  // Without an area nothing is inside, so presses stop here and queries get null.
  return area && InRect(*area, x, y, closed);
}

bool CInstMousePolygonArea::Contains(DWORD triggerId, float x, float y, bool) {
  CConnectorIn* in = GetInput(1);
  const wb::PointArray* polygon = in ? in->GetPointArray(triggerId) : nullptr;
  // Fewer than three points enclose nothing. The closed flag is not used: PointInPolygon decides
  // about the edges, for events and queries alike.
  if (!polygon || polygon->size() < 3 || std::isnan(x) || std::isnan(y)) return false;
  return PointInPolygon(Gdiplus::PointF(x, y), *polygon);
}

// --- buttons and the wheel ---

int CInstMouseButton::KindOf(int typeId) {
  // One class serves all the button components; the type id picks the event kind each one waits
  // for.
  switch (typeId) {
    case TypeIds::MouseButtonLdown: return MouseInputKind::LeftDown;
    case TypeIds::MouseButtonLup: return MouseInputKind::LeftUp;
    case TypeIds::MouseButtonLdblclk: return MouseInputKind::LeftDoubleClick;
    case TypeIds::MouseButtonRdown: return MouseInputKind::RightDown;
    case TypeIds::MouseButtonRup: return MouseInputKind::RightUp;
    case TypeIds::MouseButtonRdblclk: return MouseInputKind::RightDoubleClick;
    default: return -1;
  }
}

void CInstMouseButton::L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* event, WORD inIndex) {
  // The match is exact: LeftUpCaptured does not count as LeftUp unless a CInstMouseCapture above
  // has rewritten it.
  if (inIndex != 0 || !event || event->m_kind != KindOf(GetTypeId())) return;
  m_position = Gdiplus::PointF(event->m_x, event->m_y);
  Fire(*this, NewTriggerId(), 0);
  event->m_handled = true;
}

Gdiplus::PointF CInstMouseButton::R2L_GetPoint(DWORD, WORD outIndex) {
  return outIndex == 0 ? m_position : Gdiplus::PointF();
}

void CInstMouseWheel::L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* event, WORD inIndex) {
  if (inIndex != 0 || !event || (event->m_kind != MouseInputKind::Wheel && event->m_kind != MouseInputKind::WheelCaptured)) return;
  m_steps = event->m_wheel;
  event->m_handled = true;
  Fire(*this, NewTriggerId(), 0);
}

float CInstMouseWheel::R2L_GetFloat(DWORD, WORD outIndex) { return outIndex == 0 ? m_steps : 0.0f; }

int CInstMouseWheel::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex != 0 || !std::isfinite(m_steps)) return 0;
  // Truncates towards zero, so -1.7 gives -1. The limit 2147483520 is the largest float below
  // 2^31; a greater one would not fit an int when cast.
  return static_cast<int>(std::clamp(std::trunc(m_steps), -2147483520.0f, 2147483520.0f));
}

// --- the cursor and hint ---

CMousePositionInfo* CInstMouseInfo::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF*, WORD inIndex) {
  // The point itself is not looked at: an area above this component limits where the cursor and
  // hint apply.
  if (inIndex != 0) return nullptr;
  CConnectorIn* cursor = GetInput(1);
  CConnectorIn* hint = GetInput(2);
  m_info.m_cursor = ParseCursorName(cursor ? cursor->GetString(triggerId) : CString());
  m_info.m_hint = hint ? hint->GetString(triggerId) : CString();
  // Turns a typed backslash and n into a line break, so a hint entered on one line can show
  // several.
  m_info.m_hint.Replace("\\n", "\n");
  return &m_info;
}

// --- file drops ---

wb::StringArray CInstMouseDropFiles::Accept(const wb::StringArray& paths, const CString& extensions, bool folders,
                                            int maximum) {
  CString list = extensions;
  list.Trim();
  list.MakeLower();
  std::vector<CString> entries;
  if (!list.IsEmpty()) {
    SplitString(list, entries, ",", false, true);
    for (CString& e : entries) {
      // Users may write entries as patterns: "*.WAV, mp3" becomes ".wav" and ".mp3", each with a
      // single leading dot.
      for (const char c : std::string(" <>|\\/.*?\";,:")) e.Remove(c);
      e = "." + e;
    }
  }
  wb::StringArray accepted;
  // Zero or a negative maximum still lets one path through; an absent input 4 arrives here as 0.
  const size_t limit = static_cast<size_t>(std::max(1, maximum));
  for (const CString& path : paths) {
    if (accepted.size() >= limit) break;
    const bool folder = FolderExists(path);
    bool take;
    if (entries.empty()) {
      // Without an extension list each file passes, while a folder needs the flag.
      take = !folder || folders;
    } else if (folders && folder) {
      // An allowed folder passes without a look at the extension list.
      take = true;
    } else {
      CString rest = path;
      CString ext = SplitOffExtension(rest);
      ext.MakeLower();
      take = !ext.IsEmpty() && std::find(entries.begin(), entries.end(), ext) != entries.end();
    }
    if (take) accepted.push_back(path);
  }
  return accepted;
}

bool CInstMouseDropFiles::Leave(CGuiMouseEvent* event) {
  // Output 3 fires on a change alone: a leave without an accepted drag before it does nothing and
  // stays unhandled.
  if (!m_over) return false;
  m_over = false;
  Fire(*this, NewTriggerId(), 3);
  event->m_handled = true;
  return true;
}

void CInstMouseDropFiles::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (inIndex != 0 || !event) return;
  const int kind = event->m_kind;
  if (kind == MouseInputKind::DragLeave) {
    Leave(event);
    return;
  }
  if (kind != MouseInputKind::DragOver && kind != MouseInputKind::Drop) return;
  CConnectorIn* areaIn = GetInput(1);
  const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(triggerId) : nullptr;
  if (!area || !InRect(*area, event->m_x, event->m_y, false)) {
    // Moving out of the area counts as a leave, even though the drag is still over the window.
    Leave(event);
    return;
  }
  const DWORD t = NewTriggerId();
  const bool drop = kind == MouseInputKind::Drop;
  // The paths are checked on entry and again at the drop. Moves in between keep m_files and fire
  // just the position, outputs 1 and 2.
  if (drop || !m_over) {
    CConnectorIn* exts = GetInput(2);
    CConnectorIn* folders = GetInput(3);
    CConnectorIn* maximum = GetInput(4);
    wb::StringArray accepted = Accept(event->m_files, exts ? exts->GetString(triggerId) : CString(),
                                      folders && folders->GetBoolean(triggerId), maximum ? maximum->GetInt(triggerId) : 0);
    if (accepted.empty()) {
      // Nothing was accepted. A drag that counted as over ends here; otherwise the event stays
      // unhandled for others.
      if (m_over) {
        m_over = false;
        Fire(*this, t, 3);
        event->m_handled = true;
      }
      return;
    }
    // Stored before output 0 fires, so a receiver that pulls at once gets the new list.
    m_files = std::move(accepted);
    Fire(*this, t, 0);
  }
  m_position = Gdiplus::PointF(event->m_x, event->m_y);
  Fire(*this, t, 1);
  Fire(*this, t, 2);
  if (drop) {
    Fire(*this, t, 4);
    // Cleared after output 4 has fired, so receivers of the drop still read output 3 as true. A
    // drop after an accepted entry fires 0, 1, 2, 4 and then 3.
    if (m_over) {
      m_over = false;
      Fire(*this, t, 3);
    }
  } else if (!m_over) {
    // On entry the order is 0, 1, 2, 3: files and position are in place before output 3 turns
    // true.
    m_over = true;
    Fire(*this, t, 3);
  }
  event->m_handled = true;
}

wb::StringArray* CInstMouseDropFiles::R2L_GetStringArray(DWORD, WORD outIndex) {
  // Points to the stored list itself, whose content changes with the next accepted entry or drop.
  return outIndex == 0 ? &m_files : nullptr;
}

float CInstMouseDropFiles::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex == 1) return m_position.X;
  if (outIndex == 2) return m_position.Y;
  return 0.0f;
}

bool CInstMouseDropFiles::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 3 && m_over; }
