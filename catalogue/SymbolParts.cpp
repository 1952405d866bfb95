// Geometry, sizes and texts of the drawn parts of component descriptors. Drawing waits for the
// GDI+ layer: every Draw here is empty.
#include "catalogue/SymbolParts.h"

#include "catalogue/TextMeasure.h"

namespace {

// Font roles and sizes of the texts of the standard look.
constexpr int kTitleFontRole = 6;
constexpr int kLabelFontRole = 8;
constexpr int kGroupLabelFontRole = 10;
constexpr float kTextSize = 1.1f;

// Extra width beside the measured texts.
constexpr float kTitleMarginWithFlag = 1.0f;
constexpr float kTitleMarginWithBadge = 3.0f;
constexpr float kLabelMargin = 1.75f;
constexpr float kGroupLabelMargin = 1.5f;

// The property mark.
constexpr float kMarkWidth = 2.8f;
constexpr float kMarkHeight = 2.5f;

}  // namespace

// --- backgrounds ---

void CGOPrimitiveBackground::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): fill the body in the colours of the look and kind, draw its text.
}

void CGOPrimitiveBackground::AddOutlinePath(Gdiplus::GraphicsPath*, float, Gdiplus::PointF) const {
  // LATER(drawing): rounded rectangle (standard), ellipse (round), left-rounded rectangle (in/out
  // kind 1) or plain rectangle, plus the property mark when it is set.
}

Gdiplus::RectF CGOPrimitiveBackground::GetMarkRect(float zoom, Gdiplus::PointF origin) const {
  const Gdiplus::RectF r = GetRect();
  const float right = r.X + origin.X + r.Width;
  const float bottom = r.Y + origin.Y + r.Height;
  return {(right - kMarkWidth) * zoom, (bottom - kMarkHeight / 2) * zoom, kMarkWidth * zoom, kMarkHeight * zoom};
}

void CGOPrimitiveBackground::AddMarkPath(Gdiplus::GraphicsPath*, float, Gdiplus::PointF) const {
  // LATER(drawing): the ellipse of the mark rectangle joined with it moved up by half its height.
}

void CGOPrimitiveBackground::DrawShadow(Gdiplus::Graphics*, float, Gdiplus::PointF) const {
  // LATER(drawing): the body shape offset by the theme's shadow offsets, in the shadow colour.
}

// --- edit looks and the button ---

void CGOEditPrimitiveEditArea::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): the field in the colours of its kind, with its text.
}

void CGOEditPrimitiveDragArea::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): the drag handle.
}

void CGOTriggerPrimitiveButton::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): the push button with its text.
}

// --- texts ---

Gdiplus::SizeF CGOSingleLineText::GetSize(Gdiplus::Graphics* measuring) const {
  // Measured at eight times the size and scaled back, as the editor fonts are hinted for that.
  const Gdiplus::SizeF px = wb::MeasureEditorText(measuring, m_text, m_fontRole, m_fontSize * 8);
  return {px.Width / 8, px.Height / 8};
}

void CGOSingleLineText::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): the text in the editor font of its role.
}

CGOStdPrimitiveTitle::CGOStdPrimitiveTitle(const Gdiplus::RectF& rect, const CString& text, bool titleFlag)
    : CGOPrimitiveElement(Gdiplus::RectF(rect.X, rect.Y, rect.Width, kHeight)),
      m_text(text, kTitleFontRole, kTextSize, titleFlag),
      m_titleFlag(titleFlag) {}

bool CGOStdPrimitiveTitle::SetRect(const Gdiplus::RectF& rect) {
  return CGOPrimitiveElement::SetRect(Gdiplus::RectF(rect.X, rect.Y, rect.Width, kHeight));
}

Gdiplus::SizeF CGOStdPrimitiveTitle::GetSize(Gdiplus::Graphics* measuring) const {
  Gdiplus::SizeF size = m_text.GetSize(measuring);
  size.Width += m_titleFlag ? kTitleMarginWithFlag : kTitleMarginWithBadge;
  return size;
}

void CGOStdPrimitiveTitle::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): the title text; with the flag clear, the "32" badge at its left.
}

CGOStdPrimitiveLabel::CGOStdPrimitiveLabel(int row, const CString& text, float middleGap)
    : CGOPrimitiveElement(Gdiplus::RectF(0, 2.0f * static_cast<float>(row) + 2.2f, 0, 1.6f)),
      m_row(row),
      m_middleGap(middleGap),
      m_text(text, kLabelFontRole, kTextSize, false) {}

Gdiplus::SizeF CGOStdPrimitiveLabel::GetSize(Gdiplus::Graphics* measuring) const {
  Gdiplus::SizeF size = m_text.GetSize(measuring);
  size.Width += kLabelMargin;
  return size;
}

void CGOStdPrimitiveLabel::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): the label in its enabled or disabled colours.
}

CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel(int firstRow, int rowCount, const CString& text)
    : CGOPrimitiveElement(Gdiplus::RectF(0, 2.0f * static_cast<float>(firstRow) + 2.2f, 0,
                                         2.0f * static_cast<float>(rowCount) - 0.4f)),
      m_firstRow(firstRow),
      m_rowCount(rowCount),
      m_text(text, kGroupLabelFontRole, kTextSize, false) {}

Gdiplus::SizeF CGOStdPrimitiveGroupLabel::GetSize(Gdiplus::Graphics* measuring) const {
  Gdiplus::SizeF size = m_text.GetSize(measuring);
  size.Width += kGroupLabelMargin;
  return size;
}

void CGOStdPrimitiveGroupLabel::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): the bracket and its text.
}
