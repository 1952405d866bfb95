/*
 * The box holds a value in the member that m_valueType selects, and m_text as its visible form.
 * ApplyText turns text into value and UpdateText turns value into text; typing, undo data and MIDI
 * enter through the first, while triggers, pulls, loading and the panel editor's direct path go
 * through the second. Most changes end in a trigger on output 0, whose id is kept in
 * m_ownTriggerId so that pulls and editor echoes carrying it do not read the value again. A pull
 * answers from the held value, refreshing it from input 0 at most once for consecutive pulls with
 * one id.
 */
#include "components/generic/InstAllEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "code/ConnectorTypeIds.h"
#include "components/generic/MathEvaluator.h"
#include "components/text/TextValues.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "engine/SchematicViewFace.h"
#include "look/GdiplusNames.h"
#include "look/StyleTable.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "model/ValueConversion.h"
#include "model/values/MidiMessage.h"
#include "model/values/PaintTool.h"
#include "platform/Archive.h"
#include "platform/Window.h"
#include "util/StringUtils.h"

using namespace ConnectorTypes;

namespace {

// The descriptor and kind of each value type.
int KindOfValueType(int type) {
  switch (type) {
    case Float: return TypeIds::AllEdit_11;
    case Int: return TypeIds::AllEdit_29;
    case Boolean: return TypeIds::AllEdit_406;
    default: return TypeIds::AllEdit_88;
  }
}

int ValueTypeOfKind(int kind) {
  switch (kind) {
    case TypeIds::AllEdit_11: return Float;
    case TypeIds::AllEdit_29: return Int;
    case TypeIds::AllEdit_406: return Boolean;
    default: return String;
  }
}

// An id without a row or a saved-as id falls back to the kind that ValueTypeOfKind reads as
// String.
int SavedAs(int typeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  return row && row->savedAs ? row->savedAs : static_cast<int>(TypeIds::AllEdit_88);
}

// A box width in whole grid units, at least 1; a damaged record's NaN or huge width (which would
// place the output connector beyond any position) is kept within kMaxWidth.
constexpr float kMaxWidth = 1000.0f;
float BoxWidth(float width) {
  // The negated test catches NaN too, since comparing it gives false. A width of 0.3 gives 1, 7.6
  // gives 8 and 5000 gives 1000.
  if (!(width >= 1.0f)) return 1.0f;
  return std::min(kMaxWidth, std::round(width));
}

}  // namespace

CInstAllEdit::CInstAllEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstProperty(SavedAs(typeId), parent, position), m_valueType(Template) {
  const int kind = SavedAs(typeId);
  // m_valueType starts as Template, which SetValueType does not accept as a target, so this first
  // call cannot leave early as unchanged and does set up symbol and connectors.
  SetValueType(ValueTypeOfKind(kind));
  // The body is 4 units wider than m_width; GetRect adds them back and Resize takes them off.
  m_width = m_symbol ? m_symbol->GetBody().Width - 4.0f : 10.0f;
}

CInstAllEdit::~CInstAllEdit() {
  // The panel controls may still refer to this box, so they are told before it goes.
  if (IPanelControls* controls = wb::PanelControls()) controls->Forget(*this);
}

wb::ConnectorTypeList CInstAllEdit::GetInputTypes(int i) {
  return i == 0 ? wb::ConnectorTypeList{Float, Int, String, Boolean} : wb::ConnectorTypeList();
}

wb::ConnectorTypeList CInstAllEdit::GetOutputTypes(int) { return {Float, Int, String, Boolean}; }

// Carries the value over by way of its text: a String box holding "12" becomes the Int 12, a text
// that cannot be evaluated becomes 0, and for Boolean anything but "True" becomes false. An
// unsupported type changes nothing.
void CInstAllEdit::SetValueType(int type) {
  if (type == m_valueType || (type != String && type != Float && type != Int && type != Boolean)) return;
  const int kind = KindOfValueType(type);
  if (const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(kind)) SetSymbol(symbol);
  m_kindTypeId = kind;
  m_valueType = type;
  // Keeps ApplyText from sending a trigger while the connectors still have the old type.
  m_suppress = true;
  ApplyText();
  m_suppress = false;
  // ApplyText sets m_string only for String; for the other types the converted text is copied
  // here, which makes the lists built from it stale.
  m_string = m_text;
  MarkListsStale();
  if (CConnectorIn* in = GetInput(0)) in->SetType(type);
  if (CConnectorOut* out = GetOutput(0)) out->SetType(type);
  // EditorModuleId depends on m_valueType, so the editor is reopened only after the new type is in
  // place.
  if (m_editor) {
    // The editor module of the new type.
    CloseEditor();
    OpenEditor();
    RelinkEditorPanels();
    TriggerEditor();
  }
}

