// Path gradients, painted by us in the shape of their path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>

#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus {

namespace {

// The largest side of a painted picture, in pixels; a larger path is painted coarser.
constexpr double kMaxPaintedSide = 4096;

struct Vec {
  double x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// The four channels of a colour, alpha first.
struct Channels {
  float v[4];
  explicit Channels(ARGB c)
      : v{static_cast<float>(c >> 24), static_cast<float>((c >> 16) & 0xFF), static_cast<float>((c >> 8) & 0xFF),
          static_cast<float>(c & 0xFF)} {}
};

// One band of the gradient: the inner edge a-b (the path's edge scaled about the centre point by
// the focus scales) and the outer edge d-c (the path's own), with the surround colours of its
// two points.
struct Band {
  Vec a, b, c, d;
  Channels from, to;
};

// (u, v) with p = lerp(lerp(a, b, u), lerp(d, c, u), v), both within 0..1; false when p lies
// outside the band.
bool InBand(const Band& q, Vec p, double* u, double* v) {
  constexpr double kSlack = 1e-9;
  const Vec e = q.b - q.a, f = q.d - q.a, g = q.a - q.b + q.c - q.d, h = p - q.a;
  const double k2 = Cross(g, f), k1 = Cross(e, f) + Cross(h, g), k0 = Cross(h, e);
  double roots[2];
  int n = 0;
  if (std::fabs(k2) < 1e-12) {
    if (k1 == 0) return false;
    roots[n++] = -k0 / k1;
  } else {
    const double w = k1 * k1 - 4 * k0 * k2;
    if (w < 0) return false;
    const double s = std::sqrt(w);
    roots[n++] = (-k1 - s) / (2 * k2);
    roots[n++] = (-k1 + s) / (2 * k2);
  }
  for (int i = 0; i < n; ++i) {
    const double vv = roots[i];
    if (!(vv >= -kSlack && vv <= 1 + kSlack)) continue;
    const double ux = e.x + g.x * vv, uy = e.y + g.y * vv;
    const double uu = std::fabs(ux) > std::fabs(uy) ? (h.x - f.x * vv) / ux : (h.y - f.y * vv) / uy;
    if (!(uu >= -kSlack && uu <= 1 + kSlack)) continue;
    *u = std::clamp(uu, 0.0, 1.0);
    *v = std::clamp(vv, 0.0, 1.0);
    return true;
  }
  return false;
}

// The x where the path's edges cross the line y, in order (even-odd: a pixel centre lies inside
// between the first and second, the third and fourth ...).
void Crossings(const std::vector<PointF>& poly, double y, std::vector<double>& xs) {
  xs.clear();
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double yi = poly[i].Y, yj = poly[j].Y, xi = poly[i].X, xj = poly[j].X;
    if ((yi > y) != (yj > y)) xs.push_back((xj - xi) * (y - yi) / (yj - yi) + xi);
  }
  std::sort(xs.begin(), xs.end());
}

// The colour v of the way from the centre colour to the colour u of the way from one surround
// colour to the next, premultiplied by its alpha.
ARGB Shade(const Channels& centre, const Channels& from, const Channels& to, double u, double v) {
  int c[4];
  for (int i = 0; i < 4; ++i) {
    const float edge = from.v[i] + (to.v[i] - from.v[i]) * static_cast<float>(u);
    c[i] = std::clamp(static_cast<int>(centre.v[i] + (edge - centre.v[i]) * static_cast<float>(v) + 0.5f), 0, 255);
  }
  if (c[0] < 255)
    for (int i = 1; i < 4; ++i) c[i] = (c[i] * c[0] + 127) / 255;
  return static_cast<ARGB>(c[0]) << 24 | static_cast<ARGB>(c[1]) << 16 | static_cast<ARGB>(c[2]) << 8 |
         static_cast<ARGB>(c[3]);
}

// The six elements of a matrix; the identity when there is none.
void ElementsOf(GpStatus status, const Matrix& m, REAL* six) {
  if (status != Ok || m.GetElements(six) != Ok) {
    const REAL identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(six, identity, sizeof identity);
  }
}

// What a painted picture is painted from, and the picture: panels paint the same gradient again
// and again through brushes made anew for each paint, so the last pictures are kept.
struct PaintedKey {
  std::vector<PointF> boundary;
  std::vector<ARGB> surround;
  ARGB centre;
  PointF centrePoint;
  REAL fx, fy;
  double k;
  bool operator==(const PaintedKey& o) const {
    const auto samePoints = [](const std::vector<PointF>& a, const std::vector<PointF>& b) {
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const PointF& p, const PointF& q) {
               return p.X == q.X && p.Y == q.Y;
             });
    };
    return centre == o.centre && centrePoint.X == o.centrePoint.X && centrePoint.Y == o.centrePoint.Y && fx == o.fx &&
           fy == o.fy && k == o.k && surround == o.surround && samePoints(boundary, o.boundary);
  }
};
struct Painted {
  PaintedKey key;
  std::shared_ptr<const std::vector<ARGB>> pixels;
};
// At most this many pixels are kept (16 MB), the most recently used pictures first.
constexpr size_t kKeptPixels = size_t{4} << 20;
std::mutex g_paintedMutex;
std::list<Painted> g_painted;

