/*
 * Shows a sequencer's tracks in two panes: headers with mute, solo and arm buttons on the left,
 * the time line and lanes on the right. Both take the track list from the window and place row i
 * at the same height, so headers and lanes line up. Clicks select the window's current track or
 * toggle a track's flag, and both panes are then laid out again; a timer follows values and
 * playhead. Tracks are held as plain pointers, so ForgetSeqIO and OnSequencerDeleted must be
 * called when a track or the sequencer goes.
 */
#include "editor/sequencer/SeqEditorWnd.h"

#include <algorithm>
#include <cmath>

#include "components/media/sequencer/SeqDrawing.h"
#include "components/media/sequencer/SeqTrack.h"
#include "engine/EnginePhases.h"
#include "engine/EngineSchematic.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "look/UiStyleIds.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {


void Fill(Gdiplus::Graphics* g, ARGB colour, const RectF& r) {
  Gdiplus::SolidBrush brush(colour);
  g->FillRectangle(&brush, r);
}

void Line(Gdiplus::Graphics* g, ARGB colour, float x1, float y1, float x2, float y2) {
  Gdiplus::Pen pen(colour, 1.0f);
  g->DrawLine(&pen, x1, y1, x2, y2);
}

// A marker's arrow in the time line: a triangle pointing down onto the lanes at x.
void Arrow(Gdiplus::Graphics* g, ARGB colour, float x, float bottom) {
  const PointF points[3] = {PointF(x - 5, bottom - 8), PointF(x + 5, bottom - 8), PointF(x, bottom)};
  Gdiplus::SolidBrush brush(colour);
  g->FillPolygon(&brush, points, 3);
}

CSeqTrackBase* TrackOf(ISeqIO* io) { return io ? static_cast<CSeqTrackBase*>(io->GetTrack()) : nullptr; }

// Mouse positions count from the window's corner, drawing and hit tests from inside the padding;
// entry 0 is taken off x and entry 2 off y.
PointF InnerPoint(const CPaddedWnd& wnd, LPARAM lParam) {
  const auto padding = wnd.GetPadding();
  return PointF(static_cast<float>(GET_X_LPARAM(lParam) - padding[0]), static_cast<float>(GET_Y_LPARAM(lParam) - padding[2]));
}

// The track whose lane (below the time line) holds y, or null.
ISeqIO* TrackAtY(const std::vector<ISeqIO*>& tracks, float y) {
  const float row = (y - CSeqEditorWnd::kTimeLineHeight) / CSeqEditorWnd::kLaneHeight;
  // The negative test must come before the cast, which cuts towards zero: a row of -0.5, in the
  // time line, would otherwise become track 0.
  if (row < 0 || row >= static_cast<float>(tracks.size())) return nullptr;
  return tracks[static_cast<size_t>(row)];
}

// Indexed by a button's id minus 3604, so the order here must follow the ids of the header
// buttons.
constexpr CSeqTrackBase::Flag kButtonFlags[3] = {CSeqTrackBase::kFlagMute, CSeqTrackBase::kFlagSolo,
                                                 CSeqTrackBase::kFlagArm};

}  // namespace

// =============================================================================================
// The controls pane

CSeqControlsPane::~CSeqControlsPane() = default;

// Rebuilds the headers when the track list differs or when forced, and places them in any case,
// since the width may have changed. The result tells whether anything changed.
bool CSeqControlsPane::Layout(bool force) {
  const std::vector<ISeqIO*> tracks = m_owner.GetTracks();
  bool changed = force || tracks != m_tracks;
  if (changed) {
    m_tracks = tracks;
    m_controls.clear();
    // Header i belongs to track i; drawing, hit tests and value updates all index the two lists
    // together.
    for (ISeqIO* io : m_tracks) m_controls.push_back(std::make_unique<CGOSeqTrackControls>(io));
    // The pressed track has left the list, so its press ends and the mouse capture is given back.
    if (std::find(m_tracks.begin(), m_tracks.end(), m_pressedIo) == m_tracks.end()) Forget(m_pressedIo);
  }
  const float width = static_cast<float>(GetInnerRect().right);
  for (size_t i = 0; i < m_controls.size(); ++i) {
    const float y = CSeqEditorWnd::kTimeLineHeight + static_cast<float>(i) * CSeqEditorWnd::kLaneHeight;
    changed |= m_controls[i]->SetRect(RectF(0, y, width, CSeqEditorWnd::kLaneHeight));
  }
  return changed;
}

