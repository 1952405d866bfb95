// Reads an SVG text into shapes made of cubic Bezier paths with fill and stroke paints, in pixels
// at 96 dots per inch: rect, circle, ellipse, line, polyline, polygon and path (every command,
// arcs included), groups with their transforms, the presentation attributes and style
// declarations of fill, stroke, stroke-width, fill-rule, opacity, fill-opacity, stroke-opacity,
// display and visibility, and the outer element's width, height and viewBox (with
// preserveAspectRatio). Everything else (text, images, uses, CSS style sheets, gradient paints,
// patterns) is passed over: a gradient or pattern paint counts as no paint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wb::svg {

// One subpath: points 0, then 3 per cubic segment (segment k uses points 3k to 3k + 3).
struct Path {
  std::vector<float> xy;  // x, y pairs
  bool closed = false;
  int PointCount() const { return static_cast<int>(xy.size() / 2); }
};

struct Paint {
  bool present = false;
  std::uint32_t argb = 0;  // the paint's colour with its opacity in the alpha byte
};

struct Shape {
  Paint fill, stroke;
  float strokeWidth = 1.0f;  // in the image's pixels
  bool evenOdd = false;      // fill-rule evenodd (else nonzero)
  float opacity = 1.0f;      // the element's opacity as a whole
  bool visible = true;
  std::vector<Path> paths;
};

struct Image {
  float width = 0.0f, height = 0.0f;
  std::vector<Shape> shapes;
};

// Parses the text (which need not end in a zero byte). False when it holds no svg element;
// an image without a positive size is the caller's to refuse.
bool Parse(const char* text, std::size_t length, Image& image);

}  // namespace wb::svg
