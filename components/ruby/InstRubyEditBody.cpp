// The Ruby component's body in the schematic: the script shown in a code view at the top, the
// divider, and the message pane below it; a click into the code opens the code editor there.
#include <algorithm>
#include <cmath>

#include "components/ruby/InstRubyEdit.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "engine/SchematicViewFace.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/GrownBody.h"
#include "look/SymbolParts.h"
#include "look/StyleTable.h"
#include "model/GuiMouseEvent.h"
#include "platform/Clipboard.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {
// The body's colours come in pairs: the one of a component that is off follows 26 ids after the
// one of a component that is on.
constexpr int kOffColours = StyleIds::ColorRubyPrimitiveDisabledPaneBackground - StyleIds::ColorRubyPrimitiveEnabledPaneBackground;
}  // namespace

// Callers pass the id of the on colour. An off id passed here would be shifted a second time while
// the component is off. Colours that stay the same in both states, such as the code background,
// are read through GetSchematicStyle directly.
Gdiplus::ARGB CInstRubyEdit::BodyColour(int onId) const { return GetSchematicStyle(onId + (IsOff() ? kOffColours : 0)).GetColour(); }

// m_paneHeight is only the wanted height. The code keeps 2 units for each connector of the fuller
// side, and at least one row. With 3 inputs, 1 output and m_height 10, the code keeps 6, so a
// wanted 5 gives 4. A result of 0 means there is no pane, and drawing and mouse handling both test
// for that.
float CInstRubyEdit::GetMessagePaneHeight() const {
  const float pins = static_cast<float>(2 * std::max({GetInputCount(), GetOutputCount(), 1}));
  return std::max(0.0f, std::min(m_paneHeight, m_height - pins));
}

// The area is in schematic units and uses the limited pane height, not m_paneHeight, so its lower
// edge meets the top of GetDividerArea.
Gdiplus::RectF CInstRubyEdit::GetCodeArea() {
  return Gdiplus::RectF(static_cast<float>(GetX()) + 1, static_cast<float>(GetY()), m_width,
                        m_height - GetMessagePaneHeight());
}

// Drawing in the schematic and opening the editor both start from this state, so they show the
// same script, line flags and top line. RefreshEditor copies flags and top line the other way.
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
  // The body reaches 0.4 above and below the component: a height of 10 is drawn from -0.4 to 10.4.
  // GetOutline uses the same rectangle, so the two have to change together.
  CGOEditPrimitiveBackground body(IsOff() ? 5 : 4, Gdiplus::RectF(0, -0.4f, m_width + 2, m_height + 0.8f));
  wb::DrawBodyOfParts(*this, g, position, zoom, body, nullptr);
}

void CInstRubyEdit::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  CGOEditPrimitiveBackground body(4, Gdiplus::RectF(0, -0.4f, m_width + 2, m_height + 0.8f));
  body.AddOutlinePath(path, zoom, position);
}