void CInstAllEdit::MarkListsStale() { m_values.MarkChanged(); }

// Parses m_text by type, then lets UpdateText rewrite it in its normal form: "7.9" in an Int box
// gives 7 and the text "7". The trigger goes out last, when value and text agree.
void CInstAllEdit::ApplyText() {
  switch (m_valueType) {
    case Float:
    case Int: {
      double result = 0.0;
      if (!m_text.IsEmpty()) {
        MathEvaluator::Evaluator evaluator(false);
        if (!evaluator.Compile(m_text.GetString()) || !evaluator.Evaluate(result)) result = 0.0;
      }
      if (m_valueType == Float) {
        m_float = static_cast<float>(result);
      } else {
        // The range is tested before the cast, because casting a double outside int's range is
        // undefined. -2147483648 still fits; 2147483648 and NaN give INT_MIN.
        const double t = std::trunc(result);
        m_int = std::isnan(t) || t >= 2147483648.0 || t < -2147483648.0 ? INT_MIN : static_cast<int>(t);
      }
      break;
    }
    // Case matters: "true" gives false.
    case Boolean: m_boolean = m_text == "True"; break;
    case String:
      // An unchanged text leaves the lists already built in place.
      if (!(m_string == m_text)) {
        m_string = m_text;
        MarkListsStale();
      }
      break;
    default: break;
  }
  UpdateText();
  // SetValueType and BeginEdit set m_suppress to change the text without a trigger.
  if (!m_suppress) SendOwnTrigger();
}

void CInstAllEdit::SendOwnTrigger() {
  if (m_propertyFlag) TriggerEditorInput(1);
  // Stored before sending, so that pulls arriving with this id during the send find it in
  // Refreshes and keep the value just set.
  m_ownTriggerId = NewTriggerId();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(m_ownTriggerId);
}

void CInstAllEdit::UpdateText() {
  switch (m_valueType) {
    // The text can be coarser than the value: with %g, 0.123456789 shows as 0.123457. Passing the
    // shown text back through ApplyText would lose digits, which is why EndDrag formats its own.
    case Float: m_text.Format(wb::DisplayExactFloats() ? "%.8g" : "%g", static_cast<double>(m_float)); break;
    case Int: m_text.Format("%d", m_int); break;
    case Boolean: m_text = m_boolean ? "True" : "False"; break;
    case String:
      if (!(m_text == m_string)) {
        m_text = m_string;
        MarkListsStale();
      }
      break;
    default: break;
  }
}

// Sends a trigger even when the text is the same as before, unless m_suppress is set.
void CInstAllEdit::OnEditorText(const CString& text) {
  m_text = text;
  ApplyText();
}

void CInstAllEdit::SetData(CStateData* data) {
  // A null state or one of another class fails the cast and is ignored.
  if (auto* state = dynamic_cast<CEditStateData*>(data)) OnEditorText(state->m_text);
}

void CInstAllEdit::L2R_TriggerId(DWORD id, WORD) {
  // Set first, so that a pull with this id during SendTrigger returns the value read below instead
  // of pulling input 0 again.
  m_ownTriggerId = id;
  CConnectorIn* in = GetInput(0);
  switch (m_valueType) {
    case Float: m_float = in->GetFloat(id); break;
    case Int: m_int = in->GetInt(id); break;
    case Boolean: m_boolean = in->GetBoolean(id); break;
    // The lists need no mark here: UpdateText finds m_text different from the new string and marks
    // them.
    case String: m_string = in->GetString(id); break;
    default: break;
  }
  UpdateText();
  GetOutput(0)->SendTrigger(id);
  Invalidate(nullptr);
}

void CInstAllEdit::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (m_valueType != String) return;
  const std::optional<CString> text = wb::MidiText(message, "pres");
  if (!text) return;
  // The text takes the same way as typed text, so it leaves under a new trigger id, not the one
  // received.
  m_text = *text;
  ApplyText();
  Invalidate(nullptr);
}

// --- pulls ---

