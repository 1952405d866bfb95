/*
 * Draws the sequencer's tracks: the control strip, the lane with its beat grid, the clips and the
 * recording under way. The strip's items keep their rectangles in unzoomed coordinates, handed
 * down from the controls to the title and its buttons by SetRect, and HitTest works in those same
 * coordinates. A lane turns beats into pixels through SeqView; each clip then paints its medium
 * from an image that it caches for the visible range. Colours are looked up in the style table
 * while drawing.
 */
#include "components/media/sequencer/SeqDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "code/ConnectorTypeIds.h"
#include "components/media/midi/MidiBuffer.h"
#include "components/media/sequencer/SeqTrack.h"
#include "look/ConnectorSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "platform/Mutex.h"
#include "platform/gdiplus/Gdiplus.h"

using namespace Gdiplus;

namespace {


// These are indexes into the style table, not colours; UiColour resolves them at each draw.
constexpr int kTrackBackground = 671, kTrackSelectedBackground = 672;
constexpr int kControlsBackground = 715, kControlsSelectedBackground = 716, kControlsMuteOverlay = 717;
constexpr int kControlsBorderRight = 718, kControlsBorderBottom = 719, kTitleText = 720;
constexpr int kMeterBackground = 721, kMeterBorder = 722, kMeterMargin = 723, kMeterRed = 724, kMeterYellow = 725,
              kMeterGreen = 726;
constexpr int kKnobBackground = 727, kKnobBorder = 728, kKnobIndicatorBackground = 729, kKnobIndicator = 730;
constexpr int kLedBackground = 731, kLedIndicator = 732, kLedBorder = 733;
// Each button owns nine entries from its base: fill, border and letter for the normal state, then
// the same three for checked at +3 and for pressed at +6.
constexpr int kButtonBases[3] = {744, 753, 762};
constexpr int kClipCorner = 771, kClipSets = 772;
constexpr float kTitleBar = 12.0f;

// The origin is added before scaling, so it counts in unzoomed units: X 10 with origin 5 at zoom 2
// gives 30.
RectF Moved(const RectF& r, float zoom, PointF origin) {
  return RectF((r.X + origin.X) * zoom, (r.Y + origin.Y) * zoom, r.Width * zoom, r.Height * zoom);
}

// The right and bottom edges lie outside, so of two items that share an edge just one is hit.
bool Contains(const RectF& r, PointF p) { return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height; }

void FillRect(Graphics* g, ARGB colour, const RectF& r) {
  SolidBrush brush(colour);
  g->FillRectangle(&brush, r);
}

}  // namespace

// The order is background, bottom line, bar line, beat line and the overlay of an inaudible track.
// Selection changes just the background.
std::array<ARGB, 5> SeqTrackColours(bool selected) {
  return {UiColour(selected ? kTrackSelectedBackground : kTrackBackground), UiColour(673), UiColour(674), UiColour(675), UiColour(676)};
}

std::array<ARGB, 7> SeqClipColours(int colourIndex, bool selected) {
  // Eleven sets of 14 entries follow each other, seven normal and seven selected. Colour index 2,
  // selected, starts at 772 + 28 + 7 = 807; the clamp keeps a wrong index within the sets.
  const int set = std::clamp(colourIndex, 0, 10);
  const int base = kClipSets + 14 * set + (selected ? 7 : 0);
  // The style keeps background, foreground main and secondary, title background, foreground and
  // separator, then the border; a clip hands the border out fourth.
  return {UiColour(base), UiColour(base + 1), UiColour(base + 2), UiColour(base + 6), UiColour(base + 3), UiColour(base + 4), UiColour(base + 5)};
}

// --- buttons, icon, title ---

bool CGOSeqTrackButton::IsChecked() const {
  static constexpr CSeqTrackBase::Flag kFlags[3] = {CSeqTrackBase::kFlagMute, CSeqTrackBase::kFlagSolo,
                                                    CSeqTrackBase::kFlagArm};
  // GetFlags packs one flag into each byte, so the flag's number times 8 is the shift.
  return m_track && ((m_track->GetFlags() >> (8 * kFlags[m_kind])) & 0xFF) != 0;
}