// p is the drawing place in schematic units and z the pixels per unit. The ON/OFF button comes
// last because it lies over the lower right corner of the message pane, which would otherwise
// paint over it.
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
  // This stays false when there are no code editors, and then no down arrow is drawn.
  bool moreBelow = false;
  if (ICodeEditors* editors = wb::CodeEditors())
    moreBelow = editors->DrawInSchematic(*this, GetCodeState(), g, code, z);
  if (m_synth && m_height > 2) {
    // s is the size of an arrow and d its left edge, a quarter unit in from the right of the code.
    // At zoom 8 the arrow is 6.4 pixels wide with 2 pixels free beside it.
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
  if (pane > 0) {
    // The divider: a bar with seven dots in its middle.
    const bool dragging = m_drag == BodyDrag::Divider;
    // The divider's area moved from the component's place to where it is drawn, then scaled.
    const Gdiplus::RectF bar = GetDividerArea();
    const Gdiplus::RectF barAt = ScaleRectF(
        Gdiplus::RectF(bar.X - static_cast<float>(GetX()) + p.X, bar.Y - static_cast<float>(GetY()) + p.Y, bar.Width, bar.Height),
        z, true);
    const Gdiplus::SolidBrush barBrush(
        BodyColour(dragging ? ColorRubyPrimitiveEnabledSplitterActiveBackground : ColorRubyPrimitiveEnabledSplitterBackground));
    g->FillRectangle(&barBrush, barAt);
    const Gdiplus::SolidBrush dots(
        BodyColour(dragging ? ColorRubyPrimitiveEnabledSplitterActiveHandle : ColorRubyPrimitiveEnabledSplitterHandle));
    const float dot = z / 8;
    // The dots are a quarter unit apart around the middle of the bar. At zoom 8 they are 1 pixel
    // in size and their centres run from -6 to 6 pixels in steps of 2.
    for (int k = -3; k <= 3; ++k)
      g->FillRectangle(&dots, Gdiplus::RectF(barAt.X + barAt.Width / 2 + static_cast<float>(k) * 0.25f * z - dot / 2,
                                             barAt.Y + barAt.Height / 2 - dot / 2, dot, dot));
    const Gdiplus::RectF paneRect = ScaleRectF(Gdiplus::RectF(p.X + 1, p.Y + m_height - pane + 0.5f, m_width, pane - 0.5f), z, true);
    // This has to come before DrawMessagePane: it brings the picture up to date for this zoom and
    // state and limits the scroll position, and the drawing then reads both.
    RenderMessagePane(z);
    DrawMessagePane(g, paneRect, z);
  }
  // The ON/OFF button, its top-left corner rounded.
  const Gdiplus::RectF button = GetOnOffArea();
  const Gdiplus::RectF b((button.X - GetX() + p.X) * z, (button.Y - GetY() + p.Y) * z, button.Width * z, button.Height * z);
  if (b.Width > 0 && b.Height > 0) {
    const Gdiplus::SolidBrush fill(BodyColour(ColorRubyPrimitiveEnabledOnOffButtonBackground));
    FillRoundRect(g, &fill, b, 2 * b.Height, 0, 0, 0);
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(41, std::min(button.Height, 1.1f) * z));
    DrawTextInRect(g, Gdiplus::RectF(b.X + 0.125f * z, b.Y, b.Width - 0.125f * z, b.Height), CString(off ? "OFF" : "ON"),
                   font.get(), BodyColour(ColorRubyPrimitiveEnabledOnOffButtonText), Gdiplus::StringAlignmentCenter,
                   Gdiplus::StringAlignmentCenter, false);
  }
}

// --- the parts below the code ----------------------------------------------------------------

Gdiplus::RectF CInstRubyEdit::GetDividerArea() {
  // The divider takes the top half unit of the pane's height, and GetPaneArea begins below it. A
  // pane height of 0.5 is therefore a closed pane whose divider can still be grabbed.
  const float pane = GetMessagePaneHeight();
  return Gdiplus::RectF(static_cast<float>(GetX()) + 1, static_cast<float>(GetY()) + m_height - pane, m_width, 0.5f);
}

Gdiplus::RectF CInstRubyEdit::GetPaneArea() {
  const float pane = GetMessagePaneHeight();
  return Gdiplus::RectF(static_cast<float>(GetX()) + 1, static_cast<float>(GetY()) + m_height - pane + 0.5f, m_width,
                        std::max(0.0f, pane - 0.5f));
}

// The button spans from 2 units before m_width to 1 after it, so it is 3 wide unless the component
// is narrower than 2. It is at most 2 high and shrinks with the pane: a pane height of 1.5 leaves
// 1, and a closed pane of 0.5 leaves 0, so there is nothing to draw or hit.
Gdiplus::RectF CInstRubyEdit::GetOnOffArea() {
  const float f = std::max(m_width - 2, 0.0f);
  const float c = std::max(0.0f, std::min(GetMessagePaneHeight() - 0.5f, 2.0f));
  return Gdiplus::RectF(static_cast<float>(GetX()) + f, static_cast<float>(GetY()) + m_height - c, std::max(m_width + 1 - f, 0.0f), c);
}

// Connectors take 2 units each, so the button sits just below the last one and moves as the count
// changes. With 3 inputs its top is 6.25 below the component's top.
Gdiplus::RectF CInstRubyEdit::GetAddButtonArea(bool outputs) {
  const int n = outputs ? GetOutputCount() : GetInputCount();
  const float x = static_cast<float>(GetX()) + (outputs ? m_width + 1.5f : -0.5f);
  return Gdiplus::RectF(x, static_cast<float>(GetY()) + 2.0f * static_cast<float>(n) + 0.25f, 1.125f, 1);
}

