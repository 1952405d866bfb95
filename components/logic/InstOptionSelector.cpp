/*
 * Shows a list of text rows and keeps which are chosen, as one index when m_singleChoice is set
 * and otherwise as one flag byte per row. Mouse presses reach the selection through ToggleOption,
 * which refuses to select a disabled row, and loading a record makes the same check before
 * SelectOption. RowRect is the common geometry for drawing, text fitting and hit testing, in
 * unzoomed units from the selector's corner. The outputs sit at the right edge, so a width change
 * goes through Resize, which places them again.
 */
#include "components/logic/InstOptionSelector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "catalogue/PrimitiveSymbol.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/GrownBody.h"
#include "look/SchematicStyleIds.h"
#include "look/StyleTable.h"
#include "look/SymbolParts.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "platform/Archive.h"
#include "util/StringUtils.h"

namespace {

// Row i starts at 2.2 + 2 * i and is 1.6 high, leaving a gap of 0.4: row 1 runs from 4.2 to 5.8.
// GetHeight uses the same pitch, so a change here has to be made there too.
constexpr float kRowTop = 2.2f;
constexpr float kRowPitch = 2.0f;
constexpr float kRowHeight = 1.6f;
constexpr float kRowShorter = 2.5f;  // a row is this much narrower than the width
constexpr float kOptionSelectorTextSize = 1.1f;
constexpr int kTextRole = 19;
constexpr int kSelectedTextRole = 20;
constexpr int kEmptyTextRole = 21;
constexpr float kOptionSelectorMinWidth = 6.0f;
// A damaged record's NaN or huge width would put the outputs beyond any position.
constexpr float kOptionSelectorMaxWidth = 1000.0f;

// The negated comparison also catches NaN, which fails every comparison, and turns it into the
// minimum. A request of 7.4 becomes 7 and one of 5000 becomes 1000.
float SelectorWidth(float requested) {
  if (!(requested >= kOptionSelectorMinWidth)) return kOptionSelectorMinWidth;
  return std::min(kOptionSelectorMaxWidth, std::round(requested));
}

// The ten style entries from the base: background, border, text for each state (0 plain,
// 3 disabled, 6 selected), then the empty-list text.
enum : int { kPlain = 0, kDisabled = 3, kSelected = 6, kEmptyText = 9 };

Gdiplus::ARGB OptionColour(int id) { return GetSchematicStyle(id).GetColour(); }

// Uses the same text size as DrawText, and must go on doing so, or the fitted text would not match
// the drawn one.
float MeasureWidth(Gdiplus::Graphics* g, const CString& text, int role) {
  return CGOSingleLineText(text, role, kOptionSelectorTextSize, 0).GetSize(g).Width;
}

void DrawText(Gdiplus::Graphics* g, const CString& text, int role, const Gdiplus::RectF& rect, int hAlign, int vAlign,
              Gdiplus::ARGB colour, float zoom, Gdiplus::PointF position) {
  CGOSingleLineText part(CInstOptionSelector::FitText(text, rect.Width,
                                                      [&](const CString& t) { return MeasureWidth(g, t, role); }),
                         role, kOptionSelectorTextSize, 0);
  part.SetRect(rect);
  part.SetAlignment(hAlign, vAlign);
  part.SetColour(colour);
  part.Draw(g, zoom, position);
}

}  // namespace

CInstOptionSelector::CInstOptionSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : CInst(typeId, parent, position, engine), m_styleBase(StyleIds::ColorOptionSelectorOptionBackground) {
  PlaceOutputs();
}

// Moves the outputs to the right edge and keeps their rows. The row is recovered from the absolute
// position, rounded so that a float slightly below a whole number does not slip up a row.
void CInstOptionSelector::PlaceOutputs() {
  for (CConnectorOut* out : m_outputs) {
    const int row = static_cast<int>(std::lround(out->GetPosition().Y)) - m_y;
    out->SetOffset(static_cast<int>(m_width), row);
  }
}

// --- selection ---

void CInstOptionSelector::SelectOption(int index, bool) {
  SetSelected(index);
  // A real choice replaces the one remembered from the record; a call with -1 leaves the
  // remembered one in place.
  if (index >= 0) m_storedChoice = -1;
}

void CInstOptionSelector::DeselectOption(int index) {
  ClearSelected(index);
  if (index >= 0) m_storedChoice = -1;
}

void CInstOptionSelector::SetSelected(int index) {
  // In single choice the index is stored unchecked, so -1 means no selection and an index beyond
  // the current options is kept.
  if (m_singleChoice) {
    m_selected = index;
    return;
  }
  if (index < 0 || index >= kMaxOptionIndex) return;
  // The flags grow on demand, so their number need not match the number of options; readers have
  // to check the index against the size.
  if (static_cast<size_t>(index) >= m_flags.size()) m_flags.resize(static_cast<size_t>(index) + 1, 0);
  m_flags[static_cast<size_t>(index)] = 1;
}

