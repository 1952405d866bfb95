// The script classes GraphicsPath (a path built in grid units, scaled only where it meets a view),
// Transform (a world-transform matrix) and CustomLineCap (a pen's cap made from a path).
#include <memory>
#include <vector>

#include "components/ruby/ScriptDrawingClasses.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/GdiplusExtras.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// Wraps GDI+ paths, matrices and line caps in Ruby objects and gives scripts methods that act on
// the wrapped native object. Script calls arrive through the method tables that the Define
// functions register; those must run first, because they also fill the class variables used when
// C++ code creates or copies an object. Shape methods convert their arguments with a factor of 1,
// and only widening and the two hit tests apply a view's grid step. An argument that does not
// convert makes a shape method do nothing and return nil. The accessors at the end lend the native
// objects to other C++ code.
constexpr float kScriptPathClassesDefaultGridStep = 8.0f;

// The address of such a type object is its identity: wrapping and type checks must use the same
// one. RubyDeleteData is passed along so that the native object is freed with its Ruby wrapper.
const rb_data_type_t kPathType = RubyDataType("GraphicsPath", RubyDeleteData<Gdiplus::GraphicsPath>);
const rb_data_type_t kMatrixType = RubyDataType("Transform", RubyDeleteData<Gdiplus::Matrix>);

// Nil until the Define functions run. Copies made from C++ take their class from here.
VALUE g_pathClass = Qnil;
VALUE g_transformClass = Qnil;

// Refers to the native path inside the script object, so changes made through the reference change
// that object.
Gdiplus::GraphicsPath& PathOf(VALUE self) { return RubyDataOf<Gdiplus::GraphicsPath>(self, kPathType); }

// Converts a script array to points. A value that is no array gives an empty list, and an entry
// that does not convert is dropped, so the result can be shorter than the array and later points
// move down: three entries with a bad second one give two points.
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

// The copy gets the registered class, not the class of self, so a subclass instance is copied as a
// plain GraphicsPath. A failed clone gives nil.
VALUE PathDup(VALUE self) {
  Gdiplus::GraphicsPath* copy = PathOf(self).Clone();
  return copy ? TypedData_Wrap_Struct(g_pathClass, &kPathType, copy) : Qnil;
}

VALUE PathAddRectangle(VALUE self, VALUE rect) {
  Gdiplus::RectF r;
  if (RubyValueToRectF(r, rect, 1.0f)) PathOf(self).AddRectangle(r);
  return Qnil;
}

// Both ends must convert before the path is touched. GDI+ joins the line to the last point of a
// figure that is still open.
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

// The angles go to GDI+ unchanged, in degrees.
VALUE PathAddArc(VALUE self, VALUE rect, VALUE start, VALUE sweep) {
  Gdiplus::RectF r;
  if (RubyValueToRectF(r, rect, 1.0f)) PathOf(self).AddArc(r, RubyValueToFloat(start), RubyValueToFloat(sweep));
  return Qnil;
}

// (points) or (points, tension), or (points, offset, segments, tension): the segments from the
// offset on (segments beyond the points add nothing). Three arguments add nothing.
VALUE PathAddCurve(int argc, VALUE* argv, VALUE self) {
  // The form with an offset reads argv[3] below, so a call with three arguments has to leave here.
  if (argc < 1 || argc == 3) return Qnil;
  const std::vector<Gdiplus::PointF> points = Points(argv[0]);
  if (points.empty()) return Qnil;
  // Counts the points that converted, so offset and segments refer to this list and not to the
  // script's array.
  const INT n = static_cast<INT>(points.size());
  if (argc <= 2) {
    PathOf(self).AddCurve(points.data(), n, argc == 2 ? RubyValueToFloat(argv[1]) : 0.5f);
    return Qnil;
  }
  const int offset = RubyValueToInt(argv[1]), segments = RubyValueToInt(argv[2]);
  // An open curve through n points has n - 1 segments. With 4 points, offset 1 and 2 segments sum
  // to 3 and pass; offset 1 and 3 segments sum to 4, and the whole call is ignored rather than
  // shortened. The sum is made in long long so that large script values cannot overflow int.
  if (offset >= 0 && segments > 0 && static_cast<long long>(offset) + segments < n)
    Gdiplus::AddCurveSegments(PathOf(self), points.data(), n, offset, segments, RubyValueToFloat(argv[3]));
  return Qnil;
}

