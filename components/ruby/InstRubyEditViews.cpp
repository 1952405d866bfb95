// CInstRubyEdit: the view chain. What arrives at a View input is drawn by the script's `draw`
// on the Ruby thread while the drawing thread waits, so the graphics is used by one thread at a
// time; the script's View draws only for the length of that call. Draws, view questions and
// redraw and capture requests pass through the View outputs whose pass-through bit is set.
#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "components/ruby/ScriptCalls.h"
#include "components/ruby/ScriptDrawingClasses.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/Link.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyErrors.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyThreadEvent.h"
#include "ruby/RubyApi.h"

namespace {

// Stands for "no such method" among argument counts. Ruby gives negative arities to methods with
// optional arguments, such as -1 for draw(*args), so a plain -1 could not be used.
constexpr int kRubyEditViewsNotDefined = -999;

}  // namespace

// The gate for both directions: what goes down to the outputs and what comes back up from them
// passes only if this holds. A missing output or one of another type never passes.
bool CInstRubyEdit::IsPassingView(WORD outIndex) {
  CConnectorOut* output = GetOutput(outIndex);
  return output && output->GetType() == ConnectorTypes::View && GetViewPassthrough(outIndex);
}

template <typename F>
void CInstRubyEdit::ForEachPassingView(F&& f) {
  // Outputs are visited in ascending order, so the last one draws on top; L2R_GetMousePositionInfo
  // walks backwards for that reason.
  for (int i = 0; i < GetOutputCount(); ++i)
    if (IsPassingView(static_cast<WORD>(i))) f(GetOutput(i));
}

// Questions that allow one answer, such as the view area, go to this input, while redraw and
// capture requests go to every View input.
CConnectorIn* CInstRubyEdit::FirstViewInput() {
  for (int i = 0; i < GetInputCount(); ++i)
    if (GetInput(i)->GetType() == ConnectorTypes::View) return GetInput(i);
  return nullptr;
}

// Runs the script's `draw` first and passes the draw on afterwards, so the views behind the
// outputs appear over what the script drew. The pass-on happens even when the script has no
// `draw`.
void CInstRubyEdit::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                      const Gdiplus::RectF* clip, int flags, WORD inIndex) {
  if (g && DefinesMethod("draw")) {
    // The script may change these modes and the transform, so they are saved here and restored
    // before the outputs draw with the same graphics.
    const INT smoothing = g->GetSmoothingMode();
    const INT hint = g->GetTextRenderingHint();
    const Gdiplus::PointF at = offset ? *offset : Gdiplus::PointF(0, 0);
    CConnectorIn* input = GetInput(inIndex);
    const Gdiplus::RectF* area = input ? input->R2L_GetViewArea(triggerId) : nullptr;
    Gdiplus::Matrix saved;
    g->GetTransform(&saved);
    // Moves the origin by the offset: with (30, 10) and no other transform, the script's point
    // (30, 10) lands at the graphics' (0, 0).
    if (at.X != 0 || at.Y != 0) g->TranslateTransform(-at.X, -at.Y);
    // Draw takes its graphics, zoom and view rectangle from m_draw, so all three must be set
    // before the event is posted.
    m_draw.graphics = g;
    m_draw.zoom = scale;
    // Without a view area the script still draws, but its view reports a size of 0 by 0.
    m_draw.view = Gdiplus::RectF(at.X, at.Y, area ? area->Width : 0.0f, area ? area->Height : 0.0f);
    // The view keeps the clip and transform in force now and puts them back when the call ends.
    auto* event = new CRubyThreadEventRunDraw(this);
    event->m_viewInput = inIndex;
    event->m_label = input ? input->GetLabel() : CString();
    PostEvent(event);
    g->SetTransform(&saved);
    g->SetSmoothingMode(smoothing);
    g->SetTextRenderingHint(hint);
    // The graphics is the caller's and is not kept beyond this call.
    m_draw.graphics = nullptr;
  }
  // The outputs get the original offset and the restored transform; with the shift above still in
  // force, the offset would count twice.
  ForEachPassingView([&](CConnectorOut* output) { output->L2R_TriggerIdDraw(triggerId, g, offset, scale, clip, flags); });
}

