/*
 * Turns SVG text into an Image of filled and stroked shapes whose outlines consist of cubic
 * curves. Parse hands the text to a Reader, which takes one tag at a time from NextTag and keeps a
 * stack of inherited attributes beside the names of the open elements. Each drawable element goes
 * through a PathBuilder and is moved by its accumulated transform at once; the view box follows
 * after the last tag, since it may depend on the bounds of the whole drawing. The number readers
 * share an index that moves past what they consume. Malformed values fall back to defaults or cut
 * a list short instead of raising an error.
 */
#include "util/SvgReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/HexDigit.h"

namespace wb::svg {
namespace {

constexpr float kPi = 3.14159265358979f;
// Pixels per inch for the absolute units: 1in, 72pt, 6pc and 25.4mm each make 96 pixels.
constexpr float kDpi = 96.0f;

// --- numbers, lengths and colours ---

bool IsNumberStart(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'; }

// A run of spaces and commas counts as one separator, so "1,,2" reads as two numbers.
void SkipSeparators(std::string_view s, size_t& i) {
  while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) ++i;
}

// One number as SVG writes them ("-1.5e3", ".5.5" is two numbers, "1-2" too).
bool ReadNumber(std::string_view s, size_t& i, float& out) {
  SkipSeparators(s, i);
  const size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  }
  // One digit on either side of the point is enough: "5." and ".5" are numbers, "-" and "." are
  // not. On failure the index returns to the sign or point, though separators before it stay
  // consumed.
  if (!digits) {
    i = start;
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is tried with an index of its own, because the "e" may begin a unit: in "2em"
    // no digit follows it, so "em" is left for ReadLength.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      i = j;
    }
  }
  // The view has no terminator, so `strtof` gets a copy of exactly the characters scanned above.
  out = std::strtof(std::string(s.substr(start, i - start)).c_str(), nullptr);
  if (!std::isfinite(out)) out = 0.0f;  // beyond the float range
  return true;
}

// A path's arc flag: a single 0 or 1, which may stand right before the next number.
bool ReadFlag(std::string_view s, size_t& i, bool& out) {
  SkipSeparators(s, i);
  // Taking a single character matters for packed arcs: "0110" gives the flags 0 and 1 and leaves
  // "10" for the coordinate, where ReadNumber would swallow all four digits.
  if (i >= s.size() || (s[i] != '0' && s[i] != '1')) return false;
  out = s[i++] == '1';
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A length in pixels; `percentOf` is what 100% stands for.
float ReadLength(std::string_view s, float percentOf) {
  s = Trim(s);
  size_t i = 0;
  float v = 0.0f;
  // An absent attribute arrives as an empty text, so coordinates that are not given count as 0.
  if (!ReadNumber(s, i, v)) return 0.0f;
  const std::string_view unit = Trim(s.substr(i));
  // Examples: "1in" is 96 and "10mm" about 37.8. "px", no unit and unknown units fall through to
  // the plain number.
  if (unit == "pt") return v * kDpi / 72.0f;
  if (unit == "pc") return v * kDpi / 6.0f;
  if (unit == "mm") return v * kDpi / 25.4f;
  if (unit == "cm") return v * kDpi / 2.54f;
  if (unit == "in") return v * kDpi;
  // The font-relative units use a fixed font size of 16 pixels, whatever the document declares;
  // "1ex" is 8.32.
  if (unit == "em") return v * 16.0f;
  if (unit == "ex") return v * 16.0f * 0.52f;
  if (unit == "%") return v / 100.0f * percentOf;
  return v;
}

// Text without a number counts as fully opaque. "50%" gives 0.5, and "1.7" is cut to 1.
float ReadFraction(std::string_view s) {
  s = Trim(s);
  size_t i = 0;
  float v = 1.0f;
  if (!ReadNumber(s, i, v)) return 1.0f;
  if (i < s.size() && s[i] == '%') v /= 100.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

// The names in the table must be lower case, because ReadColour lowers its input before comparing.
struct NamedColour {
  const char* name;
  std::uint32_t rgb;
};
// The basic colour keywords and a few common ones.
constexpr NamedColour kColours[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080}, {"grey", 0x808080}, {"white", 0xFFFFFF},
    {"maroon", 0x800000}, {"red", 0xFF0000}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF},
    {"green", 0x008000}, {"lime", 0x00FF00}, {"olive", 0x808000}, {"yellow", 0xFFFF00}, {"navy", 0x000080},
    {"blue", 0x0000FF}, {"teal", 0x008080}, {"aqua", 0x00FFFF}, {"cyan", 0x00FFFF}, {"orange", 0xFFA500},
    {"brown", 0xA52A2A}, {"pink", 0xFFC0CB}, {"gold", 0xFFD700}, {"darkgray", 0xA9A9A9}, {"lightgray", 0xD3D3D3},
};