void CGOSeqTrackButton::Draw(Graphics* g, float zoom, PointF origin) {
  if (!g || !m_visible) return;
  // The one-pixel margin is taken off after scaling and so stays one pixel at any zoom.
  const RectF box((m_rect.X + origin.X) * zoom + 1, (m_rect.Y + origin.Y) * zoom + 1, m_rect.Width * zoom - 2,
                  m_rect.Height * zoom - 2);
  // Pressed wins over checked: the first button uses 744 at rest, 747 when checked and 750 while
  // pressed.
  const int b = kButtonBases[m_kind] + (m_pressed ? 6 : IsChecked() ? 3 : 0);
  CSmoothingOnScope smoothing(g, true);
  SolidBrush fill(UiColour(b));
  FillRoundRect(g, &fill, box, 4);
  Pen pen(UiColour(b + 1), 1.0f);
  DrawRoundRect(g, &pen, box, 4);
  static const char* const kLetters[3] = {"M", "S", "R"};
  std::unique_ptr<Font> font(CreateEditorFont(59, box.Height * 0.75f));
  DrawTextAt(g, PointF(box.X + box.Width / 2, box.Y + box.Height / 2 + 1), kLetters[m_kind], font.get(), UiColour(b + 2),
             StringAlignmentCenter, StringAlignmentCenter);
}

int CGOSeqTrackTypeIcon::GetConnectorType() const {
  // Without a track the icon falls back to kind 0, which shows the four-lane audio connector.
  const int kind = m_track ? m_track->GetKind() : 0;
  return kind == 1 ? ConnectorTypes::Midi : kind == 2 ? ConnectorTypes::Preset : ConnectorTypes::Mono4;
}

void CGOSeqTrackTypeIcon::Draw(Graphics* g, float zoom, PointF origin) {
  CGOConnectorSymbol* symbol = GetConnectorTypeSymbol(GetConnectorType());
  if (!g || !m_visible || !symbol) return;
  // The symbol is looked up by type and not kept here, so it is placed anew before every draw.
  symbol->SetRect(m_rect);
  symbol->Draw(g, zoom, origin);
}

CGOSeqTrackTitle::CGOSeqTrackTitle(ISeqIO* io)
    : m_io(io), m_icon(io ? static_cast<CSeqTrackBase*>(io->GetTrack()) : nullptr) {
  // The icon and the buttons get the track once, here, whereas the name is asked of the io at
  // every draw.
  auto* track = io ? static_cast<CSeqTrackBase*>(io->GetTrack()) : nullptr;
  for (int k = 0; k < 3; ++k)
    m_buttons[k] = std::make_unique<CGOSeqTrackButton>(track, static_cast<CGOSeqTrackButton::Kind>(k));
}

// Lays the items out from left to right: icon, three buttons, and the text in what remains.
// Answers true when an item moved or was shown or hidden. The |= evaluates its right side even
// when changed is already true, so no item misses its layout.
bool CGOSeqTrackTitle::SetRect(const RectF& r) {
  bool changed = CGraphicsObj::SetRect(r);
  // At a width of 60 or less the icon and buttons are hidden and the text gets the whole width.
  const bool shown = r.Width > 60;
  changed |= m_icon.SetVisible(shown);
  for (auto& b : m_buttons) changed |= b->SetVisible(shown);
  RectF rest = r;
  if (shown) {
    // A title 16 high gives an icon box of 20, larger than the title itself.
    const float side = std::min(16.0f, r.Height) / 0.8f;
    const RectF icon = AlignRectInRect(RectF(0, 0, side, side), r, 0, 1);
    changed |= m_icon.SetRect(icon);
    rest = RectF(icon.X + icon.Width + 1, r.Y, r.X + r.Width - (icon.X + icon.Width + 1), r.Height);
    for (auto& b : m_buttons) {
      const float s = std::min(14.0f, rest.Height);
      const RectF box = AlignRectInRect(RectF(0, 0, s, s), rest, 0, 1);
      changed |= b->SetRect(box);
      // Each button cuts its space off the left of rest while the right edge stays put, so the
      // next one follows directly after it.
      rest = RectF(box.X + box.Width, rest.Y, rest.X + rest.Width - (box.X + box.Width), rest.Height);
    }
  } else {
    changed |= m_icon.SetRect(RectF(r.X, r.Y, 0, 0));
  }
  // The text starts 3 units in; the width stops at 0 when the buttons have used up the space.
  const RectF text(rest.X + 3, rest.Y, std::max(0.0f, rest.Width - 3), rest.Height);
  if (!(text.X == m_textRect.X && text.Y == m_textRect.Y && text.Width == m_textRect.Width &&
        text.Height == m_textRect.Height)) {
    m_textRect = text;
    changed = true;
  }
  return changed;
}

