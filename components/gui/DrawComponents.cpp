// The clip and rotation components.
#include "components/gui/DrawComponents.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "catalogue/TypeIdNames.h"
#include "engine/FontTable.h"
#include "model/GuiMouseEvent.h"
#include "model/values/FontInfo.h"
#include "model/values/SharedBitmap.h"
#include "model/values/StringFormatInfo.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// With y growing downwards a positive angle turns clockwise on the screen: (1, 0) about (0, 0) by
// 90 degrees gives (0, 1), straight below the centre. A negative angle undoes the turn, which the
// mouse methods use.
Gdiplus::PointF Rotated(Gdiplus::PointF p, float cx, float cy, float degrees) {
  const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  const double dx = p.X - cx, dy = p.Y - cy;
  return Gdiplus::PointF(static_cast<float>(cx + dx * c - dy * s), static_cast<float>(cy + dx * s + dy * c));
}

// The picture an input carries; null for none.
Gdiplus::Bitmap* DrawComponentsPicture(CConnectorIn* in, DWORD triggerId) {
  CSharedBitmap* shared = in ? in->GetBitmap(triggerId) : nullptr;
  return shared ? shared->GetBitmap() : nullptr;
}

// The picture's source pixels into the target, through the colour matrix when there is one.
void DrawPicture(Gdiplus::Graphics* g, Gdiplus::Bitmap* picture, const Gdiplus::RectF& target, const Gdiplus::RectF& source,
                 const Gdiplus::ColorMatrix* matrix) {
  // Without a matrix the plain overload is used, so no image attributes are built.
  if (!matrix) {
    g->DrawImage(picture, target, source.X, source.Y, source.Width, source.Height, Gdiplus::UnitPixel);
    return;
  }
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
  g->DrawImage(picture, target, source.X, source.Y, source.Width, source.Height, Gdiplus::UnitPixel, &attributes);
}

}  // namespace

// --- pictures ---

void CInstDrawBitmap::DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) {
  // Without a graphics object the picture isn't even pulled, and without a picture the other
  // inputs aren't.
  Gdiplus::Bitmap* picture = g ? DrawComponentsPicture(GetInput(2), triggerId) : nullptr;
  if (picture) {
    const float w = static_cast<float>(picture->GetWidth()), h = static_cast<float>(picture->GetHeight());
    CConnectorIn* areaIn = GetInput(1);
    const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(triggerId) : nullptr;
    const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
    // Without an area the size is pixels × scale / 8: a picture 64 pixels wide is drawn 128 wide
    // at scale 16. Its corner is at grid point (0, 0), which the offset moves to (-o.X, -o.Y).
    const Gdiplus::RectF target =
        area ? wb::PlacedInView(*area, offset, scale) : Gdiplus::RectF(-o.X, -o.Y, w * scale / 8.0f, h * scale / 8.0f);
    const Gdiplus::RectF source(0.0f, 0.0f, w, h);
    CConnectorIn* third = GetInput(3);
    // Declared out here because matrix may point at it until DrawPicture returns. It starts as all
    // zeros, so the diagonal has to be filled before use.
    Gdiplus::ColorMatrix alpha{};
    const Gdiplus::ColorMatrix* matrix = nullptr;
    // The type id decides how input 3 is read, as a matrix or as an opacity number. An unlinked
    // opacity leaves matrix null, so its unlinked value can't make the picture transparent.
    if (GetTypeId() == TypeIds::DrawBitmapRC) {
      matrix = third ? third->R2L_GetColorMatrix(triggerId) : nullptr;
    } else if (third && third->HasLinks()) {
      const int v = third->GetInt(triggerId);
      if (v != 255) {
        // An identity matrix leaves the colours alone, and then only the alpha factor at [3][3] is
        // changed: opacity 51 gives 51 / 255 = 0.2.
        for (int k = 0; k < 5; ++k) alpha.m[k][k] = 1.0f;
        alpha.m[3][3] = static_cast<float>(v) / 255.0f;
        matrix = &alpha;
      }
    }
    DrawPicture(g, picture, target, source, matrix);
  }
}

void CInstDrawBitmapArea::DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) {
  CConnectorIn* sourceIn = GetInput(2);
  CConnectorIn* targetIn = GetInput(3);
  // Each pull depends on the one before, so a non-null target also proves that g and source are
  // there.
  const Gdiplus::RectF* source = g && sourceIn ? sourceIn->GetArea(triggerId) : nullptr;
  const Gdiplus::RectF* target = source && targetIn ? targetIn->GetArea(triggerId) : nullptr;
  if (target) {
    const Gdiplus::RectF placed = wb::PlacedInView(*target, offset, scale);
    const Gdiplus::RectF from = *source;
    if (Gdiplus::Bitmap* picture = DrawComponentsPicture(GetInput(1), triggerId)) {
      CConnectorIn* matrixIn = GetInput(4);
      DrawPicture(g, picture, placed, from, matrixIn ? matrixIn->R2L_GetColorMatrix(triggerId) : nullptr);
    }
  }
}