void CSeqControlsPane::DrawBackground(Gdiplus::Graphics* g, const CIntRect&) {
  const RECT inner = GetInnerRect();
  const float w = static_cast<float>(inner.right), h = static_cast<float>(inner.bottom);
  Fill(g, UiColour(UiStyleIds::ColorSequencerEditorBackground), RectF(0, 0, w, h));
  // The corner above the headers, beside the time line.
  const float t = CSeqEditorWnd::kTimeLineHeight;
  Fill(g, UiColour(UiStyleIds::ColorSequencerTimeLineSettingsBackground), RectF(0, 0, w, t));
  Line(g, UiColour(UiStyleIds::ColorSequencerTimeLineSettingsBorderTop), 0, 0, w, 0);
  Line(g, UiColour(UiStyleIds::ColorSequencerTimeLineSettingsBorderBottom), 0, t - 1, w, t - 1);
  Line(g, UiColour(UiStyleIds::ColorSequencerTimeLineSettingsBorderRight), w - 1, 0, w - 1, t);
  for (size_t i = 0; i < m_controls.size(); ++i) DrawSeqTrackControls(g, *m_controls[i], m_tracks[i]);
}

CGOSeqTrackControls* CSeqControlsPane::ControlsOf(ISeqIO* io) const {
  for (size_t i = 0; i < m_tracks.size(); ++i)
    if (m_tracks[i] == io) return m_controls[i].get();
  return nullptr;
}

bool CSeqControlsPane::UpdateValues() {
  bool changed = false;
  // Each header gets its new value even after an earlier one has changed; stopping at the first
  // change would leave later values stale.
  for (size_t i = 0; i < m_controls.size(); ++i)
    if (CGOSeqTrackValue* value = m_controls[i]->GetValueItem()) changed |= value->SetValue(m_tracks[i]->GetDisplayValue());
  return changed;
}

// Looks the button up anew from track and kind. A pointer kept from the press would dangle once
// Layout has rebuilt the headers.
CGraphicsObj* CSeqControlsPane::PressedButton() const {
  CGOSeqTrackControls* controls = ControlsOf(m_pressedIo);
  return controls && m_pressedKind >= 0 ? &controls->Title().Button(m_pressedKind) : nullptr;
}

// Ends the press if it belongs to this track and does nothing for another, so it can be called for
// whatever track goes away. The track is merely compared, not used.
void CSeqControlsPane::Forget(ISeqIO* io) {
  if (!io || io != m_pressedIo) return;
  if (CGOSeqTrackControls* controls = ControlsOf(io)) controls->Title().Button(m_pressedKind).m_pressed = false;
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at
  // once, and WindowProc would otherwise take it for a capture lost in mid-press.
  m_pressedIo = nullptr;
  m_pressedKind = -1;
  if (HasCapture()) ReleaseCapture();
}

void CSeqControlsPane::OnLButtonDown(PointF at) {
  for (size_t i = 0; i < m_controls.size(); ++i) {
    CGraphicsObj* hit = m_controls[i]->HitTest(at);
    if (!hit) continue;
    const int id = hit->GetId();
    // The three flag buttons: id 3605 gives kind 1, which is solo in kButtonFlags. A hit on
    // another part of the header makes its track the current one.
    if (id >= 3604 && id <= 3606) {
      m_pressedIo = m_tracks[i];
      m_pressedKind = id - 3604;
      static_cast<CGOSeqTrackButton*>(hit)->m_pressed = true;
      // With the capture, moves and the release reach this pane even when the pointer has left it,
      // so a press cannot stay stuck.
      SetCapture();
      InvalidateBuffers();
    } else {
      m_owner.SetCurrentTrack(m_tracks[i]);
    }
    return;
  }
}