void CInstRubyEdit::DrawConnectors(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, bool highlight) {
  CInst::DrawConnectors(g, position, zoom, highlight);
  // The buttons exist only while there is a pane. GetItemAt and OnMouse apply the same condition,
  // so a button that is not drawn cannot be hit.
  if (!g || GetMessagePaneHeight() <= 0) return;
  using namespace StyleIds;
  for (const bool outputs : {false, true}) {
    const bool active = m_drag == (outputs ? BodyDrag::AddOutput : BodyDrag::AddInput);
    const Gdiplus::RectF area = GetAddButtonArea(outputs);
    // The drawn box is smaller than the area that takes the click: at zoom 8 the area is 9 by 8
    // pixels and the box 8 by 6.
    const Gdiplus::RectF b((area.X - GetX() + position.X) * zoom, (area.Y - GetY() + position.Y) * zoom,
                           area.Width * zoom - zoom / 8, area.Height * zoom - zoom / 4);
    const Gdiplus::SolidBrush fill(BodyColour(active ? ColorRubyPrimitiveEnabledConnectorGripperActiveBackground
                                                     : ColorRubyPrimitiveEnabledConnectorGripperBackground));
    Gdiplus::Pen border(BodyColour(active ? ColorRubyPrimitiveEnabledConnectorGripperActiveBorder
                                          : ColorRubyPrimitiveEnabledConnectorGripperBorder),
                        zoom / 8);
    g->FillRectangle(&fill, b);
    g->DrawRectangle(&border, b);
    // Six dots in two rows of three.
    const Gdiplus::SolidBrush dots(BodyColour(active ? ColorRubyPrimitiveEnabledConnectorGripperActiveForeground
                                                     : ColorRubyPrimitiveEnabledConnectorGripperForeground));
    const float d = zoom / 8;
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 3; ++col)
        g->FillRectangle(&dots, Gdiplus::RectF(b.X + b.Width * static_cast<float>(col + 1) / 4 - d / 2,
                                               b.Y + b.Height * static_cast<float>(row + 1) / 3 - d / 2, d, d));
  }
}

// Compares where the button has been dragged to with where the current count puts it, and adds or
// deletes at most one connector per mouse move. With 2 inputs and a start offset of 0.5, a mouse
// 6.1 below the component's top gives 5.6 - 4 = 1.6, enough to add. Once there are 3 inputs the
// same place gives -0.4 and nothing more happens. As 1.5 is more than half of a connector's 2
// units, small movements do not switch back and forth.
void CInstRubyEdit::DragAddButton(float mouseY) {
  const bool outputs = m_drag == BodyDrag::AddOutput;
  const int n = outputs ? GetOutputCount() : GetInputCount();
  float step = std::max(0.0f, std::min(mouseY - static_cast<float>(GetY()) - m_dragStartY, m_height - 1)) - 2.0f * static_cast<float>(n);
  if (std::fabs(step) <= 1.5f) return;
  ISchematicView* view = SessionOf(*m_synth).GetSchematicView();
  if (!view) return;
  // The command addresses the last connector of the side (outputs numbered after the inputs).
  const int last = outputs ? GetInputCount() + n - 1 : n - 1;
  // Both commands need an existing connector to address, so a side without any gets neither. With
  // 3 inputs and 2 outputs, the last input is number 2 and the last output number 4.
  if (step > 0) {
    if (n > 0) view->ExecuteConnectorCommand(this, last, "*Add");
  } else if (n > 0) {
    view->ExecuteConnectorCommand(this, last, "*Delete");
  }
  RedrawsOf(*m_synth).RedrawComponentWithMarks(this, 0);
}

// Builds the clipboard text in the order the pane shows: an error hides everything else. Watches a
// = 1 and b = 2 with the result 3 give "a: 1", "b: 2", an empty line and "3". The lock is held
// throughout, as the error, watches and result are shared.
CString CInstRubyEdit::GetMessages() const {
  std::lock_guard<std::mutex> lock(m_messageLock);
  if (!m_errorText.IsEmpty()) return m_errorText;
  CString text;
  for (const auto& [name, value] : m_watches) {
    if (!text.IsEmpty()) text += "\r\n";
    text += name + ": " + value;
  }
  for (const CString& block : {m_resultText, m_console.GetText()}) {
    if (block.IsEmpty()) continue;
    if (!text.IsEmpty()) text += "\r\n\r\n";
    text += block;
  }
  return text;
}