// --- text ---

void CInstDrawText::DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) {
  CConnectorIn* areaIn = GetInput(1);
  CConnectorIn* colourIn = GetInput(2);
  // The same chain of conditions as above: a non-null colour means that g and area are present
  // too.
  const Gdiplus::RectF* area = g && areaIn ? areaIn->GetArea(triggerId) : nullptr;
  const Gdiplus::ARGB* colour = area && colourIn ? colourIn->GetColour(triggerId) : nullptr;
  if (colour) {
    const Gdiplus::RectF layout = wb::PlacedInView(*area, offset, scale);
    CConnectorIn* textIn = GetInput(3);
    const CString text = textIn ? textIn->GetString(triggerId) : CString();
    const std::u16string wide = Gdiplus::AnsiToWide(text.GetString(), text.GetLength());
    CConnectorIn* fontIn = GetInput(4);
    const CFontInfo* fontValue = fontIn ? fontIn->R2L_GetFont(NewTriggerId(), 1.0f) : nullptr;
    // The pulled font is left unchanged; a clone takes the size in pixels, such as 2 grid units ×
    // scale 8 = 16. The clone must live until DrawString is done, because font points to what it
    // returned.
    std::unique_ptr<CFontInfo> sized(fontValue ? fontValue->CloneWithSize(fontValue->GetSize() * scale) : nullptr);
    std::unique_ptr<Gdiplus::Font> fallback;
    Gdiplus::Font* font = sized ? sized->GetFont(m_synth ? &FontTableOf(*m_synth) : nullptr) : nullptr;
    // Covers both a missing font input value and a clone that yields no font. The fallback's size
    // is scale itself, in pixels, which is one grid unit.
    if (!font) {
      fallback = std::make_unique<Gdiplus::Font>(u"Arial Black", scale, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
      font = fallback.get();
    }
    CConnectorIn* formatIn = GetInput(5);
    const Gdiplus::StringFormat* format = formatIn ? formatIn->R2L_GetStringFormat(NewTriggerId()) : nullptr;
    // Lives outside the if because format may point to it until the text is drawn.
    Gdiplus::StringFormat centred;
    if (!format) {
      centred.SetAlignment(Gdiplus::StringAlignmentCenter);
      centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
      format = &centred;
    }
    Gdiplus::SolidBrush brush(*colour);
    g->DrawString(wide.data(), static_cast<INT>(wide.size()), font, layout, format, &brush);
  }
}

// --- clip ---

void CInstDrawClip::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                      const Gdiplus::RectF* clip, int flags, WORD) {
  CConnectorIn* areaIn = GetInput(1);
  const Gdiplus::RectF* area = g && areaIn ? areaIn->GetArea(triggerId) : nullptr;
  // No area means no clipping, not no drawing: the chain below still gets the call with its
  // arguments unchanged.
  if (!area) {
    DrawBelow(triggerId, g, offset, scale, clip, flags);
    return;
  }
  CConnectorIn* modeIn = GetInput(2);
  const int mode = modeIn ? modeIn->GetInt(triggerId) : 0;
  // Negative modes count as 0 and intersect; everything above 3 is xor.
  const Gdiplus::CombineMode combine = mode <= 0   ? Gdiplus::CombineModeIntersect
                                       : mode == 1 ? Gdiplus::CombineModeUnion
                                       : mode == 2 ? Gdiplus::CombineModeComplement
                                       : mode == 3 ? Gdiplus::CombineModeExclude
                                                   : Gdiplus::CombineModeXor;
  const Gdiplus::RectF placed = wb::PlacedInView(*area, offset, scale);
  // The clip is saved, combined with the area, and then cut back to the saved one. With a clip of
  // x 0 to 100 and an area of 50 to 150, a union first gives 0 to 150 and the cut brings it back
  // to 0 to 100.
  Gdiplus::Region saved;
  g->GetClip(&saved);
  g->SetClip(placed, combine);
  g->SetClip(&saved, Gdiplus::CombineModeIntersect);  // never beyond what it was
  DrawBelow(triggerId, g, offset, scale, clip, flags);
  // Puts the clip back for whatever is drawn after this part of the chain.
  g->SetClip(&saved, Gdiplus::CombineModeReplace);
}