void CSeqControlsPane::OnMouseDragAt(PointF point, UINT) {
  auto* button = static_cast<CGOSeqTrackButton*>(PressedButton());
  if (!button) return;
  // The button looks pressed just while the pointer is over it, but the press itself lasts until
  // the release: coming back over the button arms it again.
  const bool inside = button->HitTest(point) != nullptr;
  if (button->m_pressed == inside) return;
  button->m_pressed = inside;
  InvalidateBuffers();
}

void CSeqControlsPane::OnLButtonUp(PointF at) {
  // Button, track and kind are read before Forget, which resets the fields that PressedButton
  // looks them up by.
  auto* button = static_cast<CGOSeqTrackButton*>(PressedButton());
  ISeqIO* io = m_pressedIo;
  const int kind = m_pressedKind;
  Forget(io);
  if (!button) return;
  // A release outside the button cancels the click and leaves the flag as it was.
  if (button->HitTest(at))
    if (CSeqTrackBase* track = TrackOf(io)) track->SetFlag(kButtonFlags[kind], !button->IsChecked());
  // A solo or mute changes what every lane and header shows.
  m_owner.RelayoutPanes();
}

LRESULT CSeqControlsPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    if (message == WM_LBUTTONDOWN)
      OnLButtonDown(InnerPoint(*this, lParam));
    else
      OnLButtonUp(InnerPoint(*this, lParam));
    return 0;
  }
  // Here lParam is the window that gains the capture. When another window takes it in mid-press,
  // no button-up will arrive, so the press is dropped without toggling the flag.
  if (message == WM_CAPTURECHANGED && lParam != reinterpret_cast<LPARAM>(GetSafeHwnd()) && m_pressedIo) {
    Forget(m_pressedIo);
    InvalidateBuffers();
  }
  return CGraphicsControlWnd::WindowProc(message, wParam, lParam);
}

// =============================================================================================
// The lanes pane

bool CSeqLanesPane::Layout(bool force) { return force; }

void CSeqLanesPane::DrawTimeLine(Gdiplus::Graphics* g, float width, double lastBeat) {
  const float t = CSeqEditorWnd::kTimeLineHeight;
  Fill(g, UiColour(UiStyleIds::ColorSequencerTimeLineBackground), RectF(0, 0, width, t));
  Line(g, UiColour(UiStyleIds::ColorSequencerTimeLineBarBorderTop), 0, 0, width, 0);
  Line(g, UiColour(UiStyleIds::ColorSequencerTimeLineBarBorderBottom), 0, t - 1, width, t - 1);
  CSequencer* seq = m_owner.GetSequencer();
  // At least 1, since the loop takes the remainder by it and zero would crash; without a
  // sequencer, bars of four beats are drawn.
  const int bar = std::max(1, seq ? seq->GetBeatsPerBar() : 4);
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(57, 9.0f));
  for (int beat = 0; beat <= static_cast<int>(lastBeat); ++beat) {
    const float x = static_cast<float>(beat * CSeqEditorWnd::kPixelsPerBeat);
    // A bar's first beat gets a long tick and a number counted from 1: with four beats to the bar,
    // beat 0 shows 1 and beat 8 shows 3.
    if (beat % bar == 0) {
      Line(g, UiColour(UiStyleIds::ColorSequencerTimeLineBarTick), x, t / 2, x, t - 1);
      DrawTextAt(g, PointF(x + 3, 1), FormatString("%d", beat / bar + 1), font.get(),
                 UiColour(UiStyleIds::ColorSequencerTimeLineBarNumber), 0, 0);
    } else {
      Line(g, UiColour(UiStyleIds::ColorSequencerTimeLineBarSubTick), x, t - 5, x, t - 1);
    }
  }
}