// The range is in schematic units and comes from the last rendered picture, whose pixels are
// divided by the zoom it was made at. A content of 12 units in a pane height of 5 gives 12 - 4.5 =
// 7.5. Without a picture it is 0.
float CInstRubyEdit::GetPaneScrollRange() const {
  if (!m_paneBitmap || m_paneBitmapZoom <= 0) return 0.0f;
  const float content = static_cast<float>(m_paneBitmap->GetHeight()) / m_paneBitmapZoom;
  return std::max(0.0f, content - (GetMessagePaneHeight() - 0.5f));
}

// Needed after each change of the pane's height, the picture or the scroll position, since any of
// them can leave the position outside the range. Without a picture the position returns to 0.
void CInstRubyEdit::ClampPaneScroll() { m_paneScroll = std::max(0.0f, std::min(m_paneScroll, GetPaneScrollRange())); }

// The messages laid out at a zoom: the error alone, or the watches, the result and the console,
// with separator lines between the blocks; drawn once into a picture that the pane shows a part of.
void CInstRubyEdit::RenderMessagePane(float zoom) {
  using namespace StyleIds;
  const bool off = IsOff();
  // The console's flag is taken on its own line so that the || below cannot skip it; both flags
  // are cleared on every call. They are cleared before the texts are read, so a MessagesChanged
  // during the rendering sets its flag again and the next drawing renders anew.
  const bool console = m_console.TakeChanged();
  const bool changed = m_messagesChanged.exchange(false) || console;
  const int width = static_cast<int>(zoom * m_width);
  if (!changed && m_paneBitmap && static_cast<int>(m_paneBitmap->GetWidth()) == width && m_paneBitmapZoom == zoom &&
      m_paneBitmapOff == off)
    return;
  // With no messages there is no picture to compare, so m_nothingToShow records that this zoom and
  // state were already laid out. Otherwise an empty pane would be laid out at each drawing.
  if (!changed && !m_paneBitmap && m_nothingToShow && m_paneBitmapZoom == zoom && m_paneBitmapOff == off) return;
  m_paneBitmap.reset();
  m_paneBitmapZoom = zoom;
  m_paneBitmapOff = off;
  const float gap = zoom / 4, w = zoom * m_width - 2 * gap, size = zoom * 1.3f;
  CString error, result, consoleText;
  std::map<CString, CString> watches;
  {
    // The texts are copied under the lock, so the slower measuring and drawing below do not hold
    // it.
    std::lock_guard<std::mutex> lock(m_messageLock);
    error = m_errorText;
    result = m_resultText;
    watches = m_watches;
  }
  consoleText = m_console.GetText();
  // One run of text with its font role, colour and place. Places leave out the margin; gap is
  // added when the pieces are drawn.
  struct Piece {
    CString text;
    unsigned role;
    Gdiplus::ARGB colour;
    Gdiplus::RectF at;
  };
  std::vector<Piece> pieces;
  std::vector<float> separators;
  // The picture's height is known only after the layout, so a 1 by 1 bitmap supplies the Graphics
  // to measure with.
  Gdiplus::Bitmap scratch(1, 1);
  Gdiplus::Graphics measure(&scratch);
  // Returns the width and height of the text wrapped at the given width. The layout height of
  // 100000 keeps long texts from being cut while they are measured.
  const auto height = [&](const CString& text, unsigned role, float width) {
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(role, size));
    const std::u16string wide = Gdiplus::AnsiToWide(text.GetString(), text.GetLength());
    Gdiplus::RectF box;
    Gdiplus::StringFormat format;
    measure.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), font.get(), Gdiplus::RectF(0, 0, std::max(1.0f, width), 100000),
                          &format, &box);
    return std::pair<float, float>(box.Width, box.Height);
  };
  float y = 0;
  // Appends a text at y and moves y below it. Only a block that follows something gets a
  // separator: at zoom 10 with y at 50, the line is at 53.5 and the text starts at 57, leaving the
  // same space on both sides. Empty texts add neither.
  const auto block = [&](const CString& text, unsigned role, Gdiplus::ARGB colour) {
    if (text.IsEmpty()) return;
    if (y > 0) {
      separators.push_back(y + gap + zoom / 10);
      y += 2 * zoom / 10 + 2 * gap;
    }
    const float h = height(text, role, w).second;
    pieces.push_back({text, role, colour, Gdiplus::RectF(0, y, w, h)});
    y += h;
  };
  if (!error.IsEmpty()) {
    block(error, 42, BodyColour(ColorRubyPrimitiveEnabledErrorMessageText));
  } else {
    for (const auto& [name, value] : watches) {
      const auto [nameW, nameH] = height(name, 45, w);
      float x = nameW, top = y;
      pieces.push_back({name, 45, BodyColour(ColorRubyPrimitiveEnabledWatchOutputName), Gdiplus::RectF(0, y, nameW + 1, nameH)});
      // A long name puts its value on the next line.
      if (nameW > 10 * zoom) {
        x = 0;
        top = y + nameH;
      }
      const auto [eqW, eqH] = height("= ", 46, w);
      pieces.push_back({"= ", 46, BodyColour(ColorRubyPrimitiveEnabledWatchOutputEquals), Gdiplus::RectF(x, top, eqW + 1, eqH)});
      // The value wraps within what the name and the equals sign leave of the line, and keeps at
      // least 1 pixel when nothing is left.
      const float valueW = std::max(1.0f, w - x - eqW);
      const float valueH = height(value, 47, valueW).second;
      pieces.push_back({value, 47, BodyColour(ColorRubyPrimitiveEnabledWatchOutputValue), Gdiplus::RectF(x + eqW, top, valueW, valueH)});
      // The next watch starts below the lower of the name and the value. A name 12 high beside a
      // value wrapped to 36 moves y by 36; with the value on the next line it moves by 48.
      y = std::max(y + nameH, top + std::max(eqH, valueH));
    }
    block(result, 43, BodyColour(ColorRubyPrimitiveEnabledEvalResultText));
    block(consoleText, 43, BodyColour(ColorRubyPrimitiveEnabledConsoleText));
  }
  m_nothingToShow = y <= 0;
  // The old picture is already gone here, so limiting the scroll takes it back to 0, and
  // DrawMessagePane shows its idle text.
  if (m_nothingToShow) {
    ClampPaneScroll();
    return;
  }
  // The margin is added on all sides, and each dimension is kept to at least 1 pixel because a
  // bitmap cannot be empty.
  m_paneBitmap = std::make_unique<Gdiplus::Bitmap>(std::max(1, static_cast<int>(w + 2 * gap)), std::max(1, static_cast<int>(y + 2 * gap)));
  Gdiplus::Graphics pg(m_paneBitmap.get());
  pg.Clear(BodyColour(ColorRubyPrimitiveEnabledPaneBackground));
  Gdiplus::Pen line(BodyColour(ColorRubyPrimitiveEnabledMessageSeparator), zoom / 8);
  for (float at : separators) pg.DrawLine(&line, gap, gap + at, gap + w, gap + at);
  for (const Piece& piece : pieces) {
    // Role and size must be those used for measuring, or the lines would wrap differently from the
    // space reserved for them.
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(piece.role, size));
    DrawTextInRect(&pg, Gdiplus::RectF(piece.at.X + gap, piece.at.Y + gap, piece.at.Width, piece.at.Height), piece.text,
                   font.get(), piece.colour, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear, true);
  }
  ClampPaneScroll();
}