// The colour's red, green and blue (0xRRGGBB); gray for a text that is no colour.
std::uint32_t ReadColour(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s[0] == '#') {
    std::uint32_t v = 0;
    const std::string_view h = s.substr(1);
    // All digits are checked first, since a negative digit value would spoil the shifts below.
    for (char c : h)
      if (HexDigitValue(c) < 0) return 0x808080;
    if (h.size() == 3) {
      // Multiplying by 17 doubles a hex digit, as 15 * 17 is 255: "#f80" becomes 0xFF8800.
      for (char c : h) v = (v << 8) | static_cast<std::uint32_t>(HexDigitValue(c) * 17);
      return v;
    }
    if (h.size() == 6) {
      for (char c : h) v = (v << 4) | static_cast<std::uint32_t>(HexDigitValue(c));
      return v;
    }
    return 0x808080;
  }
  if (s.substr(0, 4) == "rgb(") {
    size_t i = 4;
    std::uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
      float c = 0.0f;
      if (!ReadNumber(s, i, c)) return 0x808080;
      // The percent sign is stepped over here, as ReadNumber would stop at it for the next
      // channel. "50%" is 127.5 and rounds to 128.
      if (i < s.size() && s[i] == '%') {
        c = c * 255.0f / 100.0f;
        ++i;
      }
      // The clamp keeps a channel within its own byte; 300 becomes 255 and does not spill into its
      // neighbour.
      v = (v << 8) | static_cast<std::uint32_t>(std::clamp(std::lround(c), 0L, 255L));
    }
    return v;
  }
  std::string lower(s);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const NamedColour& n : kColours)
    if (lower == n.name) return n.rgb;
  return 0x808080;
}

// --- transforms: x' = a x + c y + e, y' = b x + d y + f ---

struct Transform {
  // The identity, in the order of the six arguments of "matrix": t[0] to t[3] are a to d, t[4] and
  // t[5] the shift.
  float t[6] = {1, 0, 0, 1, 0, 0};
  // This transform applied after `inner` (the result maps through inner first).
  Transform Then(const Transform& inner) const {
    Transform r;
    const float* a = t;
    const float* b = inner.t;
    // Example: a shift by 10 applied after a doubling has t[0] = 2 and t[4] = 10, so x = 3 maps to
    // 16. Swapping the two operands would give 26.
    r.t[0] = a[0] * b[0] + a[2] * b[1];
    r.t[1] = a[1] * b[0] + a[3] * b[1];
    r.t[2] = a[0] * b[2] + a[2] * b[3];
    r.t[3] = a[1] * b[2] + a[3] * b[3];
    r.t[4] = a[0] * b[4] + a[2] * b[5] + a[4];
    r.t[5] = a[1] * b[4] + a[3] * b[5] + a[5];
    return r;
  }
  void Apply(float& x, float& y) const {
    // The new x is held back because the line for y still needs the old one.
    const float nx = t[0] * x + t[2] * y + t[4];
    y = t[1] * x + t[3] * y + t[5];
    x = nx;
  }
  // One factor for stroke widths, which cannot follow an uneven scale: the mean length of the
  // matrix's two rows. A rotation gives 1, a scale of 2 by 4 gives 3.
  float AverageScale() const {
    return (std::sqrt(t[0] * t[0] + t[2] * t[2]) + std::sqrt(t[1] * t[1] + t[3] * t[3])) * 0.5f;
  }
};

// A transform list: matrix, translate, scale, rotate, skewX, skewY, applied left to right as
// nested coordinate systems.
Transform ReadTransform(std::string_view s) {
  Transform result;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && !std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    const size_t nameStart = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    const std::string_view name = s.substr(nameStart, i - nameStart);
    const size_t open = s.find('(', i), close = s.find(')', i);
    // A broken entry ends the list, and the transforms read before it stay in force.
    if (name.empty() || open == std::string_view::npos || close == std::string_view::npos || close < open) break;
    const std::string_view args = s.substr(open + 1, close - open - 1);
    float v[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    size_t j = 0;
    while (n < 6 && ReadNumber(args, j, v[n])) ++n;
    // This stays the identity, and so has no effect, for an unknown name or too few numbers.
    Transform m;
    if (name == "matrix" && n == 6) {
      std::copy(v, v + 6, m.t);
    } else if (name == "translate" && n >= 1) {
      m.t[4] = v[0];
      m.t[5] = n >= 2 ? v[1] : 0.0f;
    } else if (name == "scale" && n >= 1) {
      m.t[0] = v[0];
      // A missing second factor repeats the first, whereas a missing second shift is 0.
      m.t[3] = n >= 2 ? v[1] : v[0];
    } else if (name == "rotate" && n >= 1) {
      const float a = v[0] * kPi / 180.0f, c = std::cos(a), sn = std::sin(a);
      Transform r;
      r.t[0] = c, r.t[1] = sn, r.t[2] = -sn, r.t[3] = c;
      if (n >= 3) {
        // Rotation about a point: shift that point to the origin, rotate, shift back. The
        // innermost step acts first, so `back` is the one that reaches the coordinates before the
        // rotation.
        Transform to, back;
        to.t[4] = v[1], to.t[5] = v[2];
        back.t[4] = -v[1], back.t[5] = -v[2];
        m = to.Then(r.Then(back));
      } else {
        m = r;
      }
    } else if (name == "skewX" && n >= 1) {
      m.t[2] = std::tan(v[0] * kPi / 180.0f);
    } else if (name == "skewY" && n >= 1) {
      m.t[1] = std::tan(v[0] * kPi / 180.0f);
    }
    // Each new entry goes inside the ones before it, so the last entry of the list acts on a point
    // first.
    result = result.Then(m);
    i = close + 1;
  }
  return result;
}