VALUE PathAddClosedCurve(int argc, VALUE* argv, VALUE self) {
  const std::vector<Gdiplus::PointF> points = argc > 0 ? Points(argv[0]) : std::vector<Gdiplus::PointF>();
  if (!points.empty())
    Gdiplus::AddClosedCurve(PathOf(self), points.data(), static_cast<INT>(points.size()),
                            argc > 1 ? RubyValueToFloat(argv[1]) : 0.5f);
  return Qnil;
}

// A start point and three points per curve; points beyond the last whole curve are left out.
VALUE PathAddBeziers(int argc, VALUE* argv, VALUE self) {
  std::vector<Gdiplus::PointF> points = argc > 0 ? Points(argv[0]) : std::vector<Gdiplus::PointF>();
  if (points.size() < 4) return Qnil;
  // Integer division drops the remainder: 9 points give 1 + 8 / 3 * 3 = 7, which is two curves.
  // The size test above also keeps the unsigned subtraction from wrapping on an empty list.
  points.resize(1 + (points.size() - 1) / 3 * 3);
  Gdiplus::AddBeziers(PathOf(self), points.data(), static_cast<INT>(points.size()));
  return Qnil;
}

VALUE PathAddPie(VALUE self, VALUE rect, VALUE start, VALUE sweep) {
  Gdiplus::RectF r;
  if (RubyValueToRectF(r, rect, 1.0f)) Gdiplus::AddPie(PathOf(self), r, RubyValueToFloat(start), RubyValueToFloat(sweep));
  return Qnil;
}

VALUE PathAddPolygon(int argc, VALUE* argv, VALUE self) {
  const std::vector<Gdiplus::PointF> points = argc > 0 ? Points(argv[0]) : std::vector<Gdiplus::PointF>();
  if (!points.empty()) PathOf(self).AddPolygon(points.data(), static_cast<INT>(points.size()));
  return Qnil;
}

// Unlike addPolygon, this leaves the figure open, so a following line or arc continues from its
// last point.
VALUE PathAddLines(int argc, VALUE* argv, VALUE self) {
  const std::vector<Gdiplus::PointF> points = argc > 0 ? Points(argv[0]) : std::vector<Gdiplus::PointF>();
  if (!points.empty()) PathOf(self).AddLines(points.data(), static_cast<INT>(points.size()));
  return Qnil;
}

// Only Ruby's true connects the two paths; other truthy values, such as 1, count as false.
VALUE PathAddPath(VALUE self, VALUE other, VALUE connect) {
  if (CRubyInterpreter::IsObjectOfClass(other, "GraphicsPath")) PathOf(self).AddPath(&PathOf(other), connect == Qtrue);
  return Qnil;
}

VALUE PathCloseFigure(VALUE self) {
  PathOf(self).CloseFigure();
  return Qnil;
}

// Changes the path in place. No matrix is given, so the flatness is measured in grid units.
VALUE PathFlatten(VALUE self, VALUE flatness) {
  PathOf(self).Flatten(nullptr, RubyValueToFloat(flatness));
  return Qnil;
}

// Returns [x, y] pairs without the point types. Curves therefore appear as their control points
// unless the path was flattened first.
VALUE PathGetPathData(VALUE self) {
  VALUE out = rb_ary_new();
  for (const Gdiplus::PointF& p : PathOf(self).GetPoints())
    rb_ary_push(out, rb_ary_new_from_args(2, rb_float_new(p.X), rb_float_new(p.Y)));
  return out;
}