bool CInstAllEdit::Refreshes(DWORD id) {
  // The id is recorded even when the answer turns out false, so further pulls with it get the held
  // value without another look at the input.
  if (id == m_pulledTriggerId) return false;
  m_pulledTriggerId = id;
  // The input is read only during a trigger fan-out, over an existing link, and not for the id
  // under which the box took or sent its current value.
  return id != m_ownTriggerId && IsInTriggerFanOut() && GetInput(0) && GetInput(0)->HasLinks();
}

// A refresh brings the text up to date but sends no trigger and asks for no redraw; the Int,
// Boolean and String pulls behave alike.
float CInstAllEdit::R2L_GetFloat(DWORD id, WORD) {
  if (Refreshes(id)) {
    m_float = GetInput(0)->GetFloat(id);
    UpdateText();
  }
  return m_float;
}

int CInstAllEdit::R2L_GetInt(DWORD id, WORD) {
  if (Refreshes(id)) {
    m_int = GetInput(0)->GetInt(id);
    UpdateText();
  }
  return m_int;
}

bool CInstAllEdit::R2L_GetBoolean(DWORD id, WORD) {
  if (Refreshes(id)) {
    m_boolean = GetInput(0)->GetBoolean(id);
    UpdateText();
  }
  return m_boolean;
}

// Shared by the string pull and by those that parse an area, point, colour, font, string format or
// paint tool out of the text, so all of them refresh alike.
const CString& CInstAllEdit::StringValue(DWORD id) {
  if (Refreshes(id)) {
    const CString s = GetInput(0)->GetString(id);
    if (!(s == m_string)) MarkListsStale();
    m_string = s;
    UpdateText();
  }
  return m_string;
}

CString CInstAllEdit::R2L_GetString(DWORD id, WORD) { return StringValue(id); }

Gdiplus::RectF* CInstAllEdit::R2L_GetArea(DWORD id, WORD) { return m_values.Area(StringValue(id)); }

Gdiplus::PointF CInstAllEdit::R2L_GetPoint(DWORD id, WORD) { return m_values.Point(StringValue(id)); }

Gdiplus::ARGB* CInstAllEdit::R2L_GetColor(DWORD id, WORD) { return m_values.Colour(StringValue(id)); }

CFontInfo* CInstAllEdit::R2L_GetFont(DWORD id, float scale, WORD) {
  return m_values.Font(StringValue(id), scale, wb::CTextValues::LoneFamily::Taken);
}

CStringFormatInfo* CInstAllEdit::R2L_GetStringFormat(DWORD id, WORD) { return m_values.StringFormat(StringValue(id)); }

CPaintTool* CInstAllEdit::R2L_GetPaintTool(DWORD id, WORD) { return m_values.PaintTool(StringValue(id)); }

// The four list pulls use m_string as it stands, without Refreshes. They depend on MarkListsStale
// being called wherever m_string changes.
wb::FloatArray* CInstAllEdit::R2L_GetFloatArray(DWORD, WORD) { return m_values.Floats(m_string); }

wb::IntArray* CInstAllEdit::R2L_GetIntArray(DWORD, WORD) { return m_values.Ints(m_string); }

wb::StringArray* CInstAllEdit::R2L_GetStringArray(DWORD, WORD) { return m_values.Strings(m_string); }

wb::PointArray* CInstAllEdit::R2L_GetPointArray(DWORD, WORD) { return m_values.Points(m_string); }

// --- record ---

void CInstAllEdit::LoadData(CArchive& ar, int fileVersion) {
  float width = 0.0f;
  ar >> width;
  m_width = BoxWidth(width);
  // The output connector sits 2 units beyond the width, so a width of 10 puts it at 12; BoxWidth
  // has made the width whole, and the cast drops nothing.
  for (CConnectorOut* out : m_outputs) out->SetOffset(static_cast<int>(m_width + 2), 1);
  LoadPropertyRecord(ar, fileVersion);
  // The value's form in the record follows m_valueType, so a wrong type here would misread
  // everything after it.
  switch (m_valueType) {
    case Float: ar >> m_float; break;
    case Int: ar >> m_int; break;
    case Boolean: {
      BYTE b = 0;
      ar >> b;
      m_boolean = b != 0;
      break;
    }
    default: ar >> m_string; MarkListsStale(); break;
  }
  // UpdateText, not ApplyText: loading must not evaluate a text or send a trigger.
  UpdateText();
}

