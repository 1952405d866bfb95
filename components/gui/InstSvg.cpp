#include "components/gui/InstSvg.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "model/Connector.h"
#include "model/values/SharedBitmap.h"
#include "platform/Archive.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/SvgReader.h"

namespace {

constexpr float kSmoothingOffset = 0.5f;
// The most pixels a rendered picture may have (a quarter of a gigapixel, 1 GiB).
constexpr double kMaxPixels = 268435456.0;

std::unique_ptr<wb::svg::Image> ParseText(const std::vector<char>& text) {
  auto image = std::make_unique<wb::svg::Image>();
  if (text.empty() || !wb::svg::Parse(text.data(), text.size(), *image) || !(image->width > 0) || !(image->height > 0))
    return nullptr;
  return image;
}

// A shape's outline as one polygon for filling: each subpath flattened (closed back to its
// start), joined by edges from start to start that the polygon walks back at its end, so that
// each joining edge is crossed once each way and adds nothing under either fill rule.
std::vector<Gdiplus::PointF> FillOutline(const wb::svg::Shape& shape, float sx, float sy) {
  std::vector<Gdiplus::PointF> outline;
  std::vector<Gdiplus::PointF> starts;
  for (const wb::svg::Path& p : shape.paths) {
    const std::vector<float>& v = p.xy;
    const Gdiplus::PointF start(v[0] * sx, v[1] * sy);
    starts.push_back(start);
    outline.push_back(start);
    for (int k = 0; 3 * k + 3 < p.PointCount(); ++k) {
      const size_t i = static_cast<size_t>(6 * k);
      const float x[4] = {v[i] * sx, v[i + 2] * sx, v[i + 4] * sx, v[i + 6] * sx};
      const float y[4] = {v[i + 1] * sy, v[i + 3] * sy, v[i + 5] * sy, v[i + 7] * sy};
      float length = 0;
      for (int j = 0; j < 3; ++j) length += std::hypot(x[j + 1] - x[j], y[j + 1] - y[j]);
      const int steps = std::isfinite(length) ? std::clamp(static_cast<int>(std::ceil(length / 2.0f)), 1, 128) : 1;
      for (int j = 1; j <= steps; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(steps), u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        outline.emplace_back(a * x[0] + b * x[1] + c * x[2] + d * x[3], a * y[0] + b * y[1] + c * y[2] + d * y[3]);
      }
    }
    outline.push_back(start);
  }
  for (size_t k = starts.size(); k-- > 1;) outline.push_back(starts[k - 1]);
  return outline;
}

// A shape whose numbers overflowed somewhere on the way is left out.
bool IsFinite(const wb::svg::Shape& shape) {
  for (const wb::svg::Path& p : shape.paths)
    for (float v : p.xy)
      if (!std::isfinite(v)) return false;
  return std::isfinite(shape.strokeWidth);
}

CString SvgLower(CString text) {
  std::string s = text.str();
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return CString(s.c_str());
}

}  // namespace

CInstSvg::CInstSvg(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInstBitmapOwner(typeId, parent, position) {}

CInstSvg::~CInstSvg() = default;

void CInstSvg::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex == 5) {
    LoadFile();
  } else if (inIndex >= 1 && inIndex <= 4) {
    Own(nullptr);
    Send({0}, NewTriggerId());
  }
}

void CInstSvg::LoadFile() {
  CConnectorIn* pathIn = GetInput(0);
  const CString path = pathIn ? pathIn->GetString(NewTriggerId()) : CString();
  if (!wb::FileExistsAt(path)) {
    Send({2}, NewTriggerId());
    return;
  }
  std::ifstream in(path.str(), std::ios::binary);
  std::vector<char> text(kMaxText + 1);
  in.read(text.data(), static_cast<std::streamsize>(kMaxText));
  const size_t read = in ? kMaxText : static_cast<size_t>(std::max<std::streamsize>(0, in.gcount()));
  if (read == 0) return;
  text.resize(read + 1);
  text[read] = '\0';
  std::unique_ptr<wb::svg::Image> image = ParseText(text);
  if (!image) return;
  Render(*image);
  m_text = std::move(text);
  m_image = std::move(image);
  Send({0}, NewTriggerId());
  Send({1}, NewTriggerId());
}

CSharedBitmap* CInstSvg::R2L_GetBitmap(DWORD, WORD) {
  if (m_bitmap) return m_bitmap.get();
  if (!m_text.empty() && !m_image) m_image = ParseText(m_text);
  if (m_image) Render(*m_image);
  return m_bitmap.get();
}