// pane is in pixels. The track stops 2.25 units short of the pane's bottom, which keeps the thumb
// above the ON/OFF button. At zoom 8 with a pane of 80 pixels and four times as much content, the
// track is 62 and the thumb 15.5; scrolled halfway, it starts 23.25 below the pane's top.
Gdiplus::RectF CInstRubyEdit::ThumbRect(const Gdiplus::RectF& pane, float zoom) const {
  const float range = GetPaneScrollRange();
  const float track = std::max(0.0f, pane.Height - 2.25f * zoom);
  const float content = m_paneBitmap && m_paneBitmapZoom > 0 ? static_cast<float>(m_paneBitmap->GetHeight()) / m_paneBitmapZoom : 0.0f;
  const float ratio = content / std::max(0.01f, GetMessagePaneHeight() - 0.5f);
  // The thumb is at least one unit high so that it can still be grabbed with long messages, but
  // never longer than the track.
  const float thumb = std::min(track, std::max(zoom, track / std::max(ratio, 1.0f)));
  const float top = pane.Y + (range > 0 ? m_paneScroll / range * (track - thumb) : 0.0f);
  return Gdiplus::RectF(pane.GetRight() - 1.25f * zoom, top, zoom, thumb);
}

void CInstRubyEdit::DrawMessagePane(Gdiplus::Graphics* g, const Gdiplus::RectF& pane, float zoom) {
  using namespace StyleIds;
  const Gdiplus::SolidBrush back(BodyColour(ColorRubyPrimitiveEnabledPaneBackground));
  g->FillRectangle(&back, pane);
  if (m_nothingToShow || !m_paneBitmap) {
    // The idle text in its font role, as the messages are in theirs.
    const std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(44, 1.3f * zoom));
    DrawTextInRect(g, pane, CString(IsOff() ? "Ruby Interpreter OFF" : "No Errors Found"), font.get(),
                   BodyColour(ColorRubyPrimitiveEnabledStatusMessageText), Gdiplus::StringAlignmentCenter,
                   Gdiplus::StringAlignmentCenter, true);
    return;
  }
  // The part of the picture from the scroll position down, as high as the pane.
  const float scale = m_paneBitmapZoom / zoom;
  const float from = std::round(m_paneScroll * m_paneBitmapZoom);
  // Near the end fewer rows may remain than the pane could show; the picture is then drawn shorter
  // instead of being stretched.
  const float rows = std::min(std::round(scale * pane.Height), static_cast<float>(m_paneBitmap->GetHeight()) - from);
  if (rows > 0)
    g->DrawImage(m_paneBitmap.get(), Gdiplus::RectF(pane.X, pane.Y, static_cast<float>(m_paneBitmap->GetWidth()) / scale, rows / scale),
                 0, from, static_cast<float>(m_paneBitmap->GetWidth()), rows, Gdiplus::UnitPixel);
  if (GetPaneScrollRange() > 0) {
    const Gdiplus::SolidBrush thumb(
        BodyColour(m_drag == BodyDrag::Thumb ? ColorRubyPrimitiveEnabledPaneScrollbarActive : ColorRubyPrimitiveEnabledPaneScrollbar));
    const Gdiplus::RectF t = ThumbRect(pane, zoom);
    FillRoundRectUniform(g, &thumb, t, std::min(t.Width, t.Height));
  }
}

