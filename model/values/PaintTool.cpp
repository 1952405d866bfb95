/*
 * Holds one pen or one brush as a value that owns its GDI+ object, copies it deeply, stores it in
 * an archive and hands out versions scaled to a view. The kind decides which pointer is in use and
 * which fields follow it in the record, so Load and Save must handle the same fields in the same
 * order. The gradient classes keep the angle, points or path they were made from, which saving and
 * scaling need later. Scaled objects are made anew at each request and stay the tool's own. The
 * functions at the end store the points, rectangles, paths and images inside a record.
 */
#include "model/values/PaintTool.h"

#include <memory>

using namespace Gdiplus;

// ============================================================================================
// The gradient brushes that keep what the record needs
// ============================================================================================

CPtLinearGradientBrush::CPtLinearGradientBrush(const RectF& rect, ARGB c1, ARGB c2, float angle, BOOL isAngleScalable)
    : LinearGradientBrush(rect, c1, c2, angle, isAngleScalable), m_angle(angle) {}

// Returns this class and not the plain GDI+ brush, because Save and GradientInPixels find the
// angle through a dynamic_cast to it. A copied tool would otherwise lose its gradient when saved.
Brush* CPtLinearGradientBrush::Clone() const {
  GpBrush* clone = CloneNative();
  return clone ? new CPtLinearGradientBrush(clone, m_angle) : nullptr;
}

// A count of 0 or below keeps an empty list instead of forming a reversed range.
CPtPathGradientBrush::CPtPathGradientBrush(const PointF* points, int count, WrapMode wrap)
    : PathGradientBrush(points, count, wrap), m_points(points, points + (count > 0 ? count : 0)) {}

// Keeps its own clone, so the caller may free the path straight after, as Load and
// GradientInPixels do.
CPtPathGradientBrush::CPtPathGradientBrush(const GraphicsPath* path)
    : PathGradientBrush(path), m_path(path ? path->Clone() : nullptr) {}

CPtPathGradientBrush::~CPtPathGradientBrush() { delete m_path; }

Brush* CPtPathGradientBrush::Clone() const {
  GpBrush* native = CloneNative();
  if (!native) return nullptr;
  auto* clone = new CPtPathGradientBrush(native);
  clone->CopyShapeFrom(*this);
  // Each brush deletes its kept path, so the clone needs one of its own; sharing the pointer would
  // free it twice.
  clone->m_path = m_path ? m_path->Clone() : nullptr;
  clone->m_points = m_points;
  return clone;
}

// ============================================================================================
// CPaintTool
// ============================================================================================

CPaintTool::CPaintTool(const CPaintTool& other) { *this = other; }

// The scaled pen and brush are not copied, since they are made on request. The copy constructor
// comes through here as well, so the pointers must already be null when Clear deletes them.
CPaintTool& CPaintTool::operator=(const CPaintTool& other) {
  if (this == &other) return *this;
  Clear();
  // Must follow Clear, which sets the kind back to None.
  m_kind = other.m_kind;
  if (m_kind == PaintToolKind::Pen && other.m_pen) m_pen = other.m_pen->Clone();
  // The range test relies on the numbers of the brush kinds lying between Brush and TextureBrush;
  // a brush kind numbered outside would be copied without its brush.
  if (m_kind >= PaintToolKind::Brush && m_kind <= PaintToolKind::TextureBrush && other.m_brush)
    m_brush = other.m_brush->Clone();
  return *this;
}

// Also frees the scaled objects, so a pointer got earlier from GetScaledPen or GetScaledBrush is
// invalid after this. Setting the pointers to null makes a second call harmless.
void CPaintTool::Clear() {
  delete m_pen;
  delete m_scaledPen;
  delete m_brush;
  delete m_scaledBrush;
  m_pen = m_scaledPen = nullptr;
  m_brush = m_scaledBrush = nullptr;
  m_kind = PaintToolKind::None;
}

Brush* CPaintTool::GetBrush() const {
  return m_kind >= PaintToolKind::Brush && m_kind <= PaintToolKind::TextureBrush ? m_brush : nullptr;
}

// Takes ownership of the pen. It must not be the pen already held, which Clear deletes before the
// new one is stored.
void CPaintTool::SetPen(Pen* pen) {
  Clear();
  m_kind = PaintToolKind::Pen;
  m_pen = pen;
}

