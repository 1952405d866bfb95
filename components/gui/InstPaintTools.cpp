// Brushes and pens.
#include "components/gui/InstPaintTools.h"

#include <cmath>

#include "look/GdiplusNames.h"
#include "model/Connector.h"
#include "model/values/SharedBitmap.h"

using Gdiplus::ARGB;
using Gdiplus::RectF;

namespace {
// The width of a pen whose width input is not greater than 0.
constexpr float kDefaultPenWidth = 0.2f;
// How far a gradient's area is grown on every side, in grid units.
constexpr float kGradientGrowth = 0.125f;
}  // namespace

CInstBrushBase::CInstBrushBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  Gdiplus::Startup();
}

// The new brush is in place before the send, because receivers answer the trigger by pulling the
// paint tool back through R2L_GetPaintTool.
void CInstBrushBase::L2R_TriggerId(DWORD triggerId, WORD) {
  Rebuild(triggerId);
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

ARGB CInstBrushBase::InColour(int i, DWORD id, ARGB missing) const {
  CConnectorIn* in = GetInput(i);
  const ARGB* c = in ? in->GetColour(id) : nullptr;
  return c ? *c : missing;
}

bool CInstBrushBase::GrownArea(int i, DWORD id, RectF& grown) const {
  CConnectorIn* in = GetInput(i);
  const RectF* a = in ? in->GetArea(id) : nullptr;
  if (!a || a->Width == 0.0f || a->Height == 0.0f) return false;
  // An area at (2, 3) of 4 x 1 becomes (1.875, 2.875) of 4.25 x 1.25: the origin moves out by one
  // margin and the size grows by two. The seam where a gradient starts to repeat thus falls
  // outside the area itself.
  grown = RectF(a->X - kGradientGrowth, a->Y - kGradientGrowth, a->Width + 2 * kGradientGrowth,
                a->Height + 2 * kGradientGrowth);
  return true;
}

void CInstBrushSolid::Rebuild(DWORD id) {
  m_tool.SetBrush(new Gdiplus::SolidBrush(InColour(0, id)), PaintToolKind::Brush);
}

void CInstBrushHatch::Rebuild(DWORD id) {
  // With alpha 0 as the missing back colour, what lies beneath shows between the hatch lines.
  const ARGB fore = InColour(0, id), back = InColour(1, id, 0x00FFFFFF);
  m_tool.SetBrush(new Gdiplus::HatchBrush(ParseHatchStyle(InString(2, id)), fore, back), PaintToolKind::HatchBrush);
}

void CInstBrushLinearGradient::Rebuild(DWORD id) {
  const ARGB c1 = InColour(0, id);
  RectF rect;
  // A gradient needs a rectangle with some extent, so this case falls back to a plain brush and
  // leaves the remaining inputs unpulled.
  if (!GrownArea(2, id, rect)) {
    m_tool.SetBrush(new Gdiplus::SolidBrush(c1), PaintToolKind::Brush);
    return;
  }
  const ARGB c2 = InColour(1, id);
  const float angle = InFloat(3, id);
  const int wrap = ParseWrapMode(InString(4, id));
  // FALSE keeps the angle as given instead of scaling it with the rectangle's proportions.
  auto* brush = new CPtLinearGradientBrush(rect, c1, c2, angle, FALSE);
  brush->SetWrapMode(wrap);
  m_tool.SetBrush(brush, PaintToolKind::LinearGradientBrush);
}

void CInstBrushRadialGradient::Rebuild(DWORD id) {
  const ARGB centre = InColour(0, id);
  RectF rect;
  if (!GrownArea(2, id, rect)) {
    m_tool.SetBrush(new Gdiplus::SolidBrush(centre), PaintToolKind::Brush);
    return;
  }
  ARGB surround = InColour(1, id);
  CString shape = InString(3, id);
  // Lower case first, so that "Rect" and "RECTANGLE" match as well; an empty text gives the
  // ellipse.
  shape.MakeLower();
  const float cx = InFloat(4, id), cy = InFloat(5, id), fx = InFloat(6, id), fy = InFloat(7, id);
  Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
  if (shape.Find("rect") >= 0)
    path.AddRectangle(rect);
  else
    path.AddEllipse(rect);
  path.CloseFigure();
  auto* brush = new CPtPathGradientBrush(&path);
  if (brush->GetPointCount() >= 1) {
    // One colour serves the whole outline: GDI+ uses the last colour given for the remaining
    // points.
    INT count = 1;
    brush->SetSurroundColors(&surround, &count);
  }
  brush->SetCenterColor(centre);
  // The scales size the inner part painted wholly in the centre colour: 0 shrinks it to a point,
  // 0.5 covers half the extent on that axis.
  brush->SetFocusScales(fx, fy);
  const CConnectorIn* xIn = GetInput(4);
  const CConnectorIn* yIn = GetInput(5);
  // Unlinked, the centre is the path's own: that of the rectangle or ellipse (libgdiplus would
  // take the mean of the path's points, which lies off the middle of an ellipse).
  const bool linked = (xIn && xIn->HasLinks()) || (yIn && yIn->HasLinks());
  // One linked input is enough to use both values, as absolute grid coordinates and not relative
  // to the area. Unlinked, an area at (0, 0) of 4 x 2 gives -0.125 + 4.25 / 2 = 2 and likewise 1,
  // so the growth does not move the middle.
  brush->SetCenterPoint(linked ? Gdiplus::PointF(cx, cy)
                               : Gdiplus::PointF(rect.X + rect.Width * 0.5f, rect.Y + rect.Height * 0.5f));
  m_tool.SetBrush(brush, PaintToolKind::PathGradientBrush);
}

void CInstBrushTexture::Rebuild(DWORD id) {
  CConnectorIn* in = GetInput(0);
  CSharedBitmap* bitmap = in ? in->GetBitmap(id) : nullptr;
  // The shared bitmap may be there and hold no picture; either way the old texture is dropped, and
  // the trigger still goes on.
  if (!bitmap || !bitmap->GetBitmap()) {
    m_tool.Clear();
    return;
  }
  const int wrap = ParseWrapMode(InString(1, id));
  m_tool.SetBrush(new Gdiplus::TextureBrush(bitmap->GetBitmap(), static_cast<Gdiplus::WrapMode>(wrap)),
                  PaintToolKind::TextureBrush);
}

CInstPen::CInstPen(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPropertyValue(typeId, parent, position) {
  Gdiplus::Startup();
}

void CInstPen::Rebuild(DWORD id) {
  CConnectorIn* colourIn = GetInput(0);
  CConnectorIn* widthIn = GetInput(1);
  CConnectorIn* dashIn = GetInput(2);
  const ARGB* pulled = colourIn ? colourIn->GetColour(id) : nullptr;
  const ARGB colour = pulled ? *pulled : 0xFF000000;
  const float given = widthIn ? widthIn->GetFloat(id) : 0.0f;
  // The comparison also turns down a negative or NaN width. In world units the width follows the
  // scale of the drawing.
  auto* pen = new Gdiplus::Pen(colour, given > 0.0f ? given : kDefaultPenWidth, Gdiplus::UnitWorld);
  pen->SetDashStyle(ParseDashStyle(dashIn ? dashIn->GetString(id) : CString()));
  m_tool.SetPen(pen);
}

void CInstPen::L2R_TriggerId(DWORD triggerId, WORD) {
  Rebuild(triggerId);
  // While the flag is set, the editor's input 1 is triggered before output 0, and after the pen is
  // rebuilt.
  if (m_propertyFlag) TriggerEditorInput(1);
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

void CInstPen::OnEditorOutput(DWORD triggerId, int) {
  if (!m_editor) return;
  // The pen is copied, so later answers do not depend on the editor's own object.
  if (const CPaintTool* edited = m_editor->R2L_GetPaintTool(triggerId, 0))
    m_tool = *edited;
  else
    m_tool = CPaintTool();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

void CInstPenAttributes::Keep(DWORD id) {
  CConnectorIn* in = GetInput(0);
  const CPaintTool* tool = in ? in->R2L_GetPaintTool(id) : nullptr;
  // Without a tool the old copy is cleared, so the outputs stop reporting a pen that is gone.
  if (tool)
    m_copy = *tool;
  else
    m_copy.Clear();
}

ARGB* CInstPenAttributes::R2L_GetColor(DWORD, WORD outIndex) {
  const Gdiplus::Pen* pen = m_copy.GetPen();
  if (outIndex != 0 || !pen) return nullptr;
  ARGB colour = 0;
  // A pen that is not of one solid colour leaves m_colour as it was: the last colour read, or
  // opaque black at first. The pointer returned is to this member, so the next call may change
  // what it shows.
  if (pen->GetPenType() == Gdiplus::PenTypeSolidColor && pen->GetColor(&colour) == Gdiplus::Ok) m_colour = colour;
  return &m_colour;
}

float CInstPenAttributes::R2L_GetFloat(DWORD, WORD outIndex) {
  const Gdiplus::Pen* pen = m_copy.GetPen();
  return outIndex == 1 && pen ? pen->GetWidth() : 0.0f;
}

CString CInstPenAttributes::R2L_GetString(DWORD, WORD outIndex) {
  const Gdiplus::Pen* pen = m_copy.GetPen();
  return outIndex == 2 && pen ? DashStyleToName(pen->GetDashStyle()) : CString();
}
