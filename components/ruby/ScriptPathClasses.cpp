// The script classes GraphicsPath (a path built in grid units, scaled only where it meets a view)
// and Transform (a world-transform matrix).
#include <memory>
#include <vector>

#include "components/ruby/ScriptDrawingClasses.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

constexpr float kDefaultGridStep = 8.0f;

void FreePath(void* data) { delete static_cast<Gdiplus::GraphicsPath*>(data); }
void FreeMatrix(void* data) { delete static_cast<Gdiplus::Matrix*>(data); }

const rb_data_type_t kPathType = {"GraphicsPath", {nullptr, FreePath, nullptr, nullptr, {nullptr}}, nullptr, nullptr,
                                  RUBY_TYPED_FREE_IMMEDIATELY};
const rb_data_type_t kMatrixType = {"Transform", {nullptr, FreeMatrix, nullptr, nullptr, {nullptr}}, nullptr, nullptr,
                                    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE g_pathClass = Qnil;

Gdiplus::GraphicsPath& PathOf(VALUE self) {
  auto* path = static_cast<Gdiplus::GraphicsPath*>(rb_check_typeddata(self, &kPathType));
  if (!path) rb_raise(rb_eTypeError, "uninitialized GraphicsPath");
  return *path;
}

std::vector<Gdiplus::PointF> Points(VALUE list) {
  std::vector<Gdiplus::PointF> points;
  if (!RB_TYPE_P(list, T_ARRAY)) return points;
  for (long i = 0; i < RARRAY_LEN(list); ++i) {
    Gdiplus::PointF p;
    if (RubyValueToPointF(p, rb_ary_entry(list, i), 1.0f)) points.push_back(p);
  }
  return points;
}

VALUE PathNew(VALUE klass) {
  return TypedData_Wrap_Struct(klass, &kPathType, new Gdiplus::GraphicsPath(Gdiplus::FillModeWinding));
}

VALUE PathDup(VALUE self) {
  Gdiplus::GraphicsPath* copy = PathOf(self).Clone();
  return copy ? TypedData_Wrap_Struct(g_pathClass, &kPathType, copy) : Qnil;
}

VALUE PathAddRectangle(VALUE self, VALUE rect) {
  Gdiplus::RectF r;
  if (RubyValueToRectF(r, rect, 1.0f)) PathOf(self).AddRectangle(r);
  return Qnil;
}

VALUE PathAddLine(VALUE self, VALUE from, VALUE to) {
  Gdiplus::PointF a, b;
  if (RubyValueToPointF(a, from, 1.0f) && RubyValueToPointF(b, to, 1.0f)) PathOf(self).AddLine(a, b);
  return Qnil;
}

VALUE PathAddEllipse(VALUE self, VALUE rect) {
  Gdiplus::RectF r;
  if (RubyValueToRectF(r, rect, 1.0f)) PathOf(self).AddEllipse(r);
  return Qnil;
}

VALUE PathAddArc(VALUE self, VALUE rect, VALUE start, VALUE sweep) {
  Gdiplus::RectF r;
  if (RubyValueToRectF(r, rect, 1.0f)) PathOf(self).AddArc(r, RubyValueToFloat(start), RubyValueToFloat(sweep));
  return Qnil;
}

// (points) or (points, tension); the offset form waits for the flat call it needs.
VALUE PathAddCurve(int argc, VALUE* argv, VALUE self) {
  if (argc < 1 || argc > 2) return Qnil;
  const std::vector<Gdiplus::PointF> points = Points(argv[0]);
  if (!points.empty())
    PathOf(self).AddCurve(points.data(), static_cast<INT>(points.size()), argc == 2 ? RubyValueToFloat(argv[1]) : 0.5f);
  return Qnil;
}

VALUE PathAddPolygon(int argc, VALUE* argv, VALUE self) {
  const std::vector<Gdiplus::PointF> points = argc > 0 ? Points(argv[0]) : std::vector<Gdiplus::PointF>();
  if (!points.empty()) PathOf(self).AddPolygon(points.data(), static_cast<INT>(points.size()));
  return Qnil;
}

VALUE PathAddLines(int argc, VALUE* argv, VALUE self) {
  const std::vector<Gdiplus::PointF> points = argc > 0 ? Points(argv[0]) : std::vector<Gdiplus::PointF>();
  if (!points.empty()) PathOf(self).AddLines(points.data(), static_cast<INT>(points.size()));
  return Qnil;
}

VALUE PathAddPath(VALUE self, VALUE other, VALUE connect) {
  if (CRubyInterpreter::IsObjectOfClass(other, "GraphicsPath")) PathOf(self).AddPath(&PathOf(other), connect == Qtrue);
  return Qnil;
}

VALUE PathCloseFigure(VALUE self) {
  PathOf(self).CloseFigure();
  return Qnil;
}

VALUE PathFlatten(VALUE self, VALUE flatness) {
  PathOf(self).Flatten(nullptr, RubyValueToFloat(flatness));
  return Qnil;
}

VALUE PathGetPathData(VALUE self) {
  VALUE out = rb_ary_new();
  for (const Gdiplus::PointF& p : PathOf(self).GetPoints())
    rb_ary_push(out, rb_ary_new_from_args(2, rb_float_new(p.X), rb_float_new(p.Y)));
  return out;
}

VALUE PathGetBounds(VALUE self) {
  Gdiplus::RectF r;
  if (PathOf(self).GetPointCount() == 0 || PathOf(self).GetBounds(&r) != Gdiplus::Ok) r = Gdiplus::RectF();
  return rb_ary_new_from_args(4, rb_float_new(r.X), rb_float_new(r.Y), rb_float_new(r.Width), rb_float_new(r.Height));
}

// The scale of the view argument (its grid step), else the default grid step.
float ScaleOf(int argc, VALUE* argv, int viewArgument) {
  return argc > viewArgument ? RubyViewGridStep(argv[viewArgument]) : kDefaultGridStep;
}

// Replaces the path by the outline of its stroke with the pen, in grid units.
VALUE PathWiden(int argc, VALUE* argv, VALUE self) {
  if (argc < 1) return Qnil;
  const float scale = ScaleOf(argc, argv, 1);
  CPaintTool tool;
  if (!PaintToolFromRuby(argv[0], tool)) return Qnil;
  Gdiplus::Pen* pen = tool.GetScaledPen(Gdiplus::PointF(0, 0), scale);
  if (!pen) return Qnil;
  Gdiplus::GraphicsPath& path = PathOf(self);
  Gdiplus::Matrix up, down;
  up.Scale(scale, scale);
  down.Scale(1.0f / scale, 1.0f / scale);
  path.Transform(&up);
  path.Widen(pen, nullptr, 0.25f);
  path.Transform(&down);
  return Qnil;
}

VALUE PathIsVisible(int argc, VALUE* argv, VALUE self) {
  if (argc < 1) return Qfalse;
  const float scale = ScaleOf(argc, argv, 1);
  Gdiplus::PointF p;
  if (!RubyValueToPointF(p, argv[0], scale)) return Qfalse;
  std::unique_ptr<Gdiplus::GraphicsPath> scaled(PathOf(self).Clone());
  if (!scaled) return Qfalse;
  Gdiplus::Matrix up;
  up.Scale(scale, scale);
  scaled->Transform(&up);
  return scaled->IsVisible(p.X, p.Y) ? Qtrue : Qfalse;
}

VALUE TransformNew(VALUE klass) { return TypedData_Wrap_Struct(klass, &kMatrixType, new Gdiplus::Matrix); }

}  // namespace

