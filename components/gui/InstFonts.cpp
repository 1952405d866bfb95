// Fonts, font attributes and text measuring.
#include "components/gui/InstFonts.h"

#include <memory>

#include "engine/FontTable.h"
#include "look/GdiplusNames.h"
#include "look/TextMeasure.h"
#include "model/Connector.h"
#include "model/values/StringFormatInfo.h"

using Gdiplus::RectF;

namespace {
// The engine event raised when the schematic's embedded fonts change.
constexpr int kFontsChangedEvent = 1;
// Text is measured with the font and the layout area this many times larger and the box scaled
// back, so that a measurement in whole pixels still resolves fractions of a grid unit.
constexpr float kMeasureScale = 64.0f;
}  // namespace

namespace wb {

// Cuts the text at commas and line ends and trims each name. An empty piece is kept only between
// two cuts of the same kind: "A,,B" gives A, an empty name and B, while a comma followed by a line
// end gives no empty name. An empty piece at the start or end is dropped.
std::vector<CString> SplitFallbackNames(const CString& text) {
  std::vector<CString> names;
  const std::string s(static_cast<const char*>(text));
  // The kind of the cut before the current piece: 0 none (the start), 1 ",", 2 "\r\n", 3 "\n".
  int before = 0;
  size_t pos = 0;
  while (true) {
    const size_t comma = s.find(',', pos), crlf = s.find("\r\n", pos), lf = s.find('\n', pos);
    size_t cut = std::string::npos;
    int kind = 0;
    size_t length = 0;
    // The earliest cut wins. For "\r\n" the pair is found one character before its "\n", so both
    // characters are taken as a single cut.
    for (auto [at, k, len] : {std::tuple{comma, 1, size_t{1}}, std::tuple{crlf, 2, size_t{2}}, std::tuple{lf, 3, size_t{1}}})
      if (at < cut) cut = at, kind = k, length = len;
    if (cut == std::string::npos) {
      const CString last = CString(s.substr(pos).c_str()).Trim();
      if (!last.IsEmpty()) names.push_back(last);
      return names;
    }
    const std::string piece = s.substr(pos, cut - pos);
    // The test comes before the trimming, so a piece of blanks alone still adds an empty name.
    if (!piece.empty())
      names.push_back(CString(piece.c_str()).Trim());
    else if (before == kind)
      names.push_back(CString());
    before = kind;
    pos = cut + length;
  }
}

}  // namespace wb