// --- the state inherited down the element tree ---

struct PaintSpec {
  // The default is no paint, which suits the stroke; the fill starts as black in Attributes.
  enum Kind { None, Colour } kind = None;
  std::uint32_t rgb = 0;
};

// One level of the inherited state. Each element starts from a copy of its parent's, so reading
// attributes overwrites just what the element states itself.
struct Attributes {
  Transform xform;
  PaintSpec fill{PaintSpec::Colour, 0};
  PaintSpec stroke;
  float fillOpacity = 1.0f, strokeOpacity = 1.0f, opacity = 1.0f, strokeWidth = 1.0f;
  bool evenOdd = false;
  bool visible = true;
};

PaintSpec ReadPaint(std::string_view v) {
  v = Trim(v);
  // Gradients and patterns are not drawn, so a paint that refers to one leaves the area unpainted.
  if (v == "none" || v.substr(0, 4) == "url(") return PaintSpec{};
  if (v == "currentColor") return PaintSpec{PaintSpec::Colour, 0};
  return PaintSpec{PaintSpec::Colour, ReadColour(v)};
}

// --- paths ---

class PathBuilder {
 public:
  // A subpath still open is stored first, without being marked closed.
  void MoveTo(float x, float y) {
    Finish();
    // From here on `xy` holds one starting point followed by three points for each cubic.
    m_path.xy = {x, y};
    m_x = m_startX = x;
    m_y = m_startY = y;
  }
  void LineTo(float x, float y) {
    const float dx = x - m_x, dy = y - m_y;
    // Lines are stored as cubics too, so a path has a single kind of segment. The control points
    // lie at the thirds: from 0 to 9 they are 3 and 6.
    CubicTo(m_x + dx / 3.0f, m_y + dy / 3.0f, x - dx / 3.0f, y - dy / 3.0f, x, y);
  }
  void CubicTo(float x1, float y1, float x2, float y2, float x, float y) {
    // No subpath is open right after Close, so a segment drawn then begins a new one at the
    // current point.
    if (m_path.xy.empty()) m_path.xy = {m_x, m_y};
    m_path.xy.insert(m_path.xy.end(), {x1, y1, x2, y2, x, y});
    m_x = x;
    m_y = y;
  }
  void QuadTo(float cx, float cy, float x, float y) {
    // The same curve as a cubic: each control point lies two thirds of the way from an end point
    // to the quadratic one. With 0, 3 and 6 they are 2 and 4.
    CubicTo(m_x + 2.0f / 3.0f * (cx - m_x), m_y + 2.0f / 3.0f * (cy - m_y), x + 2.0f / 3.0f * (cx - x),
            y + 2.0f / 3.0f * (cy - y), x, y);
  }
  // The elliptical arc from the current point (endpoint parameters), as cubic segments of at
  // most a quarter turn each.
  void ArcTo(float rx, float ry, float rotation, bool large, bool sweep, float x, float y) {
    // The start is copied because every CubicTo below moves the current point.
    const float x1 = m_x, y1 = m_y;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if ((x1 == x && y1 == y)) return;
    if (rx < 1e-6f || ry < 1e-6f) {
      LineTo(x, y);
      return;
    }
    const float phi = rotation * kPi / 180.0f, cp = std::cos(phi), sp = std::sin(phi);
    const float dx2 = (x1 - x) / 2.0f, dy2 = (y1 - y) / 2.0f;
    // The start point in a frame centred between the two ends and turned along the ellipse's axes;
    // the end point is its negative there.
    const float x1p = cp * dx2 + sp * dy2, y1p = -sp * dx2 + cp * dy2;
    const float lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // The radii are too small to reach both ends and grow by the same factor. With radius 1 and
    // ends 4 apart, lambda is 4 and the radius becomes 2.
    if (lambda > 1.0f) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const float num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const float den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // After that growth the numerator is about zero and rounding may push it below, which the
    // square root could not take.
    float coef = den > 0.0f ? std::sqrt(std::max(0.0f, num / den)) : 0.0f;
    // Two ellipses pass through both ends, with centres on opposite sides of the chord. The sign
    // selects the one that fits the two flags.
    if (large == sweep) coef = -coef;
    const float cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
    const float cx = cp * cxp - sp * cyp + (x1 + x) / 2.0f, cy = sp * cxp + cp * cyp + (y1 + y) / 2.0f;
    auto angle = [](float ux, float uy, float vx, float vy) {
      return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const float theta = angle(1.0f, 0.0f, (x1p - cxp) / rx, (y1p - cyp) / ry);
    // The angle comes out between minus and plus half a turn. The two lines below add or take a
    // full turn where its direction disagrees with `sweep`: a quarter turn with `sweep` false
    // becomes minus three quarters.
    float delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    if (!sweep && delta > 0) delta -= 2 * kPi;
    if (sweep && delta < 0) delta += 2 * kPi;
    // Radii or points beyond the float range leave no arc to follow: the straight line stands in.
    if (!std::isfinite(delta) || !std::isfinite(theta) || !std::isfinite(cx) || !std::isfinite(cy)) {
      LineTo(x, y);
      return;
    }
    // The small deduction keeps rounding from adding a segment: a quarter turn that comes out a
    // trace too long is still one segment, and a half turn is two.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2) - 1e-4f)));
    const float step = delta / static_cast<float>(segments);
    // The length of the control arms relative to the tangents, about 0.5523 for a quarter turn. A
    // negative step makes it negative, which turns the arms round for the opposite direction.
    const float k = 4.0f / 3.0f * std::tan(step / 4.0f);
    auto point = [&](float a, float& px, float& py) {
      const float ex = rx * std::cos(a), ey = ry * std::sin(a);
      px = cp * ex - sp * ey + cx;
      py = sp * ex + cp * ey + cy;
    };
    // The derivative of `point` by the angle. The turn applies to it, the centre does not.
    auto tangent = [&](float a, float& tx, float& ty) {
      const float ex = -rx * std::sin(a), ey = ry * std::cos(a);
      tx = cp * ex - sp * ey;
      ty = sp * ex + cp * ey;
    };
    float a = theta;
    for (int s = 0; s < segments; ++s) {
      const float b = s + 1 == segments ? theta + delta : a + step;
      float p0x, p0y, p1x, p1y, t0x, t0y, t1x, t1y;
      point(a, p0x, p0y);
      point(b, p1x, p1y);
      tangent(a, t0x, t0y);
      tangent(b, t1x, t1y);
      // The last segment ends on the given coordinates, not on computed ones, so rounding leaves
      // no gap before the next command.
      if (s + 1 == segments) p1x = x, p1y = y;
      CubicTo(p0x + k * t0x, p0y + k * t0y, p1x - k * t1x, p1y - k * t1y, p1x, p1y);
      a = b;
    }
  }
  void Close() {
    // The closing line is added when the path does not already end at its start. The size test
    // leaves a Close without an open subpath alone.
    if (m_path.xy.size() >= 2 && (m_x != m_startX || m_y != m_startY)) LineTo(m_startX, m_startY);
    // The mark has to be set before Finish, which stores the subpath and starts an empty one.
    m_path.closed = true;
    Finish();
    m_x = m_startX;
    m_y = m_startY;
  }
  float X() const { return m_x; }
  float Y() const { return m_y; }
  // The subpaths with at least one segment.
  std::vector<Path> Take() {
    // The last subpath is still being built and must be stored before the list is moved out.
    Finish();
    return std::move(m_paths);
  }

 private:
  void Finish() {
    // Four points are a start and one cubic; a lone MoveTo has fewer and is dropped.
    if (m_path.PointCount() >= 4) m_paths.push_back(m_path);
    m_path = Path();
  }
  Path m_path;
  std::vector<Path> m_paths;
  float m_x = 0, m_y = 0, m_startX = 0, m_startY = 0;
};

// Follows the commands of a path's "d" text. An error ends the reading, and the segments built up
// to there remain to be drawn.
void ReadPathData(std::string_view d, PathBuilder& b) {
  size_t i = 0;
  char command = 0;
  float lastCx = 0, lastCy = 0;  // the last control point, for S and T
  char lastKind = 0;              // 'C' or 'Q' when the last segment was of that kind
  while (true) {
    SkipSeparators(d, i);
    if (i >= d.size()) break;
    // A number in place of a letter repeats the previous command, so "L 1 1 2 2" draws two lines.
    if (std::isalpha(static_cast<unsigned char>(d[i]))) {
      command = d[i++];
    } else if (!command || !IsNumberStart(d[i])) {
      break;
    }
    const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
    // The offset of relative commands is the current point before the segment, and all points of a
    // curve use this same offset.
    const float ox = rel ? b.X() : 0.0f, oy = rel ? b.Y() : 0.0f;
    float v[7];
    // Gathers a command's numbers before anything is drawn, so an incomplete segment adds nothing.
    auto numbers = [&](int n) {
      for (int k = 0; k < n; ++k)
        if (!ReadNumber(d, i, v[k])) return false;
      return true;
    };
    char kind = 0;
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'M':
        if (!numbers(2)) return;
        b.MoveTo(ox + v[0], oy + v[1]);
        command = rel ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        if (!numbers(2)) return;
        b.LineTo(ox + v[0], oy + v[1]);
        break;
      case 'H':
        if (!numbers(1)) return;
        // The other coordinate is the current one as it stands, without the offset, which would
        // count it twice for a relative command.
        b.LineTo(ox + v[0], b.Y());
        break;
      case 'V':
        if (!numbers(1)) return;
        b.LineTo(b.X(), oy + v[0]);
        break;
      case 'C':
        if (!numbers(6)) return;
        b.CubicTo(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
        lastCx = ox + v[2], lastCy = oy + v[3], kind = 'C';
        break;
      case 'S': {
        if (!numbers(4)) return;
        // The mirror image of the last control point about the current point: at 10 with the last
        // one at 8, it is 12. It has to be worked out before CubicTo moves the current point.
        // After another kind of segment the current point itself serves.
        const float c1x = lastKind == 'C' ? 2 * b.X() - lastCx : b.X(), c1y = lastKind == 'C' ? 2 * b.Y() - lastCy : b.Y();
        b.CubicTo(c1x, c1y, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        lastCx = ox + v[0], lastCy = oy + v[1], kind = 'C';
        break;
      }
      case 'Q':
        if (!numbers(4)) return;
        b.QuadTo(ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        lastCx = ox + v[0], lastCy = oy + v[1], kind = 'Q';
        break;
      case 'T': {
        if (!numbers(2)) return;
        const float cx = lastKind == 'Q' ? 2 * b.X() - lastCx : b.X(), cy = lastKind == 'Q' ? 2 * b.Y() - lastCy : b.Y();
        b.QuadTo(cx, cy, ox + v[0], oy + v[1]);
        // The mirrored point is stored in turn, so a chain of T commands keeps reflecting.
        lastCx = cx, lastCy = cy, kind = 'Q';
        break;
      }
      case 'A': {
        bool large = false, sweep = false;
        // The operands run from left to right, which is the order in the text: radii and rotation,
        // the two flags, the end point.
        if (!numbers(3) || !ReadFlag(d, i, large) || !ReadFlag(d, i, sweep) || !ReadNumber(d, i, v[3]) ||
            !ReadNumber(d, i, v[4]))
          return;
        b.ArcTo(v[0], v[1], v[2], large, sweep, ox + v[3], oy + v[4]);
        break;
      }
      case 'Z':
        b.Close();
        // Coordinates cannot repeat a closing, so a number directly after it ends the path.
        command = 0;
        break;
      default:
        return;
    }
    // `kind` is 0 after moves, lines and arcs, so a later S or T does not mirror a stale control
    // point.
    lastKind = kind;
  }
}

// The four quarter arcs of an ellipse, clockwise from its right end.
void AddEllipse(PathBuilder& b, float cx, float cy, float rx, float ry) {
  // Four arcs are needed because ArcTo draws nothing when its two ends coincide, as those of a
  // full turn would.
  b.MoveTo(cx + rx, cy);
  b.ArcTo(rx, ry, 0, false, true, cx, cy + ry);
  b.ArcTo(rx, ry, 0, false, true, cx - rx, cy);
  b.ArcTo(rx, ry, 0, false, true, cx, cy - ry);
  b.ArcTo(rx, ry, 0, false, true, cx + rx, cy);
  b.Close();
}

// --- the XML ---

struct Element {
  // The name has lost its namespace prefix, while attribute names keep theirs. Values are the raw
  // text between the quotes.
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  bool selfClosing = false;
  bool closing = false;
};

// The next element tag from `i`; false at the end of the text.
bool NextTag(std::string_view text, size_t& i, Element& e) {
  while (true) {
    const size_t open = text.find('<', i);
    if (open == std::string_view::npos) return false;
    i = open;
    auto skipTo = [&](std::string_view end) {
      // Without an end marker the rest of the text is passed over, which lets the loop finish.
      const size_t at = text.find(end, i);
      i = at == std::string_view::npos ? text.size() : at + end.size();
    };
    // Comments, character data, processing instructions and declarations are passed over (the
    // first opening that matches decides).
    static constexpr std::pair<std::string_view, std::string_view> kPassedOver[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    // "<!" also matches comments and character data, so its entry has to stay last; otherwise a
    // ">" inside a comment would end it early.
    const auto passed = std::find_if(std::begin(kPassedOver), std::end(kPassedOver),
                                     [&](const auto& p) { return text.substr(i, p.first.size()) == p.first; });
    if (passed != std::end(kPassedOver)) {
      skipTo(passed->second);
      continue;
    }
    // The caller passes the same element again, so the attributes of the previous tag must go.
    e = Element();
    ++i;
    if (i < text.size() && text[i] == '/') {
      e.closing = true;
      ++i;
    }
    const size_t nameStart = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>' && text[i] != '/') ++i;
    e.name = std::string(text.substr(nameStart, i - nameStart));
    // "svg:rect" becomes "rect". Closing tags take the same path, so their names still match the
    // opened ones.
    if (const size_t colon = e.name.find(':'); colon != std::string::npos) e.name = e.name.substr(colon + 1);
    while (i < text.size()) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i >= text.size()) break;
      if (text[i] == '>') {
        ++i;
        return true;
      }
      if (text[i] == '/') {
        e.selfClosing = true;
        ++i;
        continue;
      }
      const size_t keyStart = i;
      while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>' &&
             text[i] != '/')
        ++i;
      std::string key(text.substr(keyStart, i - keyStart));
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i >= text.size() || text[i] != '=') {
        if (key.empty()) ++i;
        continue;
      }
      ++i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
      const char quote = text[i++];
      const size_t end = text.find(quote, i);
      // A value without its closing quote ends the reading of the document; shapes from earlier
      // tags remain.
      if (end == std::string_view::npos) return false;
      e.attributes.emplace_back(std::move(key), std::string(text.substr(i, end - i)));
      i = end + 1;
    }
    // The text ended inside the tag, which is still delivered with the attributes found. The next
    // call then returns false.
    return true;
  }
}

