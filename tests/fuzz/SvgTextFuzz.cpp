// The SVG reader on any text: it reads or refuses it, and every subpath it gives is a start and
// whole cubic segments.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzSupport.h"
#include "util/SvgReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wb::svg::Image image;
  if (!wb::svg::Parse(reinterpret_cast<const char*>(data), size, image)) return 0;
  for (const wb::svg::Shape& shape : image.shapes)
    for (const wb::svg::Path& path : shape.paths) {
      if (path.xy.size() % 2 != 0 || path.PointCount() < 4 || (path.PointCount() - 1) % 3 != 0)
        wb::fuzz::Broken("a subpath that is not a start and whole cubic segments");
    }
  return 0;
}