// Order and sizes must match LoadData: the width, the property record, then the value, with a
// Boolean as one byte.
void CInstAllEdit::SaveData(CArchive& ar) {
  ar << m_width;
  SavePropertyRecord(ar);
  switch (m_valueType) {
    case Float: ar << m_float; break;
    case Int: ar << m_int; break;
    case Boolean: ar << static_cast<BYTE>(m_boolean ? 1 : 0); break;
    default: ar << m_string; break;
  }
}

UINT CInstAllEdit::EditorModuleId() const { return m_valueType == Boolean ? 4003 : 4000; }

void CInstAllEdit::OnEditorOutput(DWORD triggerId, int) {
  // An id equal to the box's own is its own change coming back from the editor; taking it again
  // would send it round in a loop.
  if (!m_editor || triggerId == m_ownTriggerId) return;
  m_ownTriggerId = triggerId;
  // In the editor the edit on the property panel is one undoable data change, as typing into the
  // box is: the new text goes in through SetData.
  if (m_synth && SessionOf(*m_synth).GetSchematicView()) {
    const CString text = m_valueType == Boolean ? CString(m_editor->R2L_GetBoolean(triggerId, 0) ? "True" : "False")
                                                : m_editor->R2L_GetString(triggerId, 0);
    PushDataChangeUndo(new CEditStateData(text));
    return;
  }
  // Without a schematic view there is no undo step: the value is pulled in its own type, with no
  // detour through text, and the editor's trigger id goes on unchanged.
  switch (m_valueType) {
    case Float: m_float = m_editor->R2L_GetFloat(triggerId, 0); break;
    case Int: m_int = m_editor->R2L_GetInt(triggerId, 0); break;
    case Boolean: m_boolean = m_editor->R2L_GetBoolean(triggerId, 0); break;
    default:
      m_string = m_editor->R2L_GetString(triggerId, 0);
      MarkListsStale();
      break;
  }
  UpdateText();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
  if (m_synth) RedrawsOf(*m_synth).QueueRedraw(this, Gdiplus::RectF());
}

// --- editing in the schematic ---

bool CInstAllEdit::Resize(Gdiplus::SizeF size) {
  // The size includes the 4 units around the box, so a size of 14.3 gives 10.3 and then a width of
  // 10. The result tells whether the whole-unit width changed, so small movements report false.
  const float width = BoxWidth(size.Width - 4.0f);
  for (CConnectorOut* out : m_outputs) out->SetOffset(static_cast<int>(width + 2), 1);
  const bool changed = width != m_width;
  m_width = width;
  return changed;
}

Gdiplus::RectF CInstAllEdit::GetRect(float zoom) {
  // Place and height come from the symbol, but the width is the box's own, since each box can be
  // resized.
  const Gdiplus::RectF body = m_symbol ? m_symbol->GetBody() : Gdiplus::RectF(-1, -1, 14, 4);
  return Gdiplus::RectF((m_x + body.X) * zoom, (m_y + body.Y) * zoom, (m_width + 4) * zoom, body.Height * zoom);
}

Gdiplus::RectF CInstAllEdit::GetLabelRect(Gdiplus::PointF position) {
  // In unscaled units, unlike GetRect.
  return Gdiplus::RectF(position.X, position.Y - 1.5f, std::trunc(m_width + 4), 2.0f);
}

Gdiplus::RectF CInstAllEdit::EditAreaRect() const {
  if (!m_symbol || !wb::FindSymbolItem(*m_symbol, 2101)) return Gdiplus::RectF();
  const bool drag = wb::FindSymbolItem(*m_symbol, 2102) != nullptr;
  // With a drag area the edit area gives up 1.25 units for it. At width 10 it is 8.25 wide and
  // ends at 9.5, where the drag area runs on to 10.75; without one it is 9.5 wide and ends at
  // 10.75 itself.
  return Gdiplus::RectF(1.25f, 0.0f, drag ? m_width - 1.75f : m_width - 0.5f, 2.0f);
}

Gdiplus::RectF CInstAllEdit::DragAreaRect() const {
  const Gdiplus::RectF e = EditAreaRect();
  // At width 1 the edit area beside a drag area comes out as -0.75 wide, so there is no drag area
  // either.
  if (!m_symbol || !wb::FindSymbolItem(*m_symbol, 2102) || e.Width <= 1.1920929e-7f || e.Height <= 1.1920929e-7f)
    return Gdiplus::RectF();
  return Gdiplus::RectF(e.X + e.Width, e.Y, 1.25f, e.Height);
}