// Reads one document into an image that it refers to but does not own. The view box members start
// empty, so a second Run on the same object would meet the state of the first.
class Reader {
 public:
  explicit Reader(Image& image) : m_image(image) {}

  bool Run(std::string_view text) {
    size_t i = 0;
    Element e;
    // The stack holds one entry more than `open`, the defaults at the bottom, so `back()` is valid
    // at every tag.
    std::vector<Attributes> stack{Attributes()};
    std::vector<std::string> open;
    int skipDepth = 0;  // inside defs, gradients and other elements whose content is not drawn
    while (NextTag(text, i, e)) {
      if (e.closing) {
        // A closing tag that does not match the innermost open element is ignored, which keeps
        // both stacks in step.
        if (!open.empty() && open.back() == e.name) {
          open.pop_back();
          stack.pop_back();
          // While it is above zero every opened element adds one, so it returns to zero exactly
          // when the outermost skipped element closes.
          if (skipDepth > 0) --skipDepth;
        }
        continue;
      }
      // These elements are not pushed, so nothing outside the svg element passes attributes on.
      if (!m_seenSvg && e.name != "svg") continue;
      Attributes attr = stack.back();
      const bool skipped = skipDepth > 0 || IsSkipped(e.name);
      // Read comes before Draw because the shape takes its transform, paint and widths from
      // `attr`.
      if (!skipped) Read(e, attr);
      if (!skipped) Draw(e, attr);
      if (!e.selfClosing) {
        open.push_back(e.name);
        stack.push_back(attr);
        if (skipped) ++skipDepth;
      }
    }
    if (!m_seenSvg) return false;
    ScaleToViewBox();
    return true;
  }

