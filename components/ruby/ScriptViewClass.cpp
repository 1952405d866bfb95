// The script class View: a drawing surface whose coordinates are grid units. Every method
// multiplies them by the view's grid step before it draws, so a script draws the same picture at
// any zoom. A view on a bitmap owns its graphics; a view on a surface of its caller (the
// component's own area) draws until the caller ends it and then draws nothing.
//
// The clip and world transform in force when the view was made are kept: a script's clip is
// always intersected with the kept one, and resetClip / resetTransform go back to them. A GDI+
// failure is never raised; the graphics keeps its status and the method returns as usual.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "components/ruby/ScriptDrawingClasses.h"
#include "engine/FontTable.h"
#include "look/DrawingHelpers.h"
#include "model/values/FontInfo.h"
#include "model/values/PaintTool.h"
#include "platform/CodePage.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/GdiplusExtras.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

constexpr float kScriptViewClassDefaultGridStep = 8.0f;

struct ScriptView {
  Gdiplus::Graphics* graphics = nullptr;  // null: every drawing method does nothing
  bool ownsGraphics = false;
  float grid = kScriptViewClassDefaultGridStep;
  float x = 0, y = 0, width = 0, height = 0;  // the area, grid units
  std::unique_ptr<Gdiplus::Region> savedClip;
  std::unique_ptr<Gdiplus::Matrix> savedTransform;
  VALUE keepAlive = Qnil;  // the bitmap drawn on
};

void MarkView(void* data) { rb_gc_mark(static_cast<ScriptView*>(data)->keepAlive); }
void FreeView(void* data) {
  auto* view = static_cast<ScriptView*>(data);
  if (view->ownsGraphics) delete view->graphics;
  delete view;
}

const rb_data_type_t kViewType = RubyDataType("View", FreeView, MarkView);

VALUE g_viewClass = Qnil;

ScriptView& ViewOf(VALUE self) { return RubyDataOf<ScriptView>(self, kViewType); }

// Keeps the graphics' clip and transform as the view's own.
void KeepState(ScriptView& v) {
  v.savedClip = std::make_unique<Gdiplus::Region>();
  v.savedTransform = std::make_unique<Gdiplus::Matrix>();
  if (!v.graphics) return;
  v.graphics->GetClip(v.savedClip.get());
  v.graphics->GetTransform(v.savedTransform.get());
}

// Combines the kept clip with the graphics' clip. The kept region is in the coordinates of the
// kept transform, so that transform is in force while it is applied.
void ApplyKeptClip(ScriptView& v, Gdiplus::CombineMode mode) {
  Gdiplus::Matrix now;
  v.graphics->GetTransform(&now);
  v.graphics->SetTransform(v.savedTransform.get());
  v.graphics->SetClip(v.savedClip.get(), mode);
  v.graphics->SetTransform(&now);
}

// --- geometry --------------------------------------------------------------------------------

VALUE ViewGridStep(VALUE self) { return rb_float_new(ViewOf(self).grid); }
VALUE ViewDefaultGridStep(VALUE) { return rb_float_new(kScriptViewClassDefaultGridStep); }
VALUE ViewWidth(VALUE self) { return rb_float_new(ViewOf(self).width); }
VALUE ViewHeight(VALUE self) { return rb_float_new(ViewOf(self).height); }
VALUE ViewSize(VALUE self) { return rb_ary_new_from_args(2, ViewWidth(self), ViewHeight(self)); }
VALUE ViewRect(VALUE self) {
  return rb_ary_new_from_args(4, rb_float_new(0), rb_float_new(0), ViewWidth(self), ViewHeight(self));
}
VALUE ViewWidthPixels(VALUE self) { return rb_float_new(ViewOf(self).width * ViewOf(self).grid); }
VALUE ViewHeightPixels(VALUE self) { return rb_float_new(ViewOf(self).height * ViewOf(self).grid); }
VALUE ViewSizePixels(VALUE self) { return rb_ary_new_from_args(2, ViewWidthPixels(self), ViewHeightPixels(self)); }

// --- shapes ----------------------------------------------------------------------------------

// The pen and brush of a paint for this view (scaled by the grid step); neither for nil.
struct Paint {
  CPaintTool tool;
  Gdiplus::Pen* pen = nullptr;
  Gdiplus::Brush* brush = nullptr;
  Paint(VALUE value, float grid) {
    if (!PaintToolFromRuby(value, tool)) return;
    pen = tool.GetScaledPen(Gdiplus::PointF(0, 0), grid);
    brush = tool.GetScaledBrush(Gdiplus::PointF(0, 0), grid);
  }
};

// The drawing methods on a rectangle (in grid units): nothing without a graphics or a
// rectangle; otherwise draw(view, paint, rectangle in pixels).
template <class Draw>
VALUE DrawInRect(VALUE self, VALUE paintValue, VALUE rectValue, Draw draw) {
  ScriptView& v = ViewOf(self);
  Gdiplus::RectF r;
  if (!v.graphics || !RubyValueToRectF(r, rectValue, v.grid)) return Qnil;
  Paint paint(paintValue, v.grid);
  draw(v, paint, r);
  return Qnil;
}