void CInstRubyEdit::Draw(int viewInput, const CString& label) {
  // The variables are refreshed first, so that `draw` sees the current input and output values.
  SetupInputVariables();
  const int arity = MethodArgCount("draw");
  if (arity == kRubyEditViewsNotDefined) return;
  VALUE view = wb::NewSurfaceView(m_draw.graphics, m_draw.zoom, m_draw.view);
  if (NIL_P(view)) return;
  std::vector<VALUE> args;
  // A `draw` with exactly one argument gets just the view. All others, including those with
  // optional arguments, get the connector first and then the view.
  if (arity != 1) {
    RubyEventValue connector;
    connector.kind = RubyEventValue::kConnector;
    connector.integer = viewInput;
    connector.text = label;
    args.push_back(connector.ToRubyValue());
  }
  args.push_back(view);
  bool raised = false;
  wb::CallScriptMethod(m_ruby->scriptObject, "draw", args, true, raised);
  // An exception must not stay pending after the call. It is reported only while the component is
  // on and shows no error yet; otherwise it is cleared, so that repeated draws do not report
  // again.
  if (raised) {
    if (!m_off && !HasError())
      ReportRubyError("draw");
    else
      wb::ClearRubyError();
  }
  // This also runs after an exception, so a view that the script has stored away can no longer
  // reach the graphics.
  wb::EndSurfaceView(view);
  // The vector keeps its elements on the heap, which Ruby's collector does not scan. The guard
  // keeps `view` visible on the stack until the call has ended.
  RB_GC_GUARD(view);
}

void CInstRubyEdit::L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  const Gdiplus::RectF* area = input ? input->R2L_GetViewArea(triggerId) : nullptr;
  // The script hears of the change only when the input can name an area; the outputs are told in
  // either case.
  if (area && DefinesMethod("viewSize")) {
    // The arguments are the connector, x, y, width and height, in this order.
    std::vector<RubyEventValue> args(5);
    args[0].kind = RubyEventValue::kConnector;
    args[0].integer = inIndex;
    args[0].text = input->GetLabel();
    const float values[4] = {area->X, area->Y, area->Width, area->Height};
    for (int i = 0; i < 4; ++i) {
      args[i + 1].kind = ConnectorTypes::Float;
      args[i + 1].number = values[i];
    }
    CallEventMethod("viewSize", std::move(args));
  }
  ForEachPassingView([&](CConnectorOut* output) { output->L2R_ViewAreaChanged(triggerId); });
}

RubyEventValue CInstRubyEdit::ConnectorArgument(WORD inIndex) {
  RubyEventValue connector;
  connector.kind = RubyEventValue::kConnector;
  connector.integer = inIndex;
  // A missing input leaves the label empty, but the index is still passed.
  if (CConnectorIn* input = GetInput(inIndex)) connector.text = input->GetLabel();
  return connector;
}

// Only true and the integer 1 count as handled; nil, 2 or 1.0 do not.
bool CInstRubyEdit::Handled(const RubyEventValue& answer) {
  return (answer.kind == ConnectorTypes::Int && answer.integer == 1) || (answer.kind == ConnectorTypes::Boolean && answer.flag);
}

namespace {
RubyEventValue FloatArgument(float v) {
  RubyEventValue value;
  value.kind = ConnectorTypes::Float;
  value.number = v;
  return value;
}
}  // namespace