// Paints from back to front: background, time line, lanes, loop markers, and the playhead last so
// that it stays visible over a marker at the same beat.
void CSeqLanesPane::DrawBackground(Gdiplus::Graphics* g, const CIntRect&) {
  const RECT inner = GetInnerRect();
  const float w = static_cast<float>(inner.right), h = static_cast<float>(inner.bottom);
  Fill(g, UiColour(UiStyleIds::ColorSequencerEditorBackground), RectF(0, 0, w, h));
  SeqView view;
  view.pixelsPerBeat = CSeqEditorWnd::kPixelsPerBeat;
  const double lastBeat = w / view.pixelsPerBeat;
  DrawTimeLine(g, w, lastBeat);
  const std::vector<ISeqIO*> tracks = m_owner.GetTracks();
  for (size_t i = 0; i < tracks.size(); ++i) {
    const RectF lane(0, CSeqEditorWnd::kTimeLineHeight + static_cast<float>(i) * CSeqEditorWnd::kLaneHeight, w,
                     CSeqEditorWnd::kLaneHeight);
    if (CSeqTrackBase* track = TrackOf(tracks[i])) DrawSeqTrackLane(g, *track, view, lane, lastBeat);
  }
  CSequencer* seq = m_owner.GetSequencer();
  if (!seq) return;
  const float t = CSeqEditorWnd::kTimeLineHeight;
  double start = 0, end = 0;
  // The range is used even when looping is off: its markers then appear in the disabled colours.
  // An empty or reversed range draws none.
  const bool loop = seq->GetLoopInBeats(start, end);
  if (end > start) {
    namespace Ids = UiStyleIds;
    const float x0 = static_cast<float>(start * view.pixelsPerBeat), x1 = static_cast<float>(end * view.pixelsPerBeat);
    Line(g, UiColour(loop ? Ids::ColorSequencerLoopStartLine : Ids::ColorSequencerLoopStartDisabledLine), x0, t, x0, h);
    Line(g, UiColour(loop ? Ids::ColorSequencerLoopEndLine : Ids::ColorSequencerLoopEndDisabledLine), x1, t, x1, h);
    Arrow(g, UiColour(loop ? Ids::ColorSequencerLoopStartArrow : Ids::ColorSequencerLoopStartDisabledArrow), x0, t - 1);
    Arrow(g, UiColour(loop ? Ids::ColorSequencerLoopEndArrow : Ids::ColorSequencerLoopEndDisabledArrow), x1, t - 1);
  }
  const float x = static_cast<float>(seq->GetPositionInBeats() * view.pixelsPerBeat);
  Line(g, UiColour(UiStyleIds::ColorSequencerPlayheadLine), x, t, x, h);
  Arrow(g, UiColour(UiStyleIds::ColorSequencerPlayheadArrow), x, t - 1);
}

LRESULT CSeqLanesPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    // A click in the time line or below the last lane finds no track and keeps the current one.
    if (ISeqIO* io = TrackAtY(m_owner.GetTracks(), InnerPoint(*this, lParam).Y)) m_owner.SetCurrentTrack(io);
    return 0;
  }
  return CGraphicsControlWnd::WindowProc(message, wParam, lParam);
}

// =============================================================================================
// The window

CSeqEditorWnd::CSeqEditorWnd(CSynth& synth)
    : m_synth(synth), m_sequencer(SequencerOf(synth)), m_controls(*this), m_lanes(*this) {
  // The sequencer now knows this window; the destructor takes the pointer back.
  if (m_sequencer) m_sequencer->SetWindow(this);
}

CSeqEditorWnd::~CSeqEditorWnd() {
  // The sequencer may meanwhile point to another window, whose registration must not be wiped.
  if (m_sequencer && m_sequencer->GetWindow() == this) m_sequencer->SetWindow(nullptr);
}

std::vector<ISeqIO*> CSeqEditorWnd::GetTracks() const {
  return m_sequencer ? m_sequencer->GetTracks() : std::vector<ISeqIO*>();
}

// The flag is tested first, so that the synth's phases are no longer asked once the sequencer has
// been deleted.
bool CSeqEditorWnd::IsClosing() const { return m_engineGone || PhasesOf(m_synth).IsClosing(); }

void CSeqEditorWnd::OnSequencerDeleted() {
  m_engineGone = true;
  // Must be null before the Layout call below, which asks GetTracks; a null sequencer gives it an
  // empty list instead of reading a deleted object.
  m_sequencer = nullptr;
  m_current = nullptr;
  m_controls.Layout(true);  // no tracks: the headers go, and a pressed button with them
  if (GetSafeHwnd()) {
    m_controls.InvalidateBuffers();
    m_lanes.InvalidateBuffers();
  }
}