 private:
  static bool IsSkipped(const std::string& name) {
    return name == "defs" || name == "linearGradient" || name == "radialGradient" || name == "pattern" ||
           name == "clipPath" || name == "mask" || name == "symbol" || name == "marker" || name == "style" ||
           name == "text" || name == "title" || name == "desc" || name == "metadata";
  }

  // The first attribute of that name counts. The result is empty for a missing attribute as well
  // as for an empty one; Has tells them apart.
  static std::string Get(const Element& e, const char* key) {
    for (const auto& [k, v] : e.attributes)
      if (k == key) return v;
    return std::string();
  }
  static bool Has(const Element& e, const char* key) {
    for (const auto& [k, v] : e.attributes)
      if (k == key) return true;
    return false;
  }

  void Declare(Attributes& a, std::string_view key, std::string_view value) {
    value = Trim(value);
    // The value copied from the parent already stands in `a`.
    if (value == "inherit") return;
    // Names without a branch have no effect, so geometry attributes such as "x" may be passed in
    // as well.
    if (key == "fill") a.fill = ReadPaint(value);
    else if (key == "stroke") a.stroke = ReadPaint(value);
    else if (key == "stroke-width") a.strokeWidth = ReadLength(value, Diagonal());
    else if (key == "fill-opacity") a.fillOpacity = ReadFraction(value);
    else if (key == "stroke-opacity") a.strokeOpacity = ReadFraction(value);
    else if (key == "opacity") a.opacity = ReadFraction(value);
    else if (key == "fill-rule") a.evenOdd = value == "evenodd";
    else if (key == "display") a.visible = a.visible && value != "none";
    else if (key == "visibility") a.visible = value != "hidden" && value != "collapse";
  }