CMousePositionInfo* CInstRubyEdit::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) {
  if (!point) return nullptr;
  // The views passed on first, the one drawn last first; a held link answers at once.
  CMousePositionInfo* answer = nullptr;
  bool held = false;
  for (int i = GetOutputCount(); i-- > 0 && !held;) {
    if (!IsPassingView(static_cast<WORD>(i)) || GetOutput(i)->GetType() != ConnectorTypes::View) continue;
    const auto& links = GetOutput(i)->GetLinks();
    for (size_t k = links.size(); k-- > 0;) {
      CMousePositionInfo* info = links[k]->L2R_GetMousePositionInfo(triggerId, point);
      // The link with the mouse capture decides alone: its answer replaces any found before, even
      // if it is null, and the script is not asked.
      if (links[k]->HasMouseCapture()) {
        answer = info;
        held = true;
        break;
      }
      // The first answer found belongs to the topmost view. The search still goes on, because a
      // link further down may hold the capture.
      if (!answer) answer = info;
    }
  }
  if (held || !DefinesMethod("isInMousePoint")) return answer;
  // Once the script claims the point, its own cursor and hint replace the answer of the passed
  // views.
  if (!Handled(CallEventMethod("isInMousePoint", {ConnectorArgument(inIndex), FloatArgument(point->X), FloatArgument(point->Y)})))
    return answer;
  // The same member is reused for every question, so the last cursor and hint must go first; a
  // script without these methods would otherwise show old ones.
  m_mouseInfo.m_cursor = 0;
  m_mouseInfo.m_hint = CString();
  const std::vector<RubyEventValue> where = {ConnectorArgument(inIndex), FloatArgument(point->X), FloatArgument(point->Y)};
  if (DefinesMethod("mouseCursor")) {
    const RubyEventValue cursor = CallEventMethod("mouseCursor", where);
    // An integer is taken as the cursor itself and a string is looked up by name; any other answer
    // leaves 0.
    if (cursor.kind == ConnectorTypes::Int) m_mouseInfo.m_cursor = cursor.integer;
    else if (cursor.kind == ConnectorTypes::String) m_mouseInfo.m_cursor = ParseCursorName(cursor.text);
  }
  if (DefinesMethod("mouseTooltip")) {
    const RubyEventValue hint = CallEventMethod("mouseTooltip", where);
    if (hint.kind == ConnectorTypes::String) m_mouseInfo.m_hint = hint.text;
  }
  // The caller gets a pointer to a member, which the next claimed question overwrites.
  return &m_mouseInfo;
}

void CInstRubyEdit::TrackMouseEnterLeave(const CGuiMouseEvent& event, WORD inIndex, bool captured) {
  CConnectorIn* input = GetInput(inIndex);
  const Gdiplus::RectF* area = input ? input->R2L_GetViewArea(NewTriggerId()) : nullptr;
  if (!area) return;
  // The far edges are outside: in a view 200 wide, x = 199.5 is inside and x = 200 is not.
  const bool inside = event.m_x >= 0 && event.m_x < area->Width && event.m_y >= 0 && event.m_y < area->Height;
  if (inside == m_mouseInside) return;
  // The state is updated during a capture too, but the script is not called then. A mouse that
  // leaves while captured therefore brings no late mouseLeave afterwards.
  m_mouseInside = inside;
  if (captured) return;
  const char* name = inside ? "mouseEnter" : "mouseLeave";
  if (DefinesMethod(name)) CallEventMethod(name, {ConnectorArgument(inIndex)});
}