// Takes ownership as SetPen does. The kind is not checked against the brush, so the caller must
// pass the matching one: it selects the scaling and the record layout.
void CPaintTool::SetBrush(Brush* brush, int kind) {
  Clear();
  m_kind = kind;
  m_brush = brush;
}

namespace {

// Scales and moves a gradient or texture brush's transform (appended); other brushes as they are.
void ScaleBrush(Brush* brush, float scale, PointF offset) {
  // Appending both steps scales first and then moves by an offset in pixels, so x becomes x *
  // scale - offset.X: 10 at scale 8 with offset 30 lands on 50. A null brush matches none of the
  // casts and is left alone.
  if (auto* linear = dynamic_cast<LinearGradientBrush*>(brush)) {
    linear->ScaleTransform(scale, scale, MatrixOrderAppend);
    linear->TranslateTransform(-offset.X, -offset.Y, MatrixOrderAppend);
  } else if (auto* path = dynamic_cast<PathGradientBrush*>(brush)) {
    path->ScaleTransform(scale, scale, MatrixOrderAppend);
    path->TranslateTransform(-offset.X, -offset.Y, MatrixOrderAppend);
  } else if (auto* texture = dynamic_cast<TextureBrush*>(brush)) {
    texture->ScaleTransform(scale, scale, MatrixOrderAppend);
    texture->TranslateTransform(-offset.X, -offset.Y, MatrixOrderAppend);
  }
}

// The gradients are made again in pixels rather than scaled by a brush transform: libgdiplus
// widens a gradient's rectangle by one unit of the brush's own space, which a transform then
// stretches by the zoom (a ramp of 12.25 units drawn 13.25 units long at zoom 8). Made in pixels,
// the widening stays one pixel. Null when the brush is not one of ours (then it is scaled).
Brush* GradientInPixels(const Brush* brush, float zoom, PointF offset) {
  if (const auto* linear = dynamic_cast<const CPtLinearGradientBrush*>(brush)) {
    RectF r;
    ARGB colours[2] = {0xFF000000, 0xFF000000};
    // Null sends the caller to the brush transform instead.
    if (linear->GetRectangle(&r) != Ok || linear->GetLinearColors(colours) != Ok) return nullptr;
    // Position and size are scaled, but only the position is moved: X 2 and width 12.25 at zoom 8
    // with offset 6 give X 10 and width 98. The angle stays, as the zoom is the same in both
    // directions.
    auto* scaled = new CPtLinearGradientBrush(RectF(r.X * zoom - offset.X, r.Y * zoom - offset.Y, r.Width * zoom,
                                                    r.Height * zoom),
                                              colours[0], colours[1], linear->GetAngle());
    // The constructor is not given the wrap mode, so it has to be carried over separately.
    scaled->SetWrapMode(linear->GetWrapMode());
    return scaled;
  }
  const auto* path = dynamic_cast<const CPtPathGradientBrush*>(brush);
  // A brush made from points has no kept path, so it is scaled by a transform as well.
  if (!path || !path->GetKeptPath()) return nullptr;
  // Transform changes a path in place, so it works on a clone and the original brush keeps its
  // units.
  std::unique_ptr<GraphicsPath> placed(path->GetKeptPath()->Clone());
  const Matrix toPixels(zoom, 0, 0, zoom, -offset.X, -offset.Y);
  if (!placed || placed->Transform(&toPixels) != Ok) return nullptr;
  auto* scaled = new CPtPathGradientBrush(placed.get());
  INT count = path->GetSurroundColorCount();
  if (count >= 1) {
    std::vector<ARGB> colours(static_cast<size_t>(count));
    // GetSurroundColors may change the count, so it is tested again before use, and more colours
    // than the new brush has points are not set.
    if (path->GetSurroundColors(colours.data(), &count) == Ok && count >= 1 && count <= scaled->GetPointCount())
      scaled->SetSurroundColors(colours.data(), &count);
  }
  ARGB centre = 0xFF000000;
  PointF centrePoint;
  float fx = 0, fy = 0;
  path->GetCenterColor(&centre);
  path->GetCenterPoint(&centrePoint);
  path->GetFocusScales(&fx, &fy);
  scaled->SetCenterColor(centre);
  // The centre is a position and goes through the same mapping as the path. The focus scales are
  // proportions, so they are passed on unchanged.
  scaled->SetCenterPoint(PointF(centrePoint.X * zoom - offset.X, centrePoint.Y * zoom - offset.Y));
  scaled->SetFocusScales(fx, fy);
  return scaled;
}

}  // namespace

