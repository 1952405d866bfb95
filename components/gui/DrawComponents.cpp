// The clip and rotation components.
#include "components/gui/DrawComponents.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/GuiMouseEvent.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

float PullFloat(CInst* component, int input, DWORD triggerId) {
  CConnectorIn* in = component->GetInput(input);
  return in ? in->GetFloat(triggerId) : 0.0f;
}

Gdiplus::PointF Rotated(Gdiplus::PointF p, float cx, float cy, float degrees) {
  const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  const double dx = p.X - cx, dy = p.Y - cy;
  return Gdiplus::PointF(static_cast<float>(cx + dx * c - dy * s), static_cast<float>(cy + dx * s + dy * c));
}

}  // namespace

// --- clip ---

void CInstDrawClip::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                      const Gdiplus::RectF* clip, int flags, WORD) {
  CConnectorIn* areaIn = GetInput(1);
  const Gdiplus::RectF* area = g && areaIn ? areaIn->GetArea(triggerId) : nullptr;
  if (!area) {
    DrawBelow(triggerId, g, offset, scale, clip, flags);
    return;
  }
  CConnectorIn* modeIn = GetInput(2);
  const int mode = modeIn ? modeIn->GetInt(triggerId) : 0;
  const Gdiplus::CombineMode combine = mode <= 0   ? Gdiplus::CombineModeIntersect
                                       : mode == 1 ? Gdiplus::CombineModeUnion
                                       : mode == 2 ? Gdiplus::CombineModeComplement
                                       : mode == 3 ? Gdiplus::CombineModeExclude
                                                   : Gdiplus::CombineModeXor;
  const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
  const Gdiplus::RectF placed(area->X * scale - o.X, area->Y * scale - o.Y, area->Width * scale, area->Height * scale);
  Gdiplus::Region saved;
  g->GetClip(&saved);
  g->SetClip(placed, combine);
  g->SetClip(&saved, Gdiplus::CombineModeIntersect);  // never beyond what it was
  DrawBelow(triggerId, g, offset, scale, clip, flags);
  g->SetClip(&saved, Gdiplus::CombineModeReplace);
}

// --- rotation ---

CInstDrawRotate::Turn CInstDrawRotate::Read(DWORD triggerId) {
  return Turn{PullFloat(this, 1, triggerId), PullFloat(this, 2, triggerId), PullFloat(this, 3, triggerId)};
}

void CInstDrawRotate::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                        const Gdiplus::RectF* clip, int flags, WORD) {
  if (!g) return;
  const Turn t = Read(triggerId);
  Gdiplus::Matrix saved;
  g->GetTransform(&saved);
  float m[6] = {1, 0, 0, 1, 0, 0};
  saved.GetElements(m);
  const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
  const float px = t.cx * scale, py = t.cy * scale;
  const float pivotX = px * m[0] + py * m[2] + m[4] - o.X, pivotY = px * m[1] + py * m[3] + m[5] - o.Y;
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
  const Gdiplus::PointF p = Rotated(Gdiplus::PointF(x, y), t.cx, t.cy, -t.degrees);
  event->m_x = p.X;
  event->m_y = p.Y;
  CInstViewBase::L2R_TriggerIdMouse(triggerId, event, inIndex);
  event->m_x = x;
  event->m_y = y;
}

CMousePositionInfo* CInstDrawRotate::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) {
  if (!point) return nullptr;
  const Turn t = Read(NewTriggerId());
  Gdiplus::PointF p = Rotated(*point, t.cx, t.cy, -t.degrees);
  return CInstViewBase::L2R_GetMousePositionInfo(triggerId, &p, inIndex);
}

void CInstDrawRotate::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) {
  if (!area) return;
  const Turn t = Read(NewTriggerId());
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