  void Read(const Element& e, Attributes& a) {
    // Opacity does not inherit: each element starts at 1 and multiplies its parent's in.
    const float parentOpacity = a.opacity;
    a.opacity = 1.0f;
    for (const auto& [key, value] : e.attributes) {
      if (key == "transform")
        a.xform = a.xform.Then(ReadTransform(value));
      else if (key != "style")
        Declare(a, key, value);
    }
    // Style declarations outrank the attributes: read last.
    const std::string style = Get(e, "style");
    // This is a view into `style`, which therefore has to outlive the loop.
    std::string_view rest(style);
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      // Without another semicolon the item is the whole remainder, so the last declaration needs
      // none.
      const std::string_view item = rest.substr(0, semi);
      const size_t colon = item.find(':');
      if (colon != std::string_view::npos) Declare(a, Trim(item.substr(0, colon)), item.substr(colon + 1));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    }
    // A child at 0.5 inside a parent at 0.5 ends at 0.25.
    a.opacity *= parentOpacity;
  }

  // The base for percentages: the view box once it is known, else the size of the image.
  float Width() const { return m_viewWidth > 0 ? m_viewWidth : m_image.width; }
  float Height() const { return m_viewHeight > 0 ? m_viewHeight : m_image.height; }
  // The base for lengths that belong to neither axis, such as a radius. The division makes it
  // equal the side of a square; 300 by 400 gives about 353.6.
  float Diagonal() const { return std::sqrt(Width() * Width() + Height() * Height()) / std::sqrt(2.0f); }
  float X(const Element& e, const char* key) { return ReadLength(Get(e, key), Width()); }
  float Y(const Element& e, const char* key) { return ReadLength(Get(e, key), Height()); }

  void Draw(const Element& e, const Attributes& a) {
    PathBuilder b;
    if (e.name == "svg") {
      // The first svg element sets the size and view box; a later one must not overwrite them.
      if (m_seenSvg) return;  // an inner svg element is not drawn
      m_seenSvg = true;
      ReadOuter(e);
      return;
    } else if (e.name == "path") {
      ReadPathData(Get(e, "d"), b);
    } else if (e.name == "rect") {
      const float x = X(e, "x"), y = Y(e, "y"), w = X(e, "width"), h = Y(e, "height");
      if (w <= 0 || h <= 0) return;
      // -1 marks a radius that was not given and then takes over the other. With both missing the
      // limits below make them 0, which means square corners.
      float rx = Has(e, "rx") ? X(e, "rx") : -1.0f, ry = Has(e, "ry") ? Y(e, "ry") : -1.0f;
      if (rx < 0 && ry >= 0) rx = ry;
      if (ry < 0 && rx >= 0) ry = rx;
      // Opposite corners may meet but not overlap. A rectangle 10 wide and 4 high with just rx = 3
      // gets radii of 3 and 2.
      rx = std::min(std::max(rx, 0.0f), w / 2);
      ry = std::min(std::max(ry, 0.0f), h / 2);
      if (rx < 1e-6f || ry < 1e-6f) {
        b.MoveTo(x, y);
        b.LineTo(x + w, y);
        b.LineTo(x + w, y + h);
        b.LineTo(x, y + h);
      } else {
        b.MoveTo(x + rx, y);
        b.LineTo(x + w - rx, y);
        b.ArcTo(rx, ry, 0, false, true, x + w, y + ry);
        b.LineTo(x + w, y + h - ry);
        b.ArcTo(rx, ry, 0, false, true, x + w - rx, y + h);
        b.LineTo(x + rx, y + h);
        b.ArcTo(rx, ry, 0, false, true, x, y + h - ry);
        b.LineTo(x, y + ry);
        b.ArcTo(rx, ry, 0, false, true, x + rx, y);
      }
      b.Close();
    } else if (e.name == "circle") {
      const float r = ReadLength(Get(e, "r"), Diagonal());
      if (r <= 0) return;
      AddEllipse(b, X(e, "cx"), Y(e, "cy"), r, r);
    } else if (e.name == "ellipse") {
      const float rx = X(e, "rx"), ry = Y(e, "ry");
      if (rx <= 0 || ry <= 0) return;
      AddEllipse(b, X(e, "cx"), Y(e, "cy"), rx, ry);
    } else if (e.name == "line") {
      b.MoveTo(X(e, "x1"), Y(e, "y1"));
      b.LineTo(X(e, "x2"), Y(e, "y2"));
    } else if (e.name == "polyline" || e.name == "polygon") {
      const std::string points = Get(e, "points");
      size_t i = 0;
      float x = 0, y = 0;
      bool first = true;
      // Points are taken in pairs, so an odd number at the end is dropped.
      while (ReadNumber(points, i, x) && ReadNumber(points, i, y)) {
        if (first)
          b.MoveTo(x, y);
        else
          b.LineTo(x, y);
        first = false;
      }
      if (e.name == "polygon") b.Close();
    } else {
      // Groups and unknown elements draw nothing themselves, but Run still passes their attributes
      // on to their children.
      return;
    }
    Shape shape;
    shape.paths = b.Take();
    if (shape.paths.empty()) return;
    // Moving the control points moves the curve exactly, since the transform is affine.
    for (Path& p : shape.paths)
      for (size_t k = 0; k + 1 < p.xy.size(); k += 2) a.xform.Apply(p.xy[k], p.xy[k + 1]);
    const auto paint = [](const PaintSpec& spec, float opacity) {
      Paint p;
      if (spec.kind != PaintSpec::Colour) return p;
      p.present = true;
      // The paint's own opacity goes into the top byte, 0.5 giving 0x80. The element's opacity
      // stays separate in the shape.
      p.argb = (static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f)) << 24) | spec.rgb;
      return p;
    };
    shape.fill = paint(a.fill, a.fillOpacity);
    shape.stroke = paint(a.stroke, a.strokeOpacity);
    shape.strokeWidth = a.strokeWidth * a.xform.AverageScale();
    // A stroke without width is turned off even when it has a colour.
    if (shape.strokeWidth <= 0.0f) shape.stroke.present = false;
    shape.evenOdd = a.evenOdd;
    shape.opacity = a.opacity;
    // Hidden shapes are stored too, and so they count in the bounds that ScaleToViewBox takes.
    shape.visible = a.visible;
    m_image.shapes.push_back(std::move(shape));
  }

  void ReadOuter(const Element& e) {
    const std::string width = Get(e, "width"), height = Get(e, "height");
    // A width in percent has no size of its own: the view box gives it.
    if (!width.empty() && width.find('%') == std::string::npos) m_image.width = ReadLength(width, 0.0f);
    if (!height.empty() && height.find('%') == std::string::npos) m_image.height = ReadLength(height, 0.0f);
    const std::string box = Get(e, "viewBox");
    size_t i = 0;
    float v[4];
    // All four numbers are needed; with fewer, the view box stays unset and ScaleToViewBox
    // supplies one.
    if (ReadNumber(box, i, v[0]) && ReadNumber(box, i, v[1]) && ReadNumber(box, i, v[2]) && ReadNumber(box, i, v[3])) {
      m_viewX = v[0], m_viewY = v[1], m_viewWidth = v[2], m_viewHeight = v[3];
    }
    const std::string aspect = Get(e, "preserveAspectRatio");
    if (aspect.find("none") != std::string::npos) {
      m_align = kStretch;
    } else {
      // Without the attribute the drawing is fitted inside and centred. 0, 1 and 2 stand for the
      // low side, the middle and the high side.
      m_align = aspect.find("slice") != std::string::npos ? kSlice : kMeet;
      m_alignX = aspect.find("xMin") != std::string::npos ? 0 : aspect.find("xMax") != std::string::npos ? 2 : 1;
      m_alignY = aspect.find("YMin") != std::string::npos ? 0 : aspect.find("YMax") != std::string::npos ? 2 : 1;
    }
  }

  // The view box mapped onto the image's width and height; an image without a size takes the
  // view box's, or the bounds of what it draws.
  void ScaleToViewBox() {
    float bounds[4] = {0, 0, 0, 0};
    bool any = false;
    for (const Shape& s : m_image.shapes)
      for (const Path& p : s.paths)
        for (size_t k = 0; k + 1 < p.xy.size(); k += 2) {
          const float x = p.xy[k], y = p.xy[k + 1];
          // The first point sets all four bounds, so the initial zeros do not stretch them.
          // Control points are included, so the bounds may exceed the curve itself.
          if (!any) {
            bounds[0] = bounds[2] = x, bounds[1] = bounds[3] = y;
            any = true;
          }
          bounds[0] = std::min(bounds[0], x), bounds[1] = std::min(bounds[1], y);
          bounds[2] = std::max(bounds[2], x), bounds[3] = std::max(bounds[3], y);
        }
    // A view size not given is the picture's size on that axis, else the drawing's bounds.
    auto takeView = [](float& origin, float& size, float pictureSize, float low, float high) {
      if (size > 0) return;
      if (pictureSize > 0) {
        size = pictureSize;
      } else {
        origin = low;
        size = high - low;
      }
    };
    // The view is completed before the image size, which borrows from it below. With a width of
    // 200 and no view box the view is 200 wide from 0, and the scale is 1.
    takeView(m_viewX, m_viewWidth, m_image.width, bounds[0], bounds[2]);
    takeView(m_viewY, m_viewHeight, m_image.height, bounds[1], bounds[3]);
    if (m_image.width <= 0) m_image.width = m_viewWidth;
    if (m_image.height <= 0) m_image.height = m_viewHeight;
    float tx = -m_viewX, ty = -m_viewY;
    // An axis without extent gets the factor 0 in place of a division by zero.
    float sx = m_viewWidth > 0 ? m_image.width / m_viewWidth : 0.0f;
    float sy = m_viewHeight > 0 ? m_image.height / m_viewHeight : 0.0f;
    auto align = [](float content, float container, int where) {
      return where == 0 ? 0.0f : where == 2 ? container - content : (container - content) * 0.5f;
    };
    if (m_align != kStretch && sx > 0 && sy > 0) {
      sx = sy = m_align == kMeet ? std::min(sx, sy) : std::max(sx, sy);
      // The leftover space is measured in pixels but added before the scaling, hence the division.
      // A view of 100 by 50 in an image of 200 by 200 scales by 2 and leaves 100 pixels in height;
      // centred, that is 50 pixels, or 25 view units.
      tx += align(m_viewWidth * sx, m_image.width, m_alignX) / sx;
      ty += align(m_viewHeight * sy, m_image.height, m_alignY) / sy;
    }
    // Strokes have one width, so a stretched drawing uses the mean of both factors. Otherwise the
    // two are normally equal.
    const float average = (sx + sy) / 2.0f;
    for (Shape& s : m_image.shapes) {
      for (Path& p : s.paths)
        for (size_t k = 0; k + 1 < p.xy.size(); k += 2) {
          // The shift comes before the scaling, as `tx` and `ty` are in view units.
          p.xy[k] = (p.xy[k] + tx) * sx;
          p.xy[k + 1] = (p.xy[k + 1] + ty) * sy;
        }
      s.strokeWidth *= average;
    }
  }

  enum Align { kMeet, kSlice, kStretch };
  Image& m_image;
  bool m_seenSvg = false;
  float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
  Align m_align = kMeet;
  int m_alignX = 1, m_alignY = 1;
};

}  // namespace

bool Parse(const char* text, std::size_t length, Image& image) {
  // The image is cleared first, so a failed call leaves it empty and nothing from an earlier parse
  // shows through.
  image = Image();
  if (!text) return false;
  // The text ends at the first null character, even when `length` reaches further.
  const std::size_t end = std::find(text, text + length, '\0') - text;
  return Reader(image).Run(std::string_view(text, end));
}

}  // namespace wb::svg