// The brush returned belongs to the tool and is deleted by the next call, so the caller must
// neither delete nor keep it. It is null when the tool holds nothing to paint with.
Brush* CPaintTool::GetScaledBrush(PointF offset, float zoom) {
  delete m_scaledBrush;
  m_scaledBrush = nullptr;
  switch (m_kind) {
    case PaintToolKind::Pen: {
      ARGB colour = 0xFF000000;
      // A pen serves as a brush through its plain colour; a pen filled with a gradient or texture,
      // or a missing one, gives opaque black.
      if (!m_pen || m_pen->GetPenType() != PenTypeSolidColor || m_pen->GetColor(&colour) != Ok) colour = 0xFF000000;
      m_scaledBrush = new SolidBrush(colour);
      break;
    }
    case PaintToolKind::Brush:
    case PaintToolKind::HatchBrush:
      // Solid and hatch brushes take neither zoom nor offset, so a clone is enough.
      m_scaledBrush = m_brush ? m_brush->Clone() : nullptr;
      break;
    case PaintToolKind::LinearGradientBrush:
    case PaintToolKind::PathGradientBrush:
      m_scaledBrush = m_brush ? GradientInPixels(m_brush, zoom, offset) : nullptr;
      // Reached for gradients that could not be made again in pixels, such as those built from
      // points.
      if (!m_scaledBrush && m_brush) {
        m_scaledBrush = m_brush->Clone();
        ScaleBrush(m_scaledBrush, zoom, offset);
      }
      break;
    case PaintToolKind::TextureBrush:
      // A texture keeps its pixel size at a view zoom of 1 (8 pixels per unit).
      m_scaledBrush = m_brush ? m_brush->Clone() : nullptr;
      // At zoom 8 the factor is 1, at zoom 16 it is 2.
      ScaleBrush(m_scaledBrush, zoom * 0.125f, offset);
      break;
    default:
      break;
  }
  return m_scaledBrush;
}

// Follows the same ownership as GetScaledBrush: the next call deletes the pen returned here.
Pen* CPaintTool::GetScaledPen(PointF offset, float zoom) {
  delete m_scaledPen;
  m_scaledPen = nullptr;
  if (m_kind != PaintToolKind::Pen || !m_pen) return nullptr;
  m_scaledPen = m_pen->Clone();
  if (!m_scaledPen) return nullptr;
  // The width is in units, so it grows with the zoom: 0.25 at zoom 8 is drawn 2 pixels wide.
  m_scaledPen->SetWidth(m_pen->GetWidth() * zoom);
  const PenType type = m_pen->GetPenType();
  if (type == PenTypeLinearGradient || type == PenTypePathGradient || type == PenTypeTextureFill) {
    // GetBrush hands out a new brush that the caller must delete, hence the unique_ptr. Changing
    // it has no effect on the pen until SetBrush.
    std::unique_ptr<Brush> fill(m_pen->GetBrush());
    if (fill) {
      ScaleBrush(fill.get(), zoom, offset);  // textures too by the full zoom here
      m_scaledPen->SetBrush(fill.get());
    }
  }
  return m_scaledPen;
}