namespace {
bool Inside(const Gdiplus::RectF& r, float x, float y) {
  // Right and bottom edges are outside, so a point on the border between edit and drag area
  // belongs to the drag area alone.
  return x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height;
}
}  // namespace

CMousePositionInfo* CInstAllEdit::GetItemAt(Gdiplus::PointF point) {
  int item = -1;
  if ((m_valueType == Float || m_valueType == Int) && Inside(DragAreaRect(), point.X, point.Y)) item = 0;
  else if (Inside(EditAreaRect(), point.X, point.Y)) item = 1;
  if (item < 0) return nullptr;
  // The result points at a member: the next call overwrites it, and it stays owned by the box.
  m_itemAt.m_cursor = item;
  m_itemAt.m_hint = CString();
  return &m_itemAt;
}

namespace {
// The look's parts, set to the box as it is now.
struct BoxBody {
  CGOEditPrimitiveBackground background;
  CGOEditPrimitiveEditArea editArea;
  // Empty when the symbol has no drag area item; DrawBody tests it before use.
  std::optional<CGOEditPrimitiveDragArea> dragArea;
  BoxBody(const CPrimitiveSymbol* symbol, float width, const Gdiplus::RectF& edit, const Gdiplus::RectF& drag)
      : background(0, Gdiplus::RectF(0, -0.4f, width + 2, 2.8f)), editArea(EditKind(symbol), edit) {
    if (symbol && wb::FindSymbolItem(*symbol, kDragAreaId)) dragArea.emplace(drag);
  }
  static int EditKind(const CPrimitiveSymbol* symbol) {
    const auto* area = symbol ? dynamic_cast<const CGOEditPrimitiveEditArea*>(wb::FindSymbolItem(*symbol, kEditAreaId)) : nullptr;
    // The kind is taken from the symbol's own edit area, or 0 without one.
    return area ? area->GetKind() : 0;
  }
};
}  // namespace

void CInstAllEdit::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  // Uses the same background and mark as DrawBody, so that the outline fits what is drawn.
  BoxBody body(m_symbol, m_width, EditAreaRect(), DragAreaRect());
  body.background.SetMark(m_propertyFlag ? 1 : 0);
  body.background.AddOutlinePath(path, zoom, position);
}

void CInstAllEdit::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF*, int) {
  if (!g || zoom == 0.0f) return;
  BoxBody body(m_symbol, m_width, EditAreaRect(), DragAreaRect());
  body.background.SetMark(m_propertyFlag ? 1 : 0);
  body.editArea.SetText(m_text);
  if (body.dragArea) body.dragArea->SetPressed(m_dragging);
  // The highlight pass comes first, so the shadow and highlighted connectors lie beneath the body.
  // Of the rest, whatever is drawn later covers what came before, the label last.
  if (wb::HighlightPassOn()) {
    body.background.DrawShadowIfVisible(g, zoom, position);
    DrawConnectors(g, position, zoom, true);
  }
  body.background.Draw(g, zoom, position);
  if (m_symbol && wb::FindSymbolItem(*m_symbol, kEditAreaId)) body.editArea.Draw(g, zoom, position);
  if (body.dragArea) body.dragArea->Draw(g, zoom, position);
  if (HasError()) DrawErrorOutline(g, position, zoom);
  DrawConnectors(g, position, zoom, false);
  DrawLabel(g, position, zoom);
}

// Returns false when there is no view, window, panel control or usable rectangle; OnMouse then
// leaves the event unhandled and the Tab search tries the next box.
bool CInstAllEdit::BeginEdit() {
  IPanelControls* controls = wb::PanelControls();
  ISchematicView* view = m_synth ? SessionOf(*m_synth).GetSchematicView() : nullptr;
  CWnd* window = view ? FromHandle(static_cast<HWND>(view->GetWindowHandle())) : nullptr;
  const PixelBox box = InPlaceEditRect();
  if (!controls || !window || box == PixelBox{}) return false;
  PanelEditStyle style;
  style.back = GetSchematicStyle(StyleIds::ColorEditActiveBackground).GetColour();
  style.fore = GetSchematicStyle(StyleIds::ColorEditActiveForeground).GetColour();
  // Text handed back while the edit is being opened is no change by the user, so it must not send
  // a trigger.
  m_suppress = true;
  const bool opened = controls->OpenEdit(*this, window, RECT{box.left, box.top, box.right, box.bottom}, m_text, style);
  m_suppress = false;
  return opened;
}