void CInstOptionSelector::ClearSelected(int index) {
  // With a single choice the selection is dropped whatever index is passed.
  if (m_singleChoice) {
    m_selected = -1;
    return;
  }
  if (index >= 0 && static_cast<size_t>(index) < m_flags.size()) m_flags[static_cast<size_t>(index)] = 0;
}

// Three options give 9 units, and the last row ends at 7.8. An empty list still gets 5, room for
// its one line of text.
int CInstOptionSelector::GetHeight() { return std::max(5, 2 * GetOptionCount() + 3); }

bool CInstOptionSelector::IsSelected(int index) const {
  if (m_singleChoice) return index == m_selected;
  return index >= 0 && static_cast<size_t>(index) < m_flags.size() && m_flags[static_cast<size_t>(index)] == 1;
}

// A selected row can be switched off even when it is disabled; being disabled only prevents
// selecting it.
void CInstOptionSelector::ToggleOption(int index, bool notify) {
  if (IsSelected(index)) DeselectOption(index);
  else if (!IsOptionDisabled(index)) SelectOption(index, notify);
}

// Clears each selection and toggles it back on, so options that have become disabled lose theirs
// and the rest pass through SelectOption again. With nothing chosen in single choice,
// ToggleOption(-1) finds -1 equal to m_selected and takes the deselect path, which changes
// nothing.
void CInstOptionSelector::ReapplySelection() {
  if (m_singleChoice) {
    const int selected = m_selected;
    m_selected = -1;
    ToggleOption(selected, false);
    return;
  }
  for (size_t i = 0; i < m_flags.size(); ++i) {
    if (m_flags[i] != 1) continue;
    m_flags[i] = 0;
    ToggleOption(static_cast<int>(i), false);
  }
}

int CInstOptionSelector::GetSelectedCount() const {
  if (m_singleChoice) return m_selected == -1 ? 0 : 1;
  return static_cast<int>(std::count(m_flags.begin(), m_flags.end(), BYTE{1}));
}

// Gives -1 when nothing is selected, in either mode.
int CInstOptionSelector::GetFirstSelected() const {
  if (m_singleChoice) return m_selected;
  const auto first = std::find(m_flags.begin(), m_flags.end(), BYTE{1});
  return first == m_flags.end() ? -1 : static_cast<int>(first - m_flags.begin());
}

std::vector<int> CInstOptionSelector::GetSelectedIndexes() const {
  std::vector<int> indexes;
  if (m_singleChoice) {
    if (m_selected != -1) indexes.push_back(m_selected);
    return indexes;
  }
  for (size_t i = 0; i < m_flags.size(); ++i)
    if (m_flags[i] == 1) indexes.push_back(static_cast<int>(i));
  return indexes;
}

// --- geometry ---

Gdiplus::RectF CInstOptionSelector::RowRect(int index) const {
  return Gdiplus::RectF(LeftMargin(), kRowTop + kRowPitch * static_cast<float>(index), m_width - kRowShorter,
                        kRowHeight);
}

Gdiplus::RectF CInstOptionSelector::RowsBounds() const {
  // Without this, an empty list would ask for row -1 and get a rectangle above the first row.
  if (m_options.empty()) return Gdiplus::RectF();
  const Gdiplus::RectF first = RowRect(0), last = RowRect(GetOptionCount() - 1);
  return Gdiplus::RectF(first.X, first.Y, first.Width, last.Y + last.Height - first.Y);
}

Gdiplus::RectF CInstOptionSelector::TextRect(int index, bool selected) const {
  const Gdiplus::RectF row = RowRect(index);
  // With the narrow margin the inset moves the left edge; otherwise it takes room from the right
  // end, where the text is aligned. A selected row of width 10 with m_textInset 0 leaves 9.5 for
  // text.
  const float inset = (selected ? 0.5f : 0.25f) + m_textInset;
  return Gdiplus::RectF(m_narrowMargin ? row.X + inset : row.X, row.Y + 0.1f, row.Width - inset, kRowHeight);
}

Gdiplus::RectF CInstOptionSelector::EmptyTextRect() const {
  const Gdiplus::RectF row = RowRect(0);
  return Gdiplus::RectF(m_narrowMargin ? row.X + m_textInset : row.X - 0.5f, row.Y + 0.1f, m_width - 2.0f - m_textInset,
                        kRowHeight);
}