void CPaintTool::Load(CArchive& ar, int fileVersion) {
  Clear();
  // Records before version 167 hold no kind, only a pen, so the kind is set here for them.
  m_kind = PaintToolKind::Pen;
  // Used for both the old record, which starts with these fields, and the current one, where the
  // kind comes first.
  auto loadPen = [&] {
    float width = 0;
    unsigned colour = 0, dash = 0;
    ar >> width >> colour >> dash;
    m_pen = new Pen(colour, width, UnitWorld);
    m_pen->SetDashStyle(static_cast<INT>(dash));
  };
  if (fileVersion < 167) {
    loadPen();
    return;
  }
  unsigned kind = 0;
  ar >> kind;
  m_kind = static_cast<int>(kind);
  // A kind that neither this switch nor the tests after it handle reads nothing more, just as Save
  // writes nothing after its number.
  switch (m_kind) {
    case PaintToolKind::Pen:
      loadPen();
      break;
    case PaintToolKind::Brush: {
      unsigned colour = 0;
      ar >> colour;
      m_brush = new SolidBrush(colour);
      break;
    }
    case PaintToolKind::LinearGradientBrush: {
      unsigned c1 = 0, c2 = 0, wrap = 0;
      float angle = 0;
      ar >> c1 >> c2;
      const RectF rect = LoadRectFromArchive(ar);
      ar >> angle >> wrap;
      // The brush is built from the angle and not from its transform, because the class hands this
      // same angle back to Save.
      auto* brush = new CPtLinearGradientBrush(rect, c1, c2, angle);
      brush->SetWrapMode(static_cast<INT>(wrap));
      m_brush = brush;
      break;
    }
    default:
      break;
  }
  if (m_kind == PaintToolKind::HatchBrush) {
    unsigned fore = 0, back = 0, style = 0;
    ar >> fore >> back >> style;
    m_brush = new HatchBrush(static_cast<INT>(style), fore, back);
  } else if (m_kind == PaintToolKind::TextureBrush) {
    std::unique_ptr<Image> image(LoadImageFromArchive(ar));
    unsigned wrap = 0;
    // The wrap mode is read even when no image came out, so that the archive stands at the end of
    // the record in both cases.
    ar >> wrap;
    if (image)
      m_brush = new TextureBrush(image.get(), static_cast<WrapMode>(wrap));
    else
      m_kind = PaintToolKind::None;  // no image: nothing to paint with
  } else if (m_kind == PaintToolKind::PathGradientBrush) {
    BYTE hasPath = 0;
    ar >> hasPath;
    CPtPathGradientBrush* brush = nullptr;
    // The flag tells the two shapes apart: non-zero is followed by a path, 0 by a count and its
    // points.
    if (hasPath) {
      std::unique_ptr<GraphicsPath> path(LoadPathFromArchive(ar));
      brush = new CPtPathGradientBrush(path.get());
    } else {
      int n = 0;
      ar >> n;
      // Save stops after a count of 0 too, so no colours or centre follow and reading on would
      // take bytes of the next record.
      if (n <= 0) {
        m_kind = PaintToolKind::None;
        return;
      }
      ar.RequireLeft(static_cast<ULONGLONG>(n) * 2 * sizeof(float));  // a damaged count allocates nothing
      std::vector<PointF> points;
      points.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) points.push_back(LoadPointFromArchive(ar));
      brush = new CPtPathGradientBrush(points.data(), n, WrapModeClamp);
    }
    m_brush = brush;
    int m = 0;
    ar >> m;
    if (m > 0) {
      ar.RequireLeft(static_cast<ULONGLONG>(m) * sizeof(unsigned));  // a damaged count allocates nothing
      std::vector<ARGB> colours(static_cast<size_t>(m), 0xFF000000);
      for (int i = 0; i < m; ++i) {
        unsigned c = 0;
        ar >> c;
        colours[static_cast<size_t>(i)] = c;
      }
      // The colours have been read by now whether they fit or not, which keeps the archive in
      // step; too many for the shape are dropped.
      if (m <= brush->GetPointCount()) {
        INT count = m;
        brush->SetSurroundColors(colours.data(), &count);
      }
    }
    unsigned centre = 0;
    float fx = 0, fy = 0;
    ar >> centre >> fx >> fy;
    const PointF centrePoint = LoadPointFromArchive(ar);
    brush->SetCenterColor(centre);
    brush->SetFocusScales(fx, fy);
    brush->SetCenterPoint(centrePoint);
  }
}