// Gives [x, y, width, height]. An empty path or a failed query gives four zeros, so a script need
// not test for nil.
VALUE PathGetBounds(VALUE self) {
  Gdiplus::RectF r;
  if (PathOf(self).GetPointCount() == 0 || PathOf(self).GetBounds(&r) != Gdiplus::Ok) r = Gdiplus::RectF();
  return rb_ary_new_from_args(4, rb_float_new(r.X), rb_float_new(r.Y), rb_float_new(r.Width), rb_float_new(r.Height));
}

// The scale of the view argument (its grid step), else the default grid step.
float ScaleOf(int argc, VALUE* argv, int viewArgument) {
  return argc > viewArgument ? RubyViewGridStep(argv[viewArgument]) : kScriptPathClassesDefaultGridStep;
}

// Replaces the path by the outline of its stroke with the pen, in grid units.
VALUE PathWiden(int argc, VALUE* argv, VALUE self) {
  if (argc < 1) return Qnil;
  const float scale = ScaleOf(argc, argv, 1);
  CPaintTool tool;
  if (!PaintToolFromRuby(argv[0], tool)) return Qnil;
  // The pen is fetched before the path is changed, so a failure up to this point leaves the path
  // as it was.
  Gdiplus::Pen* pen = tool.GetScaledPen(Gdiplus::PointF(0, 0), scale);
  if (!pen) return Qnil;
  Gdiplus::GraphicsPath& path = PathOf(self);
  Gdiplus::Matrix up, down;
  up.Scale(scale, scale);
  down.Scale(1.0f / scale, 1.0f / scale);
  // The pen is made for the view's scale, so the path must be brought to that scale before
  // widening and back afterwards. At scale 8, (2, 3) becomes (16, 24) and returns through 1/8. The
  // flatness of 0.25 applies to the enlarged path and amounts to 0.03125 grid units.
  path.Transform(&up);
  path.Widen(pen, nullptr, 0.25f);
  path.Transform(&down);
  return Qnil;
}

// Tests the filled area at the view's scale. Missing or unusable arguments answer false.
VALUE PathIsVisible(int argc, VALUE* argv, VALUE self) {
  if (argc < 1) return Qfalse;
  const float scale = ScaleOf(argc, argv, 1);
  Gdiplus::PointF p;
  if (!RubyValueToPointF(p, argv[0], scale)) return Qfalse;
  // A clone is scaled, so a query never changes the script's path. The point was converted with
  // the same factor, which keeps both in one coordinate space.
  std::unique_ptr<Gdiplus::GraphicsPath> scaled(PathOf(self).Clone());
  if (!scaled) return Qfalse;
  Gdiplus::Matrix up;
  up.Scale(scale, scale);
  scaled->Transform(&up);
  return scaled->IsVisible(p.X, p.Y) ? Qtrue : Qfalse;
}

// (point, pen [, view]): whether the pen's stroke of the path covers the point.
VALUE PathIsOutlineVisible(int argc, VALUE* argv, VALUE self) {
  if (argc < 2) return Qfalse;
  // The pen is argument 1 here, so the view sits at index 2, one later than in isVisible.
  const float scale = ScaleOf(argc, argv, 2);
  Gdiplus::PointF p;
  if (!RubyValueToPointF(p, argv[0], scale)) return Qfalse;
  CPaintTool tool;
  if (!PaintToolFromRuby(argv[1], tool)) return Qfalse;
  // Path, point and pen must share one scale, or the stroke's width would not match the distances
  // being tested.
  const Gdiplus::Pen* pen = tool.GetScaledPen(Gdiplus::PointF(0, 0), scale);
  std::unique_ptr<Gdiplus::GraphicsPath> scaled(PathOf(self).Clone());
  if (!pen || !scaled) return Qfalse;
  Gdiplus::Matrix up;
  up.Scale(scale, scale);
  scaled->Transform(&up);
  return Gdiplus::IsOutlineVisible(*scaled, p.X, p.Y, pen) ? Qtrue : Qfalse;
}

// --- CustomLineCap ---------------------------------------------------------------------------