// Takes coordinates relative to the selector. The gaps belong to no row: y = 4.0 lies between row
// 0, ending at 3.8, and row 1, starting at 4.2, and gives -1.
int CInstOptionSelector::OptionAt(float x, float y) const {
  for (int i = 0; i < GetOptionCount(); ++i) {
    const Gdiplus::RectF row = RowRect(i);
    if (x >= row.X && x < row.X + row.Width && y >= row.Y && y < row.Y + row.Height) return i;
  }
  return -1;
}

Gdiplus::RectF CInstOptionSelector::OptionAreaRect(float zoom) {
  Gdiplus::RectF r = GetRect(zoom);
  const float left = m_narrowMargin ? 1.0f : 3.0f, right = m_narrowMargin ? 3.0f : 1.0f;
  r.X += left * zoom;
  r.Width -= (left + right) * zoom;
  // The same expression as in GetHeight less one unit, so the two have to change together.
  r.Height = static_cast<float>(std::max(5, 2 * GetOptionCount() + 3) - 1) * zoom;
  return r;
}

CString CInstOptionSelector::FitText(const CString& text, float width,
                                     const std::function<float(const CString&)>& measure) {
  // A quarter unit is held back, so a text that just fills the width is shortened too.
  const float room = width - 0.25f;
  if (measure(text) < room) return text;
  // Drops one character at a time from the end, measuring with the dots included, so the longest
  // fitting start wins. If not even one character fits, the dots are returned although they may be
  // too wide.
  for (int keep = text.GetLength() - 1; keep >= 1; --keep) {
    const CString shorter = text.Left(keep) + "...";
    if (measure(shorter) < room) return shorter;
  }
  return "...";
}

bool CInstOptionSelector::IsDescendantOf(const CInstCustom* module) const {
  if (!module) return false;
  // Starts at the parent, so the selector itself is not compared, while its direct module counts.
  for (const CInst* at = m_parent; at; at = at->GetParent())
    if (at == module) return true;
  return false;
}

void CInstOptionSelector::RedrawOptions() {
  if (!m_synth || !m_parent || !IsInCurrentModule() || !IsDescendantOf(SessionOf(*m_synth).GetCurrentModule())) return;
  const Gdiplus::RectF area = OptionAreaRect(m_parent->GetViewZoom());
  RedrawsOf(*m_synth).RedrawImmediately(this, &area);
}

void CInstOptionSelector::Relayout() {
  if (m_synth && IsInCurrentModule()) RedrawsOf(*m_synth).RedrawImmediately(nullptr, nullptr);
}

// --- record ---

void CInstOptionSelector::LoadData(CArchive& ar, int fileVersion) {
  // Records before version 13 are not read at all here, so the current width and selection stay.
  if (fileVersion < 13) return;
  float width = 0.0f, height = 0.0f;
  ar >> width >> height;
  // Kept so that SaveData can write it back; the height on screen comes from GetHeight.
  m_height = height;
  auto restore = [this](int index) {
    if (!IsOptionDisabled(index)) SelectOption(index, false);
  };
  if (m_singleChoice) {
    int index = -1;
    ar >> index;
    restore(index);
    // Has to follow restore, because SelectOption clears m_storedChoice. It keeps the saved index
    // even when that option is disabled now and could not be selected.
    m_storedChoice = m_keepsStoredChoice ? index : -1;
  } else {
    int count = 0;
    ar >> count;
    // Checked before the loop, so a damaged count cannot drive a long run of reads.
    if (count < 0 || count > kMaxOptionIndex)
      throw std::runtime_error(FormatString("Schematic Load: damaged option selection count (%d)", count).str());
    for (int k = 0; k < count; ++k) {
      int index = -1;
      ar >> index;
      restore(index);
    }
  }
  // Resize takes 2 off again, so a saved width of 10 comes back as 10.
  Resize(Gdiplus::SizeF(width + 2.0f, height));
}

void CInstOptionSelector::SaveData(CArchive& ar) {
  ar << m_width << m_height;
  if (m_singleChoice) {
    // With nothing selected, the choice remembered from loading is written back, so saving does
    // not lose an option that was merely unavailable.
    ar << (m_selected < 0 && m_keepsStoredChoice ? m_storedChoice : m_selected);
    return;
  }
  const std::vector<int> selected = GetSelectedIndexes();
  ar << static_cast<int>(selected.size());
  for (int index : selected) ar << index;
}

// --- geometry operations ---

bool CInstOptionSelector::Resize(Gdiplus::SizeF size) {
  // The size passed in is the outer one, with a unit on either side of the body as in GetRect. Its
  // height is ignored, since the options determine that.
  const float width = SelectorWidth(size.Width - 2.0f);
  const bool changed = width != m_width;
  m_width = width;
  PlaceOutputs();
  return changed;
}

