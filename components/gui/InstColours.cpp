// Colours: the colour component with its swatch and alpha slider, and the channel converters.
#include "components/gui/InstColours.h"

#include <algorithm>
#include <optional>

#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "look/DrawingHelpers.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "platform/Archive.h"
#include "platform/ColourDialog.h"
#include "platform/Resources.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {
// The hints of the swatch and of the alpha slider.
constexpr UINT kSwatchHint = 31790;
constexpr UINT kAlphaHint = 31791;
// The checkerboard behind the swatch: the large-checkerboard hatch.
constexpr int kLargeCheckerboard = 50;
// Alpha steps per grid unit of horizontal drag.
constexpr float kAlphaPerUnit = 40.0f;

// Both tests take a point in grid units from the component's top left corner and leave out the
// right and bottom edges. The swatch test matches the drawn swatch; the slider test reaches beyond
// the drawn track, which runs from 0.75 to 4.25, so that the marker is easier to grab at its ends.
bool InSwatch(PointF q) { return q.X >= 1.375f && q.X < 3.625f && q.Y >= 2.0f && q.Y < 4.0f; }
bool InSlider(PointF q) { return q.X >= 0.375f && q.X < 4.625f && q.Y >= 4.5f && q.Y < 5.75f; }

// Answers null both for an unlinked input and for a source without a colour; each caller picks its
// own substitute.
const ARGB* InColour(const CInst& c, DWORD id) {
  CConnectorIn* in = c.GetInput(0);
  return in ? in->GetColour(id) : nullptr;
}
}  // namespace

// Draws only while the module that holds this component is the one shown in the session.
void CInstColor::RedrawIfCurrent() {
  if (m_synth && m_parent && SessionOf(*m_synth).GetCurrentModule() == m_parent) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
}

// The colour is stored before the trigger is sent, because receivers pull it back through
// R2L_GetColor.
void CInstColor::L2R_TriggerId(DWORD triggerId, WORD) {
  const ARGB* pulled = InColour(*this, triggerId);
  m_colour = pulled ? *pulled : 0xFF000000u;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
  RedrawIfCurrent();
}

void CInstColor::OnEditorOutput(DWORD triggerId, int) {
  if (!m_editor) return;
  if (const ARGB* edited = m_editor->R2L_GetColor(triggerId, 0)) m_colour = *edited;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
  RedrawIfCurrent();
}