const rb_data_type_t kCapType = RubyDataType("CustomLineCap", RubyDeleteData<Gdiplus::CustomLineCap>);

VALUE g_capClass = Qnil;

// The object may wrap no cap (a copy of a cap that had failed).
Gdiplus::CustomLineCap* CapOf(VALUE self) {
  if (!RB_TYPE_P(self, T_DATA) || !rb_typeddata_is_kind_of(self, &kCapType))
    rb_raise(rb_eTypeError, "not a CustomLineCap");
  return static_cast<Gdiplus::CustomLineCap*>(DATA_PTR(self));
}

// Null means that the value is no GraphicsPath. The pointer is borrowed from the script object.
const Gdiplus::GraphicsPath* ExactPath(VALUE value) {
  return CRubyInterpreter::IsObjectOfClass(value, "GraphicsPath") ? &PathOf(value) : nullptr;
}

// (fill path, stroke path, base inset): a path as argument 0 is the fill path and argument 1 is
// then not used; else a path as argument 1 is the stroke path. With neither GDI+ refuses the cap
// and the object keeps the refusal.
VALUE CapNew(VALUE klass, VALUE fillValue, VALUE strokeValue, VALUE inset) {
  const Gdiplus::GraphicsPath* fill = ExactPath(fillValue);
  const Gdiplus::GraphicsPath* stroke = fill ? nullptr : ExactPath(strokeValue);
  auto* cap = new Gdiplus::CustomLineCap(fill, stroke, Gdiplus::LineCapFlat, RubyValueToFloat(inset));
  return TypedData_Wrap_Struct(klass, &kCapType, cap);
}

// A copy; one that wraps nothing when the cap had failed before or its copy fails now.
VALUE CapDup(VALUE self) {
  Gdiplus::CustomLineCap* cap = CapOf(self);
  Gdiplus::CustomLineCap* copy = cap ? cap->Clone() : nullptr;
  // The status is read from the source after Clone, since Clone records its own result there; read
  // earlier, it would miss a failed copy. No wrapper owns the copy yet, so it is deleted here.
  if (copy && cap->GetLastStatus() != Gdiplus::Ok) {
    delete copy;
    copy = nullptr;
  }
  return TypedData_Wrap_Struct(g_capClass, &kCapType, copy);
}

// On an object that wraps no cap this does nothing; the other setters behave the same way.
VALUE CapSetWidthScale(VALUE self, VALUE scale) {
  if (Gdiplus::CustomLineCap* cap = CapOf(self)) cap->SetWidthScale(RubyValueToFloat(scale));
  return Qnil;
}

// Accepts a number's text or a name in any letter case, so "2" and "round" both give the round
// cap. Any other text gives the flat cap.
int StrokeCapOf(VALUE value) {
  CString text = RubyValueToString(value);
  text.MakeUpper();
  if (text == "1" || text == "SQUARE") return Gdiplus::LineCapSquare;
  if (text == "2" || text == "ROUND") return Gdiplus::LineCapRound;
  if (text == "3" || text == "TRIANGLE") return Gdiplus::LineCapTriangle;
  return Gdiplus::LineCapFlat;
}

VALUE CapSetStrokeCaps(VALUE self, VALUE start, VALUE end) {
  if (Gdiplus::CustomLineCap* cap = CapOf(self)) cap->SetStrokeCaps(StrokeCapOf(start), StrokeCapOf(end));
  return Qnil;
}

// Starts from miter, which stays for any unknown text. The three tests exclude one another, so
// their order does not matter.
VALUE CapSetStrokeJoin(VALUE self, VALUE joinValue) {
  CString text = RubyValueToString(joinValue);
  text.MakeUpper();
  int join = Gdiplus::LineJoinMiter;
  if (text == "1" || text == "BEVEL") join = Gdiplus::LineJoinBevel;
  if (text == "2" || text == "ROUND") join = Gdiplus::LineJoinRound;
  if (text == "3" || text == "MITERCLIPPED") join = Gdiplus::LineJoinMiterClipped;
  if (Gdiplus::CustomLineCap* cap = CapOf(self)) cap->SetStrokeJoin(join);
  return Qnil;
}