Gdiplus::RectF CInstOptionSelector::GetRect(float zoom) {
  return Gdiplus::RectF((static_cast<float>(m_x) - 1.0f) * zoom, static_cast<float>(m_y) * zoom, (m_width + 2.0f) * zoom,
                        static_cast<float>(GetHeight()) * zoom);
}

Gdiplus::RectF CInstOptionSelector::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, m_width + 2.0f, 2.0f);
}

// --- drawing ---

namespace {

// The standard look's background and title grown to the selector's width and height.
struct SelectorBody {
  CGOStdPrimitiveBackground background;
  CGOStdPrimitiveTitle title;
  SelectorBody(float width, int height, const CString& text)
      : background(Gdiplus::RectF(0, 0, width, static_cast<float>(height))),
        title(Gdiplus::RectF(0, 0, width, 0), text, true) {}
};

}  // namespace

void CInstOptionSelector::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  SelectorBody body(m_width, GetHeight(), CString());
  // Set the same way as in DrawBody, so the outline belongs to the body that is actually drawn.
  body.background.SetMark(IsPropertyEnabled() ? 1 : 0);
  body.background.AddOutlinePath(path, zoom, position);
}

void CInstOptionSelector::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF*,
                                   int) {
  if (!g || zoom == 0.0f) return;
  SelectorBody body(m_width, GetHeight(), wb::SymbolTitleText(m_symbol));
  // A selector whose editor is shown on its module's panels has the active (property) body.
  body.background.SetMark(IsPropertyEnabled() ? 1 : 0);
  wb::DrawBodyOfParts(*this, g, position, zoom, body.background, &body.title);
}

void CInstOptionSelector::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  if (!g || zoom == 0.0f) return;
  if (m_options.empty()) {
    DrawText(g, GetEmptyText(), kEmptyTextRole, EmptyTextRect(), Gdiplus::StringAlignmentCenter,
             Gdiplus::StringAlignmentCenter, OptionColour(m_styleBase + kEmptyText), zoom, position);
    return;
  }
  CSmoothingOnScope smoothing(g, true);
  const float round = kRowHeight * zoom;
  for (int i = 0; i < GetOptionCount(); ++i) {
    const bool selected = IsSelected(i);
    // Selected is tested before disabled, so a chosen row that has since been disabled still looks
    // selected. The state is an offset into the style entries, with border at + 1 and text at + 2:
    // a disabled row's text is entry 5.
    const int state = selected ? kSelected : IsOptionDisabled(i) ? kDisabled : kPlain;
    const Gdiplus::RectF row = RowRect(i);
    const Gdiplus::RectF pixels((position.X + row.X) * zoom, (position.Y + row.Y) * zoom, row.Width * zoom,
                                row.Height * zoom);
    Gdiplus::GraphicsPath outline;
    if (m_narrowMargin) AddRoundRectToPath(&outline, pixels, 0, round, round, 0);
    else AddRoundRectToPath(&outline, pixels, round, 0, 0, round);
    Gdiplus::SolidBrush fill(OptionColour(m_styleBase + state));
    g->FillPath(&fill, &outline);
    DrawText(g, m_options[static_cast<size_t>(i)], selected ? kSelectedTextRole : kTextRole, TextRect(i, selected),
             m_narrowMargin ? Gdiplus::StringAlignmentNear : Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentNear,
             OptionColour(m_styleBase + state + 2), zoom, position);
    // Drawn after the fill and text, so the border lies on top of both.
    Gdiplus::Pen pen(OptionColour(m_styleBase + state + 1), 0.25f * zoom);
    g->DrawPath(&pen, &outline);
  }
}

// --- mouse ---

void CInstOptionSelector::OnMouse(CGuiMouseEvent* event) {
  if (!event || event->m_kind != CGuiMouseEvent::LeftDown) return;
  // The event carries schematic coordinates, while OptionAt expects them from the selector's
  // corner.
  const int index = OptionAt(event->m_x - static_cast<float>(m_x), event->m_y - static_cast<float>(m_y));
  if (index < 0) return;
  ToggleOption(index, true);
  if (m_synth) RedrawsOf(*m_synth).RedrawImmediately(nullptr, nullptr);
}

CMousePositionInfo* CInstOptionSelector::GetItemAt(Gdiplus::PointF point) {
  const Gdiplus::RectF rows = RowsBounds();
  // Takes a point already relative to the selector. The gaps between rows count as inside here,
  // unlike in OptionAt.
  if (m_options.empty() || point.X < rows.X || point.X >= rows.X + rows.Width || point.Y < rows.Y ||
      point.Y >= rows.Y + rows.Height)
    return nullptr;
  // The result is a member that the next call resets, so a caller must neither delete it nor keep
  // it beyond the selector's life.
  m_itemAt.m_cursor = -1;
  m_itemAt.m_hint = CString();
  return &m_itemAt;
}