std::shared_ptr<const std::vector<ARGB>> FindPainted(const PaintedKey& key) {
  std::lock_guard lock(g_paintedMutex);
  for (auto it = g_painted.begin(); it != g_painted.end(); ++it) {
    if (!(it->key == key)) continue;
    g_painted.splice(g_painted.begin(), g_painted, it);
    return g_painted.front().pixels;
  }
  return nullptr;
}

void KeepPainted(PaintedKey key, std::shared_ptr<const std::vector<ARGB>> pixels) {
  std::lock_guard lock(g_paintedMutex);
  g_painted.push_front(Painted{std::move(key), std::move(pixels)});
  size_t total = 0;
  for (auto it = g_painted.begin(); it != g_painted.end();) {
    total += it->pixels->size();
    it = total > kKeptPixels && it != g_painted.begin() ? g_painted.erase(it) : std::next(it);
  }
}

}  // namespace

PathGradientBrush::PathGradientBrush(const PointF* points, INT count, WrapMode wrap) {
  Set(GdipCreatePathGradient(points, count, wrap, &m_native));
  if (m_native && points && count > 0) m_boundary.assign(points, points + count);
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* path) {
  Set(GdipCreatePathGradientFromPath(path ? path->Native() : nullptr, &m_native));
  if (!m_native || !path) return;
  std::unique_ptr<GraphicsPath> flat(path->Clone());
  if (flat && flat->Flatten() == Ok) m_boundary = flat->GetPoints();
}

PathGradientBrush::~PathGradientBrush() { DropPainted(); }

void PathGradientBrush::DropPainted() const {
  if (m_painted) GdipDeleteBrush(m_painted);
  m_painted = nullptr;
  m_paintedScale = 0;
}

Status PathGradientBrush::Changed(Status s) {
  DropPainted();
  return s;
}

void PathGradientBrush::CopyShapeFrom(const PathGradientBrush& other) {
  m_boundary = other.m_boundary;
  m_surround = other.m_surround;
  DropPainted();
}

Brush* PathGradientBrush::Clone() const {
  GpBrush* clone = CloneNative();
  if (!clone) return nullptr;
  auto* copy = new PathGradientBrush(clone);
  copy->CopyShapeFrom(*this);
  return copy;
}

