// The Ruby component's body in the schematic: the script shown in a code view at the top, the
// divider, and the message pane below it; a click into the code opens the code editor there.
#include <algorithm>
#include <cmath>

#include "components/ruby/InstRubyEdit.h"
#include "engine/RedrawQueue.h"
#include "look/DrawingHelpers.h"
#include "look/GrownBody.h"
#include "look/SymbolParts.h"
#include "look/StyleTable.h"
#include "model/GuiMouseEvent.h"
#include "platform/gdiplus/Gdiplus.h"

float CInstRubyEdit::GetMessagePaneHeight() const {
  const float pins = static_cast<float>(2 * std::max({GetInputCount(), GetOutputCount(), 1}));
  return std::max(0.0f, std::min(m_paneHeight, m_height - pins));
}

Gdiplus::RectF CInstRubyEdit::GetCodeArea() {
  return Gdiplus::RectF(static_cast<float>(GetX()) + 1, static_cast<float>(GetY()), m_width,
                        m_height - GetMessagePaneHeight());
}

CMultiLineStateData CInstRubyEdit::GetCodeState() const {
  CMultiLineStateData state;
  state.m_text = GetScript();
  state.m_lineFlags = m_lineFlags;
  state.m_topLine = m_topLine;
  return state;
}

// The kind's body grown to the component's size, in the colours of on or off.
void CInstRubyEdit::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF*, int) {
  if (!g || zoom == 0.0f) return;
  CGOEditPrimitiveBackground body(IsOff() ? 5 : 4, Gdiplus::RectF(0, -0.4f, m_width + 2, m_height + 0.8f));
  wb::DrawBodyOfParts(*this, g, position, zoom, body, nullptr);
}

void CInstRubyEdit::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  CGOEditPrimitiveBackground body(4, Gdiplus::RectF(0, -0.4f, m_width + 2, m_height + 0.8f));
  body.AddOutlinePath(path, zoom, position);
}