// Writes the kind first, the layout that Load expects from version 167 on. Where the object is
// missing or of another class, most cases write default values, so the fields still match their
// kind.
void CPaintTool::Save(CArchive& ar) const {
  ar << static_cast<unsigned>(m_kind);
  switch (m_kind) {
    case PaintToolKind::Pen: {
      ARGB colour = 0xFF000000;
      float width = 0;
      int dash = 0;
      if (m_pen) {
        width = m_pen->GetWidth();
        // The record has room for one colour, so a pen with a gradient or texture fill is stored
        // as opaque black.
        if (m_pen->GetPenType() != PenTypeSolidColor || m_pen->GetColor(&colour) != Ok) colour = 0xFF000000;
        dash = m_pen->GetDashStyle();
      }
      ar << width << static_cast<unsigned>(colour) << static_cast<unsigned>(dash);
      break;
    }
    case PaintToolKind::Brush: {
      ARGB colour = 0xFF000000;
      if (auto* solid = dynamic_cast<SolidBrush*>(m_brush)) solid->GetColor(&colour);
      ar << static_cast<unsigned>(colour);
      break;
    }
    case PaintToolKind::LinearGradientBrush: {
      // The cast needs the class that keeps the angle; a plain LinearGradientBrush is written as
      // two blacks, an empty rectangle and zeros.
      auto* brush = dynamic_cast<CPtLinearGradientBrush*>(m_brush);
      ARGB colours[2] = {0xFF000000, 0xFF000000};
      RectF rect;
      float angle = 0;
      int wrap = 0;
      if (brush) {
        if (brush->GetLinearColors(colours) != Ok) colours[0] = colours[1] = 0xFF000000;
        brush->GetRectangle(&rect);
        angle = brush->GetAngle();
        wrap = brush->GetWrapMode();
      }
      ar << static_cast<unsigned>(colours[0]) << static_cast<unsigned>(colours[1]);
      SaveRectToArchive(ar, rect);
      ar << angle << static_cast<unsigned>(wrap);
      break;
    }
    case PaintToolKind::PathGradientBrush: {
      auto* brush = dynamic_cast<CPtPathGradientBrush*>(m_brush);
      if (brush && brush->GetKeptPath()) {
        ar << static_cast<BYTE>(1);
        SavePathToArchive(ar, brush->GetKeptPath());
      } else {
        const int n = brush ? static_cast<int>(brush->GetKeptPoints().size()) : 0;
        ar << static_cast<BYTE>(0) << n;
        // Ends the record where Load stops as well. It also covers a null brush, whose count is 0,
        // so the lines below may use the pointer.
        if (n < 1) break;
        for (const PointF& p : brush->GetKeptPoints()) SavePointToArchive(ar, p);
      }
      INT m = brush->GetSurroundColorCount();
      std::vector<ARGB> colours;
      if (m >= 1) {
        colours.resize(static_cast<size_t>(m));
        // On failure only a count of 0 is written. On success the count may have been changed by
        // the call, and that number is what the loop writes.
        if (brush->GetSurroundColors(colours.data(), &m) != Ok) m = 0;
      } else {
        m = 0;
      }
      ar << static_cast<int>(m);
      for (INT i = 0; i < m; ++i) ar << static_cast<unsigned>(colours[static_cast<size_t>(i)]);
      ARGB centre = 0xFF000000;
      float fx = 0, fy = 0;
      PointF centrePoint;
      brush->GetCenterColor(&centre);
      brush->GetFocusScales(&fx, &fy);
      brush->GetCenterPoint(&centrePoint);
      ar << static_cast<unsigned>(centre) << fx << fy;
      SavePointToArchive(ar, centrePoint);
      break;
    }
    case PaintToolKind::HatchBrush: {
      ARGB fore = 0xFF000000, back = 0xFF000000;
      int style = 0;
      if (auto* hatch = dynamic_cast<HatchBrush*>(m_brush)) {
        hatch->GetForegroundColor(&fore);
        hatch->GetBackgroundColor(&back);
        style = hatch->GetHatchStyle();
      }
      ar << static_cast<unsigned>(fore) << static_cast<unsigned>(back) << static_cast<unsigned>(style);
      break;
    }
    case PaintToolKind::TextureBrush: {
      auto* texture = dynamic_cast<TextureBrush*>(m_brush);
      // GetImage hands out a new image, which the unique_ptr frees.
      std::unique_ptr<Image> image(texture ? texture->GetImage() : nullptr);
      // A missing image is stored as a byte count of 0, which Load turns into a tool of kind None.
      SaveImageToArchive(ar, image.get(), u"image/png");
      ar << static_cast<unsigned>(texture ? texture->GetWrapMode() : 0);
      break;
    }
    default:
      break;
  }
}