void CGOSeqTrackTitle::Draw(Graphics* g, float zoom, PointF origin) {
  if (!g || !m_visible) return;
  for (auto& b : m_buttons)
    if (b->IsVisible()) b->Draw(g, zoom, origin);
  if (m_icon.IsVisible()) m_icon.Draw(g, zoom, origin);
  // Comparing the name at each draw lets a renamed track show its new name without a notification.
  if (m_io && m_io->GetName() != m_text) m_text = m_io->GetName();
  CSmoothingOnScope smoothing(g, true);
  std::unique_ptr<Font> font(CreateEditorFont(57, 11 * zoom));
  DrawTextInRect(g, Moved(m_textRect, zoom, origin), m_text, font.get(), UiColour(kTitleText), StringAlignmentNear,
                 StringAlignmentCenter, false);
}

CGraphicsObj* CGOSeqTrackTitle::HitTest(PointF point) {
  // The icon and the text are no targets of their own: a point there gives null, and the controls
  // then answer with themselves.
  for (auto& b : m_buttons)
    if (b->IsVisible() && Contains(b->GetRect(), point)) return b.get();
  return nullptr;
}

// --- value items ---

bool CGOSeqTrackValue::SetValue(float value) {
  // The answer tells the caller whether the stored value changed.
  if (value == m_value) return false;
  m_value = value;
  return true;
}

void CGOSeqTrackKnob::Draw(Graphics* g, float zoom, PointF origin) {
  if (!g || !m_visible) return;
  CSmoothingOnScope smoothing(g, true);
  const RectF box = Moved(m_rect, zoom, origin);
  const RectF ellipse(box.X + 1, box.Y + 1, box.Width - 2, box.Height - 2);
  SolidBrush fill(UiColour(kKnobBackground));
  g->FillEllipse(&fill, ellipse);
  const float pen = m_rect.Width / 5;
  // The stroke is centred on the arc, so half the pen plus 2 keeps its outer edge 2 pixels inside
  // the ellipse. A knob 18 wide has a pen of 3.6 and an inset of 3.8.
  const float inset = 2 + pen / 2;
  const RectF arc(ellipse.X + inset, ellipse.Y + inset, ellipse.Width - 2 * inset, ellipse.Height - 2 * inset);
  Pen back(UiColour(kKnobIndicatorBackground), pen);
  // GDI+ measures clockwise from the right, so the arc runs from lower left over the top to lower
  // right. A value of 0.5 sweeps 135 degrees and ends at the top.
  g->DrawArc(&back, arc, -225.0f, 270.0f);
  const float v = std::clamp(m_value, 0.0f, 1.0f);
  if (v > 0) {
    Pen indicator(UiColour(kKnobIndicator), pen);
    g->DrawArc(&indicator, arc, -225.0f, v * 270.0f);
  }
  Pen border(UiColour(kKnobBorder), 1.0f);
  g->DrawEllipse(&border, ellipse);
}

void CGOSeqTrackLed::Draw(Graphics* g, float zoom, PointF origin) {
  if (!g || !m_visible) return;
  CSmoothingOnScope smoothing(g, true);
  const RectF box = Moved(m_rect, zoom, origin);
  SolidBrush fill(UiColour(kLedBackground));
  g->FillEllipse(&fill, box);
  if (m_value > 0) {
    const float v = std::min(m_value, 1.0f);
    // The blend starts at half, so that even a faint value is seen: 0.1 blends by 0.55, 1 gives
    // the full indicator colour.
    SolidBrush lit(LerpArgb(UiColour(kLedBackground), UiColour(kLedIndicator), v * 0.5f + 0.5f));
    g->FillEllipse(&lit, RectF(box.X + 2, box.Y + 2, box.Width - 4, box.Height - 4));
  }
  Pen border(UiColour(kLedBorder), 1.0f);
  g->DrawEllipse(&border, box);
}

float CGOSeqTrackMeter::Scale(float v) const {
  if (!m_logarithmic) return v;
  // Catches zero, negative values and NaN before the logarithm.
  if (!(v > 0)) return 0.0f;
  // The scale spans 3.3 decades, from 0.001 (-60 dB) at the bottom to about 2 (+6 dB) at the top.
  // A value of 1 lands at about 0.91.
  return std::clamp((std::log10(v) - 0.3f) / 3.3f + 1.0f, 0.0f, 1.0f);
}

