// The drawn parts of a component descriptor's symbol: backgrounds (the body of each look, which
// also give the component its outline), the title and pin labels of the standard look, the edit
// field and drag handle of the value-edit looks, and the trigger button. A descriptor owns its
// parts and lays out those of the standard look (catalogue/PrimitiveSymbol.h).
//
// Each part is identified by its GetId, one of the SymbolPartId values below.
//
// Parts draw in the colours of the schematic style (GetSchematicStyle) and the editor fonts of
// their roles (CreateEditorFont); a part's pixel rectangle is its rectangle moved by the origin
// and scaled by the zoom.
#pragma once

#include "look/GraphicsObj.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

// The ids of the drawn parts (GetId), by part.
enum SymbolPartId : int {
  kStdBackgroundId = 2001,
  kGroupLabelId = 2002,  // the base of the two group labels
  kInputGroupLabelId = 2003,
  kOutputGroupLabelId = 2004,
  kPinLabelId = 2005,  // the base of the two pin labels
  kInputLabelId = 2006,
  kOutputLabelId = 2007,
  kStdTitleId = 2008,
  kEditBackgroundId = 2100,
  kEditAreaId = 2101,
  kDragAreaId = 2102,
  kInlineBackgroundId = 2200,
  kRoundBackgroundId = 2300,
  kInOutBackgroundId = 2400,
  kTriggerButtonId = 2500,
};

// Base of every drawn part of a descriptor.
class CGOPrimitiveElement : public CGraphicsObj {
 public:
  using CGraphicsObj::CGraphicsObj;
  // True for the five backgrounds.
  virtual bool IsBackground() const { return false; }
};

// --- backgrounds ---

class CGOPrimitiveBackground : public CGOPrimitiveElement {
 public:
  explicit CGOPrimitiveBackground(const Gdiplus::RectF& rect) : CGOPrimitiveElement(rect) {}
  bool IsBackground() const override { return true; }
  // Adds the body's outline, scaled by the zoom and offset by the origin, to a path.
  virtual void AddOutlinePath(Gdiplus::GraphicsPath* path, float zoom, Gdiplus::PointF origin) const = 0;
  // The property mark: 2.8 by 2.5 grid units, right side on the body's right edge, horizontal
  // centre line on its bottom edge; in pixels (zoom and origin applied).
  virtual Gdiplus::RectF GetMarkRect(float zoom, Gdiplus::PointF origin) const;
  // The P-shaped glyph of the property mark.
  virtual void AddMarkPath(Gdiplus::GraphicsPath* path, float zoom, Gdiplus::PointF origin) const;
  // The outline moved by the theme's shadow offsets, in the shadow colour of the body; nothing
  // when both offsets are 0.
  virtual void DrawShadow(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) const;
  void DrawShadowIfVisible(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) const {
    if (IsVisible()) DrawShadow(graphics, zoom, origin);
  }

  // Set by a property component on its body before each drawing.
  BYTE GetMark() const { return m_mark; }
  void SetMark(BYTE mark) { m_mark = mark; }

 protected:
  // The style entry of the shadow colour.
  virtual int GetShadowColourId() const = 0;
  // Adds the mark rectangle as an ellipse and as a rectangle moved up by half its height, then
  // merges the path into one outline (standard and edit bodies with the mark set).
  void AddMarkOutline(Gdiplus::GraphicsPath* path, float zoom, Gdiplus::PointF origin) const;
  // Fills the outline and, with the mark set, draws the mark glyph in the icon colour.
  void FillBody(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin, int fillId, int iconId) const;

  BYTE m_mark = 0;
};

// Body of the standard look.
class CGOStdPrimitiveBackground : public CGOPrimitiveBackground {
 public:
  explicit CGOStdPrimitiveBackground(const Gdiplus::RectF& rect) : CGOPrimitiveBackground(rect) {}
  int GetId() const override { return kStdBackgroundId; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  void AddOutlinePath(Gdiplus::GraphicsPath* path, float zoom, Gdiplus::PointF origin) const override;

 protected:
  int GetShadowColourId() const override;
};

// The bodies of the edit, inline, round and in/out looks: the look (its id) gives the colour
// table and the outline, the kind the row; the text is drawn on the body (none for the edit
// looks). Each look is one of the classes below.
class CGOKindPrimitiveBackground : public CGOPrimitiveBackground {
 public:
  int GetId() const override { return m_id; }
  int GetKind() const { return m_kind; }
  const CString& GetText() const { return m_text; }

  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  void AddOutlinePath(Gdiplus::GraphicsPath* path, float zoom, Gdiplus::PointF origin) const override;

 protected:
  CGOKindPrimitiveBackground(int id, int kind, const CString& text, const Gdiplus::RectF& rect)
      : CGOPrimitiveBackground(rect), m_id(id), m_kind(kind), m_text(text) {}
  int GetShadowColourId() const override;

 private:
  // The texts of the inline and round looks, drawn over the filled body.
  void DrawInlineText(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin);
  void DrawRound(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin);