void CInstRubyEdit::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF p, float z) {
  if (!g) return;
  using namespace StyleIds;
  const bool off = IsOff();
  const float pane = GetMessagePaneHeight();
  // The code, in the area rounded to whole pixels and 1 pixel in from each side.
  const Gdiplus::RectF code(std::round((p.X + 1) * z) + 1, std::round(p.Y * z) + 1, std::round(m_width * z) - 2,
                            std::round((m_height - pane) * z) - 2);
  const Gdiplus::SolidBrush codeBack(GetSchematicStyle(ColorRubyCodeBackground).GetColour());
  g->FillRectangle(&codeBack, code);
  bool moreBelow = false;
  if (ICodeEditors* editors = wb::CodeEditors())
    moreBelow = editors->DrawInSchematic(*this, GetCodeState(), g, code, z);
  if (m_synth && m_height > 2) {
    const float s = 0.8f * z, d = code.GetRight() - s - z * 0.25f;
    const Gdiplus::SolidBrush up(GetSchematicStyle(ColorRubyPrimitiveScrollUp).GetColour());
    const Gdiplus::SolidBrush down(GetSchematicStyle(ColorRubyPrimitiveScrollDown).GetColour());
    if (m_topLine > 0) {
      const Gdiplus::PointF tri[3] = {{d, code.Y + s}, {d + s, code.Y + s}, {d + s / 2, code.Y}};
      g->FillPolygon(&up, tri, 3);
    }
    if (moreBelow) {
      const float u = code.GetBottom() - s;
      const Gdiplus::PointF tri[3] = {{d, u}, {d + s, u}, {d + s / 2, u + s}};
      g->FillPolygon(&down, tri, 3);
    }
  }
  if (pane <= 0) return;
  // The divider, then the pane: the error, or that there is none.
  const float top = p.Y + m_height - pane;
  const Gdiplus::SolidBrush bar(
      GetSchematicStyle(off ? ColorRubyPrimitiveDisabledSplitterBackground : ColorRubyPrimitiveEnabledSplitterBackground)
          .GetColour());
  g->FillRectangle(&bar, ScaleRectF(Gdiplus::RectF(p.X + 1, top, m_width, 0.5f), z, true));
  const Gdiplus::RectF paneRect = ScaleRectF(Gdiplus::RectF(p.X + 1, top + 0.5f, m_width, pane - 0.5f), z, true);
  const Gdiplus::SolidBrush paneBack(
      GetSchematicStyle(off ? ColorRubyPrimitiveDisabledPaneBackground : ColorRubyPrimitiveEnabledPaneBackground).GetColour());
  g->FillRectangle(&paneBack, paneRect);
  const CString error = GetErrorText();
  const CString text = off ? CString("Ruby Interpreter OFF") : error.IsEmpty() ? CString("No Errors Found") : error;
  const Gdiplus::ARGB colour =
      GetSchematicStyle(error.IsEmpty() ? (off ? ColorRubyPrimitiveDisabledStatusMessageText : ColorRubyPrimitiveEnabledStatusMessageText)
                                        : (off ? ColorRubyPrimitiveDisabledErrorMessageText : ColorRubyPrimitiveEnabledErrorMessageText))
          .GetColour();
  const Gdiplus::Font font(u"Arial", std::max(1.0f, 1.2f * z), Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  DrawTextInRect(g, paneRect, text, &font, colour, error.IsEmpty() ? Gdiplus::StringAlignmentCenter : Gdiplus::StringAlignmentNear,
                 error.IsEmpty() ? Gdiplus::StringAlignmentCenter : Gdiplus::StringAlignmentNear, true);
}

CMousePositionInfo* CInstRubyEdit::GetItemAt(Gdiplus::PointF point) {
  if (point.X < 1 || point.X >= m_width + 1 || point.Y < 0 || point.Y >= m_height - GetMessagePaneHeight()) return nullptr;
  m_itemAt.m_cursor = -1;
  m_itemAt.m_hint = CString();
  return &m_itemAt;
}

void CInstRubyEdit::OnMouse(CGuiMouseEvent* event) {
  if (!event) return;
  const Gdiplus::RectF code = GetCodeArea();
  if (!code.Contains(Gdiplus::PointF(event->m_x, event->m_y))) return;
  if (event->m_kind == CGuiMouseEvent::LeftDown) {
    if (wb::OpenCodeEditorOver(*this, *this, GetCodeState(), code, Gdiplus::PointF(event->m_x, event->m_y)))
      event->m_handled = true;
  } else if (event->m_kind == CGuiMouseEvent::Wheel) {
    // Three lines a notch, within the script.
    const std::string script = GetScript().str();
    const int lines = static_cast<int>(std::count(script.begin(), script.end(), '\n')) + 1;
    const int visible = std::max(1, static_cast<int>(code.Height / 2));
    const int top = std::max(0, std::min(lines - visible, m_topLine - static_cast<int>(std::lround(3 * event->m_wheel))));
    if (top != m_topLine) {
      m_topLine = top;
      if (m_synth) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
    }
    event->m_handled = true;
  }
}

void CInstRubyEdit::RefreshEditor() {
  const int line = GetErrorLine();
  CMultiLineStateData state;
  if (ICodeEditors* editors = wb::CodeEditors(); editors && editors->MarkErrorLine(*this, line, state)) {
    // The open editor marked it: the code takes the editor's state.
    m_lineFlags = state.m_lineFlags;
    m_topLine = state.m_topLine;
  } else {
    // The error mark (the low byte of a line's flags) moves to the line, the last when beyond it.
    for (auto it = m_lineFlags.begin(); it != m_lineFlags.end();)
      it = (it->second &= ~0xFF) == 0 ? m_lineFlags.erase(it) : std::next(it);
    if (line >= 0) {
      const std::string script = GetScript().str();
      const int last = static_cast<int>(std::count(script.begin(), script.end(), '\n'));
      m_lineFlags[std::min(line, last)] |= 0x1;
    }
  }
  if (m_synth) RedrawsOf(*m_synth).QueueRedraw(this, Gdiplus::RectF());
}