// Only marks the messages as changed and queues the pane's area; the picture is made at the next
// drawing. With a closed pane nothing is queued, and the mark waits until the body is drawn for
// another reason.
void CInstRubyEdit::MessagesChanged() {
  m_messagesChanged = true;
  if (m_synth && GetMessagePaneHeight() > 0.5f) {
    const float pane = GetMessagePaneHeight();
    RedrawsOf(*m_synth).QueueRedraw(this, Gdiplus::RectF(1, m_height - pane + 0.5f, m_width, pane - 0.5f));
  }
}

// Mouse handling repaints at once through this, while MessagesChanged and RefreshEditor only queue
// a redraw.
void CInstRubyEdit::RedrawBody() {
  if (m_synth) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
}

// The result points to the member m_itemAt, which the next call overwrites. That is also why
// cursor and hint are reset first: the pane's hint would otherwise stay for the other areas.
CMousePositionInfo* CInstRubyEdit::GetItemAt(Gdiplus::PointF point) {
  // The point is relative to the component; the areas are relative to the schematic.
  const Gdiplus::PointF at(point.X + static_cast<float>(GetX()), point.Y + static_cast<float>(GetY()));
  m_itemAt.m_cursor = -1;
  m_itemAt.m_hint = CString();
  // Tested before the pane because the button lies over it; in the other order the button would
  // show the pane's hint.
  if (GetOnOffArea().Contains(at)) return &m_itemAt;
  if (GetCodeArea().Contains(at)) return &m_itemAt;
  if (GetMessagePaneHeight() <= 0) return nullptr;
  if (GetDividerArea().Contains(at)) return &m_itemAt;
  if (GetAddButtonArea(false).Contains(at) || GetAddButtonArea(true).Contains(at)) return &m_itemAt;
  if (GetPaneArea().Contains(at)) {
    m_itemAt.m_hint = "Right click to copy messages to clipboard.";
    return &m_itemAt;
  }
  return nullptr;
}