  int m_id;
  int m_kind;
  CString m_text;
};

// Body of the value-edit and code-edit looks. Kind: 0 value edit, 1 multi-line text, 2 assembler
// code, 3 DSP code, 4 Ruby enabled, 5 Ruby disabled (others draw as 0).
class CGOEditPrimitiveBackground : public CGOKindPrimitiveBackground {
 public:
  CGOEditPrimitiveBackground(int kind, const Gdiplus::RectF& rect)
      : CGOKindPrimitiveBackground(kEditBackgroundId, kind, CString(), rect) {}
};

// Body of the inline looks, with its text. Kind: 1 green, 2 rule, others gray.
class CGOInlinePrimitiveBackground : public CGOKindPrimitiveBackground {
 public:
  CGOInlinePrimitiveBackground(int kind, const CString& text, const Gdiplus::RectF& rect)
      : CGOKindPrimitiveBackground(kInlineBackgroundId, kind, text, rect) {}
};

// Round body with its text. Kind: 1 stream, 2 rule, others green.
class CGORoundPrimitiveBackground : public CGOKindPrimitiveBackground {
 public:
  CGORoundPrimitiveBackground(int kind, const CString& text, const Gdiplus::RectF& rect)
      : CGOKindPrimitiveBackground(kRoundBackgroundId, kind, text, rect) {}
};

// Body of the in/out looks with its text. Kind: 0 module input or output, 1 system, 2 goal,
// 3 sequencer.
class CGOInOutPrimitiveBackground : public CGOKindPrimitiveBackground {
 public:
  CGOInOutPrimitiveBackground(int kind, const CString& text, const Gdiplus::RectF& rect)
      : CGOKindPrimitiveBackground(kInOutBackgroundId, kind, text, rect) {}
};

// --- edit looks and the button ---

// The text field of the edit looks. Kind: 1 multi-line, 2 assembler, 3 DSP code, others value.
class CGOEditPrimitiveEditArea : public CGOPrimitiveElement {
 public:
  CGOEditPrimitiveEditArea(int kind, const Gdiplus::RectF& rect) : CGOPrimitiveElement(rect), m_kind(kind) {}
  int GetId() const override { return kEditAreaId; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  int GetKind() const { return m_kind; }
  const CString& GetText() const { return m_text; }
  void SetText(const CString& text) { m_text = text; }

 private:
  int m_kind;
  CString m_text;
};

// The drag handle of the Float and Int edit looks.
class CGOEditPrimitiveDragArea : public CGOPrimitiveElement {
 public:
  explicit CGOEditPrimitiveDragArea(const Gdiplus::RectF& rect) : CGOPrimitiveElement(rect) {}
  int GetId() const override { return kDragAreaId; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  bool IsPressed() const { return m_pressed; }
  void SetPressed(bool pressed) { m_pressed = pressed; }

 private:
  bool m_pressed = false;
};

// A push-button figure.
class CGOTriggerPrimitiveButton : public CGOPrimitiveElement {
 public:
  explicit CGOTriggerPrimitiveButton(const Gdiplus::RectF& rect) : CGOPrimitiveElement(rect) {}
  int GetId() const override { return kTriggerButtonId; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  const CString& GetText() const { return m_text; }
  void SetText(const CString& text) { m_text = text; }

 private:
  CString m_text;
};

// --- texts of the standard look ---

// A one-line text in the editor font of a role at a size (grid units), with alignments and a
// colour; GetSize measures it.
class CGOSingleLineText : public CGraphicsObj {
 public:
  CGOSingleLineText(const CString& text, int fontRole, float fontSize, int id)
      : m_id(id), m_text(text), m_fontRole(fontRole), m_fontSize(fontSize) {}
  int GetId() const override { return m_id; }
  // Measured at eight times the size in a width of 1000 pixels, in grid units.
  Gdiplus::SizeF GetSize(Gdiplus::Graphics* measuring) const override;
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  const CString& GetText() const { return m_text; }
  void SetText(const CString& text) { m_text = text; }
  int GetFontRole() const { return m_fontRole; }
  float GetFontSize() const { return m_fontSize; }
  void SetAlignment(int horizontal, int vertical) {
    m_hAlign = horizontal;
    m_vAlign = vertical;
  }
  int GetHorizontalAlignment() const { return m_hAlign; }
  void SetColour(Gdiplus::ARGB colour) { m_colour = colour; }

 private:
  int m_id;
  CString m_text;
  int m_hAlign = 0;
  int m_vAlign = 1;
  int m_fontRole;
  float m_fontSize;
  Gdiplus::ARGB m_colour = 0xFF000000;
};

// The title of the standard look; its height is always 1.5. With the title flag clear (kinds
// of the 32-bit build only) it reserves room for a "32" badge.
class CGOStdPrimitiveTitle : public CGOPrimitiveElement {
 public:
  static constexpr float kHeight = 1.5f;
  CGOStdPrimitiveTitle(const Gdiplus::RectF& rect, const CString& text, bool titleFlag);
  int GetId() const override { return kStdTitleId; }
  // Keeps the width, forces the height.
  bool SetRect(const Gdiplus::RectF& rect) override;
  // Text size plus 1 in width with the flag set, plus 3 with it clear.
  Gdiplus::SizeF GetSize(Gdiplus::Graphics* measuring) const override;
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  const CString& GetText() const { return m_text.GetText(); }
  const CGOSingleLineText& GetTextPart() const { return m_text; }
  bool GetTitleFlag() const { return m_titleFlag; }