VALUE ViewDrawRectangle(VALUE self, VALUE paintValue, VALUE rectValue) {
  return DrawInRect(self, paintValue, rectValue, [](ScriptView& v, const Paint& paint, const Gdiplus::RectF& r) {
    if (paint.pen)
      v.graphics->DrawRectangle(paint.pen, r);
    else if (paint.brush)
      v.graphics->FillRectangle(paint.brush, r);
  });
}

VALUE ViewDrawEllipse(VALUE self, VALUE paintValue, VALUE rectValue) {
  return DrawInRect(self, paintValue, rectValue, [](ScriptView& v, const Paint& paint, const Gdiplus::RectF& r) {
    if (paint.pen)
      v.graphics->DrawEllipse(paint.pen, r);
    else if (paint.brush)
      v.graphics->FillEllipse(paint.brush, r);
  });
}

// A brush draws a line 0.2 grid units wide.
VALUE ViewDrawLine(VALUE self, VALUE paintValue, VALUE from, VALUE to) {
  ScriptView& v = ViewOf(self);
  Gdiplus::PointF a, b;
  if (!v.graphics || !RubyValueToPointF(a, from, v.grid) || !RubyValueToPointF(b, to, v.grid)) return Qnil;
  Paint paint(paintValue, v.grid);
  if (paint.pen) {
    v.graphics->DrawLine(paint.pen, a, b);
  } else if (paint.brush) {
    Gdiplus::Pen pen(paint.brush, 0.2f * v.grid);
    v.graphics->DrawLine(&pen, a, b);
  }
  return Qnil;
}

// A brush fills the arc closed by its chord.
VALUE ViewDrawArc(VALUE self, VALUE paintValue, VALUE rectValue, VALUE start, VALUE sweep) {
  return DrawInRect(self, paintValue, rectValue, [&](ScriptView& v, const Paint& paint, const Gdiplus::RectF& r) {
    const float a = RubyValueToFloat(start), s = RubyValueToFloat(sweep);
    if (paint.pen) {
      v.graphics->DrawArc(paint.pen, r, a, s);
    } else if (paint.brush) {
      Gdiplus::GraphicsPath chord;
      chord.AddArc(r, a, s);
      chord.CloseFigure();
      v.graphics->FillPath(paint.brush, &chord);
    }
  });
}

VALUE ViewDrawPie(VALUE self, VALUE paintValue, VALUE rectValue, VALUE start, VALUE sweep) {
  return DrawInRect(self, paintValue, rectValue, [&](ScriptView& v, const Paint& paint, const Gdiplus::RectF& r) {
    if (paint.pen)
      v.graphics->DrawPie(paint.pen, r, RubyValueToFloat(start), RubyValueToFloat(sweep));
    else if (paint.brush)
      v.graphics->FillPie(paint.brush, r, RubyValueToFloat(start), RubyValueToFloat(sweep));
  });
}

// Every corner is a quarter ellipse in a square of side `corner` grid units.
VALUE ViewDrawRoundRect(VALUE self, VALUE paintValue, VALUE rectValue, VALUE cornerValue) {
  return DrawInRect(self, paintValue, rectValue, [&](ScriptView& v, const Paint& paint, const Gdiplus::RectF& r) {
    const float corner = RubyValueToFloat(cornerValue) * v.grid;
    if (paint.pen)
      DrawRoundRect(v.graphics, paint.pen, r, corner);
    else if (paint.brush)
      FillRoundRect(v.graphics, paint.brush, r, corner);
  });
}

using PointList = std::vector<Gdiplus::PointF>;

// The points of a list (elements that are no points skipped), scaled by the grid step.
PointList PointsOf(VALUE list, float grid) {
  PointList points;
  if (!RB_TYPE_P(list, T_ARRAY)) return points;
  for (long i = 0; i < RARRAY_LEN(list); ++i) {
    Gdiplus::PointF p;
    if (RubyValueToPointF(p, rb_ary_entry(list, i), grid)) points.push_back(p);
  }
  return points;
}

bool IsWinding(VALUE mode) {
  CString text = RubyValueToString(mode);
  text.MakeUpper();
  return text == "1" || text == "WINDING";
}

// A brush fills the closed curve through the points: (points) at tension 0.5, (points, tension
// [, fill mode]) at the tension.
void FillCurve(ScriptView& v, const Paint& paint, const std::vector<Gdiplus::PointF>& points, int argc, VALUE* argv) {
  const INT n = static_cast<INT>(points.size());
  if (argc == 2)
    v.graphics->FillClosedCurve(paint.brush, points.data(), n);
  else
    Gdiplus::FillClosedCurve(*v.graphics, paint.brush, points.data(), n, RubyValueToFloat(argv[2]),
                             argc > 3 && IsWinding(argv[3]) ? Gdiplus::FillModeWinding : Gdiplus::FillModeAlternate);
}

// The drawing methods through a list of points (paint, points, ...): nothing without a graphics
// or with fewer than `least` points; otherwise draw(view, paint, points in pixels, their count).
template <class Draw>
VALUE DrawThroughPoints(int argc, VALUE* argv, VALUE self, size_t least, Draw draw) {
  ScriptView& v = ViewOf(self);
  if (argc < 2 || !v.graphics) return Qnil;
  PointList points = PointsOf(argv[1], v.grid);
  if (points.size() < least) return Qnil;
  Paint paint(argv[0], v.grid);
  draw(v, paint, points, static_cast<INT>(points.size()));
  return Qnil;
}