void CSeqEditorWnd::ForgetSeqIO(ISeqIO* io) {
  // During closing the current track is dropped whichever track is reported, not just when it is
  // the same one.
  if (IsClosing() || m_current == io) m_current = nullptr;
  m_controls.Forget(io);
}

void CSeqEditorWnd::RelayoutPanes() {
  // Before creation and after destruction there is nothing to lay out; SetCurrentTrack then just
  // stores the track.
  if (!GetSafeHwnd()) return;
  m_controls.Relayout(true);
  m_lanes.Relayout(true);
}

void CSeqEditorWnd::SetCurrentTrack(ISeqIO* io) {
  if (m_current == io) return;
  m_current = io;
  RelayoutPanes();
}

constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT kFollowMs = 40;

int CSeqEditorWnd::OnCreate() {
  const RECT none{0, 0, 0, 0};
  // Returning -1 makes the creation of the whole window fail. The panes start with empty
  // rectangles and get their places in OnSize.
  if (!m_controls.Create(none, this, 0, true) || !m_lanes.Create(none, this, 0, true)) return -1;
  // Every 40 ms, so values and playhead are checked up to 25 times a second.
  SetTimer(kFollowTimer, kFollowMs);
  return 0;
}

void CSeqEditorWnd::OnTimer(UINT_PTR id) {
  if (id != kFollowTimer || !m_sequencer) return;
  if (m_controls.UpdateValues()) m_controls.InvalidateBuffers();
  const double position = m_sequencer->GetPositionInBeats();
  // The lanes are redrawn when the position has moved since the last tick, so a sequencer standing
  // still costs no painting.
  if (position != m_drawnPosition) {
    m_drawnPosition = position;
    m_lanes.InvalidateBuffers();
  }
}

void CSeqEditorWnd::OnDestroy() {
  if (m_controls.GetSafeHwnd()) m_controls.DestroyWindow();
  if (m_lanes.GetSafeHwnd()) m_lanes.DestroyWindow();
}

void CSeqEditorWnd::OnSize(UINT, int cx, int cy) {
  // In a window narrower than the header, the header takes the full width and the lanes get 0, so
  // neither pane receives a negative size.
  const int header = std::min(kHeaderWidth, std::max(0, cx));
  m_controls.MoveWindow(0, 0, header, cy);
  const int lanes = header + kSplitterWidth;
  m_lanes.MoveWindow(lanes, 0, std::max(0, cx - lanes), cy);
}

// Fills the strip that OnSize leaves free between the panes. OnPaint and Capture share it, so a
// picture shows the same strip as the screen.
void CSeqEditorWnd::PaintSplitter(Gdiplus::Graphics* g) {
  RECT client;
  GetClientRect(&client);
  Fill(g, UiColour(UiStyleIds::ColorSequencerSplitter),
       RectF(static_cast<float>(kHeaderWidth), 0, static_cast<float>(kSplitterWidth), static_cast<float>(client.bottom)));
}

void CSeqEditorWnd::OnPaint() {
  CPaintDC dc(this);
  if (Gdiplus::Graphics* g = dc.GetGraphics()) PaintSplitter(g);
}

// Draws splitter and panes into a new bitmap, which the caller must delete; null when the client
// area is empty.
Gdiplus::Bitmap* CSeqEditorWnd::Capture() {
  RECT client;
  GetClientRect(&client);
  if (client.right <= 0 || client.bottom <= 0) return nullptr;
  auto* picture = new Gdiplus::Bitmap(client.right, client.bottom, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(picture);
  PaintSplitter(&g);
  for (CGraphicsControlWnd* pane : {static_cast<CGraphicsControlWnd*>(&m_controls), static_cast<CGraphicsControlWnd*>(&m_lanes)}) {
    RECT place;
    pane->GetWindowRect(&place);
    // Without the reset, the second pane would be shifted by the first pane's offset as well as
    // its own.
    g.ResetTransform();
    g.TranslateTransform(static_cast<float>(place.left), static_cast<float>(place.top));
    pane->DrawItems(&g, false);
  }
  return picture;
}