// A new matrix is the identity.
VALUE TransformNew(VALUE klass) { return TypedData_Wrap_Struct(klass, &kMatrixType, new Gdiplus::Matrix); }

}  // namespace

// The first table holds instance methods and the second class methods, which is why the "new"
// functions receive the class as their first argument. The class variables are set here for the
// dup functions.
void DefinePathClasses(CRubyInterpreter* host) {
  VALUE path = DefineRubyClass("GraphicsPath", nullptr,
                               {{"dup", PathDup},
                                {"addRectangle", PathAddRectangle},
                                {"addLine", PathAddLine},
                                {"addEllipse", PathAddEllipse},
                                {"addArc", PathAddArc},
                                {"addCurve", PathAddCurve},
                                {"addPolygon", PathAddPolygon},
                                {"addLines", PathAddLines},
                                {"addPath", PathAddPath},
                                {"closeFigure", PathCloseFigure},
                                {"flatten", PathFlatten},
                                {"getPathData", PathGetPathData},
                                {"getBounds", PathGetBounds},
                                {"widen", PathWiden},
                                {"isVisible", PathIsVisible},
                                {"isOutlineVisible", PathIsOutlineVisible},
                                {"addPie", PathAddPie},
                                {"addClosedCurve", PathAddClosedCurve},
                                {"addBeziers", PathAddBeziers}},
                               {{"new", PathNew}});
  g_pathClass = path;

  VALUE cap = DefineRubyClass("CustomLineCap", nullptr,
                              {{"dup", CapDup},
                               {"setWidthScale", CapSetWidthScale},
                               {"setStrokeCaps", CapSetStrokeCaps},
                               {"setStrokeJoin", CapSetStrokeJoin}},
                              {{"new", CapNew}});
  g_capClass = cap;
}

// No instance methods are registered, so to scripts a transform is a value to pass on. The class
// is also handed to the host under its handle.
void DefineTransformClass(CRubyInterpreter* host) {
  VALUE transform = DefineRubyClass("Transform", nullptr, {}, {{"new", TransformNew}});
  g_transformClass = transform;
  host->SetClass(RubyClassHandle::Transform, transform);
}

// The script object owns a clone, so later changes to the caller's matrix do not reach it. Gives
// nil when cloning fails or DefineTransformClass has not run; deleting a null copy is harmless.
RubyValue NewRubyTransform(const Gdiplus::Matrix& matrix) {
  Gdiplus::Matrix* copy = matrix.Clone();
  if (!copy || NIL_P(g_transformClass)) {
    delete copy;
    return Qnil;
  }
  return TypedData_Wrap_Struct(g_transformClass, &kMatrixType, copy);
}

// The class test comes first because rb_check_typeddata raises on a wrong type, while callers here
// get null. The pointer is borrowed and valid only while the Ruby object lives.
const Gdiplus::Matrix* RubyTransformOf(RubyValue value) {
  if (!CRubyInterpreter::IsObjectOfClass(value, "Transform")) return nullptr;
  return static_cast<const Gdiplus::Matrix*>(rb_check_typeddata(value, &kMatrixType));
}

// Null has two meanings: the value is no CustomLineCap, or it is one that wraps no cap.
const Gdiplus::CustomLineCap* RubyCustomLineCapOf(RubyValue value) {
  if (!CRubyInterpreter::IsObjectOfClass(value, "CustomLineCap")) return nullptr;
  return static_cast<const Gdiplus::CustomLineCap*>(rb_check_typeddata(value, &kCapType));
}

// Lends the path itself, not a copy, so later script calls on the object show through the pointer.
const Gdiplus::GraphicsPath* RubyPathOf(RubyValue value) {
  if (!CRubyInterpreter::IsObjectOfClass(value, "GraphicsPath")) return nullptr;
  return static_cast<const Gdiplus::GraphicsPath*>(rb_check_typeddata(value, &kPathType));
}

}  // namespace wb