// Zoom and origin are not applied: m_rect is taken as pixels, which fits DrawSeqTrackControls with
// its zoom of 1 and origin of 0.
void CGOSeqTrackMeter::Draw(Graphics* g, float, PointF) {
  if (!g || !m_visible) return;
  const RectF inner(m_rect.X + 1, m_rect.Y + 1, m_rect.Width - 2, m_rect.Height - 2);
  FillRect(g, UiColour(kMeterBackground), inner);
  if (m_value > 0) {
    const float p = Scale(m_value);
    const float h = p * (m_rect.Height - 2);
    if (h > 0) {
      // A vertical gradient over the whole inner height with the stops red, yellow, green,
      // green, painted row by row over the filled part.
      const ARGB colours[4] = {UiColour(kMeterRed), UiColour(kMeterYellow), UiColour(kMeterGreen), UiColour(kMeterGreen)};
      // Stops count from the top while Scale counts from the bottom, hence the 1 minus. On the
      // logarithmic scale yellow sits at about 0.13 and green begins at about 0.21.
      const float stops[4] = {0.0f, m_logarithmic ? 1 - Scale(0.75f) : 0.25f, m_logarithmic ? 1 - Scale(0.4f) : 0.6f,
                              1.0f};
      const float top = inner.Y + inner.Height - h;
      for (float y = std::floor(top); y < inner.Y + inner.Height; y += 1.0f) {
        // The topmost row may be filled in part, so it is cut to the true level instead of a whole
        // pixel.
        const float row0 = std::max(y, top), row1 = std::min(y + 1.0f, inner.Y + inner.Height);
        if (row1 <= row0) continue;
        // The colour depends on the row's place in the whole meter, not in the filled part, so a
        // rising level uncovers red instead of stretching the gradient.
        const float t = std::clamp(((row0 + row1) / 2 - inner.Y) / inner.Height, 0.0f, 1.0f);
        // Finds the pair of stops around t; k ends at 2 at most, which keeps k + 1 inside the
        // arrays.
        int k = 0;
        while (k < 2 && t > stops[k + 1]) ++k;
        const float span = stops[k + 1] - stops[k];
        FillRect(g, LerpArgb(colours[k], colours[k + 1], span > 0 ? (t - stops[k]) / span : 0.0f),
                 RectF(inner.X, row0, inner.Width, row1 - row0));
      }
    }
  }
  Pen margin(UiColour(kMeterMargin), 1.0f);
  // Marks the level 1.0, about a tenth below the top on the logarithmic scale and right at the top
  // on the linear one.
  const float y = inner.Y + inner.Height - Scale(1.0f) * inner.Height;
  g->DrawLine(&margin, inner.X, y, inner.X + inner.Width, y);
  Pen border(UiColour(kMeterBorder), 1.0f);
  g->DrawRectangle(&border, RectF(m_rect.X, m_rect.Y, m_rect.Width - 1, m_rect.Height - 1));
}

// --- controls ---

CGOSeqTrackControls::CGOSeqTrackControls(ISeqIO* io) : m_io(io), m_title(io) {
  const int kind = io && io->GetTrack() ? io->GetTrack()->GetKind() : 0;
  // An io without a track counts as kind 0 and gets the wide layout with the meter.
  m_meter = kind == 0;
  if (kind == 1)
    m_value = std::make_unique<CGOSeqTrackLed>();
  else if (kind == 2)
    m_value = std::make_unique<CGOSeqTrackKnob>();
  else
    m_value = std::make_unique<CGOSeqTrackMeter>(true);
}

bool CGOSeqTrackControls::SetRect(const RectF& r) {
  const bool same = r.X == m_rect.X && r.Y == m_rect.Y && r.Width == m_rect.Width && r.Height == m_rect.Height;
  // The children were laid out for this rectangle before, so their SetRect calls can be left out.
  if (same) return false;
  CGraphicsObj::SetRect(r);
  bool changed = true;
  if (m_meter) {
    // In a strip 200 wide starting at 0 the title covers 5 to 174 and the meter 179 to 195,
    // leaving a gap of 5 on either side of the meter.
    changed |= m_value->SetRect(RectF(r.X + r.Width - 21, r.Y + 3, 16, r.Height - 6));
    const float th = std::min(16.0f, r.Height - 6);
    changed |= m_title.SetRect(RectF(r.X + 5, std::min(r.Y + r.Height - th, r.Y + 3), r.Width - 31, th));
  } else {
    // The LED and the knob share a fixed square of 18, whatever the height of the strip.
    changed |= m_value->SetRect(RectF(r.X + r.Width - 22, r.Y + 2, 18, 18));
    const float th = std::min(16.0f, r.Height - 4);
    changed |= m_title.SetRect(RectF(r.X + 5, std::min(r.Y + r.Height - th, r.Y + 2), r.Width - 31, th));
  }
  return changed;
}