// With a pen: (paint, points) a cardinal curve at tension 0.5, (paint, points, tension) at the
// tension, four arguments nothing, (paint, points, offset, segments, tension) the segments from
// the offset on (segments beyond the points draw nothing).
VALUE ViewDrawCurve(int argc, VALUE* argv, VALUE self) {
  return DrawThroughPoints(argc, argv, self, 1, [&](ScriptView& v, const Paint& paint, PointList& points, INT n) {
    if (paint.pen) {
      if (argc == 2) {
        v.graphics->DrawCurve(paint.pen, points.data(), n);
      } else if (argc == 3) {
        v.graphics->DrawCurve(paint.pen, points.data(), n, RubyValueToFloat(argv[2]));
      } else if (argc >= 5) {
        const int offset = RubyValueToInt(argv[2]), segments = RubyValueToInt(argv[3]);
        if (offset >= 0 && segments > 0 && static_cast<long long>(offset) + segments < n)
          Gdiplus::DrawCurveSegments(*v.graphics, paint.pen, points.data(), n, offset, segments, RubyValueToFloat(argv[4]));
      }
    } else if (paint.brush) {
      FillCurve(v, paint, points, argc, argv);
    }
  });
}

VALUE ViewDrawClosedCurve(int argc, VALUE* argv, VALUE self) {
  return DrawThroughPoints(argc, argv, self, 1, [&](ScriptView& v, const Paint& paint, PointList& points, INT n) {
    if (paint.pen)
      v.graphics->DrawClosedCurve(paint.pen, points.data(), n, argc == 2 ? 0.5f : RubyValueToFloat(argv[2]));
    else if (paint.brush)
      FillCurve(v, paint, points, argc, argv);
  });
}

// A start point and three points per curve; points beyond the last whole curve are left out.
VALUE ViewDrawBeziers(int argc, VALUE* argv, VALUE self) {
  return DrawThroughPoints(argc, argv, self, 4, [](ScriptView& v, const Paint& paint, PointList& points, INT n) {
    points.resize(1 + (static_cast<size_t>(n) - 1) / 3 * 3);
    if (paint.pen) Gdiplus::DrawBeziers(*v.graphics, paint.pen, points.data(), static_cast<INT>(points.size()));
  });
}

VALUE ViewDrawPolygon(int argc, VALUE* argv, VALUE self) {
  return DrawThroughPoints(argc, argv, self, 1, [](ScriptView& v, const Paint& paint, PointList& points, INT n) {
    if (paint.pen)
      v.graphics->DrawPolygon(paint.pen, points.data(), n);
    else if (paint.brush)
      v.graphics->FillPolygon(paint.brush, points.data(), n, Gdiplus::FillModeAlternate);
  });
}

VALUE ViewDrawLines(int argc, VALUE* argv, VALUE self) {
  return DrawThroughPoints(argc, argv, self, 0, [](ScriptView& v, const Paint& paint, PointList& points, INT n) {
    if (n > 0 && paint.pen) v.graphics->DrawLines(paint.pen, points.data(), n);
  });
}

// A copy of a GraphicsPath object's path in pixels of this view; null for anything else.
std::unique_ptr<Gdiplus::GraphicsPath> ScaledPath(VALUE value, float grid) {
  const Gdiplus::GraphicsPath* path = RubyPathOf(value);
  std::unique_ptr<Gdiplus::GraphicsPath> scaled(path ? path->Clone() : nullptr);
  if (!scaled) return nullptr;
  Gdiplus::Matrix up;
  up.Scale(grid, grid);
  scaled->Transform(&up);
  return scaled;
}

// (paint, path) or (path, paint): the outline with a pen, else the fill.
VALUE ViewDrawPath(VALUE self, VALUE first, VALUE second) {
  ScriptView& v = ViewOf(self);
  const bool pathFirst = RubyPathOf(first) != nullptr;
  if (!v.graphics) return Qnil;
  std::unique_ptr<Gdiplus::GraphicsPath> scaled = ScaledPath(pathFirst ? first : second, v.grid);
  if (!scaled) return Qnil;
  Paint paint(pathFirst ? second : first, v.grid);
  if (paint.pen)
    v.graphics->DrawPath(paint.pen, scaled.get());
  else if (paint.brush)
    v.graphics->FillPath(paint.brush, scaled.get());
  return Qnil;
}

// Fills the whole view without anti-aliasing (a pen gives a solid brush of its colour).
VALUE ViewFill(VALUE self, VALUE paintValue) {
  ScriptView& v = ViewOf(self);
  if (!v.graphics) return Qnil;
  Paint paint(paintValue, v.grid);
  if (!paint.brush) return Qnil;
  const INT smoothing = v.graphics->GetSmoothingMode();
  const INT hint = v.graphics->GetTextRenderingHint();
  v.graphics->SetSmoothingMode(Gdiplus::SmoothingModeNone);
  v.graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintSystemDefault);
  v.graphics->FillRectangle(paint.brush, Gdiplus::RectF(0, 0, v.width * v.grid, v.height * v.grid));
  v.graphics->SetSmoothingMode(smoothing);
  v.graphics->SetTextRenderingHint(hint);
  return Qnil;
}