Status PathGradientBrush::SetCenterColor(ARGB colour) {
  return Changed(Set(GdipSetPathGradientCenterColor(m_native, colour)));
}
Status PathGradientBrush::GetCenterColor(ARGB* colour) const { return Set(GdipGetPathGradientCenterColor(m_native, colour)); }
Status PathGradientBrush::SetCenterPoint(const PointF& point) {
  return Changed(Set(GdipSetPathGradientCenterPoint(m_native, &point)));
}
Status PathGradientBrush::GetCenterPoint(PointF* point) const { return Set(GdipGetPathGradientCenterPoint(m_native, point)); }
// More colours than the brush has points, or none, are refused before they reach the library,
// and the refusal is the brush's last status.
Status PathGradientBrush::SetSurroundColors(const ARGB* colours, INT* count) {
  if (!colours || !count || *count < 1 || *count > GetPointCount()) return Set(InvalidParameter);
  const Status s = Set(GdipSetPathGradientSurroundColorsWithCount(m_native, colours, count));
  if (s == Ok) m_surround.assign(colours, colours + *count);
  return Changed(s);
}
Status PathGradientBrush::GetSurroundColors(ARGB* colours, INT* count) const {
  return Set(GdipGetPathGradientSurroundColorsWithCount(m_native, colours, count));
}
INT PathGradientBrush::GetSurroundColorCount() const { return Read<INT>(GdipGetPathGradientSurroundColorCount, 0); }
INT PathGradientBrush::GetPointCount() const { return Read<INT>(GdipGetPathGradientPointCount, 0); }
Status PathGradientBrush::SetFocusScales(REAL sx, REAL sy) {
  return Changed(Set(GdipSetPathGradientFocusScales(m_native, sx, sy)));
}
Status PathGradientBrush::GetFocusScales(REAL* sx, REAL* sy) const {
  return Set(GdipGetPathGradientFocusScales(m_native, sx, sy));
}
Status PathGradientBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  return Changed(Set(GdipScalePathGradientTransform(m_native, sx, sy, order)));
}
Status PathGradientBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return Changed(Set(GdipTranslatePathGradientTransform(m_native, dx, dy, order)));
}
Status PathGradientBrush::GetTransform(Matrix* matrix) const {
  return Set(GdipGetPathGradientTransform(m_native, matrix ? matrix->Native() : nullptr));
}