// Leaves out the value item; DrawSeqTrackControls updates and draws it afterwards.
void CGOSeqTrackControls::Draw(Graphics* g, float zoom, PointF origin) {
  if (!g || !m_visible) return;
  const RectF box = Moved(m_rect, zoom, origin);
  auto* track = m_io ? static_cast<CSeqTrackBase*>(m_io->GetTrack()) : nullptr;
  FillRect(g, UiColour(track && track->IsSelected() ? kControlsSelectedBackground : kControlsBackground), box);
  Pen right(UiColour(kControlsBorderRight), 1.0f), bottom(UiColour(kControlsBorderBottom), 1.0f);
  g->DrawLine(&right, box.X + box.Width - 1, box.Y, box.X + box.Width - 1, box.Y + box.Height);
  g->DrawLine(&bottom, box.X, box.Y + box.Height - 1, box.X + box.Width, box.Y + box.Height - 1);
  if (m_title.IsVisible()) m_title.Draw(g, zoom, origin);
  if (track && !track->IsAudible()) FillRect(g, UiColour(kControlsMuteOverlay), box);
}

CGraphicsObj* CGOSeqTrackControls::HitTest(PointF point) {
  // The order sets the priority: the value item, then a title button, and the strip itself for the
  // rest of its area.
  if (CGraphicsObj* hit = m_value->HitTest(point)) return hit;
  if (CGraphicsObj* hit = m_title.HitTest(point)) return hit;
  return m_visible && Contains(m_rect, point) ? this : nullptr;
}

void DrawSeqTrackControls(Graphics* g, CGOSeqTrackControls& controls, ISeqIO* io) {
  controls.Draw(g, 1.0f, PointF(0, 0));
  if (CGOSeqTrackValue* value = controls.GetValueItem()) {
    // The value goes in just before the drawing, and on top of the mute overlay, so the level of a
    // muted track is not dimmed.
    value->SetValue(io ? io->GetDisplayValue() : 0.0f);
    value->Draw(g, 1.0f, PointF(0, 0));
  }
}

void DrawSeqTrackLane(Graphics* g, CSeqTrackBase& track, const SeqView& view, const RectF& lane, double lastBeat,
                      int beatsPerBar) {
  if (!g) return;
  const std::array<ARGB, 5> colours = SeqTrackColours(track.IsSelected());
  FillRect(g, colours[0], lane);
  // Keeps the remainder below from dividing by zero when there are no beats per bar.
  const int bar = std::max(1, beatsPerBar);
  // Starts at the first whole beat in view: a firstBeat of 2.5 starts at 3, a negative one at 0.
  for (int beat = std::max(0, static_cast<int>(std::ceil(view.firstBeat))); beat <= static_cast<int>(lastBeat); ++beat) {
    // With four beats per bar, beats 0, 4 and 8 take the bar colour and the others the beat
    // colour.
    Pen grid(colours[beat % bar == 0 ? 2 : 3], 1.0f);
    // With left 100, firstBeat 2 and 20 pixels per beat, beat 5 is drawn at 160.
    const float x = view.left + static_cast<float>((beat - view.firstBeat) * view.pixelsPerBeat);
    g->DrawLine(&grid, x, lane.Y, x, lane.Y + lane.Height - 1);
  }
  Pen bottom(colours[1], 1.0f);
  g->DrawLine(&bottom, lane.X, lane.Y + lane.Height - 1, lane.X + lane.Width, lane.Y + lane.Height - 1);
  // The order matters: clips cover the grid, the recording covers the clips, and the overlay of an
  // inaudible track has to come last to dim them all.
  for (CSeqClip* clip : track.GetClips()) DrawSeqClip(g, *clip, view, lane, lane);
  DrawSeqRecording(g, track, view, lane, lane);
  if (!track.IsAudible()) FillRect(g, colours[4], lane);
}

// --- clips ---

RectF SeqClipScreenRect(const CSeqClip& clip, const SeqView& view, const RectF& lane) {
  const double x = (clip.GetStart() - view.firstBeat) * view.pixelsPerBeat + view.left;
  const double width = clip.GetLengthInBeats(0) * view.pixelsPerBeat;
  // Leaves one pixel free above and three below: in a lane 60 high the clip runs from 1 to 57.
  return RectF(static_cast<float>(x), lane.Y + 1, static_cast<float>(width), lane.Height - 4);
}