// --- bitmaps ---------------------------------------------------------------------------------

// (bitmap, destination [, alpha [, angle [, centre]]]) from argument `first` on for the
// destination; `source` is the area of the bitmap in pixels, `pointSize` the destination's size
// in pixels when the destination is a point.
void DrawBitmapInto(ScriptView& v, const Gdiplus::Bitmap& image, const Gdiplus::RectF& source, int argc, VALUE* argv,
                    int first) {
  if (argc <= first) return;
  Gdiplus::RectF dest;
  Gdiplus::PointF at;
  if (RubyValueToRectF(dest, argv[first], v.grid)) {
  } else if (RubyValueToPointF(at, argv[first], v.grid)) {
    // A bitmap is taken to be made for the default grid step.
    dest = Gdiplus::RectF(at.X, at.Y, source.Width / kScriptViewClassDefaultGridStep * v.grid, source.Height / kScriptViewClassDefaultGridStep * v.grid);
  } else {
    return;
  }
  const float alpha = argc > first + 1 ? RubyValueToFloat(argv[first + 1]) : 255.0f;
  const float angle = argc > first + 2 ? RubyValueToFloat(argv[first + 2]) : 0.0f;
  std::unique_ptr<Gdiplus::Matrix> before;
  if (angle != 0) {
    Gdiplus::PointF centre(dest.X + dest.Width / 2, dest.Y + dest.Height / 2);
    if (argc > first + 3) RubyValueToPointF(centre, argv[first + 3], v.grid);
    before = std::make_unique<Gdiplus::Matrix>();
    v.graphics->GetTransform(before.get());
    Gdiplus::TransformPoints(*before, &centre);
    v.graphics->TranslateTransform(-centre.X, -centre.Y, Gdiplus::MatrixOrderAppend);
    v.graphics->RotateTransform(angle, Gdiplus::MatrixOrderAppend);
    v.graphics->TranslateTransform(centre.X, centre.Y, Gdiplus::MatrixOrderAppend);
  }
  if (alpha > 254.5f) {
    v.graphics->DrawImage(&image, dest, source.X, source.Y, source.Width, source.Height, Gdiplus::UnitPixel);
  } else {
    Gdiplus::ColorMatrix m{};
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
    m.m[3][3] = alpha / 255.0f;
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&m);
    v.graphics->DrawImage(&image, dest, source.X, source.Y, source.Width, source.Height, Gdiplus::UnitPixel,
                          &attributes);
  }
  if (before) v.graphics->SetTransform(before.get());
}

Gdiplus::RectF WholeOf(const Gdiplus::Bitmap& image) {
  return Gdiplus::RectF(0, 0, static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight()));
}

VALUE ViewDrawBitmap(int argc, VALUE* argv, VALUE self) {
  ScriptView& v = ViewOf(self);
  const Gdiplus::Bitmap* image = argc > 0 ? RubyBitmapImage(argv[0]) : nullptr;
  if (v.graphics && image) DrawBitmapInto(v, *image, WholeOf(*image), argc, argv, 1);
  return Qnil;
}

// (bitmap, source rect in pixels, destination [, alpha [, angle [, centre]]]); a source that is
// no rect is the whole bitmap.
VALUE ViewDrawBitmapSection(int argc, VALUE* argv, VALUE self) {
  ScriptView& v = ViewOf(self);
  const Gdiplus::Bitmap* image = argc > 0 ? RubyBitmapImage(argv[0]) : nullptr;
  if (!v.graphics || !image) return Qnil;
  Gdiplus::RectF source;
  if (argc < 2 || !RubyValueToRectF(source, argv[1], 1.0f)) source = WholeOf(*image);
  DrawBitmapInto(v, *image, source, argc, argv, 2);
  return Qnil;
}

// --- text ------------------------------------------------------------------------------------

std::u16string ScriptViewClassTextOf(VALUE value) {
  const CString text = RubyValueToString(value);
  std::u16string wide;
  DecodeCodePage(CP_UTF8, std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())), wide);
  return wide;
}

const CFontTable* CurrentFontTable() {
  CRubyInterpreter* host = CRubyInterpreter::GetInstance();
  IRubyScriptOwner* owner = host ? host->GetCurrentOwner() : nullptr;
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  return engine ? &FontTableOf(*engine) : nullptr;
}

// A Font object's font at the grid step; "Arial" 1.25 grid units high for anything else.
std::unique_ptr<CFontInfo> ScaledFont(VALUE value, float grid) {
  if (const CFontInfo* font = RubyFontInfo(value)) return std::unique_ptr<CFontInfo>(font->CloneWithSize(font->GetSize() * grid));
  return std::make_unique<CFontInfo>("Arial", 1.25f * grid, 0);
}