// Files dragged over the view (inside: [0, width) x [0, height) of the input's view area), out
// of it and dropped on it.
void CInstRubyEdit::DragFiles(CGuiMouseEvent& event, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  const Gdiplus::RectF* area = input ? input->R2L_GetViewArea(NewTriggerId()) : nullptr;
  const bool inside = area && event.m_x >= 0 && event.m_x < area->Width && event.m_y >= 0 && event.m_y < area->Height;
  auto call = [&](const char* name) {
    RubyEventValue files;
    files.kind = ConnectorTypes::StringArray;
    files.strings = event.m_files;
    return Handled(CallEventMethod(name, {ConnectorArgument(inIndex), FloatArgument(event.m_x), FloatArgument(event.m_y), files}));
  };
  switch (event.m_kind) {
    case CGuiMouseEvent::Drop:
      if (inside && DefinesMethod("mouseDrop") && call("mouseDrop")) event.m_handled = true;
      // A drop ends the drag whether or not the script took it, so no mouseDragLeave follows from
      // m_dragOver.
      m_dragOver = false;
      break;
    case CGuiMouseEvent::DragLeave:
      if (DefinesMethod("mouseDragLeave") && call("mouseDragLeave")) event.m_handled = true;
      m_dragOver = false;
      break;
    default:
      if (inside) {
        if (DefinesMethod("mouseDragOver") && call("mouseDragOver")) event.m_handled = true;
        // Remembers whether the script accepted the files. The caller returns early on handled
        // events, so the flag can only have been set by the call above.
        m_dragOver = event.m_handled;
      } else if (m_dragOver) {
        // A script that accepted the drag hears once that it moved off the view; clearing
        // m_dragOver stops repeats. The event is not marked as handled here.
        if (DefinesMethod("mouseDragLeave")) call("mouseDragLeave");
        m_dragOver = false;
      }
  }
}

void CInstRubyEdit::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (!event) return;
  // The views behind the outputs come first, and the script gets only what they leave unhandled.
  ForEachPassingView([&](CConnectorOut* output) { output->L2R_TriggerIdMouse(triggerId, event); });
  if (event->m_handled) return;
  static const struct {
    int kind;
    const char* method;
    bool captured;
  } kMethods[] = {{CGuiMouseEvent::LeftDown, "mouseLDown", false},
                  {CGuiMouseEvent::LeftUp, "mouseLUp", false},
                  {CGuiMouseEvent::LeftUpCaptured, "mouseLUpCaptured", true},
                  {CGuiMouseEvent::Move, "mouseMove", false},
                  {CGuiMouseEvent::MoveCaptured, "mouseMoveCaptured", true},
                  {CGuiMouseEvent::RightDown, "mouseRDown", false},
                  {CGuiMouseEvent::RightUp, "mouseRUp", false},
                  {CGuiMouseEvent::LeftDoubleClick, "mouseLDouble", false},
                  {CGuiMouseEvent::RightDoubleClick, "mouseRDouble", false},
                  {CGuiMouseEvent::Wheel, "mouseWheel", false},
                  {CGuiMouseEvent::WheelCaptured, "mouseWheelCaptured", true}};
  // Relies on the drag kinds lying together in the enumeration, from DragOver to Drop.
  if (event->m_kind >= CGuiMouseEvent::DragOver && event->m_kind <= CGuiMouseEvent::Drop) {
    DragFiles(*event, inIndex);
    return;
  }
  // This comes before the method lookup, so mouseEnter precedes the first mouseMove and also
  // reaches scripts that define no mouseMove.
  if (event->m_kind == CGuiMouseEvent::Move || event->m_kind == CGuiMouseEvent::MoveCaptured)
    TrackMouseEnterLeave(*event, inIndex, event->m_kind == CGuiMouseEvent::MoveCaptured);
  for (const auto& m : kMethods) {
    if (m.kind != event->m_kind) continue;
    if (!DefinesMethod(m.method)) return;
    Gdiplus::PointF at(event->m_x, event->m_y);
    // Without a capture, the event goes to the script only where a passed view or the script
    // itself answers for the point. Captured kinds skip this test, since a drag may run outside
    // the view.
    if (!m.captured && !L2R_GetMousePositionInfo(NewTriggerId(), &at, inIndex)) return;
    std::vector<RubyEventValue> args = {ConnectorArgument(inIndex), FloatArgument(event->m_x), FloatArgument(event->m_y)};
    // Wheel methods get the wheel movement as a fourth argument, after the connector, x and y.
    if (event->m_kind == CGuiMouseEvent::Wheel || event->m_kind == CGuiMouseEvent::WheelCaptured)
      args.push_back(FloatArgument(event->m_wheel));
    if (Handled(CallEventMethod(m.method, std::move(args)))) event->m_handled = true;
    return;
  }
}