void DrawSeqClip(Graphics* g, CSeqClip& clip, const SeqView& view, const RectF& lane, const RectF& area) {
  if (!g) return;
  CSmoothingOnScope smoothing(g, true);
  const std::array<ARGB, 7> c = SeqClipColours(clip.m_colourIndex, clip.m_selected);
  const RectF r = SeqClipScreenRect(clip, view, lane);
  // Written as negations so that a NaN size is refused along with zero and negative ones.
  if (!(r.Width > 0) || !(r.Height > 0)) return;
  // A radius of at most a quarter of the shorter side keeps narrow clips in shape: a clip 8 wide
  // gets 2 or less.
  const float corner = std::min(GetUiStyle(kClipCorner).GetNumber(), std::min(r.Width, r.Height) * 0.25f);
  GraphicsPath path;
  AddRoundRectToPath(&path, r, corner);
  SolidBrush background(c[0]);
  g->FillPath(&background, &path);
  // The saved state brings back the old clip region before the border is drawn; otherwise the
  // path's own region would cut off the outer half of the border.
  const GraphicsState state = g->Save();
  g->SetClip(&path, CombineModeIntersect);
  // Clips 42 pixels high or less give all their height to the content.
  const float title = r.Height > 42 ? kTitleBar : 0.0f;
  if (title > 0) {
    FillRect(g, c[4], RectF(r.X, r.Y, r.Width, title));
    std::unique_ptr<Font> font(CreateEditorFont(58, 10));
    DrawTextInRect(g, RectF(r.X + 3, r.Y, r.Width - 6, title), clip.m_name, font.get(), c[5], StringAlignmentNear,
                   StringAlignmentCenter, false);
    Pen separator(c[6], 1.0f);
    g->DrawLine(&separator, r.X, r.Y + title, r.X + r.Width, r.Y + title);
  }
  // A clip that is still recording shows its background, title and border without a content image.
  if (!clip.IsRecording()) {
    // The content box: below the title, within the track's visible clip area, in whole pixels.
    const float x0 = std::max(r.X, area.X), x1 = std::min(r.X + r.Width, area.X + area.Width);
    const float y0 = std::max(r.Y + title, area.Y), y1 = std::min(r.Y + r.Height, area.Y + area.Height);
    // The edges are rounded and the width follows from them, which gives the image whole-pixel
    // dimensions and keeps the box on the rounded visible edges.
    const RectF box(std::round(x0), std::round(y0), std::round(x1) - std::round(x0), std::round(y1) - std::round(y0));
    if (box.Width > 0 && box.Height > 0) {
      // Converts the box's left edge to beats inside the medium. For a clip that starts at beat 4
      // with offset 1, a box that begins at beat 6 gives 3.
      const double from = std::max(0.0, (box.X - view.left) / view.pixelsPerBeat + view.firstBeat + clip.GetOffset() -
                                            clip.GetStart());
      const double to = from + box.Width / view.pixelsPerBeat;
      if (Bitmap* image = RenderSeqClipImage(clip, from, to, static_cast<int>(box.Width), static_cast<int>(box.Height))) {
        // Intersecting keeps the rounded outline in force, so the image cannot spill over the
        // corners.
        g->SetClip(box, CombineModeIntersect);
        g->DrawImage(image, box.X, box.Y);
      }
    }
  }
  g->Restore(state);
  Pen border(c[3], 1.0f);
  g->DrawPath(&border, &path);
}