// --- rotation ---

CInstDrawRotate::Turn CInstDrawRotate::Read(DWORD triggerId) {
  return Turn{InFloat(1, triggerId), InFloat(2, triggerId), InFloat(3, triggerId)};
}

void CInstDrawRotate::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                        const Gdiplus::RectF* clip, int flags, WORD) {
  // Unlike the clip, this stops here without a graphics object, and the chain below isn't called.
  if (!g) return;
  const Turn t = Read(triggerId);
  Gdiplus::Matrix saved;
  g->GetTransform(&saved);
  // Starts as the identity, so the pivot can still be computed if GetElements leaves the array
  // unfilled.
  float m[6] = {1, 0, 0, 1, 0, 0};
  saved.GetElements(m);
  const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
  const float px = t.cx * scale, py = t.cy * scale;
  // The centre is scaled, taken through the current transform and moved by the offset. With an
  // identity transform, centre (10, 5), scale 8 and offset (20, 0), the pivot is (80 - 20, 40 - 0)
  // = (60, 40).
  const float pivotX = px * m[0] + py * m[2] + m[4] - o.X, pivotY = px * m[1] + py * m[3] + m[5] - o.Y;
  // Moves the pivot to the origin, turns, and moves it back, so the pivot stays where it is. The
  // append order applies these steps after the transform already set; the three calls must stay in
  // this sequence.
  g->TranslateTransform(-pivotX, -pivotY, Gdiplus::MatrixOrderAppend);
  g->RotateTransform(t.degrees, Gdiplus::MatrixOrderAppend);
  g->TranslateTransform(pivotX, pivotY, Gdiplus::MatrixOrderAppend);
  DrawBelow(triggerId, g, offset, scale, clip, flags);
  g->SetTransform(&saved);
}

void CInstDrawRotate::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (!event) return;
  const Turn t = Read(triggerId);
  const float x = event->m_x, y = event->m_y;
  // What lies below is drawn turned, so the mouse is turned back by the opposite angle to meet it:
  // at 90 degrees about (0, 0), a click at (0, 1) becomes (1, 0). The centre is used unscaled, so
  // the event's coordinates have to be in grid units.
  const Gdiplus::PointF p = Rotated(Gdiplus::PointF(x, y), t.cx, t.cy, -t.degrees);
  event->m_x = p.X;
  event->m_y = p.Y;
  CInstViewBase::L2R_TriggerIdMouse(triggerId, event, inIndex);
  // The event belongs to the caller, who must find its own coordinates again after the chain below
  // has seen the turned ones.
  event->m_x = x;
  event->m_y = y;
}

CMousePositionInfo* CInstDrawRotate::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) {
  if (!point) return nullptr;
  const Turn t = Read(NewTriggerId());
  // A local copy is turned and passed on, so the caller's point keeps its value.
  Gdiplus::PointF p = Rotated(*point, t.cx, t.cy, -t.degrees);
  return CInstViewBase::L2R_GetMousePositionInfo(triggerId, &p, inIndex);
}

void CInstDrawRotate::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) {
  if (!area) return;
  const Turn t = Read(NewTriggerId());
  // Redraw areas travel the other way from the mouse, so they turn by the positive angle. All four
  // corners are needed, as the angle decides which are outermost. The area (0, 0, 4, 2) at 90
  // degrees about (0, 0) has corners (0, 0), (0, 4), (-2, 0) and (-2, 4), giving the bounds (-2,
  // 0, 2, 4).
  const Gdiplus::PointF corners[4] = {
      Rotated(Gdiplus::PointF(area->X, area->Y), t.cx, t.cy, t.degrees),
      Rotated(Gdiplus::PointF(area->X + area->Width, area->Y), t.cx, t.cy, t.degrees),
      Rotated(Gdiplus::PointF(area->X, area->Y + area->Height), t.cx, t.cy, t.degrees),
      Rotated(Gdiplus::PointF(area->X + area->Width, area->Y + area->Height), t.cx, t.cy, t.degrees)};
  float left = corners[0].X, right = left, top = corners[0].Y, bottom = top;
  for (const Gdiplus::PointF& c : corners) {
    left = std::min(left, c.X);
    right = std::max(right, c.X);
    top = std::min(top, c.Y);
    bottom = std::max(bottom, c.Y);
  }
  Gdiplus::RectF bounds(left, top, right - left, bottom - top);
  CInstViewBase::R2L_RedrawArea(triggerId, &bounds, outIndex);
}