// A StringFormat object's format with its tab stops at the grid step; for anything else a
// default format with a tab stop every four font sizes.
std::unique_ptr<Gdiplus::StringFormat> ScaledFormat(VALUE value, float grid, const Gdiplus::Font* font) {
  if (const Gdiplus::StringFormat* format = RubyStringFormatOf(value)) {
    std::unique_ptr<Gdiplus::StringFormat> copy(format->Clone());
    if (!copy) return std::make_unique<Gdiplus::StringFormat>(0);
    float firstOffset = 0;
    std::vector<float> stops = Gdiplus::GetTabStops(*copy, &firstOffset);
    if (!stops.empty()) {
      for (float& stop : stops) stop *= grid;
      copy->SetTabStops(firstOffset * grid, static_cast<INT>(stops.size()), stops.data());
    }
    return copy;
  }
  auto format = std::make_unique<Gdiplus::StringFormat>(0);
  SetTabStopWidth(format.get(), font, 4);
  return format;
}

// (text [, font [, format [, layout [, paint]]]]) or (paint, text [, font [, format [, layout]]]).
// No layout: the whole view; a rect; a point (the origin, no size).
VALUE ViewDrawString(int argc, VALUE* argv, VALUE self) {
  ScriptView& v = ViewOf(self);
  if (argc < 1 || !v.graphics) return Qnil;
  VALUE args[5] = {Qnil, Qnil, Qnil, Qnil, Qnil};  // text, font, format, layout, paint
  if (RB_TYPE_P(argv[0], T_STRING) || RB_SYMBOL_P(argv[0])) {
    for (int i = 0; i < argc && i < 5; ++i) args[i] = argv[i];
  } else {
    args[4] = argv[0];
    for (int i = 1; i < argc && i < 5; ++i) args[i - 1] = argv[i];
  }
  const std::u16string text = ScriptViewClassTextOf(args[0]);
  if (text.empty()) return Qnil;
  Gdiplus::RectF layout;
  Gdiplus::PointF origin;
  if (NIL_P(args[3])) {
    layout = Gdiplus::RectF(0, 0, v.width * v.grid, v.height * v.grid);
  } else if (RubyValueToRectF(layout, args[3], v.grid)) {
  } else if (RubyValueToPointF(origin, args[3], v.grid)) {
    layout = Gdiplus::RectF(origin.X, origin.Y, 0, 0);
  } else {
    return Qnil;
  }
  std::unique_ptr<CFontInfo> fontInfo = ScaledFont(args[1], v.grid);
  const Gdiplus::Font* font = fontInfo->GetFont(CurrentFontTable());
  std::unique_ptr<Gdiplus::StringFormat> format = ScaledFormat(args[2], v.grid, font);
  CPaintTool tool;
  if (!PaintToolFromRuby(args[4], tool)) tool.SetBrush(new Gdiplus::SolidBrush(0xFF000000u), PaintToolKind::Brush);
  const Gdiplus::Brush* brush = tool.GetScaledBrush(Gdiplus::PointF(0, 0), v.grid);
  if (brush) v.graphics->DrawString(text.data(), static_cast<INT>(text.size()), font, layout, format.get(), brush);
  return Qnil;
}

// (text, Font, StringFormat, rect or point): {"width", "height", "bounds", "chars", "lines"} in
// grid units; nil when the font or format is of another class or the layout is neither.
VALUE ViewMeasureString(VALUE self, VALUE textValue, VALUE fontValue, VALUE formatValue, VALUE layoutValue) {
  ScriptView& v = ViewOf(self);
  if (!v.graphics || !RubyFontInfo(fontValue) || !RubyStringFormatOf(formatValue)) return Qnil;
  Gdiplus::RectF layout;
  Gdiplus::PointF origin;
  bool box = true;
  if (RubyValueToRectF(layout, layoutValue, v.grid)) {
  } else if (RubyValueToPointF(origin, layoutValue, v.grid)) {
    layout = Gdiplus::RectF(origin.X, origin.Y, 0, 0);
    box = false;
  } else {
    return Qnil;
  }
  std::unique_ptr<CFontInfo> fontInfo = ScaledFont(fontValue, v.grid);
  const Gdiplus::Font* font = fontInfo->GetFont(CurrentFontTable());
  std::unique_ptr<Gdiplus::StringFormat> format = ScaledFormat(formatValue, v.grid, font);
  const std::u16string text = ScriptViewClassTextOf(textValue);
  Gdiplus::RectF bounds;
  INT chars = 0, lines = 0;
  if (Gdiplus::MeasureString(*v.graphics, text.data(), static_cast<INT>(text.size()), font, layout, format.get(), &bounds,
                             &chars, &lines) != Gdiplus::Ok)
    return Qnil;
  if (!box) chars = lines = 0;
  const float g = v.grid;
  VALUE hash = rb_hash_new();
  rb_hash_aset(hash, rb_str_new_cstr("width"), rb_float_new(bounds.Width / g));
  rb_hash_aset(hash, rb_str_new_cstr("height"), rb_float_new(bounds.Height / g));
  rb_hash_aset(hash, rb_str_new_cstr("bounds"),
               rb_ary_new_from_args(4, rb_float_new(bounds.X / g), rb_float_new(bounds.Y / g),
                                    rb_float_new(bounds.Width / g), rb_float_new(bounds.Height / g)));
  rb_hash_aset(hash, rb_str_new_cstr("chars"), INT2NUM(chars));
  rb_hash_aset(hash, rb_str_new_cstr("lines"), INT2NUM(lines));
  return hash;
}

// --- drawing state ---------------------------------------------------------------------------

CString UpperText(VALUE value) {
  CString text = RubyValueToString(value);
  text.MakeUpper();
  return text;
}