void CInstAllEdit::OnPanelEditFinished(const CString& initialText, const CString& finalText, bool tabbed) {
  if (!m_synth || !SessionOf(*m_synth).GetSchematicView()) return;
  // The typing applied the text already: the undoable edit goes from the text it began with.
  if (finalText != initialText) {
    m_text = initialText;
    PushDataChangeUndo(new CEditStateData(finalText));
  }
  if (!tabbed || !m_parent || !m_parent->GetContents()) return;
  // Tab: the next box of the module, after the last the first.
  const auto& components = m_parent->GetContents()->GetComponents();
  const auto self = std::find(components.begin(), components.end(), this);
  if (self == components.end()) return;
  // Starts after this box and wraps round: with three components and this one at index 1 the order
  // is 2, 0, 1. Boxes that cannot open are passed over, and this box is tried last.
  for (size_t k = 1; k <= components.size(); ++k) {
    CInst* next = components[(static_cast<size_t>(self - components.begin()) + k) % components.size()];
    if (auto* box = dynamic_cast<CInstAllEdit*>(next); box && box->BeginEdit()) return;
  }
}

void CInstAllEdit::OnMouse(CGuiMouseEvent* event) {
  if (!event) return;
  // The areas are relative to the box, so its position is taken off the mouse point.
  const float x = event->m_x - m_x, y = event->m_y - m_y;
  if (m_valueType == Boolean) {
    if (event->m_kind != CGuiMouseEvent::LeftDown) return;
    // One undoable data change in the editor: the flipped value goes in through SetData.
    PushDataChangeUndo(new CEditStateData(m_boolean ? "False" : "True"));
    return;
  }
  if (m_valueType == String) {
    if (event->m_kind == CGuiMouseEvent::LeftDown && BeginEdit()) event->m_handled = true;
    return;
  }
  if (m_valueType != Float && m_valueType != Int) return;
  switch (event->m_kind) {
    case CGuiMouseEvent::LeftDown: {
      // A press is ignored while a drag is running or the mouse is already captured.
      if (m_dragging || (m_synth && SessionOf(*m_synth).GetMouseCaptureOwner())) return;
      if (!Inside(DragAreaRect(), x, y)) {
        if (BeginEdit()) event->m_handled = true;
        return;
      }
      // The window holds the mouse for the drag.
      if (m_synth) SessionOf(*m_synth).CaptureMouse();
      m_dragging = true;
      m_dragStep = 0.0f;
      // ApplyDrag reckons in float, which cannot hold every int: 16777217 becomes 16777216. The
      // typed copies below keep the exact start for EndDrag.
      m_dragStartValue = m_valueType == Int ? static_cast<float>(m_int) : m_float;
      m_dragStartFloat = m_float;
      m_dragStartInt = m_int;
      m_dragStart = Gdiplus::PointF(event->m_x, event->m_y);
      break;
    }
    case CGuiMouseEvent::MoveCaptured:
      if (m_dragging) ApplyDrag(*event, event->m_ctrl, event->m_shift);
      break;
    case CGuiMouseEvent::LeftUpCaptured:
      if (!m_dragging) return;
      // Cleared before the capture is released, so that a mouse event arriving during the release
      // cannot drag further. The release point is then applied as the last step.
      m_dragging = false;
      if (m_synth) SessionOf(*m_synth).ReleaseMouseCapture();
      ApplyDrag(*event, event->m_ctrl, event->m_shift);
      EndDrag();
      break;
    default: break;
  }
}

// The value a drag reached is one undoable data change in the editor, from the value it started
// at: both go in as exact texts, so that undo gives back the very value the drag began with.
void CInstAllEdit::EndDrag() {
  if (!m_synth || !SessionOf(*m_synth).GetSchematicView()) return;
  const float reachedFloat = m_float;
  const int reachedInt = m_int;
  // A drag that ends on its starting value leaves no undo step.
  if (reachedFloat == m_dragStartFloat && reachedInt == m_dragStartInt) return;
  CString reached;
  if (m_valueType == Float) {
    // Nine significant digits are enough to bring any finite float back exactly.
    reached.Format("%.9g", static_cast<double>(reachedFloat));
    // Value and text return to the start before the change is pushed, so that it runs from there
    // to the reached text.
    m_float = m_dragStartFloat;
    m_text.Format("%.9g", static_cast<double>(m_float));
  } else {
    reached.Format("%d", reachedInt);
    m_int = m_dragStartInt;
    m_text.Format("%d", m_int);
  }
  PushDataChangeUndo(new CEditStateData(reached));
  Invalidate(nullptr);
}

