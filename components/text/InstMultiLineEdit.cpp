// The multi-line text component.
#include "components/text/InstMultiLineEdit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "engine/RedrawQueue.h"
#include "look/GrownBody.h"
#include "look/StyleTable.h"
#include "look/SymbolParts.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/values/MidiMessage.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// Files from this version keep every line's flags as (line, flags) pairs; from kFlagBlockVersion
// up to it, one flags value per line from the first.
constexpr int kFlagPairsVersion = 153, kFlagBlockVersion = 144;
// A count read from a damaged record is not trusted beyond this many lines.
constexpr int kMaxFlaggedLines = 1 << 20;

// Counts line breaks plus one, so an empty text has one line and "a\n" has two.
int Lines(const CString& text) { return static_cast<int>(std::count(text.str().begin(), text.str().end(), '\n')) + 1; }

}  // namespace

// The base class gets the current type id whatever id was asked for; m_createdAs keeps the
// requested one, because LoadData chooses the record layout by it.
CInstMultiLineEdit::CInstMultiLineEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(TypeIds::MultiLineEdit, parent, position), m_createdAs(typeId) {
  // Resize takes the outer size, so the text area becomes 24 by 18.
  if (m_synth) Resize(Gdiplus::SizeF(28, 20));
  QueueForAfterLoad();
}

CInstMultiLineEdit::~CInstMultiLineEdit() {
  if (ICodeEditors* editors = wb::CodeEditors()) editors->Forget(*this);
}

bool CInstMultiLineEdit::IsEditing() const {
  ICodeEditors* editors = wb::CodeEditors();
  return editors && editors->IsOpen(*this);
}

void CInstMultiLineEdit::SetText(const CString& text, DWORD triggerId) {
  // While an editor is open over the box, an incoming text is dropped, not kept for later, so it
  // cannot replace what is being typed.
  if (IsEditing()) return;
  // A text given to a new box stands: the default text no longer replaces it after the load.
  m_needsDefault = false;
  // An equal text stops here: nothing fires, and the line flags and scroll position stay. This
  // also ends a loop that feeds the same text back.
  if (text == m_state.m_text) return;
  // The flags and top line belong to the old text, so they go with it. All of the state is in
  // place before the trigger, since receivers may pull the text during it.
  m_state.m_text = text;
  m_state.m_lineFlags.clear();
  m_state.m_topLine = 0;
  m_values.MarkChanged();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
  const Gdiplus::RectF area(1, 0, m_width, m_height);
  Invalidate(&area);
}

void CInstMultiLineEdit::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) SetText(InString(0, triggerId), triggerId);
}

void CInstMultiLineEdit::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (const auto text = wb::MidiText(message, "vel")) SetText(*text, NewTriggerId());
}

void CInstMultiLineEdit::AfterLoad() {
  // In a run mode other than 0 the text stays as it is and m_needsDefault stays set.
  if (RunMode() != 0 || !m_needsDefault) return;
  if (ICodeEditors* editors = wb::CodeEditors()) m_state.m_text = editors->LoadDefaultCode(GetSnippetCategory());
  m_values.MarkChanged();
  m_needsDefault = false;
}

void CInstMultiLineEdit::LoadData(CArchive& ar, int fileVersion) {
  // This older record holds the text alone, so the size from the constructor stands.
  if (m_createdAs == TypeIds::MultiLineEdit_25) {
    ar >> m_state.m_text;
  } else {
    ar >> m_width >> m_height >> m_state.m_text;
    int n = 0;
    if (fileVersion >= kFlagPairsVersion) {
      ar >> n;
      // A count out of range ends the load with an exception before any flag is read.
      if (n < 0 || n > kMaxFlaggedLines) throw CArchiveException(CArchiveException::badIndex);
      m_state.m_lineFlags.clear();
      for (int i = 0; i < n; ++i) {
        int line = 0, flags = 0;
        ar >> line >> flags;
        m_state.m_lineFlags[line] = flags;
      }
    } else if (fileVersion >= kFlagBlockVersion) {
      ar >> n;
      if (n < 0 || n > kMaxFlaggedLines) throw CArchiveException(CArchiveException::badIndex);
      if (n > 0) m_state.m_lineFlags.clear();
      for (int line = 0; line < n; ++line) {
        int flags = 0;
        ar >> flags;
        // The position in the block is the line number; zero flags are left out of the map.
        if (flags) m_state.m_lineFlags[line] = flags;
      }
    }
  }
  m_needsDefault = false;
  // Adding 4 and 2 cancels what Resize subtracts, so a stored 24 by 18 comes back unchanged, while
  // a size out of range is clamped. The call also moves the outputs to the loaded width.
  Resize(Gdiplus::SizeF(m_width + 4, m_height + 2));
  m_values.MarkChanged();
}