// Mouse positions are in schematic units, like the areas they are compared with. A running drag is
// handled first and ends the method for every event, so no new action can start until the button
// is released.
void CInstRubyEdit::OnMouse(CGuiMouseEvent* event) {
  if (!event || !m_synth) return;
  const Gdiplus::PointF at(event->m_x, event->m_y);
  const float zoom = event->m_zoom > 0 ? event->m_zoom : 8.0f;
  const float pane = GetMessagePaneHeight();
  // A drag in progress: the divider, or the pane's scroll thumb.
  if (m_drag != BodyDrag::None) {
    if (event->m_kind == CGuiMouseEvent::MoveCaptured) {
      if (m_drag == BodyDrag::AddInput || m_drag == BodyDrag::AddOutput) {
        DragAddButton(at.Y);
      } else if (m_drag == BodyDrag::Divider) {
        const float pins = static_cast<float>(2 * std::max({GetInputCount(), GetOutputCount(), 1}));
        // The pane reaches from the mouse to the component's bottom: with Y 10, m_height 20 and
        // the mouse at 22 it is 8. It stays at least 0.5, so the divider remains in reach, and
        // leaves the code the same room as GetMessagePaneHeight does.
        const float height = std::min(m_height - pins, std::max(0.5f, static_cast<float>(GetY()) + m_height - at.Y));
        if (height != m_paneHeight) {
          m_paneHeight = height;
          ClampPaneScroll();
          RedrawBody();
        }
      } else {
        const Gdiplus::RectF pixels = ScaleRectF(GetPaneArea(), zoom, true);
        const Gdiplus::RectF thumb = ThumbRect(pixels, zoom);
        const float track = std::max(0.0f, pixels.Height - 2.25f * zoom);
        const float room = std::max(0.01f, track - thumb.Height);
        // The way moved since the press, in pixels, is scaled from the thumb's free room to the
        // scroll range: 24 pixels in a room of 46.5 with a range of 30 scroll by about 15.5 units.
        // Starting from the position at the press keeps the thumb with the mouse after it has run
        // past an end.
        m_paneScroll = m_dragStartScroll + (at.Y - m_dragStartY) * zoom * GetPaneScrollRange() / room;
        ClampPaneScroll();
        RedrawBody();
      }
      event->m_handled = true;
    } else if (event->m_kind == CGuiMouseEvent::LeftUpCaptured) {
      SessionOf(*m_synth).ReleaseMouseCapture();
      // After a drag to an open height, a double click can close the pane. After a drag to closed,
      // the earlier height is kept so that it can be restored.
      if (m_drag == BodyDrag::Divider && m_paneHeight != 0.5f) m_restoreHeight = 0.5f;
      m_drag = BodyDrag::None;
      ClampPaneScroll();
      RedrawBody();
      event->m_handled = true;
    }
    return;
  }
  const Gdiplus::RectF code = GetCodeArea();
  switch (event->m_kind) {
    case CGuiMouseEvent::LeftDown: {
      if (GetOnOffArea().Contains(at)) {
        SetOff(!IsOff(), false);
        RedrawBody();
        event->m_handled = true;
        return;
      }
      if (code.Contains(at)) {
        // The click counts as handled only if an editor was opened.
        if (wb::OpenCodeEditorOver(*this, *this, GetCodeState(), code, at)) event->m_handled = true;
        return;
      }
      if (pane <= 0) return;
      const Gdiplus::RectF divider = GetDividerArea();
      // Two pixels in schematic units, 0.25 at zoom 8, make the thin bar easier to catch. The code
      // was tested before, so it keeps clicks just above the bar, while the margin below takes
      // precedence over the pane.
      const float grow = 2 / zoom;
      if (Gdiplus::RectF(divider.X - grow, divider.Y - grow, divider.Width + 2 * grow, divider.Height + 2 * grow).Contains(at)) {
        SessionOf(*m_synth).CaptureMouse();
        m_drag = BodyDrag::Divider;
        RedrawBody();
        event->m_handled = true;
        return;
      }
      for (const bool outputs : {false, true}) {
        if (!GetAddButtonArea(outputs).Contains(at)) continue;
        SessionOf(*m_synth).CaptureMouse();
        m_drag = outputs ? BodyDrag::AddOutput : BodyDrag::AddInput;
        // Stores how far the press was from the place given by the connector count, so that
        // DragAddButton starts at a step of 0 and the button does not jump.
        m_dragStartY = at.Y - static_cast<float>(GetY()) - 2.0f * static_cast<float>(outputs ? GetOutputCount() : GetInputCount());
        RedrawBody();
        event->m_handled = true;
        return;
      }
      const Gdiplus::RectF paneArea = GetPaneArea();
      if (paneArea.Contains(at) && GetPaneScrollRange() > 0) {
        const Gdiplus::RectF pixels = ScaleRectF(paneArea, zoom, true);
        const Gdiplus::RectF thumb = ThumbRect(pixels, zoom);
        const float y = at.Y * zoom;
        if (at.X * zoom >= thumb.X && y >= thumb.Y && y < thumb.GetBottom()) {
          SessionOf(*m_synth).CaptureMouse();
          m_drag = BodyDrag::Thumb;
          // For the thumb this is the mouse's plain schematic position, unlike the offset stored
          // for the add buttons.
          m_dragStartY = at.Y;
          m_dragStartScroll = m_paneScroll;
        } else if (at.X * zoom >= thumb.X) {
          // On the track: a pane's height towards the click.
          m_paneScroll += (y < thumb.Y ? -1.0f : 1.0f) * paneArea.Height;
          ClampPaneScroll();
        }
        RedrawBody();
        event->m_handled = true;
      }
      return;
    }
    case CGuiMouseEvent::LeftDoubleClick:
      if (pane > 0 && GetDividerArea().Contains(at)) {
        // A pane shorter than its messages grows to them; otherwise it takes back its other height.
        const float content = m_paneBitmap && m_paneBitmapZoom > 0 ? static_cast<float>(m_paneBitmap->GetHeight()) / m_paneBitmapZoom : 0.0f;
        // With a height of 6, another height of 0.5 and messages of 4, the pane closes to 0.5; the
        // next double click opens it to 4, or to 6 if there are no messages by then.
        if (content > m_paneHeight) m_paneHeight = content;
        else std::swap(m_paneHeight, m_restoreHeight);
        ClampPaneScroll();
        RedrawBody();
        event->m_handled = true;
      }
      return;
    case CGuiMouseEvent::Wheel:
    case CGuiMouseEvent::WheelCaptured: {
      if (code.Contains(at)) {
        // Three lines a notch, within the script.
        const std::string script = GetScript().str();
        const int lines = static_cast<int>(std::count(script.begin(), script.end(), '\n')) + 1;
        // A line of code takes 2 units, and at least one line counts as visible.
        const int visible = std::max(1, static_cast<int>(code.Height / 2));
        const int top = std::max(0, std::min(lines - visible, m_topLine - static_cast<int>(std::lround(3 * event->m_wheel))));
        if (top != m_topLine) {
          m_topLine = top;
          RedrawBody();
        }
        event->m_handled = true;
      } else if (pane > 0 && GetPaneArea().Contains(at)) {
        const float before = m_paneScroll;
        // One notch moves the messages by 4.575 units; ClampPaneScroll then stops them at the
        // ends.
        m_paneScroll -= event->m_wheel * 3 * 1.525f;
        ClampPaneScroll();
        if (m_paneScroll != before) RedrawBody();
        event->m_handled = true;
      }
      return;
    }
    case CGuiMouseEvent::RightDown:
      if (pane > 0 && GetPaneArea().Contains(at) && !GetOnOffArea().Contains(at)) {
        // The messages go to the clipboard as text.
        const CString messages = GetMessages();
        // With no messages the clipboard keeps what it had, though the click still counts as
        // handled.
        if (!messages.IsEmpty()) wb::SetClipboardText(messages.str());
        event->m_handled = true;
      }
      return;
    default:
      return;
  }
}

// Moves the error mark to the current error line, through the open editor if it takes the mark,
// otherwise in m_lineFlags directly. Without an open editor, lines left with no flags are removed
// from the map, and flags above the low byte survive.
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
    // A negative line means no error, so the old marks are just cleared. Lines count from 0: in a
    // script of 5 lines the last is 4, and an error reported at 9 is marked there.
    if (line >= 0) {
      const std::string script = GetScript().str();
      const int last = static_cast<int>(std::count(script.begin(), script.end(), '\n'));
      m_lineFlags[std::min(line, last)] |= 0x1;
    }
  }
  if (m_synth) RedrawsOf(*m_synth).QueueRedraw(this, Gdiplus::RectF());
}