// The image placed into a bitmap of the width and height of inputs 1 and 2 (its own while
// unlinked): "fit" stretches an axis, "aspect" takes the other axis's fit factor and centres,
// anything else keeps the natural size, centred. Each shape's subpaths make one outline, filled
// by the shape's fill rule, so that holes stay holes.
void CInstSvg::Render(const wb::svg::Image& image) {
  const float iw = image.width, ih = image.height;
  const auto linkedFloat = [&](int i, float otherwise) {
    CConnectorIn* in = GetInput(i);
    return in && in->HasLinks() ? in->GetFloat(NewTriggerId()) : otherwise;
  };
  const auto mode = [&](int i) {
    CConnectorIn* in = GetInput(i);
    return in ? SvgLower(in->GetString(NewTriggerId())) : CString();
  };
  const float W = std::max(1.0f, linkedFloat(1, iw)), H = std::max(1.0f, linkedFloat(2, ih));
  if (!std::isfinite(iw) || !std::isfinite(ih)) {
    Own(nullptr);
    return;
  }
  const CString horizontal = mode(3), vertical = mode(4);
  // An axis's scale factor and shift: "fit" stretches it to the size, anything else keeps the
  // natural size, centred; "aspect" on one axis (not both) takes the other's factor, centred.
  struct Axis {
    float factor = 1, shift = 0;
  };
  const auto place = [](const CString& how, float size, float natural) {
    Axis a;
    if (how == "fit") a.factor = size / natural;
    else a.shift = (size - natural) / 2;
    return a;
  };
  const auto aspect = [](float factor, float size, float natural) { return Axis{factor, (size - factor * natural) / 2}; };
  Axis x = place(horizontal, W, iw);
  const Axis y = vertical == "aspect" && horizontal != "aspect" ? aspect(x.factor, H, ih) : place(vertical, H, ih);
  if (horizontal == "aspect" && vertical != "aspect") x = aspect(y.factor, W, iw);
  const float sx = x.factor, sy = y.factor, tx = x.shift, ty = y.shift;
  // A picture beyond what memory holds is not made: no bitmap, as for a text that does not parse.
  if (!(static_cast<double>(std::ceil(W)) * std::ceil(H) <= kMaxPixels)) {
    Own(nullptr);
    return;
  }
  auto* bitmap = new Gdiplus::Bitmap(static_cast<INT>(std::ceil(W)), static_cast<INT>(std::ceil(H)), Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(bitmap);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.TranslateTransform(tx, ty, Gdiplus::MatrixOrderPrepend);
    for (const wb::svg::Shape& shape : image.shapes) {
      if (!shape.visible || !IsFinite(shape)) continue;
      Gdiplus::GraphicsPath path(shape.evenOdd ? Gdiplus::FillModeAlternate : Gdiplus::FillModeWinding);
      for (const wb::svg::Path& p : shape.paths) {
        path.StartFigure();
        const std::vector<float>& v = p.xy;
        for (int k = 0; 3 * k + 3 < p.PointCount(); ++k) {
          const size_t i = static_cast<size_t>(6 * k);
          path.AddBezier(v[i] * sx, v[i + 1] * sy, v[i + 2] * sx, v[i + 3] * sy, v[i + 4] * sx, v[i + 5] * sy, v[i + 6] * sx,
                         v[i + 7] * sy);
        }
        if (p.closed) path.CloseFigure();
      }
      // The element's opacity goes into both paints' alpha.
      const auto withOpacity = [&](std::uint32_t argb) {
        const auto alpha = static_cast<std::uint32_t>(std::lround((argb >> 24) * std::clamp(shape.opacity, 0.0f, 1.0f)));
        return (alpha << 24) | (argb & 0xFFFFFFu);
      };
      if (shape.fill.present) {
        // As a polygon: the drawing library's path fill grows a shape by a pixel right and down.
        Gdiplus::SolidBrush brush(withOpacity(shape.fill.argb));
        const std::vector<Gdiplus::PointF> outline = FillOutline(shape, sx, sy);
        g.FillPolygon(&brush, outline.data(), static_cast<INT>(outline.size()),
                      shape.evenOdd ? Gdiplus::FillModeAlternate : Gdiplus::FillModeWinding);
      }
      if (shape.stroke.present) {
        Gdiplus::Pen pen(withOpacity(shape.stroke.argb), shape.strokeWidth * (sx + sy) / 2, Gdiplus::UnitWorld);
        // The drawing library places smoothed lines half a pixel further right and down than the
        // platform's (and SVG's) pixel grid, fills not: taken back for the outline.
        g.TranslateTransform(-kSmoothingOffset, -kSmoothingOffset, Gdiplus::MatrixOrderAppend);
        g.DrawPath(&pen, &path);
        g.TranslateTransform(kSmoothingOffset, kSmoothingOffset, Gdiplus::MatrixOrderAppend);
      }
    }
  }
  Own(bitmap);
}

void CInstSvg::LoadData(CArchive& ar, int) {
  DWORD length = 0;
  ar >> length;
  ar.RequireLeft(length);
  std::vector<BYTE> bytes = ar.ReadBytes(length);
  m_text.assign(bytes.begin(), bytes.end());
  if (!m_text.empty() && m_text.back() != '\0') m_text.push_back('\0');
  m_image.reset();
  Own(nullptr);
}

void CInstSvg::SaveData(CArchive& ar) {
  ar << static_cast<DWORD>(m_text.size());
  if (!m_text.empty()) ar.Write(m_text.data(), static_cast<UINT>(m_text.size()));
}