// Null or data of another type is ignored. Output 0 is told here, but no redraw is asked for;
// OnMouse does that itself after pushing a change.
void CInstColor::SetData(CStateData* data) {
  const auto* colour = dynamic_cast<const CColorEditStateData*>(data);
  if (!colour) return;
  m_colour = colour->m_colour;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstColor::DrawContents(Gdiplus::Graphics* g, PointF p, float z) {
  if (!g) return;
  const RectF swatch = ScaleRectF(RectF(p.X + 1.375f, p.Y + 2.0f, 2.25f, 2.0f), z, true);
  const Gdiplus::HatchBrush checkers(kLargeCheckerboard, 0xFFC8C8C8u, 0xFFFFFFFFu);
  // The checkerboard is one pixel smaller on each side than the colour drawn over it, so it does
  // not show around the edge. It shows through as soon as alpha is below 255.
  FillRoundRect(g, &checkers, RectF(swatch.X + 1, swatch.Y + 1, swatch.Width - 2, swatch.Height - 2), z, z, z, z);
  const Gdiplus::SolidBrush fill(m_colour);
  FillRoundRect(g, &fill, swatch, z, z, z, z);
  const RectF track = ScaleRectF(RectF(p.X + 0.75f, p.Y + 4.75f, 3.5f, 0.75f), z, true);
  const Gdiplus::Pen line(GetSchematicStyle(StyleIds::ColorColorPickerAlphaTrack).GetColour(), z * 0.125f);
  g->DrawLine(&line, track.X, track.Y, track.X + track.Width, track.Y);
  // The tip of the marker runs from the left end of the track at alpha 0 to the right end at 255.
  // On a track 28 pixels wide, alpha 51 puts it 51 / 255 * 28 = 5.6 pixels from the left.
  const float m = static_cast<float>(m_colour >> 24) / 255.0f * track.Width + track.X;
  const PointF marker[3] = {PointF(m, track.Y + z * 0.125f), PointF(m + z * 0.375f, track.Y + z * 0.875f),
                            PointF(m - z * 0.375f, track.Y + z * 0.875f)};
  const Gdiplus::SolidBrush handle(GetSchematicStyle(StyleIds::ColorColorPickerAlphaHandle).GetColour());
  g->FillPolygon(&handle, marker, 3);
}

// The answer points to a member that the next hit overwrites, so the caller does not own it.
CMousePositionInfo* CInstColor::GetItemAt(PointF q) {
  if (!InSwatch(q) && !InSlider(q)) return nullptr;
  m_itemAt.m_cursor = -1;
  m_itemAt.m_hint = wb::LoadStringResource(InSwatch(q) ? kSwatchHint : kAlphaHint);
  return &m_itemAt;
}

void CInstColor::OnMouse(CGuiMouseEvent* event) {
  if (!event) return;
  const PointF q(event->m_x - m_x, event->m_y - m_y);
  // During a drag the hit tests are skipped, so the pointer may leave the slider; events other
  // than a captured move or release are swallowed.
  if (m_dragging) {
    if (event->m_kind == CGuiMouseEvent::LeftUpCaptured) {
      m_dragging = false;
      if (m_synth) SessionOf(*m_synth).ReleaseMouseCapture();
      const ARGB dragged = m_colour;
      // The colour from before the drag is put back first, so that GetData reports it as the old
      // state while the undo step is made. Otherwise the moves, which wrote m_colour directly,
      // would hide the starting value.
      m_colour = m_dragStartColour;
      PushDataChangeUndo(new CColorEditStateData(dragged));
      RedrawIfCurrent();
    } else if (event->m_kind == CGuiMouseEvent::MoveCaptured) {
      const int start = static_cast<int>(m_dragStartColour >> 24);
      // Counted from the press and not from the last move, so truncation does not add up. From
      // alpha 100, a drag of 1.5 units right gives 100 + 60 = 160; one of 4 units would give 260
      // and stops at 255.
      const int alpha = std::clamp(start + static_cast<int>((q.X - m_dragStart.X) * kAlphaPerUnit), 0, 255);
      m_colour = static_cast<ARGB>(alpha) << 24 | (m_dragStartColour & 0x00FFFFFFu);
      RedrawIfCurrent();
    }
    return;
  }
  if (event->m_kind != CGuiMouseEvent::LeftDown) return;
  if (InSwatch(q)) {
    // The colour dialog's red, green and blue with the current alpha, as one undoable change.
    if (const std::optional<ARGB> chosen = wb::ChooseColour(m_colour)) {
      // The two values are joined by an or, which relies on the chosen colour having a zero top
      // byte.
      PushDataChangeUndo(new CColorEditStateData((m_colour & 0xFF000000u) | *chosen));
      RedrawIfCurrent();
    }
  } else if (InSlider(q)) {
    // With the mouse captured, the moves and the release arrive as the captured kinds that the
    // drag branch waits for. The point and colour saved here are the base for each later step.
    if (m_synth) SessionOf(*m_synth).CaptureMouse();
    m_dragStart = q;
    m_dragStartColour = m_colour;
    m_dragging = true;
  }
}

// One byte per channel after the property record; the order must stay the same as in SaveData.
void CInstColor::LoadData(CArchive& ar, int fileVersion) {
  LoadPropertyRecord(ar, fileVersion);
  BYTE a = 0, r = 0, g = 0, b = 0;
  ar >> a >> r >> g >> b;
  // Each byte is widened to the unsigned colour type before the shift, as an alpha of 128 or more
  // shifted by 24 would not fit a signed int.
  m_colour = ARGB{a} << 24 | ARGB{r} << 16 | ARGB{g} << 8 | ARGB{b};
}

void CInstColor::SaveData(CArchive& ar) {
  SavePropertyRecord(ar);
  ar << static_cast<BYTE>(m_colour >> 24) << static_cast<BYTE>(m_colour >> 16) << static_cast<BYTE>(m_colour >> 8)
     << static_cast<BYTE>(m_colour);
}

ARGB* CInstColorFromARGB::R2L_GetColor(DWORD id, WORD) {
  // The value is masked, not limited: 256 becomes 0 and -1 becomes 255.
  const auto byte = [&](int i) { return static_cast<ARGB>(InInt(i, id)) & 0xFFu; };
  m_result = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  return &m_result;
}

ARGB* CInstColorFromAHSV::R2L_GetColor(DWORD id, WORD) {
  const int alpha = InInt(0, id), hue = InInt(1, id), saturation = InInt(2, id);
  // The result is kept in a member so that the returned pointer outlives the call. AhsvToArgb
  // takes alpha last, while the inputs have it first.
  m_result = AhsvToArgb(static_cast<float>(hue), saturation, InInt(3, id), alpha);
  return &m_result;
}

int CInstColorToARGB::R2L_GetInt(DWORD id, WORD outIndex) {
  const ARGB* c = InColour(*this, id);
  // An index above 3 would make the shift count below negative, so it is answered with 0.
  if (!c || outIndex > 3) return 0;
  // Output 0 shifts by 24 and output 3 by 0. For 0xFF204060, output 1 shifts by 16 and gives 0x20,
  // which is 32.
  return static_cast<int>((*c >> (24 - 8 * outIndex)) & 0xFFu);
}

int CInstColorToAHSV::R2L_GetInt(DWORD id, WORD outIndex) {
  // The colour is pulled and converted anew for each output asked; without one, all four channels
  // read 0.
  const ARGB* c = InColour(*this, id);
  if (!c) return 0;
  const CAhsv hsv = ArgbToAhsv(*c);
  switch (outIndex) {
    case 0: return hsv.alpha;
    case 1: return hsv.hue;
    case 2: return hsv.saturation;
    case 3: return hsv.value;
    default: return 0;
  }
}