void DefinePathClasses(CRubyInterpreter* host) {
  VALUE path = rb_define_class("GraphicsPath", rb_cObject);
  rb_undef_alloc_func(path);
  rb_define_singleton_method(path, "new", PathNew, 0);
  rb_define_method(path, "dup", PathDup, 0);
  rb_define_method(path, "addRectangle", PathAddRectangle, 1);
  rb_define_method(path, "addLine", PathAddLine, 2);
  rb_define_method(path, "addEllipse", PathAddEllipse, 1);
  rb_define_method(path, "addArc", PathAddArc, 3);
  rb_define_method(path, "addCurve", PathAddCurve, -1);
  rb_define_method(path, "addPolygon", PathAddPolygon, -1);
  rb_define_method(path, "addLines", PathAddLines, -1);
  rb_define_method(path, "addPath", PathAddPath, 2);
  rb_define_method(path, "closeFigure", PathCloseFigure, 0);
  rb_define_method(path, "flatten", PathFlatten, 1);
  rb_define_method(path, "getPathData", PathGetPathData, 0);
  rb_define_method(path, "getBounds", PathGetBounds, 0);
  rb_define_method(path, "widen", PathWiden, -1);
  rb_define_method(path, "isVisible", PathIsVisible, -1);
  // LATER(ruby-classes): addPie, addClosedCurve, addBeziers, the offset form of addCurve and
  // isOutlineVisible, with CustomLineCap, once the GDI+ layer has their calls.
  g_pathClass = path;

  VALUE transform = rb_define_class("Transform", rb_cObject);
  rb_undef_alloc_func(transform);
  rb_define_singleton_method(transform, "new", TransformNew, 0);
  host->SetClass(RubyClassHandle::Transform, transform);
}

const Gdiplus::GraphicsPath* RubyPathOf(RubyValue value) {
  if (!CRubyInterpreter::IsObjectOfClass(value, "GraphicsPath")) return nullptr;
  return static_cast<const Gdiplus::GraphicsPath*>(rb_check_typeddata(value, &kPathType));
}

}  // namespace wb