namespace {

std::unique_ptr<Bitmap> NewImage(int w, int h) { return std::make_unique<Bitmap>(w, h, PixelFormat32bppPARGB); }

// Draws the points as one line and takes in a neighbour on each side of the range where there is
// one, so that the line runs on to the image's edges.
std::unique_ptr<Bitmap> AutomationImage(const CSeqSharedFloat& medium, double from, double to, int w, int h,
                                        ARGB colour) {
  const auto& pts = medium.GetPoints();
  if (pts.empty()) return nullptr;
  auto first = pts.upper_bound(from);  // the last point before from, else the first at or after it
  // Both branches step back, so the start is the last point at or before from. With points at 0, 2
  // and 4, a from of 2 or of 3 starts at 2.
  if (first != pts.begin() && std::prev(first)->first < from) --first;
  else if (first != pts.begin() && std::prev(first)->first == from) --first;
  auto last = pts.upper_bound(to);  // the first point after to, included
  // The loop below stops short of last, so one step more takes in the point after to.
  if (last != pts.end()) ++last;
  std::vector<PointF> line;
  for (auto it = first; it != last; ++it)
    line.emplace_back(static_cast<float>(w / (to - from) * (it->first - from)), static_cast<float>((1 - it->second) * h));
  if (line.empty()) return nullptr;
  auto image = NewImage(w, h);
  Graphics g(image.get());
  CSmoothingOnScope smoothing(&g, true);
  Pen pen(colour, 2.0f);
  // DrawLines needs at least two points; a single one leaves the image transparent.
  if (line.size() > 1) g.DrawLines(&pen, line.data(), static_cast<INT>(line.size()));
  return image;
}

std::unique_ptr<Bitmap> MidiImage(const CMidiBuffer& buffer, double from, double to, int w, int h, ARGB colour) {
  if (buffer.GetEntries().empty()) return nullptr;
  auto image = NewImage(w, h);
  Graphics g(image.get());
  SolidBrush brush(colour);
  // Note rectangles come as fractions of the buffer, so they are multiplied by its length to get
  // beats and by ppb to get pixels.
  const double ppb = w / (to - from), length = buffer.GetLength();
  for (const CMidiBuffer::CEntry* e : buffer.GetEntries()) {
    // Stopping here relies on the entries being in time order.
    if (e->m_time > to) break;
    // Skips entries without a partner and pairs that are over by the start of the range; a note
    // that began earlier but still sounds is kept.
    if (!e->m_partner || e->m_partner->m_time <= from) continue;
    const CMidiBuffer::NoteRect n = buffer.GetNoteRect(*e);
    if (n.width == 0 && n.height == 0) continue;
    // At length 8, 10 pixels per beat and from 1, a note at x 0.25 starts at pixel 10. Rounding
    // the size up keeps short notes visible, and the 6 taken from the height leaves 3 rows free at
    // the top and bottom.
    g.FillRectangle(&brush, RectF(static_cast<float>(std::floor(n.x * length * ppb - from * ppb)),
                                  std::floor(n.y * (h - 6)) + 3, static_cast<float>(std::ceil(n.width * length * ppb)),
                                  std::ceil(n.height * (h - 6))));
  }
  return image;
}

// Collects the highest and lowest sample for each pixel column and fills the area between them.
// The arguments from and to are beats, which spb turns into frames.
std::unique_ptr<Bitmap> WaveImage(const CSeqSharedWave& wave, double spb, double from, double to, int w, int h,
                                  ARGB main, ARGB secondary) {
  const uint32_t frames = wave.GetFrameCount();
  if (frames == 0 || !(spb > 0)) return nullptr;
  // Two columns are the minimum: with one, w - 1 would make q zero and the step below would divide
  // by it.
  w = w < 3 ? 2 : w;
  h = h < 2 ? 1 : h;
  int64_t first = std::llround(spb * from);
  const int64_t last = std::llround(spb * to);
  // A range of one frame or less has no spacing between frames: every frame is one column.
  const double q = last - first - 1 > 0 ? (w - 1) / static_cast<double>(last - first - 1) : 1.0;
  // Reads about 24 frames per column however far the view is zoomed out. At 960 frames per column
  // the step is about 40, so a peak between two steps may not show.
  const int64_t step = std::max<int64_t>(1, static_cast<int64_t>(1.0 / (q * 24)));
  // Starting on a multiple of the step samples the same frames while the view scrolls, so the
  // outline does not flicker. With step 40, frame 1003 becomes 1000.
  if (step > 1) first -= first % step;
  // Up to four channels share one outline.
  const uint32_t channels = std::min<uint32_t>(wave.GetChannels() & 0xFFFF, 4);
  std::vector<float> top(static_cast<size_t>(w), 0.0f), bottom(static_cast<size_t>(w), 0.0f);
  // When zoomed in, frames lie several columns apart; the columns between stay unmarked and the
  // polygon bridges them with straight lines.
  std::vector<char> filled(static_cast<size_t>(w), 0);
  for (int64_t f = first; f < last; f += step) {
    if (f < 0) continue;
    if (f >= frames) break;
    const int64_t column = std::llround((f - first) * q);
    if (column >= w) break;
    const size_t c = static_cast<size_t>(column);
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const float v = wave.Sample(static_cast<uint32_t>(f), ch);
      // The first sample replaces the initial 0; otherwise a column with samples from 0.2 to 0.5
      // would be drawn down to 0.
      if (!filled[c]) {
        top[c] = bottom[c] = v;
        filled[c] = 1;
      }
      top[c] = std::max(top[c], v);
      bottom[c] = std::min(bottom[c], v);
    }
  }
  auto image = NewImage(w, h);
  Graphics g(image.get());
  Pen middle(secondary, 1.0f);
  // The line marks the zero level and is drawn first, so the wave covers it.
  g.DrawLine(&middle, 0, h / 2, w, h / 2);
  std::vector<PointF> polygon;
  const float half = h / 2.0f;
  // Goes right along the highest values and back left along the lowest, which makes one closed
  // outline. Sample 1 is at y 0, 0 in the middle and -1 at y h.
  for (int x = 0; x < w; ++x)
    if (filled[size_t(x)]) polygon.emplace_back(static_cast<float>(x), half - half * top[size_t(x)]);
  for (int x = w - 1; x >= 0; --x)
    if (filled[size_t(x)]) polygon.emplace_back(static_cast<float>(x), half - half * bottom[size_t(x)]);
  // Each marked column adds two points, so this leaves out just the case of no frame in range.
  if (polygon.size() >= 2) {
    SolidBrush fill(main);
    g.FillPolygon(&fill, polygon.data(), static_cast<INT>(polygon.size()));
  }
  return image;
}

}  // namespace