// ============================================================================================
// Sub-records
// ============================================================================================

PointF LoadPointFromArchive(CArchive& ar) {
  PointF p;
  ar >> p.X >> p.Y;
  return p;
}

void SavePointToArchive(CArchive& ar, const PointF& p) { ar << p.X << p.Y; }

RectF LoadRectFromArchive(CArchive& ar) {
  RectF r;
  ar >> r.X >> r.Y >> r.Width >> r.Height;
  return r;
}

void SaveRectToArchive(CArchive& ar, const RectF& r) { ar << r.X << r.Y << r.Width << r.Height; }

// The caller deletes the path. A count of 0 or below gives an empty path, not null.
GraphicsPath* LoadPathFromArchive(CArchive& ar) {
  unsigned fillMode = 0;
  int count = 0;
  ar >> fillMode >> count;
  // A fill mode other than winding is read as alternate, so an unknown number does not reach GDI+.
  const FillMode mode = fillMode == FillModeWinding ? FillModeWinding : FillModeAlternate;
  if (count <= 0) return new GraphicsPath(mode);
  // Each point is two floats and a type byte: a damaged count is refused before anything is
  // allocated for it.
  ar.RequireLeft(static_cast<ULONGLONG>(count) * (2 * sizeof(float) + 1));
  std::vector<PointF> points(static_cast<size_t>(count));
  std::vector<BYTE> types(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ar >> points[static_cast<size_t>(i)].X >> points[static_cast<size_t>(i)].Y >> types[static_cast<size_t>(i)];
  }
  return new GraphicsPath(points.data(), types.data(), count, mode);
}

// A null path is written as alternate mode with no points, which reads back as an empty path.
void SavePathToArchive(CArchive& ar, const GraphicsPath* path) {
  const std::vector<PointF> points = path ? path->GetPoints() : std::vector<PointF>();
  const std::vector<BYTE> types = path ? path->GetTypes() : std::vector<BYTE>();
  ar << static_cast<unsigned>(path ? path->GetFillMode() : FillModeAlternate) << static_cast<int>(points.size());
  // A point without a type is written as 1, a line point in GDI+, so each point keeps its nine
  // bytes.
  for (size_t i = 0; i < points.size(); ++i) ar << points[i].X << points[i].Y << (i < types.size() ? types[i] : BYTE{1});
}

namespace {
std::vector<BYTE> ReadImageBytes(CArchive& ar) {
  unsigned count = 0;
  ar >> count;
  // A damaged count is refused by what is left of the archive before anything is allocated.
  return ar.ReadBytes(count);
}
}  // namespace

// Null when the record holds no bytes; the caller deletes the image otherwise. The byte buffer is
// gone after the return.
Image* LoadImageFromArchive(CArchive& ar) {
  const std::vector<BYTE> bytes = ReadImageBytes(ar);
  return bytes.empty() ? nullptr : Image::FromMemory(bytes.data(), bytes.size());
}

Bitmap* LoadBitmapFromArchive(CArchive& ar) {
  bool hadBytes = false;
  return LoadBitmapFromArchive(ar, hadBytes);
}

// `hadBytes` is set from the record alone, before decoding, so a caller can tell an absent image
// from one that was stored but gave no bitmap.
Bitmap* LoadBitmapFromArchive(CArchive& ar, bool& hadBytes) {
  const std::vector<BYTE> bytes = ReadImageBytes(ar);
  hadBytes = !bytes.empty();
  return bytes.empty() ? nullptr : Bitmap::FromMemory(bytes.data(), bytes.size());
}

void SaveImageToArchive(CArchive& ar, const Image* image, const char16_t* mimeType) {
  std::vector<BYTE> bytes;
  CLSID encoder{};
  // The order matters: FindImageEncoder fills in `encoder` before SaveToMemory uses it. When a
  // step fails, partly written bytes are cleared and the record becomes a plain count of 0, which
  // the loaders accept.
  if (!image || FindImageEncoder(mimeType, &encoder) < 0 || !image->SaveToMemory(encoder, bytes)) bytes.clear();
  ar << static_cast<unsigned>(bytes.size());
  if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
