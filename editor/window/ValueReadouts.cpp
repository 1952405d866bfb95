// The value readouts: the panel forms, their frame and pointer.
#include "editor/window/ValueReadouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "look/ConnectorSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/values/MidiMessage.h"
#include "model/values/SharedBitmap.h"

using Gdiplus::ARGB;
using Gdiplus::Graphics;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace wb::readout {

namespace {

// Positions along either axis: left or top, middle, right or bottom. The same values align texts
// and rectangles.
constexpr int kNear = 0, kCentre = 1, kFar = 2;
constexpr int kFontText = 38, kFontCounter = 39;
constexpr int kHatchLargeCheckerBoard = 50;
constexpr ARGB kCheckerFore = 0xFFD3D3D3, kCheckerBack = 0xFFFFFFFF;

ARGB ValueReadoutsStyle(int id) { return GetSchematicStyle(id).GetColour(); }

// The font size grows with the zoom, and the caller holds the font for as long as it draws with
// it.
std::unique_ptr<Gdiplus::Font> PanelFont(int role, float z) { return std::unique_ptr<Gdiplus::Font>(CreateEditorFont(role, 1.375f * z)); }

// The size of a text in the font laid out in the width (origin 0, 0).
RectF Measure(Graphics* g, const CString& text, const Gdiplus::Font* font, float width) {
  const RectF r = MeasureTextInWidth(g, text, font, width);
  return RectF(0, 0, r.Width, r.Height);
}

void FillChecker(Graphics* g, const RectF& r) {
  Gdiplus::HatchBrush checker(kHatchLargeCheckerBoard, kCheckerFore, kCheckerBack);
  g->FillRectangle(&checker, r);
}

// "not processed" centred in the rectangle moved down by z / 8, wrapping allowed.
void DrawNotProcessed(Graphics* g, const RectF& t, float z) {
  const auto font = PanelFont(kFontText, z);
  DrawTextInRect(g, RectF(t.X, t.Y + z / 8, t.Width, t.Height), "not processed", font.get(),
                 ValueReadoutsStyle(StyleIds::ColorReadoutMonoNotProcessed), kCentre, kCentre, true);
}

// A trigger shows its event count as the text itself, so its frame gets mode 0 and no second
// counter. Other types show their value with the counter below. Measuring "WgW" as well gives a
// short or empty text a least size.
void ValueReadoutsDrawText(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  const auto font = PanelFont(kFontText, z);
  const bool trigger = c.GetType() == ConnectorTypes::Trigger;
  const CString text = trigger ? FormatString("%llu", static_cast<unsigned long long>(c.GetEventCount())) : c.GetValueText();
  const float width = area.Width - 4 * z;
  RectF content = UnionRectF(Measure(g, text, font.get(), width), Measure(g, "WgW", font.get(), width));
  DrawPanelFrame(g, c, z, t, trigger ? 0 : 1, c.GetEventCount(), a, content, area);
  DrawTextInRect(g, content, text, font.get(), Faded(c.GetColourAt2(1), t), kNear, kNear, true);
}

void DrawArea(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  // A null answer is shown as an area of zeros.
  const RectF* given = c.GetArea(c.NewTriggerId());
  const RectF v = given ? *given : RectF();
  // The height of 9 * z is six rows of 1.5 * z each.
  RectF content(0, 0, 20 * z, 9 * z);
  DrawPanelFrame(g, c, z, t, 1, c.GetEventCount(), a, content, area);
  const auto font = PanelFont(kFontText, z);
  const struct {
    const char* label;
    float value;
  } rows[] = {{"X:", v.X}, {"Y:", v.Y}, {"Width:", v.Width}, {"Height:", v.Height}, {"Right:", v.X + v.Width}, {"Bottom:", v.Y + v.Height}};
  for (int k = 0; k < 6; ++k) {
    const float y = content.Y + 1.5f * z * static_cast<float>(k);
    DrawTextAt(g, PointF(content.X, y), rows[k].label, font.get(), ValueReadoutsStyle(StyleIds::ColorReadoutAreaLabel), kNear, kNear);
    DrawTextAt(g, PointF(content.X + 6 * z, y), FormatString("%-.05f", static_cast<double>(rows[k].value)), font.get(),
               ValueReadoutsStyle(StyleIds::ColorReadoutAreaValue), kNear, kNear);
  }
  CSmoothingOffScope off(g, false);
  Gdiplus::Pen pen(ValueReadoutsStyle(StyleIds::ColorReadoutAreaSeparator), 1);
  // The lines at 3 * z and 6 * z lie after the second and fourth row, so they part position, size
  // and far edges.
  for (const float y : {content.Y + 3 * z, content.Y + 6 * z}) g->DrawLine(&pen, PointF(content.X, y), PointF(content.X + content.Width, y));
}

void DrawColour(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  const ARGB* given = c.GetColour(c.NewTriggerId());
  // Without a value the readout shows opaque black.
  const ARGB v = given ? *given : 0xFF000000;
  RectF content(0, 0, 14 * z, 6 * z);
  DrawPanelFrame(g, c, z, t, 1, c.GetEventCount(), a, content, area);
  {
    CSmoothingOffScope off(g, false);
    const RectF swatch(content.X, content.Y, 4 * z, 6 * z);
    // The checker goes under the colour, so a colour with low alpha lets it show through.
    FillChecker(g, swatch);
    Gdiplus::SolidBrush colour(v);
    g->FillRectangle(&colour, swatch);
    Gdiplus::Pen border(ValueReadoutsStyle(StyleIds::ColorReadoutColorPreviewBorder), z / 8);
    g->DrawRectangle(&border, swatch);
  }
  const auto font = PanelFont(kFontText, z);
  // The colour is taken apart from its top byte down: 0x80FF4000 gives A 128, R 255, G 64 and B 0,
  // each then shown in decimal and in hex.
  const struct {
    const char* letter;
    int value;
  } rows[] = {{"A", static_cast<int>(v >> 24)}, {"R", static_cast<int>((v >> 16) & 0xFF)}, {"G", static_cast<int>((v >> 8) & 0xFF)},
              {"B", static_cast<int>(v & 0xFF)}};
  for (int k = 0; k < 4; ++k) {
    const float y = content.Y + 1.5f * z * static_cast<float>(k);
    DrawTextAt(g, PointF(content.X + 5 * z, y), FormatString("%s:", rows[k].letter), font.get(),
               ValueReadoutsStyle(StyleIds::ColorReadoutColorLabel), kNear, kNear);
    // The decimal and hex columns are aligned to the right, so 9.5 * z and 14.125 * z are where
    // the texts end.
    DrawTextAt(g, PointF(content.X + 9.5f * z, y), FormatString("%d", rows[k].value), font.get(),
               ValueReadoutsStyle(StyleIds::ColorReadoutColorValue), kFar, kNear);
    DrawTextAt(g, PointF(content.X + 14.125f * z, y), FormatString("(0x%02X)", rows[k].value), font.get(),
               ValueReadoutsStyle(StyleIds::ColorReadoutColorHex), kFar, kNear);
  }
}

void DrawBitmap(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  CSharedBitmap* shared = c.GetBitmap(c.NewTriggerId());
  Gdiplus::Bitmap* image = shared ? shared->GetBitmap() : nullptr;
  const unsigned w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
  const auto font = PanelFont(kFontText, z);
  // A missing shared bitmap, one without an image and one with a zero side all end here, before
  // the scale is worked out.
  if (!image || w == 0 || h == 0) {
    RectF content(0, 0, 7 * z, 2 * z);
    DrawPanelFrame(g, c, z, t, 1, c.GetEventCount(), a, content, area);
    DrawTextAt(g, PointF(content.X + content.Width / 2, content.Y + content.Height / 2 + z / 4), "No Bitmap", font.get(),
               ValueReadoutsStyle(StyleIds::ColorReadoutBitmapNoValue), kCentre, kCentre);
    return;
  }
  const float s = BitmapScale(w, h, z);
  const float sw = static_cast<float>(w) * s, sh = static_cast<float>(h) * s;
  // The extra z of width and 2 * z of height leave a border at the sides and room for the size
  // text below the picture.
  RectF content(0, 0, sw + z, sh + 2 * z);
  DrawPanelFrame(g, c, z, t, 1, c.GetEventCount(), a, content, area);
  // Whole pixel sizes are used for the picture, and the checker, image and border all take the
  // same rectangle so that they meet exactly.
  RectF d = AlignRectInRect(RectF(0, 0, std::round(sw), std::round(sh)), content, kCentre, kNear);
  d.Y += z / 4;
  {
    CSmoothingOffScope off(g, false);
    FillChecker(g, d);
    g->DrawImage(image, d, 0, 0, static_cast<float>(w), static_cast<float>(h), Gdiplus::UnitPixel);
    Gdiplus::Pen black(0xFF000000, z / 8);
    g->DrawRectangle(&black, d);
  }
  DrawTextAt(g, PointF(d.X + d.Width / 2, d.Y + d.Height), FormatString("%d x %d px", static_cast<int>(w), static_cast<int>(h)), font.get(),
             ValueReadoutsStyle(StyleIds::ColorReadoutBitmapDimension), kCentre, kNear);
}

void DrawMidi(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  // This is a copy of the history, and the first three entries at most are shown. Each takes 3 *
  // z: name and bytes on one line, the details 1.2 * z below.
  const std::deque<CMidiMessage> history = c.CopyHistory();
  const size_t n = std::min<size_t>(history.size(), 3);
  const auto font = PanelFont(kFontText, z);
  const float width = area.Width - 4 * z;
  const RectF rows = n ? RectF(0, 0, width, 3 * z * static_cast<float>(n)) : RectF();
  // With no messages rows is empty, and the measured "WgW" still gives the frame a content size.
  RectF content = UnionRectF(rows, Measure(g, "WgW", font.get(), width));
  DrawPanelFrame(g, c, z, t, 2, c.GetEventCount(), a, content, area);
  for (size_t k = 0; k < n; ++k) {
    const CMidiMessage& message = history[k];  // newest first
    const float x = content.X, y = content.Y + 3 * z * static_cast<float>(k);
    const CString text = message.ToText();
    // The text is split at its first blank: "Name a b" gives the name "Name" and the details "a
    // b". Without a blank it is all name and the details stay empty.
    const int blank = text.Find(' ');
    const CString name = blank < 0 ? text : text.Left(blank), details = blank < 0 ? CString() : text.Mid(blank + 1);
    DrawTextAt(g, PointF(x, y), name, font.get(), ValueReadoutsStyle(StyleIds::ColorReadoutMidiEventName), kNear, kNear);
    DrawTextAt(g, PointF(x + content.Width, y), MidiBytesColumn(message), font.get(), ValueReadoutsStyle(StyleIds::ColorReadoutMidiBytes), kFar, kNear);
    DrawTextAt(g, PointF(x, y + 1.2f * z), details, font.get(), ValueReadoutsStyle(StyleIds::ColorReadoutMidiDetails), kNear, kNear);
  }
}

void DrawBooleanStream(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  // Four lanes of 256 samples lie one after the other, so they begin at 0, 256, 512 and 768. The
  // first lane's latest sample is at 255, and any value other than 0 reads as True.
  std::vector<float> lanes(4 * 256);
  const bool processed = c.ReadStreamProbe(&lanes[0], &lanes[256], &lanes[512], &lanes[768]);
  RectF content(0, 0, (processed ? 11 : 14) * z, 2 * z);
  DrawPanelFrame(g, c, z, t, 0, 0, a, content, area);
  if (!processed) return DrawNotProcessed(g, content, z);
  const float newest = lanes[255];
  const auto font = PanelFont(kFontText, z);
  DrawTextInRect(g, content, newest != 0 ? "True" : "False", font.get(), ValueReadoutsStyle(StyleIds::ColorReadoutMonoBoolValue), kCentre, kCentre,
                 false);
}

// Shared by the float and double readouts. The samples hold the lanes back to back, 256 each, and
// all drawn lanes use one common scale, so their heights can be compared. Without processed data a
// smaller frame with a notice is drawn instead.
template <typename T>
void DrawScope(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area, bool processed, const std::vector<T>& samples,
               int laneCount) {
  if (!processed) {
    RectF content(0, 0, 14 * z, 2 * z);
    DrawPanelFrame(g, c, z, t, 0, 0, a, content, area);
    return DrawNotProcessed(g, content, z);
  }
  double lo = 1e30, hi = -1e30;
  for (int i = 0; i < laneCount; ++i)
    for (int k = 0; k < 256; ++k) {
      const double v = static_cast<double>(samples[static_cast<size_t>(i * 256 + k)]);
      // NaN is left out of the range, since it has no place on the scale.
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  // Infinite samples are brought back to finite limits, so the division below works with finite
  // numbers. If all samples were NaN, hi is still below lo and both become 0, which gives a flat
  // trace.
  lo = std::clamp(lo, -1e30, 1e30);
  hi = std::clamp(hi, -1e30, 1e30);
  if (hi < lo) lo = hi = 0;
  // The space for the value rows under the scope: 1.5 * z a row plus 0.5 * z, so 6.5 * z for four
  // lanes and 2 * z for one.
  const float o = ((laneCount == 4 ? 6.0f : 1.5f) + 0.5f) * z;
  RectF content(0, 0, 14 * z, 8 * z + o);
  DrawPanelFrame(g, c, z, t, 0, 0, a, content, area);
  const RectF s(std::round(content.X), std::round(content.Y), std::round(content.Width), std::round(content.Height - o));
  Gdiplus::SolidBrush background(ValueReadoutsStyle(StyleIds::ColorReadoutMonoScopeBackground));
  g->FillRectangle(&background, s);
  const float w = z / 8;
  Gdiplus::Pen border(ValueReadoutsStyle(StyleIds::ColorReadoutMonoScopeBorder), w);
  // The upright border is on the side of the anchor, where the symbol column adjoins. The frame
  // has already replaced area with the final box, so this compares with the box.
  const float edge = a.X > area.X ? s.GetRight() : s.X;
  g->DrawLine(&border, PointF(edge, s.Y), PointF(edge, s.Y + s.Height - w));
  g->DrawLine(&border, PointF(s.X, s.GetBottom()), PointF(s.GetRight(), s.GetBottom()));
  const auto font = PanelFont(kFontText, z);
  for (int i = 0; i < laneCount; ++i) {
    const ARGB trace = ValueReadoutsStyle(StyleIds::ColorReadoutMonoScopeTrace1 + i);
    std::vector<PointF> points(256);
    for (int k = 0; k < 256; ++k) {
      const double v = static_cast<double>(samples[static_cast<size_t>(i * 256 + k)]);
      // 0 is the top and 1 the bottom: with a range of -1 to 1, a value of 0.5 gives 1 - 1.5 / 2 =
      // 0.25. Equal limits give the middle and avoid a division by zero. The argument order
      // matters: std::max(lo, v) returns lo for NaN, so such a sample is drawn at the bottom and
      // not at an invalid point.
      const double f = hi == lo ? 0.5 : 1 - (std::min(hi, std::max(lo, v)) - lo) / (hi - lo);
      points[static_cast<size_t>(k)] = PointF(s.X + w + static_cast<float>(k) * (s.Width - w) / 256,
                                              s.Y + z / 4 + static_cast<float>(f) * (s.Height - z / 2));
    }
    Gdiplus::Pen pen(trace, w);
    g->DrawLines(&pen, points.data(), 256);
    const float rowHeight = 1.5f * z - 0.5f;
    // The rows begin half a z below the scope, one for each lane in the order of the traces.
    const float y = content.Y + content.Height - o + z / 2 + static_cast<float>(i) * rowHeight;
    // The number shown is the last sample of the lane, at the right end of its trace.
    const StreamValueText value = FormatStreamValue(static_cast<double>(samples[static_cast<size_t>(i * 256 + 255)]));
    // Mantissa and exponent are drawn apart so that they line up in columns over the lanes. The
    // exponent has its own colour when the value is plain; the mantissa takes the trace's colour
    // and so tells which curve it belongs to.
    DrawTextInRect(g, RectF(content.X + content.Width - 4.5f * z, y, 4.5f * z, rowHeight), CString("e" + value.exponent), font.get(),
                   ValueReadoutsStyle(value.Plain() ? StyleIds::ColorReadoutMonoValueNoExponent : StyleIds::ColorReadoutMonoValueExponent), kNear,
                   kCentre, false);
    DrawTextInRect(g, RectF(content.X, y, content.Width - 4.1f * z, rowHeight), CString(value.mantissa), font.get(), trace, kFar, kCentre,
                   false);
  }
}

// The probe gets room for four lanes whatever the type is; the lane count then decides how many of
// them are drawn.
void DrawStream(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  std::vector<float> lanes(4 * 256);
  const bool processed = c.ReadStreamProbe(&lanes[0], &lanes[256], &lanes[512], &lanes[768]);
  DrawScope(g, c, z, t, a, area, processed, lanes, c.GetType() == ConnectorTypes::Mono4 ? 4 : 1);
}

// The same steps as DrawStream with double samples, so the scale and the numbers are worked out
// without going through float.
void DrawDoubleStream(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area) {
  std::vector<double> lanes(4 * 256);
  const bool processed = c.ReadStreamProbeDouble(&lanes[0], &lanes[256], &lanes[512], &lanes[768]);
  DrawScope(g, c, z, t, a, area, processed, lanes, c.GetType() == ConnectorTypes::Mono4Double ? 4 : 1);
}

// A line from `from` to `to` ending in a filled arrow head three pen widths long and wide.
void DrawArrow(Graphics* g, const Gdiplus::Pen& pen, ARGB colour, float width, PointF from, PointF to) {
  const float dx = to.X - from.X, dy = to.Y - from.Y, length = std::sqrt(dx * dx + dy * dy);
  // Two equal points give no direction, and dividing by the length would fail.
  if (length <= 0) return;
  const float ux = dx / length, uy = dy / length, head = 3 * width;
  // The line stops where the head begins, so its blunt end does not show at the tip. From (0, 0)
  // to (10, 0) with width 1, the base is at (7, 0) and the head's other corners are at (7, 1.5)
  // and (7, -1.5).
  const PointF base(to.X - ux * head, to.Y - uy * head);
  g->DrawLine(&pen, from, base);
  const PointF tip[3] = {to, PointF(base.X - uy * head / 2, base.Y + ux * head / 2), PointF(base.X + uy * head / 2, base.Y - ux * head / 2)};
  Gdiplus::SolidBrush brush(colour);
  g->FillPolygon(&brush, tip, 3);
}

}  // namespace

// The number beside each form is the same mode that the form's drawing function passes to
// DrawPanelFrame as m: 0 for no counter, 1 for a counter, 2 for the counter with bars. A change to
// one has to be made in the other as well.
FormChoice FormOfType(int type) {
  using namespace ConnectorTypes;
  switch (type) {
    case Colour: return {Form::Colour, 1};
    case Area: return {Form::Area, 1};
    case Bitmap: return {Form::Bitmap, 1};
    case Mono:
    case Mono4: return {Form::Stream, 0};
    case MonoDouble:
    case Mono4Double: return {Form::DoubleStream, 0};
    case MonoBoolean: return {Form::BooleanStream, 0};
    case Midi: return {Form::Midi, 2};
    default: break;
  }
  // Asked after the switch, so the types with a form of their own never reach the text form.
  if (IsConnectorTypeInClass(type, ClassValueReadout)) return {Form::Text, type == Trigger ? 0 : 1};
  return {};
}

StreamValueText FormatStreamValue(double v) {
  StreamValueText out;
  const double magnitude = std::fabs(v);
  char buffer[64];
  // Values from 0.01 up to but not including 10000 are written plainly: 12.5 gives "12.50000" and
  // "+000". Zero and NaN fail this test and go on to the exponent form.
  if (magnitude >= 0.01 && magnitude < 10000) {
    std::snprintf(buffer, sizeof buffer, "%.05f", v);
    out.mantissa = buffer;
    out.exponent = "+000";
    return out;
  }
  std::snprintf(buffer, sizeof buffer, "%.05e", v);
  const std::string text = buffer;
  const size_t e = text.find_first_of("eE");
  if (e == std::string::npos) {  // inf, nan
    out.mantissa = text;
    out.exponent = "+000";
    return out;
  }
  out.mantissa = text.substr(0, e);
  // The exponent is brought to a sign and at least three digits, so that its width stays steady.
  // 0.005 prints as "5.00000e-03" and gives the mantissa "5.00000" and the exponent "-003"; zero
  // ends up with "+000".
  std::string digits = text.substr(e + 1);
  char sign = '+';
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    sign = digits[0];
    digits.erase(0, 1);
  }
  while (digits.size() < 3) digits.insert(0, "0");
  out.exponent = sign + digits;
  return out;
}

float BitmapScale(unsigned width, unsigned height, float z) {
  if (width == 0 || height == 0) return 0;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The picture is fitted into 19 * z by 11 * z; the comparison of the side ratios tells whether
  // height or width is the tighter limit. At zoom 8, 1900 by 100 is limited by its width: 152 /
  // 1900 = 0.08.
  const float s = 19.0f / 11.0f > w / h ? 11 * z / h : 19 * z / w;
  // An image pixel is never drawn larger than z / 8. At zoom 8, 64 by 64 would fit at 88 / 64 =
  // 1.375 but is drawn at 1.
  return std::min(s, z / 8);
}

CString MidiBytesColumn(const CMidiMessage& message) {
  const CString hex = message.ToHexText();
  // Up to eight characters are shown whole; longer texts keep six and get three dots, which makes
  // nine.
  return hex.GetLength() > 8 ? hex.Left(6) + "..." : hex;
}

ARGB Faded(ARGB colour, float t) {
  // The colour's own alpha is scaled and its other bytes stay. 0xFF102030 at t 0.5 has alpha
  // 127.5, cut to 127, which gives 0x7F102030. Values of t outside 0 to 1 are limited first.
  const float alpha = static_cast<float>(colour >> 24) * std::clamp(t, 0.0f, 1.0f);
  return (colour & 0x00FFFFFF) | (static_cast<ARGB>(alpha) << 24);
}

std::vector<float> BandDashPattern(bool sharp, float z) {
  if (sharp) return {z * 0.5f, z * 0.25f};
  return {z / 3, z / 6, z / 3, z * 0.5f};
}

// On entry content has just a size and area is the space allowed; on return content is placed
// inside the frame and area is the box drawn. The drawing functions therefore call this before
// they draw their content, and DrawValuePanel starts its pointer from the changed area.
void DrawPanelFrame(Graphics* g, const CConnectorBase& c, float z, float t, int m, unsigned long long n, PointF a, RectF& content,
                    RectF& area) {
  // h is the padding and l the width of the column for the connector's symbol, which lies on the
  // anchor's side.
  const float h = 0.33f * z, l = 2.75f * z;
  const bool right = a.X > area.X;
  const auto counterFont = PanelFont(kFontCounter, z);
  RectF counter;
  CString counterText;
  if (m != 0) {
    counterText = FormatString("%llu", n);
    counter = Measure(g, counterText, counterFont.get(), area.Width - l - 2 * h - z);
    // The added z makes room for the small sign before the number; it is taken off again before
    // the text is drawn.
    counter.Width += z;
  }
  // The box fits the wider of content and counter but stays within the area. At z 10 a content
  // width of 140 gives 140 + 6.6 + 27.5 = 174.1.
  const float width = std::min(area.Width, std::max(content.Width, counter.Width) + 2 * h + l);
  // A counter brings two more paddings of its own. The least height is 3 * z, unless the area is
  // lower: at z 10 without a counter, a content 20 high needs 26.6 and gets 30.
  const float height = std::min(area.Height, std::max(3 * z, (m != 0 ? 4 * h : 2 * h) + counter.Height + content.Height));
  // The box is pushed to the end of the area nearest the anchor and centred in height.
  const RectF box = AlignRectInRect(RectF(0, 0, width, height), area, area.X > a.X ? kNear : kFar, kCentre);
  area = box;
  RectF inner(box.X + h, box.Y + h, box.Width - 2 * h - l, box.Height - 2 * h);
  // With the anchor on the left the symbol column comes first, so the inside starts after it.
  if (!right) inner.X += l;
  // If the area was too small for the box, the content is cut down to what is left inside.
  content.Width = std::min(content.Width, inner.Width);
  content.Height = std::min(content.Height, inner.Height - (m != 0 ? 2 * h + counter.Height : 0));
  Gdiplus::SolidBrush fill(Faded(c.GetColourAt(0.75f), t));
  FillRoundRect(g, &fill, box, z);
  if (m != 0) {
    content.X = inner.X + (inner.Width - content.Width) / 2;
    content.Y = inner.Y;
    counter.X = inner.X + (inner.Width - counter.Width) / 2;
    counter.Y = inner.Y + inner.Height - counter.Height;
    {
      // The band is drawn z higher than it shows, and the clip cuts that part off. Its top is then
      // straight while its lower corners keep the rounding of the box.
      CClipScope clip(g, RectF(box.X - z, counter.Y - h, box.Width + 2 * z, counter.Height + 2 * h + z));
      // The band is a thin tint over the box: at t 1 its alpha is 30 out of 255.
      Gdiplus::SolidBrush band((c.GetColourAt2(1) & 0x00FFFFFF) | (static_cast<ARGB>(static_cast<int>(t * 30)) << 24));
      FillRoundRect(g, &band, RectF(box.X, counter.Y - h - z, box.Width, counter.Height + 2 * h + z), z);
    }
    {
      CSmoothingOffScope off(g, false);
      Gdiplus::Pen pen(Faded(c.GetColourAt2(0.75f), t), z / 4);
      const float x = 0.75f * z, v = z / 12, wy = counter.Y + counter.Height / 2 - z / 2;
      // Mode 2 draws three bars that rise to the right; mode 1 draws an upright over a base line.
      if (m == 2) {
        const float y1 = wy + v + x;
        const float xs[3] = {counter.X, counter.X + x / 2, counter.X + x}, heights[3] = {0.33f * x, 0.66f * x, x};
        for (int k = 0; k < 3; ++k) g->DrawLine(&pen, PointF(xs[k], y1), PointF(xs[k], y1 - heights[k]));
      } else {
        const float y0 = wy - v;
        g->DrawLine(&pen, PointF(counter.X, y0 + x), PointF(counter.X + x, y0 + x));
        g->DrawLine(&pen, PointF(counter.X + x / 2, y0), PointF(counter.X + x / 2, y0 + x - z / 8));
      }
    }
    counter.X += z;
    counter.Width -= z;
    DrawTextInRect(g, counter, counterText, counterFont.get(), Faded(c.GetColourAt2(0.75f), t), kNear, kCentre, false);
  } else {
    content = AlignRectInRect(content, inner, kCentre, kCentre);
  }
  const wb::ConnectorTypeInfo* type = c.GetTypeDescriptor();
  // A connector without a type descriptor, or with no visible symbol, leaves the column empty.
  if (CGOConnectorSymbol* symbol = type ? GetConnectorTypeSymbol(type->number) : nullptr; symbol && symbol->IsVisible()) {
    // 1.375 * z is half the column's width, so the symbol is centred in it. Its position is
    // divided by z because the zoom is passed separately.
    const float y = box.Y + box.Height / 2, x = right ? box.X + box.Width - 1.375f * z : box.X + 1.375f * z;
    symbol->Draw(g, z, PointF(x / z, y / z));
  }
}

// Returns false with nothing drawn when there is no Graphics or the type has no form. On true,
// area holds the box, which the caller can use as the place of the panel. The form is drawn first
// because the pointer starts at the edge of that final box.
bool DrawValuePanel(Graphics* g, CConnectorBase& c, float z, float t, PointF a, RectF& area, bool toLink) {
  if (!g) return false;
  switch (FormOfType(c.GetType()).form) {
    case Form::Text: ValueReadoutsDrawText(g, c, z, t, a, area); break;
    case Form::Area: DrawArea(g, c, z, t, a, area); break;
    case Form::Colour: DrawColour(g, c, z, t, a, area); break;
    case Form::Bitmap: DrawBitmap(g, c, z, t, a, area); break;
    case Form::Midi: DrawMidi(g, c, z, t, a, area); break;
    case Form::BooleanStream: DrawBooleanStream(g, c, z, t, a, area); break;
    case Form::Stream: DrawStream(g, c, z, t, a, area); break;
    case Form::DoubleStream: DrawDoubleStream(g, c, z, t, a, area); break;
    case Form::None: return false;
  }
  // The pointer leaves the box at the middle of its edge on the anchor's side.
  const bool anchorRight = a.X > area.X;
  const PointF start(anchorRight ? area.GetRight() : area.X, area.Y + area.Height / 2);
  const ARGB colour = Faded(c.GetColourAt(0.75f), t);
  const float width = 0.2f * z;
  Gdiplus::Pen pen(colour, width);
  if (!toLink) {
    // The straight pointer stops 1.25 * z before the anchor across, on the side it comes from.
    DrawArrow(g, pen, colour, width, start, PointF(anchorRight ? a.X - 1.25f * z : a.X + 1.25f * z, a.Y));
  } else {
    // Toward a link the pointer first leaves the box level, as the control point lies 2 * z
    // straight out. It ends at four fifths of the way from there to the anchor: from 100 toward
    // 150 it stops at 140.
    const PointF control(anchorRight ? start.X + 2 * z : start.X - 2 * z, start.Y);
    const PointF end(control.X + 0.8f * (a.X - control.X), control.Y + 0.8f * (a.Y - control.Y));
    // The curve up to its last stretch, which the arrow draws.
    Gdiplus::GraphicsPath path;
    path.AddBezier(start.X, start.Y, control.X, control.Y, control.X, control.Y, end.X, end.Y);
    // Turns the curve into short straight pieces, whose points are needed to find the direction at
    // its end.
    path.Flatten(nullptr, 0.25f);
    const std::vector<PointF> points = path.GetPoints();
    if (points.size() >= 2) {
      const PointF before = points[points.size() - 2];
      // All but the last point are joined here, and the arrow draws the last piece, so its head
      // follows the end of the curve. With two points the arrow is the whole pointer.
      if (points.size() > 2) g->DrawLines(&pen, points.data(), static_cast<INT>(points.size() - 1));
      DrawArrow(g, pen, colour, width, before, end);
    }
  }
  return true;
}

}  // namespace wb::readout