CInstFont::CInstFont(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPropertyValue(typeId, parent, position), ISynthListener(CInst::GetSynth(), {kFontsChangedEvent}) {}

// Pulls all four inputs whichever one was triggered. An empty face keeps the present family, so
// the size or style can change without a name being linked.
void CInstFont::Rebuild(DWORD id) {
  CConnectorIn* faceIn = GetInput(0);
  CConnectorIn* sizeIn = GetInput(1);
  CConnectorIn* styleIn = GetInput(2);
  CConnectorIn* fallbackIn = GetInput(3);
  CString face = faceIn ? faceIn->GetString(id) : CString();
  if (face.IsEmpty()) face = m_font.GetFamily();
  const std::vector<CString> fallbacks = wb::SplitFallbackNames(fallbackIn ? fallbackIn->GetString(id) : CString());
  const float size = sizeIn ? sizeIn->GetFloat(id) : 0.0f;
  const int style = ParseFontStyle(styleIn ? styleIn->GetString(id) : CString());
  // A size of zero or less, which includes an unlinked input, becomes 1.
  m_font = CFontInfo(face, fallbacks, size > 0.0f ? size : 1.0f, style);
}

void CInstFont::L2R_TriggerId(DWORD triggerId, WORD) {
  // The font is rebuilt first, since both the editor module and the receivers of output 0 may pull
  // it as soon as they are triggered.
  Rebuild(triggerId);
  if (m_propertyFlag) TriggerEditorInput(1);
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstFont::OnEditorOutput(DWORD triggerId, int) {
  if (!m_editor) return;
  const CFontInfo* edited = m_editor->R2L_GetFont(triggerId, 1.0f, 0);
  // When the editor answers no font, the old one is not kept, unlike the family in Rebuild: it
  // becomes Arial of size 1.
  m_font = edited ? *edited : CFontInfo("Arial", 1.0f, 0);
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

// The font description stays as it is; the fresh id only makes receivers pull it again, now that
// its name may lead to a different embedded font.
void CInstFont::OnSynthEvent(int) {
  if (IsLocked(true)) return;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstFontAttributes::Refresh(DWORD id) {
  CConnectorIn* in = GetInput(0);
  const CFontInfo* font = in ? in->R2L_GetFont(id, 1.0f) : nullptr;
  // A copy is kept, so the outputs answer from one state and do not depend on the source's object
  // after the pull.
  m_copy = font ? *font : CFontInfo("Arial", 1.0f, 0);
}

void CInstFontAttributes::RefreshIfEmpty(DWORD id) {
  // An empty family means that nothing has been fetched yet, so a pull before the first trigger
  // still gets an answer. Once filled, the copy changes only at a trigger.
  if (m_copy.GetFamily().IsEmpty()) Refresh(id);
}

void CInstFontAttributes::L2R_TriggerId(DWORD triggerId, WORD) {
  Refresh(triggerId);
  for (int i = 0; i < 3; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(triggerId);
}

// Output 0 is the family and output 2 the style names; output 1, the size, is answered by
// R2L_GetFloat and gives an empty string here.
CString CInstFontAttributes::R2L_GetString(DWORD id, WORD outIndex) {
  if (outIndex > 2) return CString();
  RefreshIfEmpty(id);
  if (outIndex == 0) return m_copy.GetFamily();
  return outIndex == 2 ? FontStyleToNames(m_copy.GetStyle()) : CString();
}

float CInstFontAttributes::R2L_GetFloat(DWORD id, WORD outIndex) {
  if (outIndex > 2) return 0.0f;
  RefreshIfEmpty(id);
  return outIndex == 1 ? m_copy.GetSize() : 0.0f;
}

void CInstMeasureText::L2R_TriggerId(DWORD triggerId, WORD) {
  // Nothing is measured at the trigger; the work waits until the area is pulled.
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

RectF* CInstMeasureText::R2L_GetArea(DWORD triggerId, WORD) {
  // Repeated pulls with one id share a single measurement. The id is noted before measuring, so a
  // pull that comes back here with the same id gets the present result and does not start another
  // round.
  if (triggerId != m_measuredId) {
    m_measuredId = triggerId;
    Measure(triggerId);
  }
  return &m_result;
}

void CInstMeasureText::Measure(DWORD id) {
  // Cleared first, so that each early return below leaves an empty rectangle and not the last
  // measurement.
  m_result = RectF();
  CConnectorIn* textIn = GetInput(0);
  CConnectorIn* areaIn = GetInput(1);
  CConnectorIn* fontIn = GetInput(2);
  CConnectorIn* formatIn = GetInput(3);
  const RectF* area = areaIn ? areaIn->GetArea(id) : nullptr;
  if (!area) return;
  // Copied before the other inputs are pulled, as those pulls could change the source's rectangle.
  const RectF layout = *area;
  const CString text = textIn ? textIn->GetString(id) : CString();
  if (text.IsEmpty()) return;
  // The measuring surface stands for the schematic window's client area (no transformation): it
  // measures alike with a window, headless and in a product.
  wb::CMeasuringSurface surface;
  const CFontInfo* given = fontIn ? fontIn->R2L_GetFont(id, 1.0f) : nullptr;
  // A given font of size 1.5 is measured at 96. Without one, Arial Black of size 1 is used,
  // created directly at the scaled size.
  std::unique_ptr<CFontInfo> scaled(given ? given->CloneWithSize(given->GetSize() * kMeasureScale)
                                          : new CFontInfo("Arial Black", kMeasureScale, 0));
  Gdiplus::Font* font = scaled->GetFont(m_synth ? &FontTableOf(*m_synth) : nullptr);
  CStringFormatInfo* format = formatIn ? formatIn->R2L_GetStringFormat(id) : nullptr;
  // Used only when input 3 gives no format: the text is then centred both ways.
  Gdiplus::StringFormat centred(0);
  centred.SetAlignment(Gdiplus::StringAlignmentCenter);
  centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  const std::u16string wide = Gdiplus::AnsiToWide(text.GetString(), text.GetLength());
  // The position is scaled along with the size, so that dividing the box brings it back to the
  // right place: a layout at x = 2 is measured at 128, and a box found at 160 is reported at 2.5.
  const RectF big(layout.X * kMeasureScale, layout.Y * kMeasureScale, layout.Width * kMeasureScale,
                  layout.Height * kMeasureScale);
  RectF box;
  if (!font || surface.GetGraphics()->MeasureString(wide.c_str(), static_cast<INT>(wide.size()), font, big,
                                                    format ? static_cast<Gdiplus::StringFormat*>(format) : &centred,
                                                    &box) != Gdiplus::Ok)
    return;
  m_result = RectF(box.X / kMeasureScale, box.Y / kMeasureScale, box.Width / kMeasureScale, box.Height / kMeasureScale);
}