// Answers 1 when the smoothing was anti-alias before; the text hint follows the smoothing.
VALUE ViewSetSmoothingMode(VALUE self, VALUE modeValue) {
  ScriptView& v = ViewOf(self);
  if (!v.graphics) return INT2NUM(0);
  const CString mode = UpperText(modeValue);
  const bool off = mode == "0" || mode == "NONE" || mode == "OFF";
  const INT previous = v.graphics->GetSmoothingMode();
  v.graphics->SetSmoothingMode(off ? Gdiplus::SmoothingModeNone : Gdiplus::SmoothingModeAntiAlias);
  v.graphics->SetTextRenderingHint(off ? Gdiplus::TextRenderingHintSystemDefault : Gdiplus::TextRenderingHintAntiAlias);
  return INT2NUM(previous == Gdiplus::SmoothingModeAntiAlias ? 1 : 0);
}

int HintOf(const CString& text) {
  if (text.IsEmpty()) return Gdiplus::TextRenderingHintAntiAlias;
  static const struct {
    const char* names[4];
    int hint;
  } kHints[] = {{{"0", "NONE", "OFF", "DEFAULT"}, 0},
                {{"1", "SINGLEBITPERPIXELGRIDFIT", "SBPPGRIDFIT", nullptr}, 1},
                {{"2", "SINGLEBITPERPIXEL", "SBPP", nullptr}, 2},
                {{"3", "ANTIALIASGRIDFIT", "AAGRIDFIT", nullptr}, 3},
                {{"4", "ANTIALIAS", "AA", nullptr}, 4},
                {{"5", "CLEARTYPEGRIDFIT", "CLEARTYPE", nullptr}, 5}};
  for (const auto& entry : kHints)
    for (const char* name : entry.names)
      if (name && text == name) return entry.hint;
  return Gdiplus::TextRenderingHintAntiAlias;
}

VALUE ViewSetTextRenderingHint(VALUE self, VALUE hintValue) {
  ScriptView& v = ViewOf(self);
  if (!v.graphics) return INT2NUM(0);
  const INT previous = v.graphics->GetTextRenderingHint();
  v.graphics->SetTextRenderingHint(HintOf(UpperText(hintValue)));
  return INT2NUM(previous);
}

const char* const kInterpolationNames[8] = {"default", "low", "high", "bilinear", "bicubic", "nearest", "hqbilinear",
                                            "hqbicubic"};

VALUE ViewSetInterpolationMode(VALUE self, VALUE modeValue) {
  ScriptView& v = ViewOf(self);
  if (!v.graphics) return Qnil;
  CString text = RubyValueToString(modeValue);
  text.MakeLower();
  int mode = 0;
  for (int i = 1; i < 8; ++i)
    if (text == kInterpolationNames[i] || text == CString(std::to_string(i).c_str())) mode = i;
  v.graphics->SetInterpolationMode(mode);
  return Qnil;
}

VALUE ViewGetInterpolationMode(VALUE self) {
  ScriptView& v = ViewOf(self);
  if (!v.graphics) return Qnil;
  const INT mode = Gdiplus::GetInterpolationMode(*v.graphics);
  return mode >= 0 && mode < 8 ? rb_str_new_cstr(kInterpolationNames[mode]) : Qnil;
}

// --- clip ------------------------------------------------------------------------------------

Gdiplus::CombineMode CombineModeOf(VALUE value) {
  const CString text = UpperText(value);
  if (text == "1" || text == "INTERSECT") return Gdiplus::CombineModeIntersect;
  if (text == "2" || text == "UNION") return Gdiplus::CombineModeUnion;
  if (text == "3" || text == "XOR") return Gdiplus::CombineModeXor;
  if (text == "4" || text == "EXCLUDE") return Gdiplus::CombineModeExclude;
  if (text == "5" || text == "COMPLEMENT") return Gdiplus::CombineModeComplement;
  return Gdiplus::CombineModeReplace;
}

// Combines a shape (a GraphicsPath, a list of points, a rect) with the clip, which then stays
// inside the view's own clip. Nil with no mode (or replace) gives the view's own clip back.
VALUE ViewCombineClip(VALUE self, VALUE shape, VALUE modeValue) {
  ScriptView& v = ViewOf(self);
  if (!v.graphics) return Qnil;
  const Gdiplus::CombineMode mode = CombineModeOf(modeValue);
  if (NIL_P(shape)) {
    if (mode == Gdiplus::CombineModeReplace) ApplyKeptClip(v, Gdiplus::CombineModeReplace);
    return Qnil;
  }
  Gdiplus::RectF r;
  Gdiplus::PointF first;
  if (std::unique_ptr<Gdiplus::GraphicsPath> path = ScaledPath(shape, v.grid)) {
    v.graphics->SetClip(path.get(), mode);
  } else if (RB_TYPE_P(shape, T_ARRAY) && RARRAY_LEN(shape) > 0 && RubyValueToPointF(first, rb_ary_entry(shape, 0), 1.0f) &&
             RB_TYPE_P(rb_ary_entry(shape, 0), T_ARRAY)) {
    std::vector<Gdiplus::PointF> points;
    RubyArrayToPointVector(points, shape, v.grid);
    // The lines through the points, closed (an open figure clips nothing in libgdiplus).
    Gdiplus::GraphicsPath lines(Gdiplus::FillModeAlternate);
    lines.AddPolygon(points.data(), static_cast<INT>(points.size()));
    v.graphics->SetClip(&lines, mode);
  } else if (RubyValueToRectF(r, shape, v.grid)) {
    v.graphics->SetClip(r, mode);
  } else {
    return Qnil;
  }
  ApplyKeptClip(v, Gdiplus::CombineModeIntersect);
  return Qnil;
}