// Writes the pair layout only, so the order here must match the kFlagPairsVersion branch of
// LoadData.
void CInstMultiLineEdit::SaveData(CArchive& ar) {
  ar << m_width << m_height << m_state.m_text << static_cast<int>(m_state.m_lineFlags.size());
  for (const auto& [line, flags] : m_state.m_lineFlags) ar << line << flags;
}

// Takes the outer size and stores the text area, 4 narrower and 2 lower, rounded to whole units.
// The width ends in 1..10000 and the height in 2..10000. Returns whether either one changed.
bool CInstMultiLineEdit::Resize(Gdiplus::SizeF size) {
  const float width = m_width, height = m_height;
  // Not finite (a damaged record): the least size.
  m_height = std::round(std::max(2.0f, std::isfinite(size.Height) ? std::min(size.Height - 2, 10000.0f) : 0.0f));
  m_width = std::round(std::max(1.0f, std::isfinite(size.Width) ? std::min(size.Width - 4, 10000.0f) : 0.0f));
  // Outputs follow the right edge: a width of 24 puts them at offset 26, with their vertical
  // offsets kept.
  for (CConnectorOut* output : m_outputs) output->SetOffset(static_cast<int>(m_width + 2), output->GetOffsetY());
  return m_width != width || m_height != height;
}

// The inverse of Resize's subtraction: a 24 by 18 text area gives a 28 by 20 rectangle, scaled by
// the zoom.
Gdiplus::RectF CInstMultiLineEdit::GetRect(float zoom) {
  return Gdiplus::RectF((static_cast<float>(GetX()) - 1) * zoom, (static_cast<float>(GetY()) - 1) * zoom,
                        (m_width + 4) * zoom, (m_height + 2) * zoom);
}

Gdiplus::RectF CInstMultiLineEdit::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, std::trunc(m_width + 4), 2);
}

Gdiplus::RectF CInstMultiLineEdit::TextArea() {
  return Gdiplus::RectF(static_cast<float>(GetX()) + 1, static_cast<float>(GetY()), m_width, m_height);
}

void CInstMultiLineEdit::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF*, int) {
  if (!g || zoom == 0.0f) return;
  // The body reaches 0.4 units above and below the text area. GetOutline builds the same
  // rectangle, and the two must change together or the outline leaves the drawn body.
  CGOEditPrimitiveBackground body(0, Gdiplus::RectF(0, -0.4f, m_width + 2, m_height + 0.8f));
  wb::DrawBodyOfParts(*this, g, position, zoom, body, nullptr);
}

void CInstMultiLineEdit::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  CGOEditPrimitiveBackground body(0, Gdiplus::RectF(0, -0.4f, m_width + 2, m_height + 0.8f));
  body.AddOutlinePath(path, zoom, position);
}

void CInstMultiLineEdit::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF p, float z) {
  ICodeEditors* editors = wb::CodeEditors();
  if (!g || !editors) return;
  const Gdiplus::RectF area(std::round((p.X + 1) * z), std::round(p.Y * z), std::round(m_width * z), std::round(m_height * z));
  // Drawing the text is what finds out whether more follows below, so this must come before the
  // lower mark is decided.
  m_moreBelow = editors->DrawInSchematic(*this, m_state, g, area, z);
  if (!m_synth) return;
  // Marks that the text goes on above or below what shows, 0.8 grid units wide and high.
  const float x0 = (p.X + 1 + m_width - 1.3f) * z, x1 = (p.X + 1 + m_width - 0.5f) * z, tip = (x0 + x1) / 2;
  if (m_state.m_topLine > 0) {
    const float top = (p.Y + 0.5f) * z, base = (p.Y + 1.3f) * z;
    const Gdiplus::PointF up[3] = {{x0, base}, {x1, base}, {tip, top}};
    const Gdiplus::SolidBrush brush(GetSchematicStyle(StyleIds::ColorMultiLinePrimitiveScrollUp).GetColour());
    g->FillPolygon(&brush, up, 3);
  }
  if (m_moreBelow) {
    const float base = (p.Y + m_height - 1.3f) * z, bottom = (p.Y + m_height - 0.5f) * z;
    const Gdiplus::PointF down[3] = {{x0, base}, {x1, base}, {tip, bottom}};
    const Gdiplus::SolidBrush brush(GetSchematicStyle(StyleIds::ColorMultiLinePrimitiveScrollDown).GetColour());
    g->FillPolygon(&brush, down, 3);
  }
}