// Calls the method with the character as a one-character string, followed by the key code, repeat
// count and flags as integers. Without the method the key counts as not handled.
bool CInstRubyEdit::CallKeyMethod(const char* name, BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) {
  if (!DefinesMethod(name)) return false;
  RubyEventValue c;
  c.kind = ConnectorTypes::String;
  c.text = CString(static_cast<char>(character));
  std::vector<RubyEventValue> args = {c};
  for (const UINT v : {virtualKey, repeatCount, flags}) {
    RubyEventValue n;
    n.kind = ConnectorTypes::Int;
    n.integer = static_cast<int>(v);
    args.push_back(n);
  }
  return Handled(CallEventMethod(name, std::move(args)));
}

bool CInstRubyEdit::OnKeyDown(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) {
  return CallKeyMethod("keyDown", character, virtualKey, repeatCount, flags);
}

bool CInstRubyEdit::OnKeyUp(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) {
  return CallKeyMethod("keyUp", character, virtualKey, repeatCount, flags);
}

void CInstRubyEdit::L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD) {
  // Every passing view gets the same `lists` object, so the pointer must stay valid for the whole
  // loop.
  ForEachPassingView([&](CConnectorOut* output) { output->L2R_GetGuiItems(triggerId, lists); });
}

void CInstRubyEdit::L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD) {
  ForEachPassingView([&](CConnectorOut* output) { output->L2R_GetWirelessOuts(triggerId, outputs); });
}

// Answers for the view behind an output by asking the first View input. A closed pass-through or a
// component without a View input gives null.
Gdiplus::RectF* CInstRubyEdit::R2L_GetViewArea(DWORD triggerId, WORD outIndex) {
  CConnectorIn* input = IsPassingView(outIndex) ? FirstViewInput() : nullptr;
  return input ? input->R2L_GetViewArea(triggerId) : nullptr;
}

CSchematicControlArea* CInstRubyEdit::R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) {
  CConnectorIn* input = IsPassingView(outIndex) ? FirstViewInput() : nullptr;
  return input ? input->R2L_GetWndArea(triggerId, area, zoom) : nullptr;
}

CInstModuleGui* CInstRubyEdit::R2L_GetViewObject(DWORD triggerId, WORD outIndex) {
  CConnectorIn* input = IsPassingView(outIndex) ? FirstViewInput() : nullptr;
  return input ? input->R2L_GetViewObject(triggerId) : nullptr;
}

namespace {
// Visits every View input, so a request from one output reaches all the views that this component
// draws into.
template <typename F>
void ForEachViewInput(CInst& component, F&& f) {
  for (int i = 0; i < component.GetInputCount(); ++i)
    if (component.GetInput(i)->GetType() == ConnectorTypes::View) f(component.GetInput(i));
}
}  // namespace

void CInstRubyEdit::R2L_Redraw(DWORD triggerId, WORD outIndex) {
  if (IsPassingView(outIndex)) ForEachViewInput(*this, [&](CConnectorIn* input) { input->R2L_Redraw(triggerId); });
}

void CInstRubyEdit::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) {
  if (IsPassingView(outIndex))
    ForEachViewInput(*this, [&](CConnectorIn* input) { input->R2L_RedrawArea(triggerId, area); });
}

// The link that asked is not passed on; each View input receives the request with the trigger id
// alone.
void CInstRubyEdit::R2L_SetCapture(DWORD triggerId, CLink*, WORD outIndex) {
  if (IsPassingView(outIndex))
    ForEachViewInput(*this, [&](CConnectorIn* input) { input->R2L_SetCapture(triggerId); });
}

// Goes to the same inputs as R2L_SetCapture, so a release reaches every input that was asked to
// capture while the inputs and the pass-through bit stay unchanged.
void CInstRubyEdit::R2L_ReleaseCapture(DWORD triggerId, WORD outIndex) {
  if (IsPassingView(outIndex))
    ForEachViewInput(*this, [&](CConnectorIn* input) { input->R2L_ReleaseCapture(triggerId); });
}