VALUE ViewSetClip(VALUE self, VALUE shape) { return ViewCombineClip(self, shape, Qnil); }

VALUE ViewResetClip(VALUE self) {
  ScriptView& v = ViewOf(self);
  if (v.graphics) ApplyKeptClip(v, Gdiplus::CombineModeReplace);
  return Qnil;
}

VALUE ViewGetClip(VALUE self) {
  ScriptView& v = ViewOf(self);
  Gdiplus::RectF r;
  if (v.graphics && !Gdiplus::IsClipEmpty(*v.graphics) && v.graphics->GetClipBounds(&r) == Gdiplus::Ok)
    return rb_ary_new_from_args(4, rb_float_new(r.X / v.grid), rb_float_new(r.Y / v.grid), rb_float_new(r.Width / v.grid),
                                rb_float_new(r.Height / v.grid));
  return rb_ary_new_from_args(4, rb_float_new(v.x), rb_float_new(v.y), rb_float_new(v.width), rb_float_new(v.height));
}

// --- transforms ------------------------------------------------------------------------------

// The world transform as a new Transform (nil without graphics).
VALUE CurrentTransform(const ScriptView& v) {
  if (!v.graphics) return Qnil;
  Gdiplus::Matrix m;
  v.graphics->GetTransform(&m);
  return NewRubyTransform(m);
}

VALUE ViewGetTransform(VALUE self) { return CurrentTransform(ViewOf(self)); }

VALUE ViewSetTransform(VALUE self, VALUE transform) {
  ScriptView& v = ViewOf(self);
  VALUE previous = CurrentTransform(v);
  if (const Gdiplus::Matrix* m = v.graphics ? RubyTransformOf(transform) : nullptr) v.graphics->SetTransform(m);
  return previous;
}

VALUE ViewResetTransform(VALUE self) {
  ScriptView& v = ViewOf(self);
  VALUE previous = CurrentTransform(v);
  if (v.graphics) v.graphics->SetTransform(v.savedTransform.get());
  return previous;
}

// Applies `step` about a centre (pixels) when there is one: the steps are prepended, so they act
// in the coordinates of the transform in force.
template <class Step>
void AboutCentre(Gdiplus::Graphics& g, const Gdiplus::PointF* centre, Step step) {
  if (centre) g.TranslateTransform(centre->X, centre->Y);
  step();
  if (centre) g.TranslateTransform(-centre->X, -centre->Y);
}

// (angle [, centre point] or [, cx, cy]).
VALUE ViewRotateTransform(int argc, VALUE* argv, VALUE self) {
  ScriptView& v = ViewOf(self);
  VALUE previous = CurrentTransform(v);
  if (!v.graphics || argc < 1) return previous;
  const float angle = RubyValueToFloat(argv[0]);
  Gdiplus::PointF centre;
  bool hasCentre = false;
  if (argc == 2) {
    hasCentre = RubyValueToPointF(centre, argv[1], v.grid);
  } else if (argc >= 3) {
    centre = Gdiplus::PointF(RubyValueToFloat(argv[1]) * v.grid, RubyValueToFloat(argv[2]) * v.grid);
    hasCentre = true;
  }
  AboutCentre(*v.graphics, hasCentre ? &centre : nullptr, [&] { v.graphics->RotateTransform(angle); });
  return previous;
}

// ([dx, dy]) or (dx [, dy]); one number moves both ways.
VALUE ViewTranslateTransform(int argc, VALUE* argv, VALUE self) {
  ScriptView& v = ViewOf(self);
  VALUE previous = CurrentTransform(v);
  if (!v.graphics || argc < 1) return previous;
  Gdiplus::PointF d;
  if (!RubyValueToPointF(d, argv[0], v.grid)) {
    d.X = RubyValueToFloat(argv[0]) * v.grid;
    d.Y = argc > 1 ? RubyValueToFloat(argv[1]) * v.grid : d.X;
  }
  v.graphics->TranslateTransform(d.X, d.Y);
  return previous;
}

// (scale [, centre]) or (sx, sy [, centre point] or [, cx [, cy]]); a scale point [sx, sy] is
// taken as it is, a centre is in grid units.
VALUE ViewScaleTransform(int argc, VALUE* argv, VALUE self) {
  ScriptView& v = ViewOf(self);
  VALUE previous = CurrentTransform(v);
  if (!v.graphics || argc < 1) return previous;
  Gdiplus::PointF s;
  if (!RubyValueToPointF(s, argv[0], 1.0f)) s.X = s.Y = RubyValueToFloat(argv[0]);
  Gdiplus::PointF centre;
  bool hasCentre = false;
  if (argc > 1) {
    if (RubyValueToPointF(centre, argv[1], v.grid)) {
      hasCentre = true;
    } else {
      s.Y = RubyValueToFloat(argv[1]);
      if (argc > 2) {
        if (!RubyValueToPointF(centre, argv[2], v.grid)) {
          centre.X = RubyValueToFloat(argv[2]) * v.grid;
          centre.Y = argc > 3 ? RubyValueToFloat(argv[3]) * v.grid : centre.X;
        }
        hasCentre = true;
      }
    }
  }
  AboutCentre(*v.graphics, hasCentre ? &centre : nullptr, [&] { v.graphics->ScaleTransform(s.X, s.Y); });
  return previous;
}