CInstAllEdit::PixelBox CInstAllEdit::InPlaceEditRect() const {
  const Gdiplus::RectF e = EditAreaRect();
  if (e.Width <= 1.1920929e-7f || e.Height <= 1.1920929e-7f) return PixelBox{};
  // A zoom of 8 and no scroll stand in when there is no parent.
  const float zoom = m_parent ? m_parent->GetViewZoom() : 8.0f;
  const Gdiplus::PointF scroll = m_parent ? m_parent->GetViewScroll() : Gdiplus::PointF();
  const float left = (e.X + m_x) * zoom - scroll.X, top = (e.Y + m_y) * zoom - scroll.Y;
  const float width = e.Width * zoom, height = e.Height * zoom;
  // Moves each edge inwards to a whole pixel. At zoom 8 with no scroll, a box at 0, 0 of width 10
  // without a drag area has edges at 10, 0, 86 and 16, which give 11, 1, 85 and 15.
  return PixelBox{static_cast<int>(std::ceil(left + 1)), static_cast<int>(std::ceil(top + 1)),
                  static_cast<int>(std::trunc(left + width)) - 1, static_cast<int>(std::trunc(top + height)) - 1};
}

void CInstAllEdit::ApplyDrag(const CGuiMouseEvent& event, bool ctrl, bool shift) {
  const float zoom = m_parent ? m_parent->GetViewZoom() : 8.0f;
  // Vertical distance counts the steps and horizontal distance sets their size. The factor makes
  // one unit of u or v eight zoomed units, whatever the zoom.
  const float u = (event.m_x - m_dragStart.X) * zoom * 0.125f;
  const float v = (event.m_y - m_dragStart.Y) * zoom * 0.125f;
  const int n = static_cast<int>(u);
  float s = 0.0f;
  // Up to one unit of vertical movement the step stays 0 and the value rests at its start, unless
  // Shift holds an earlier step.
  if (std::fabs(v) > 1.0f) {
    if (m_valueType == Float) {
      // With Ctrl the step is a whole power of ten that changes every 4 units: u = 8 gives 100, u
      // = -9 gives 0.01. Without it, u = 5 gives 5 and u = -10 gives 0.1.
      if (ctrl) s = u > 0 ? std::min(100000.0f, std::pow(10.0f, static_cast<float>(n / 4)))
                    : u == 0 ? 1.0f : 1.0f / std::min(1000000.0f, std::pow(10.0f, static_cast<float>(-(n / 4))));
      else s = u > 0 ? u : u == 0 ? 0.0f : 1.0f / std::pow(10.0f, std::fabs(u) / 10.0f);
    } else if (ctrl) {
      // An Int step does not go below 1. Ctrl again gives whole powers of ten; without it the step
      // grows smoothly, about 3.16 at u = 2 and 10 at u = 4.
      s = u > 0 ? std::min(100000.0f, std::pow(10.0f, static_cast<float>(n / 4))) : 1.0f;
    } else {
      s = u > 0 ? std::min(100000.0f, std::pow(10.0f, u * 0.25f)) : 1.0f;
    }
  }
  // Shift freezes the step of the previous move, so the mouse may drift sideways without changing
  // it.
  if (shift) s = m_dragStep;
  m_dragStep = s;
  if (m_valueType == Float) {
    // Reckoned from the start value, not the last one, so rounding does not add up over many
    // moves. Moving up makes v negative and raises the value: from 1 with v = -3.7 and a step of
    // 0.1 it reaches 1.3.
    m_float = m_dragStartValue - std::trunc(v) * s;
    UpdateText();
  } else {
    m_int = wb::TruncateToInt(m_dragStartValue - std::trunc(std::trunc(v) * s - 0.5f));
    m_text.Format("%d", m_int);
  }
  // Each move sends under a new id, so what is connected follows the drag while it runs.
  SendOwnTrigger();
  Invalidate(nullptr);
}