 private:
  CGOSingleLineText m_text;
  bool m_titleFlag;
};

// Base of the labels on one side of the body: a text on a tab (square on the pin side, round on
// the other), as wide as the text plus a margin. The text's rectangle is the element's moved
// right and made wider by the amounts the kind gives, and 0.1 text sizes lower.
class CGOStdPrimitiveSideText : public CGOPrimitiveElement {
 public:
  bool SetRect(const Gdiplus::RectF& rect) override;
  Gdiplus::SizeF GetSize(Gdiplus::Graphics* measuring) const override;
  const CString& GetText() const { return m_text.GetText(); }
  const CGOSingleLineText& GetTextPart() const { return m_text; }

 protected:
  struct TextPlace {
    int fontRole;
    float margin;
    int alignment;  // a Gdiplus::StringAlignment
    float moveRight;
    float widen;
  };
  CGOStdPrimitiveSideText(const Gdiplus::RectF& rect, const CString& text, bool input, const TextPlace& place);
  // The tab at `pixels` filled in the background colour, and the text in its colour.
  void FillTab(Gdiplus::Graphics* graphics, const Gdiplus::RectF& pixels, int background, int text);

  bool m_input;
  CGOSingleLineText m_text;

 private:
  TextPlace m_place;
};

// Base of the pin labels: a row of one side, a text and the middle gap the layout keeps free in
// the row; (0, 2 * row + 2.2, 0, 1.6), 1.75 wider than the text. An input label sits over its
// pin, its text 1.25 right of the left edge and 1.75 narrower; the layout right-aligns an output
// label, its text far-aligned in the rectangle moved 1.25 left.
class CGOStdPrimitiveLabel : public CGOStdPrimitiveSideText {
 public:
  CGOStdPrimitiveLabel(int row, const CString& text, float middleGap, bool input);
  int GetId() const override { return m_input ? kInputLabelId : kOutputLabelId; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  int GetRow() const { return m_row; }
  float GetMiddleGap() const { return m_middleGap; }
  bool IsDisabled() const { return m_disabled; }
  void SetDisabled(bool disabled) { m_disabled = disabled; }
  // One component's look of the label, for a kind whose pins change meaning per component: the
  // alternate colours (those of a disabled input label) and a text in place of the label's own
  // (empty keeps it). The symbol is shared by its kind, so the kind sets this just before drawing
  // its body and clears it right after, on the drawing thread.
  void SetDrawOverride(bool alternate, const CString& text) {
    m_alternate = alternate;
    m_overrideText = text;
  }
  void ClearDrawOverride() { SetDrawOverride(false, CString()); }

 private:
  int m_row;
  float m_middleGap;
  bool m_disabled = false;
  bool m_alternate = false;
  CString m_overrideText;
};

template <bool Input>
class CGOStdPrimitiveSideLabel : public CGOStdPrimitiveLabel {
 public:
  CGOStdPrimitiveSideLabel(int row, const CString& text, float middleGap)
      : CGOStdPrimitiveLabel(row, text, middleGap, Input) {}
};
using CGOStdPrimitiveInputLabel = CGOStdPrimitiveSideLabel<true>;
using CGOStdPrimitiveOutputLabel = CGOStdPrimitiveSideLabel<false>;

// Base of the bracket labels over a run of rows of one side: (0, 2 * first row + 2.2, 0,
// 2 * count - 0.4), 1.5 wider than the text. The text is far-aligned on the input side,
// near-aligned 0.5 in on the output side, 0.5 narrower.
class CGOStdPrimitiveGroupLabel : public CGOStdPrimitiveSideText {
 public:
  CGOStdPrimitiveGroupLabel(int firstRow, int rowCount, const CString& text, bool input);
  int GetId() const override { return m_input ? kInputGroupLabelId : kOutputGroupLabelId; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  int GetFirstRow() const { return m_firstRow; }
  int GetRowCount() const { return m_rowCount; }

 private:
  int m_firstRow;
  int m_rowCount;
};

template <bool Input>
class CGOStdPrimitiveSideGroupLabel : public CGOStdPrimitiveGroupLabel {
 public:
  CGOStdPrimitiveSideGroupLabel(int firstRow, int rowCount, const CString& text)
      : CGOStdPrimitiveGroupLabel(firstRow, rowCount, text, Input) {}
};
using CGOStdPrimitiveInputGroupLabel = CGOStdPrimitiveSideGroupLabel<true>;
using CGOStdPrimitiveOutputGroupLabel = CGOStdPrimitiveSideGroupLabel<false>;