VALUE WrapView(ScriptView* view) { return TypedData_Wrap_Struct(g_viewClass, &kViewType, view); }

}  // namespace

RubyValue NewBitmapView(Gdiplus::Bitmap* image, RubyValue bitmapObject) {
  if (NIL_P(g_viewClass)) return Qnil;
  auto* view = new ScriptView;
  if (image) {
    view->graphics = new Gdiplus::Graphics(image);
    view->ownsGraphics = true;
    view->graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    view->graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    view->width = image->GetWidth() / kScriptViewClassDefaultGridStep;
    view->height = image->GetHeight() / kScriptViewClassDefaultGridStep;
    // The view's own clip is the bitmap, so that getClip answers its area.
    view->graphics->SetClip(Gdiplus::RectF(0, 0, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight())));
  }
  KeepState(*view);
  view->keepAlive = bitmapObject;
  return WrapView(view);
}

RubyValue NewSurfaceView(Gdiplus::Graphics* graphics, float gridStep, const Gdiplus::RectF& area) {
  if (NIL_P(g_viewClass)) return Qnil;
  auto* view = new ScriptView;
  view->graphics = graphics;
  view->grid = gridStep > 0 ? gridStep : kScriptViewClassDefaultGridStep;
  view->x = area.X;
  view->y = area.Y;
  view->width = area.Width;
  view->height = area.Height;
  KeepState(*view);
  return WrapView(view);
}

void EndSurfaceView(RubyValue value) {
  if (!RB_TYPE_P(value, T_DATA) || !rb_typeddata_is_kind_of(value, &kViewType)) return;
  auto* view = static_cast<ScriptView*>(DATA_PTR(value));
  if (!view->graphics || view->ownsGraphics) return;
  view->graphics->SetTransform(view->savedTransform.get());
  view->graphics->SetClip(view->savedClip.get(), Gdiplus::CombineModeReplace);
  view->graphics = nullptr;
}

float RubyViewGridStep(RubyValue value) {
  if (!RB_TYPE_P(value, T_DATA) || !rb_typeddata_is_kind_of(value, &kViewType)) return kScriptViewClassDefaultGridStep;
  return static_cast<const ScriptView*>(DATA_PTR(value))->grid;
}

void DefineViewClass(CRubyInterpreter* host) {
  VALUE view = DefineRubyClass("View", nullptr,
                               {{"gridStep", ViewGridStep},
                                {"defaultGridStep", ViewDefaultGridStep},
                                {"width", ViewWidth},
                                {"height", ViewHeight},
                                {"size", ViewSize},
                                {"rect", ViewRect},
                                {"area", ViewRect},
                                {"widthPixels", ViewWidthPixels},
                                {"heightPixels", ViewHeightPixels},
                                {"sizePixels", ViewSizePixels},
                                {"drawRectangle", ViewDrawRectangle},
                                {"drawRect", ViewDrawRectangle},
                                {"drawEllipse", ViewDrawEllipse},
                                {"drawCircle", ViewDrawEllipse},
                                {"drawLine", ViewDrawLine},
                                {"drawArc", ViewDrawArc},
                                {"drawPie", ViewDrawPie},
                                {"drawRoundRect", ViewDrawRoundRect},
                                {"drawPath", ViewDrawPath},
                                {"drawCurve", ViewDrawCurve},
                                {"drawClosedCurve", ViewDrawClosedCurve},
                                {"drawBeziers", ViewDrawBeziers},
                                {"drawPolygon", ViewDrawPolygon},
                                {"drawLines", ViewDrawLines},
                                {"fill", ViewFill},
                                {"drawBitmap", ViewDrawBitmap},
                                {"drawBitmapSection", ViewDrawBitmapSection},
                                {"drawString", ViewDrawString},
                                {"drawText", ViewDrawString},
                                {"measureString", ViewMeasureString},
                                {"setSmoothingMode", ViewSetSmoothingMode},
                                {"setTextRenderingHint", ViewSetTextRenderingHint},
                                {"setInterpolationMode", ViewSetInterpolationMode},
                                {"getInterpolationMode", ViewGetInterpolationMode},
                                {"setClip", ViewSetClip},
                                {"combineClip", ViewCombineClip},
                                {"resetClip", ViewResetClip},
                                {"getClip", ViewGetClip},
                                {"getTransform", ViewGetTransform},
                                {"setTransform", ViewSetTransform},
                                {"resetTransform", ViewResetTransform},
                                {"rotateTransform", ViewRotateTransform},
                                {"translateTransform", ViewTranslateTransform},
                                {"scaleTransform", ViewScaleTransform}});
  g_viewClass = view;
  host->SetClass(RubyClassHandle::View, view);
}

}  // namespace wb