void CInstMultiLineEdit::OnMouse(CGuiMouseEvent* event) {
  if (!event) return;
  if (event->m_kind == CGuiMouseEvent::LeftDown) {
    // The click counts as handled only when an editor really opened.
    if (!IsEditing() && wb::OpenCodeEditorOver(*this, *this, m_state, TextArea(), Gdiplus::PointF(event->m_x, event->m_y)))
      event->m_handled = true;
  } else if (event->m_kind == CGuiMouseEvent::Wheel) {
    // Three lines a notch, within the text.
    const int visible = std::max(1, static_cast<int>(m_height / 2));
    const int wanted = m_state.m_topLine - static_cast<int>(std::lround(3 * event->m_wheel));
    const int top = std::max(0, std::min(wanted, Lines(m_state.m_text) - visible));
    if (top != m_state.m_topLine) {
      m_state.m_topLine = top;
      const Gdiplus::RectF area(1, 0, m_width, m_height);
      Invalidate(&area);
    }
    event->m_handled = true;
  }
}

CMousePositionInfo* CInstMultiLineEdit::GetItemAt(Gdiplus::PointF point) {
  // The area is half-open and matches the text area, which starts one unit to the right of the
  // component's origin.
  if (point.X < 1 || point.X >= m_width + 1 || point.Y < 0 || point.Y >= m_height) return nullptr;
  m_itemAt.m_cursor = 1;
  m_itemAt.m_hint = CString();
  // The result points to a member that the next call fills again.
  return &m_itemAt;
}

// A state of another class is ignored. Otherwise the output fires even when the text is the same,
// unlike in SetText.
void CInstMultiLineEdit::SetData(CStateData* data) {
  const auto* state = dynamic_cast<CMultiLineStateData*>(data);
  if (!state) return;
  m_state = *state;
  m_values.MarkChanged();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
  Invalidate(nullptr);
}

// Takes the editor's state without SetText's checks for an open editor or an equal text, either of
// which could hold back an edit.
void CInstMultiLineEdit::OnTextChanged(const CMultiLineStateData& state) {
  m_state = state;
  m_values.MarkChanged();
  if (m_synth)
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstMultiLineEdit::OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) {
  // The edit becomes one undoable change from the state as editing began, which applies it; a
  // text that did not change keeps only where it was scrolled to.
  if (after.m_text == before.m_text) {
    m_state = after;
  } else {
    // OnTextChanged may already have put the edited text into m_state, so the earlier state is
    // restored first; otherwise the undo step would start from the edited text.
    m_state = before;
    PushDataChangeUndo(after.Clone());
  }
  if (m_synth) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
}

Gdiplus::ARGB CInstMultiLineEdit::GetEditorColour(int index, bool background) {
  // An index outside 0..15 gives opaque red instead of reading an unrelated style.
  if (index < 0 || index > 15) return 0xFFFF0000u;
  // Sixteen foreground styles are followed by sixteen backgrounds: background 3 is the base id
  // plus 19.
  return GetSchematicStyle(StyleIds::ColorMultiLineForeground + (background ? 16 : 0) + index).GetColour();
}

// --- the text as values ---

CString CInstMultiLineEdit::R2L_GetString(DWORD, WORD) { return m_state.m_text; }

bool CInstMultiLineEdit::R2L_GetBoolean(DWORD, WORD) {
  // Works on an upper-case copy and compares the whole text, so "yes" is true while "1" and " yes"
  // with its leading space are false.
  std::string upper = m_state.m_text.str();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "TRUE" || upper == "YES" || upper == "T" || upper == "Y" || upper == "ON";
}

// The typed pulls from here on hand the current text to m_values for conversion. Code that
// replaces the text, such as SetText and LoadData, must call MarkChanged on it before firing an
// output.
Gdiplus::RectF* CInstMultiLineEdit::R2L_GetArea(DWORD, WORD) { return m_values.Area(m_state.m_text); }
Gdiplus::PointF CInstMultiLineEdit::R2L_GetPoint(DWORD, WORD) { return m_values.Point(m_state.m_text); }
Gdiplus::ARGB* CInstMultiLineEdit::R2L_GetColor(DWORD, WORD) { return m_values.Colour(m_state.m_text); }
CPaintTool* CInstMultiLineEdit::R2L_GetPaintTool(DWORD, WORD) { return m_values.PaintTool(m_state.m_text); }
CFontInfo* CInstMultiLineEdit::R2L_GetFont(DWORD, float scale, WORD) {
  return m_values.Font(m_state.m_text, scale, wb::CTextValues::LoneFamily::Ignored);
}
CStringFormatInfo* CInstMultiLineEdit::R2L_GetStringFormat(DWORD, WORD) { return m_values.StringFormat(m_state.m_text); }
wb::FloatArray* CInstMultiLineEdit::R2L_GetFloatArray(DWORD, WORD) { return m_values.Floats(m_state.m_text); }
wb::IntArray* CInstMultiLineEdit::R2L_GetIntArray(DWORD, WORD) { return m_values.Ints(m_state.m_text); }
wb::StringArray* CInstMultiLineEdit::R2L_GetStringArray(DWORD, WORD) { return m_values.Strings(m_state.m_text); }
wb::PointArray* CInstMultiLineEdit::R2L_GetPointArray(DWORD, WORD) { return m_values.Points(m_state.m_text); }