// The clip's cache keeps ownership of the bitmap, so the pointer holds until the cache is next
// replaced or cleared; callers draw it at once and must not delete it.
Bitmap* RenderSeqClipImage(CSeqClip& clip, double from, double to, int w, int h) {
  const std::array<ARGB, 7> c = SeqClipColours(clip.m_colourIndex, clip.m_selected);
  CSeqClipImage& cache = clip.ImageCache();
  // Compares the two foreground colours alone because the image contains no others. The medium's
  // content is not compared, so a changed medium needs its cached bitmap dropped by other means.
  if (cache.bitmap && (cache.width != w || cache.height != h ||
                       cache.from != from || cache.to != to || cache.colours[1] != c[1] || cache.colours[2] != c[2]))
    cache.bitmap.reset();
  if (cache.bitmap) return cache.bitmap.get();
  // An empty range would make the image functions divide by zero; the negated test stops NaN as
  // well.
  if (w <= 0 || h <= 0 || !(from < to) || !clip.GetMedia()) return nullptr;
  std::unique_ptr<Bitmap> image;
  if (const auto* points = dynamic_cast<const CSeqSharedFloat*>(clip.GetMedia())) {
    image = AutomationImage(*points, from, to, w, h, c[1]);
  } else if (const auto* midi = dynamic_cast<const CSeqSharedMidi*>(clip.GetMedia())) {
    if (midi->GetBuffer()) image = MidiImage(*midi->GetBuffer(), from, to, w, h, c[1]);
  } else if (const auto* wave = dynamic_cast<const CSeqSharedWave*>(clip.GetMedia())) {
    // The wave is stored in frames, so without a sequencer to give the samples per beat it cannot
    // be placed.
    if (CSequencer* seq = clip.GetSequencer()) image = WaveImage(*wave, seq->GetSamplesPerBeat(), from, to, w, h, c[1], c[2]);
  }
  // A failure is not cached, so the next draw tries again.
  if (!image) return nullptr;
  cache.bitmap = std::move(image);
  // Stores the size asked for, even where WaveImage made its image wider, so that the same request
  // finds it again.
  cache.width = w;
  cache.height = h;
  cache.from = from;
  cache.to = to;
  cache.colours = c;
  return cache.bitmap.get();
}

void DrawSeqRecording(Graphics* g, CSeqTrackBase& track, const SeqView& view, const RectF& lane, const RectF& area) {
  CSequencer* seq = track.GetSequencer();
  if (!seq) return;
  // The lock is held until the clip is drawn, not just while it is looked up, so code that takes
  // the same lock cannot change the recording in between.
  CSingleLock lock(&seq->GetLock(), TRUE);
  CSeqClip* clip = track.GetRecordingClip();
  if (!clip) return;
  // An automation recording shows once it has some length, the other kinds once their clip has a
  // medium.
  const bool draw = track.GetKind() == 2 ? clip->GetLengthInBeats(0) > 0 : !clip->HasNoMedia();
  if (draw) DrawSeqClip(g, *clip, view, lane, area);
}