GpBrush* PathGradientBrush::PaintNative(const Graphics* g) const {
  if (!m_native || m_boundary.size() < 3) return m_native;
  // The brush's own transform, and the scale from its space to the device's pixels.
  REAL brush[6], world[6];
  Matrix brushMatrix, worldMatrix;
  ElementsOf(GdipGetPathGradientTransform(m_native, brushMatrix.Native()), brushMatrix, brush);
  ElementsOf(g && g->Native() ? GdipGetWorldTransform(g->Native(), worldMatrix.Native()) : InvalidParameter,
             worldMatrix, world);
  const double det = (static_cast<double>(brush[0]) * brush[3] - static_cast<double>(brush[1]) * brush[2]) *
                     (static_cast<double>(world[0]) * world[3] - static_cast<double>(world[1]) * world[2]);
  double k = std::isfinite(det) && det != 0 ? std::sqrt(std::fabs(det)) : 1.0;

  double minX = m_boundary[0].X, maxX = minX, minY = m_boundary[0].Y, maxY = minY;
  for (const PointF& p : m_boundary) {
    minX = std::min(minX, static_cast<double>(p.X));
    maxX = std::max(maxX, static_cast<double>(p.X));
    minY = std::min(minY, static_cast<double>(p.Y));
    maxY = std::max(maxY, static_cast<double>(p.Y));
  }
  if (!std::isfinite(minX + maxX + minY + maxY) || maxX <= minX || maxY <= minY) return m_native;
  k = std::min(k, kMaxPaintedSide / std::max(maxX - minX, maxY - minY));
  if (m_painted && m_paintedScale == static_cast<REAL>(k)) return m_painted;
  DropPainted();

  const double ox = std::floor(minX * k), oy = std::floor(minY * k);
  const int w = static_cast<int>(std::ceil(maxX * k) - ox), h = static_cast<int>(std::ceil(maxY * k) - oy);
  if (w < 1 || h < 1) return m_native;

  // The colours: the centre's, and one surround colour per point (the last repeated; libgdiplus's
  // own when none were set).
  ARGB centre = 0xFF000000;
  PointF c;
  REAL fx = 0, fy = 0;
  GdipGetPathGradientCenterColor(m_native, &centre);
  GdipGetPathGradientCenterPoint(m_native, &c);
  GdipGetPathGradientFocusScales(m_native, &fx, &fy);
  std::vector<ARGB> surround = m_surround;
  if (surround.empty()) {
    INT count = GetSurroundColorCount();
    surround.assign(static_cast<size_t>(std::max<INT>(count, 1)), 0xFFFFFFFF);
    if (count >= 1) GdipGetPathGradientSurroundColorsWithCount(m_native, surround.data(), &count);
  }
  const auto surroundAt = [&](size_t i) { return surround[std::min(i, surround.size() - 1)]; };

  const auto inner = [&](const PointF& p) { return Vec{c.X + fx * (p.X - c.X), c.Y + fy * (p.Y - c.Y)}; };
  std::vector<Band> bands;
  const size_t n = m_boundary.size();
  for (size_t i = 0; i < n; ++i) {
    const PointF& p = m_boundary[i];
    const PointF& q = m_boundary[(i + 1) % n];
    bands.push_back(
        {inner(p), inner(q), Vec{q.X, q.Y}, Vec{p.X, p.Y}, Channels(surroundAt(i)), Channels(surroundAt((i + 1) % n))});
  }

  PaintedKey key{m_boundary, surround, centre, c, fx, fy, k};
  std::shared_ptr<const std::vector<ARGB>> kept = FindPainted(key);
  if (!kept) {
    const Channels centreChannels(centre);
    const ARGB centrePremultiplied = Shade(centreChannels, centreChannels, centreChannels, 0, 0);
    std::vector<ARGB> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::vector<double> xs;
    size_t last = 0;
    for (int y = 0; y < h; ++y) {
      Crossings(m_boundary, (oy + y + 0.5) / k, xs);
      size_t span = 0;
      for (int x = 0; x < w; ++x) {
        const Vec p{(ox + x + 0.5) / k, (oy + y + 0.5) / k};
        while (span < xs.size() && xs[span] <= p.x) ++span;
        if (span % 2 == 0) continue;  // outside the path
        double u = 0, v = 0;
        // Neighbouring pixels lie in the same band or the next one round: those are tried first.
        const size_t nb = bands.size();
        bool found = false;
        for (size_t step = 0; !found && step < nb; ++step) {
          // 0, +1, -1, +2, -2 ... round the path from the last band.
          const size_t offset = (step + 1) / 2;
          const size_t i = step % 2 ? (last + offset) % nb : (last + nb - offset % nb) % nb;
          if (InBand(bands[i], p, &u, &v)) {
            found = true;
            last = i;
          }
        }
        // Inside the inner path (or where no band claims the pixel): the centre colour.
        pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
            found ? Shade(centreChannels, bands[last].from, bands[last].to, u, v) : centrePremultiplied;
      }
    }
    kept = std::make_shared<const std::vector<ARGB>>(std::move(pixels));
    KeepPainted(std::move(key), kept);
  }
  const std::vector<ARGB>& pixels = *kept;

  Bitmap picture(w, h, PixelFormat32bppPARGB);
  BitmapData data;
  GpRect all{0, 0, w, h};
  if (picture.LockBits(&all, ImageLockModeWrite, PixelFormat32bppPARGB, &data) != Ok) return m_native;
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                &pixels[static_cast<size_t>(y) * static_cast<size_t>(w)], static_cast<size_t>(w) * 4);
  picture.UnlockBits(&data);
  GpBrush* texture = nullptr;
  if (GdipCreateTexture(picture.Native(), WrapModeClamp, &texture) != Ok || !texture) return m_native;
  // Picture pixels to the brush's space (1/k units each, from the picture's corner), then the
  // brush's own transform (row vectors: the picture's matrix first).
  const double s = 1.0 / k, tx = ox / k, ty = oy / k;
  Matrix place(static_cast<REAL>(s * brush[0]), static_cast<REAL>(s * brush[1]), static_cast<REAL>(s * brush[2]),
               static_cast<REAL>(s * brush[3]), static_cast<REAL>(tx * brush[0] + ty * brush[2] + brush[4]),
               static_cast<REAL>(tx * brush[1] + ty * brush[3] + brush[5]));
  GdipSetTextureTransform(texture, place.Native());
  m_painted = texture;
  m_paintedScale = static_cast<REAL>(k);
  return m_painted;
}

}  // namespace Gdiplus
