// The script classes Font, StringFormat, Pen, Brush, HatchBrush, LinearGradientBrush,
// PathGradientBrush and TextureBrush, and the paint tool that the drawing methods make from a
// script value.
#include <cstdlib>
#include <utility>

#include "components/ruby/ScriptDrawingClasses.h"
#include "look/GdiplusNames.h"
#include "model/values/FontInfo.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/GdiplusExtras.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "util/StringUtils.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// Wraps fonts, text formats, pens and brushes as script objects, and converts between those
// objects and the C++ values that drawing code uses. Each object owns one heap value that the
// collector deletes; conversions in both directions clone, so a script and the drawing code never
// share a pen or brush. The brush classes share one data type and are told apart by a cast or by
// class name. Registration only stores the definers with the Ruby host, which calls them when it
// builds its classes; the class handles kept here are nil until then.
const rb_data_type_t kFontType = RubyDataType("Font", RubyDeleteData<CFontInfo>);
const rb_data_type_t kFormatType = RubyDataType("StringFormat", RubyDeleteData<Gdiplus::StringFormat>);
const rb_data_type_t kPenType = RubyDataType("Pen", RubyDeleteData<Gdiplus::Pen>);
// One data type serves all five brush classes, so a successful BrushOf says nothing about the kind
// of brush; GradientOf or a dynamic_cast has to find that out.
const rb_data_type_t kBrushType = RubyDataType("Brush", RubyDeleteData<Gdiplus::Brush>);

// Class handles, nil until the classes are defined. The dup methods and the NewRuby functions wrap
// their copies with them, as they have no class argument from Ruby.
VALUE g_fontClass = Qnil;
VALUE g_formatClass = Qnil;
VALUE g_penClass = Qnil;
VALUE g_brushClass = Qnil;
VALUE g_hatchClass = Qnil;

// --- Font ------------------------------------------------------------------------------------

VALUE FontNew(VALUE klass, VALUE family, VALUE size, VALUE style) {
  CString name = RubyValueToString(family);
  if (name.IsEmpty()) name = "Arial Black";
  // rb_Float converts as Kernel#Float does: it takes numbers and numeric text such as "12.5", and
  // raises for nil or other text.
  const float points = static_cast<float>(NUM2DBL(rb_Float(size)));
  // An Integer is taken as the style bits themselves; anything else is read as text by the parser.
  const int bits = RB_INTEGER_TYPE_P(style) ? RubyValueToInt(style) : ParseFontStyle(RubyValueToString(style));
  return TypedData_Wrap_Struct(klass, &kFontType, new CFontInfo(name, points, bits));
}

// Writes family, size and style, such as "Arial:12.000000:1". FontLoad reads the fields in this
// order, so the two must change together.
VALUE FontDump(VALUE self, VALUE) {
  const CFontInfo& font = RubyDataOf<CFontInfo>(self, kFontType);
  return CStringToRubyString(font.GetFamily() + FormatString(":%f:%d", font.GetSize(), font.GetStyle()));
}

// Takes the family and the size off the front, and what remains is the style. A missing or
// unreadable number reads as 0, without an error.
VALUE FontLoad(VALUE klass, VALUE textValue) {
  CString text = RubyValueToString(textValue);
  const CString family = TakeToken(text, ":");
  const float size = std::strtof(TakeToken(text, ":").GetString(), nullptr);
  const int style = static_cast<int>(std::strtol(text.GetString(), nullptr, 10));
  return TypedData_Wrap_Struct(klass, &kFontType, new CFontInfo(family, size, style));
}

// --- StringFormat ----------------------------------------------------------------------------

int AlignmentOf(VALUE value, bool vertical) {
  return RB_INTEGER_TYPE_P(value) ? RubyValueToInt(value) : ParseStringAlignment(RubyValueToString(value), vertical);
}

int FlagsOf(VALUE value) {
  return RB_INTEGER_TYPE_P(value) ? RubyValueToInt(value) : ParseStringFormatFlags(RubyValueToString(value));
}

// Searches for parts of words, and the order of the tests matters. "word" gives 2, and "ellipsis
// word" raises that to 4; "ellipsis" alone or with "char" gives 3. The path test comes last so
// that "ellipsis path" ends as 5 and not 3. Text with none of these gives 0, no trimming.
int TrimmingOf(VALUE value) {
  if (RB_INTEGER_TYPE_P(value)) return RubyValueToInt(value);
  CString text = RubyValueToString(value);
  text.MakeLower();
  int trimming = text.Find("char") >= 0 ? 1 : text.Find("word") >= 0 ? 2 : 0;
  if (text.Find("ell") >= 0 || text.Find("dot") >= 0) trimming = trimming == 2 ? 4 : 3;
  if (text.Find("path") >= 0 || text.Find("mid") >= 0 || text.Find("cent") >= 0) trimming = 5;
  return trimming;
}

VALUE FormatNew(int argc, VALUE* argv, VALUE klass) {
  auto* format = new Gdiplus::StringFormat(0);
  // Wrapped before the arguments are read: if a conversion raises, the object already owns the
  // format and the collector frees it.
  VALUE object = TypedData_Wrap_Struct(klass, &kFormatType, format);
  if (argc > 0) format->SetAlignment(AlignmentOf(argv[0], false));
  if (argc > 1) format->SetLineAlignment(AlignmentOf(argv[1], true));
  if (argc > 2) format->SetFormatFlags(FlagsOf(argv[2]));
  return object;
}

VALUE FormatSetAlignment(VALUE self, VALUE v) {
  RubyDataOf<Gdiplus::StringFormat>(self, kFormatType).SetAlignment(AlignmentOf(v, false));
  return Qnil;
}
VALUE FormatSetLineAlignment(VALUE self, VALUE v) {
  RubyDataOf<Gdiplus::StringFormat>(self, kFormatType).SetLineAlignment(AlignmentOf(v, true));
  return Qnil;
}
VALUE FormatSetFlags(VALUE self, VALUE v) {
  RubyDataOf<Gdiplus::StringFormat>(self, kFormatType).SetFormatFlags(FlagsOf(v));
  return Qnil;
}
VALUE FormatSetTrimming(VALUE self, VALUE v) {
  RubyDataOf<Gdiplus::StringFormat>(self, kFormatType).SetTrimming(TrimmingOf(v));
  return Qnil;
}

// Accepts one number or an Array of them. An empty Array leaves the present stops alone instead of
// clearing them.
VALUE FormatSetTabStops(VALUE self, VALUE v) {
  std::vector<float> stops;
  if (RB_TYPE_P(v, T_ARRAY)) {
    for (long i = 0; i < RARRAY_LEN(v); ++i) stops.push_back(RubyValueToFloat(rb_ary_entry(v, i)));
  } else {
    stops.push_back(RubyValueToFloat(v));
  }
  if (!stops.empty())
    RubyDataOf<Gdiplus::StringFormat>(self, kFormatType).SetTabStops(0.0f, static_cast<INT>(stops.size()), stops.data());
  return Qnil;
}

// The order is flags, alignment, line alignment, which differs from the argument order of new.
// Trimming and tab stops are not part of the text.
VALUE FormatDump(VALUE self, VALUE) {
  const Gdiplus::StringFormat& f = RubyDataOf<Gdiplus::StringFormat>(self, kFormatType);
  return CStringToRubyString(FormatString("%d:%d:%d", f.GetFormatFlags(), f.GetAlignment(), f.GetLineAlignment()));
}

// Reads the three numbers in the order FormatDump wrote them: "4096:1:2" gives flags 4096,
// alignment 1 and line alignment 2.
VALUE FormatLoad(VALUE klass, VALUE textValue) {
  CString text = RubyValueToString(textValue);
  const int flags = static_cast<int>(std::strtol(TakeToken(text, ":").GetString(), nullptr, 10));
  const int alignment = static_cast<int>(std::strtol(TakeToken(text, ":").GetString(), nullptr, 10));
  const int line = static_cast<int>(std::strtol(text.GetString(), nullptr, 10));
  auto* format = new Gdiplus::StringFormat(0);
  VALUE object = TypedData_Wrap_Struct(klass, &kFormatType, format);
  format->SetFormatFlags(flags);
  format->SetAlignment(alignment);
  format->SetLineAlignment(line);
  return object;
}

// --- Pen -------------------------------------------------------------------------------------

Gdiplus::Pen& PenOf(VALUE self) { return RubyDataOf<Gdiplus::Pen>(self, kPenType); }

// Defaults to opaque black and width 1. UnitWorld makes the width follow the transform of the
// surface it draws on, and PenLoad uses the same unit so that a reloaded pen draws alike.
VALUE PenNew(int argc, VALUE* argv, VALUE klass) {
  const DWORD colour = argc > 0 ? RubyValueToColor(argv[0]) : 0xFF000000u;
  const float width = argc > 1 ? RubyValueToFloat(argv[1]) : 1.0f;
  return TypedData_Wrap_Struct(klass, &kPenType, new Gdiplus::Pen(colour, width, Gdiplus::UnitWorld));
}

// Like the other dup methods that use a class handle, this gives an object of the class defined
// here, even when self belongs to a subclass.
VALUE PenDup(VALUE self) {
  Gdiplus::Pen* copy = PenOf(self).Clone();
  return copy ? TypedData_Wrap_Struct(g_penClass, &kPenType, copy) : Qnil;
}

// "a:r:g:b:width"; the colour of a pen that is no solid colour reads as opaque black.
VALUE PenDump(VALUE self, VALUE) {
  const Gdiplus::Pen& pen = PenOf(self);
  Gdiplus::ARGB c = 0xFF000000u;
  // The type is tested first, as only a solid pen has one colour to ask for. Colour 0xFF102030 at
  // width 2 gives "255:16:32:48:2.000000".
  if (pen.GetPenType() != Gdiplus::PenTypeSolidColor || pen.GetColor(&c) != Gdiplus::Ok) c = 0xFF000000u;
  return CStringToRubyString(FormatString("%u:%u:%u:%u:%f", c >> 24, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF,
                                          static_cast<double>(pen.GetWidth())));
}

// Four colour fields and the rest as a number; missing fields read 0.
void ReadColourFields(CString& text, DWORD& colour) {
  DWORD parts[4];
  // Each pass removes a field from the front of the caller's text, so PenLoad finds the width in
  // what is left. The mask keeps one byte per field: 300 becomes 44 and cannot spill into the next
  // channel.
  for (DWORD& part : parts) part = static_cast<DWORD>(std::strtol(TakeToken(text, ":").GetString(), nullptr, 10)) & 0xFF;
  colour = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

// The colour has to be read before the width, because ReadColourFields shortens the text. Without
// a fifth field the width is 0.
VALUE PenLoad(VALUE klass, VALUE textValue) {
  CString text = RubyValueToString(textValue);
  DWORD colour = 0;
  ReadColourFields(text, colour);
  const float width = std::strtof(text.GetString(), nullptr);
  return TypedData_Wrap_Struct(klass, &kPenType, new Gdiplus::Pen(colour, width, Gdiplus::UnitWorld));
}

// The interpreter's implicit conversion to a Float: numbers (and objects with to_f) only; nil,
// true, false and texts raise TypeError.
VALUE PenSetWidth(VALUE self, VALUE v) {
  PenOf(self).SetWidth(static_cast<float>(NUM2DBL(v)));
  return Qnil;
}
VALUE PenGetWidth(VALUE self) { return rb_float_new(PenOf(self).GetWidth()); }
VALUE PenSetColor(VALUE self, VALUE v) {
  PenOf(self).SetColor(RubyValueToColor(v));
  return Qnil;
}
VALUE PenSetBrush(VALUE self, VALUE v) {
  CPaintTool tool;
  // Any value that PaintToolFromRuby accepts will do, so a plain colour sets a solid brush. Nil,
  // or a value that yields no brush, leaves the pen as it was.
  if (PaintToolFromRuby(v, tool) && tool.GetBrush()) PenOf(self).SetBrush(tool.GetBrush());
  return Qnil;
}
// The setters that take a name (or its number as text), read by their parser of look/GdiplusNames.h.
template <Gdiplus::Status (Gdiplus::Pen::*Set)(INT), int (*Parse)(const CString&)>
VALUE PenSetNamed(VALUE self, VALUE v) {
  (PenOf(self).*Set)(Parse(RubyValueToString(v)));
  return Qnil;
}
VALUE PenSetMiterLimit(VALUE self, VALUE v) {
  // The free functions used here and below take the pen as an argument, unlike the members used
  // above; they come from the GDI+ headers included at the top.
  Gdiplus::SetMiterLimit(PenOf(self), RubyValueToFloat(v));
  return Qnil;
}
// Only a CustomLineCap object sets a cap; one that holds no cap sets none.
VALUE PenSetCustomStartCap(VALUE self, VALUE v) {
  if (CRubyInterpreter::IsObjectOfClass(v, "CustomLineCap")) Gdiplus::SetCustomStartCap(PenOf(self), RubyCustomLineCapOf(v));
  return Qnil;
}
VALUE PenSetCustomEndCap(VALUE self, VALUE v) {
  if (CRubyInterpreter::IsObjectOfClass(v, "CustomLineCap")) Gdiplus::SetCustomEndCap(PenOf(self), RubyCustomLineCapOf(v));
  return Qnil;
}
VALUE PenScaleTransform(VALUE self, VALUE sx, VALUE sy) {
  Gdiplus::ScaleTransform(PenOf(self), RubyValueToFloat(sx), RubyValueToFloat(sy));
  return Qnil;
}
VALUE PenResetTransform(VALUE self) {
  Gdiplus::ResetTransform(PenOf(self));
  return Qnil;
}

// --- Brush and HatchBrush --------------------------------------------------------------------

Gdiplus::Brush& BrushOf(VALUE self) { return RubyDataOf<Gdiplus::Brush>(self, kBrushType); }

// Ruby allocates before it calls initialize or initialize_copy, so the object gets a black solid
// brush at once. BrushOf therefore has a brush to return even for an object made by allocate
// alone.
VALUE BrushAllocate(VALUE klass) { return TypedData_Wrap_Struct(klass, &kBrushType, new Gdiplus::SolidBrush(0xFF000000u)); }

// The cast is needed because any kind of brush may arrive here; one that is not solid reads as
// opaque black.
Gdiplus::ARGB SolidColourOf(const Gdiplus::Brush& brush) {
  Gdiplus::ARGB c = 0xFF000000u;
  if (const auto* solid = dynamic_cast<const Gdiplus::SolidBrush*>(&brush)) solid->GetColor(&c);
  return c;
}

// Recolours the brush that BrushAllocate made instead of replacing it. A brush of another kind is
// left unchanged, without an error.
VALUE BrushInitialize(int argc, VALUE* argv, VALUE self) {
  if (auto* solid = dynamic_cast<Gdiplus::SolidBrush*>(&BrushOf(self)))
    solid->SetColor(argc > 0 ? RubyValueToColor(argv[0]) : 0xFF000000u);
  return self;
}

// Called by Ruby's own dup and clone on a freshly allocated object, which is why Brush needs no
// dup method of its own. Only the colour is carried over.
VALUE BrushInitializeCopy(VALUE self, VALUE other) {
  if (auto* solid = dynamic_cast<Gdiplus::SolidBrush*>(&BrushOf(self))) solid->SetColor(SolidColourOf(BrushOf(other)));
  return self;
}

// Passes the address of its one argument as an argument list. It returns self, whereas the setters
// of Pen return nil.
VALUE BrushSetColor(VALUE self, VALUE v) { return BrushInitialize(1, &v, self); }

// The same four fields as PenDump without a width; opaque red gives "255:255:0:0".
VALUE BrushDump(VALUE self, VALUE) {
  const Gdiplus::ARGB c = SolidColourOf(BrushOf(self));
  return CStringToRubyString(FormatString("%u:%u:%u:%u", c >> 24, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
}

VALUE BrushLoad(VALUE klass, VALUE textValue) {
  CString text = RubyValueToString(textValue);
  DWORD colour = 0;
  ReadColourFields(text, colour);
  return TypedData_Wrap_Struct(klass, &kBrushType, new Gdiplus::SolidBrush(colour));
}

VALUE HatchNew(int argc, VALUE* argv, VALUE klass) {
  // Style and foreground come as a pair: with fewer than two arguments both are ignored, the
  // parser gets an empty text and the colours are 0, fully transparent.
  const int style = ParseHatchStyle(argc >= 2 ? RubyValueToString(argv[0]) : CString());
  const DWORD fore = argc >= 2 ? RubyValueToColor(argv[1]) : 0;
  // The background is read only when there are exactly three arguments; with two it stays
  // transparent and what lies beneath shows between the lines.
  const DWORD back = argc == 3 ? RubyValueToColor(argv[2]) : 0;
  return TypedData_Wrap_Struct(klass, &kBrushType, new Gdiplus::HatchBrush(style, fore, back));
}

VALUE HatchDup(VALUE self) {
  Gdiplus::Brush* copy = BrushOf(self).Clone();
  return copy ? TypedData_Wrap_Struct(g_hatchClass, &kBrushType, copy) : Qnil;
}

// --- LinearGradientBrush, PathGradientBrush and TextureBrush ------------------------------------

VALUE g_linearClass = Qnil;
// Handles of the gradient and texture classes, used by their dup methods and by NewRubyPaint.
VALUE g_pathGradientClass = Qnil;
VALUE g_textureClass = Qnil;

template <class T>
T& GradientOf(VALUE self) {
  // The data type alone would let any brush through, so the cast checks the kind. A mismatch
  // raises TypeError with the class name of the object, and callers can use the reference without
  // a test.
  auto* brush = dynamic_cast<T*>(&BrushOf(self));
  if (!brush) rb_raise(rb_eTypeError, "not a %s", rb_obj_classname(self));
  return *brush;
}

VALUE WrapBrush(VALUE klass, Gdiplus::Brush* brush) {
  // Takes ownership of the brush. A null one, as from a failed Clone, becomes nil, so no object
  // from here ever holds a null pointer.
  return brush ? TypedData_Wrap_Struct(klass, &kBrushType, brush) : Qnil;
}

// (rect, colour1, colour2, angle, scalable): nil when the rect is none.
VALUE LinearNew(VALUE klass, VALUE rect, VALUE c1, VALUE c2, VALUE angle, VALUE scalable) {
  Gdiplus::RectF r;
  if (!RubyValueToRectF(r, rect, 1.0f)) return Qnil;
  // The rectangle was converted first, so nothing is allocated when it is refused. Only a literal
  // true makes the angle scalable; 1 or a text counts as false.
  auto* brush = new CPtLinearGradientBrush(r, RubyValueToColor(c1), RubyValueToColor(c2), RubyValueToFloat(angle),
                                           scalable == Qtrue ? TRUE : FALSE);
  brush->SetWrapMode(Gdiplus::WrapModeTile);
  return WrapBrush(klass, brush);
}

// Pairs [a, b] of an Array as two lists (elements that are no pairs skipped).
void PairsOf(VALUE list, std::vector<float>& first, std::vector<float>& second) {
  if (!RB_TYPE_P(list, T_ARRAY)) return;
  for (long i = 0; i < RARRAY_LEN(list); ++i) {
    Gdiplus::PointF p;
    // A skipped element adds to neither list, which keeps both the same length. The callers rely
    // on this, as they pass a single count for both.
    if (!RubyValueToPointF(p, rb_ary_entry(list, i), 1.0f)) continue;
    first.push_back(p.X);
    second.push_back(p.Y);
  }
}

// Pairs [colour, position] of an Array (elements that are no Arrays of two skipped).
void ColourStopsOf(VALUE list, std::vector<Gdiplus::ARGB>& colours, std::vector<float>& positions) {
  if (!RB_TYPE_P(list, T_ARRAY)) return;
  for (long i = 0; i < RARRAY_LEN(list); ++i) {
    VALUE stop = rb_ary_entry(list, i);
    // Elements with more than two entries are accepted, and only the first two are used.
    if (!RB_TYPE_P(stop, T_ARRAY) || RARRAY_LEN(stop) < 2) continue;
    colours.push_back(RubyValueToColor(rb_ary_entry(stop, 0)));
    positions.push_back(RubyValueToFloat(rb_ary_entry(stop, 1)));
  }
}

// The blend methods of both gradients.
template <class T>
struct BlendMethods {
  // [[0, 0], [1, 0.5], [0, 1]] becomes factors 0, 1, 0 at positions 0, 0.5, 1. A list without a
  // usable pair changes nothing. The order and range of the positions are not checked here; that
  // is left to GDI+.
  static VALUE SetBlend(VALUE self, VALUE list) {
    std::vector<float> factors, positions;
    PairsOf(list, factors, positions);
    if (!factors.empty())
      Gdiplus::SetBlend(GradientOf<T>(self), factors.data(), positions.data(), static_cast<INT>(factors.size()));
    return Qnil;
  }
  // Focus is where the blend peaks along the gradient, and scale is how strong it is there. This
  // method and the bell shape differ only in the curve on either side of the peak.
  static VALUE SetTriangular(VALUE self, VALUE focus, VALUE scale) {
    Gdiplus::SetBlendTriangularShape(GradientOf<T>(self), RubyValueToFloat(focus), RubyValueToFloat(scale));
    return Qnil;
  }
  static VALUE SetBell(VALUE self, VALUE focus, VALUE scale) {
    Gdiplus::SetBlendBellShape(GradientOf<T>(self), RubyValueToFloat(focus), RubyValueToFloat(scale));
    return Qnil;
  }
  // Replaces the two end colours by a list of stops such as [[c1, 0], [c2, 0.3], [c3, 1]]. As with
  // setBlend, an empty result leaves the brush alone.
  static VALUE SetColours(VALUE self, VALUE list) {
    std::vector<Gdiplus::ARGB> colours;
    std::vector<float> positions;
    ColourStopsOf(list, colours, positions);
    if (!colours.empty())
      Gdiplus::SetInterpolationColors(GradientOf<T>(self), colours.data(), positions.data(),
                                      static_cast<INT>(colours.size()));
    return Qnil;
  }
  static void Define(VALUE klass) {
    // Adds the methods to a class that already exists. Each T has its own set of functions, so a
    // method checks for exactly the brush kind of the class it was defined on.
    DefineRubyMethods(klass, {{"setBlend", SetBlend},
                              {"setBlendTriangularShape", SetTriangular},
                              {"setBlendBellShape", SetBell},
                              {"setInterpolationColors", SetColours}});
  }
};

// The transform methods of the gradients and the texture.
template <class T>
struct TransformMethods {
  // The transforms build on the one the brush already has, so repeated calls add up until
  // resetTransform.
  static VALUE Rotate(VALUE self, VALUE angle) {
    Gdiplus::RotateTransform(GradientOf<T>(self), RubyValueToFloat(angle));
    return Qnil;
  }
  static VALUE Scale(VALUE self, VALUE sx, VALUE sy) {
    GradientOf<T>(self).ScaleTransform(RubyValueToFloat(sx), RubyValueToFloat(sy));
    return Qnil;
  }
  static VALUE Translate(VALUE self, VALUE dx, VALUE dy) {
    GradientOf<T>(self).TranslateTransform(RubyValueToFloat(dx), RubyValueToFloat(dy));
    return Qnil;
  }
  static VALUE Reset(VALUE self) {
    Gdiplus::ResetTransform(GradientOf<T>(self));
    return Qnil;
  }
  static void Define(VALUE klass) {
    // Also used for textures, which have a transform but no blend; that is why these methods are
    // kept apart from BlendMethods.
    DefineRubyMethods(klass, {{"rotateTransform", Rotate},
                              {"scaleTransform", Scale},
                              {"translateTransform", Translate},
                              {"resetTransform", Reset}});
  }
};

template <class T>
VALUE BrushDupAs(VALUE self, VALUE klass) {
  // Checks the kind before cloning, and the clone keeps blend, transform and wrap mode, since the
  // GDI+ brush itself is copied.
  return WrapBrush(klass, GradientOf<T>(self).Clone());
}

VALUE LinearDup(VALUE self) { return BrushDupAs<Gdiplus::LinearGradientBrush>(self, g_linearClass); }

VALUE LinearSetWrapMode(VALUE self, VALUE v) {
  CString text = RubyValueToString(v);
  text.MakeLower();
  // Only two modes come out of this: the listed words and "1" give a horizontal flip, and every
  // other text, "clamp" included, gives plain tiling. GDI+ does not accept clamp for linear
  // gradients.
  const bool flip = text == "flipx" || text == "flip" || text == "flipxy" || text == "1";
  GradientOf<Gdiplus::LinearGradientBrush>(self).SetWrapMode(flip ? Gdiplus::WrapModeTileFlipX : Gdiplus::WrapModeTile);
  return Qnil;
}

// (GraphicsPath) or (Array of points): nil for a path object without a path, for no point at
// all and for anything else.
VALUE PathGradientNew(VALUE klass, VALUE shape) {
  // The object test comes before the Array test so that a GraphicsPath without a path gives nil at
  // once.
  if (CRubyInterpreter::IsObjectOfClass(shape, "GraphicsPath")) {
    const Gdiplus::GraphicsPath* path = RubyPathOf(shape);
    return path ? WrapBrush(klass, new CPtPathGradientBrush(path)) : Qnil;
  }
  if (!RB_TYPE_P(shape, T_ARRAY)) return Qnil;
  std::vector<Gdiplus::PointF> points;
  for (long i = 0; i < RARRAY_LEN(shape); ++i) {
    Gdiplus::PointF p;
    // Elements that are no points are dropped, so the brush may have fewer points than the Array
    // has entries. That also lowers the number of surround colours it takes.
    if (RubyValueToPointF(p, rb_ary_entry(shape, i), 1.0f)) points.push_back(p);
  }
  if (points.empty()) return Qnil;
  // Clamp paints the gradient once and nothing outside the shape, until the script picks another
  // mode.
  return WrapBrush(klass, new CPtPathGradientBrush(points.data(), static_cast<int>(points.size()), Gdiplus::WrapModeClamp));
}

VALUE PathGradientDup(VALUE self) { return BrushDupAs<Gdiplus::PathGradientBrush>(self, g_pathGradientClass); }

VALUE PathGradientSetWrapMode(VALUE self, VALUE v) {
  CString text = RubyValueToString(v);
  text.MakeLower();
  int wrap = Gdiplus::WrapModeTile;
  // Accepts names or the numbers of the GDI+ modes as text, from "1" to "4". An empty text means
  // clamp, but an unknown word stays at tile, the value set above.
  if (text == "flipx" || text == "1") wrap = Gdiplus::WrapModeTileFlipX;
  else if (text == "flipy" || text == "2") wrap = Gdiplus::WrapModeTileFlipY;
  else if (text == "flipxy" || text == "3") wrap = Gdiplus::WrapModeTileFlipXY;
  else if (text == "clamp" || text == "4" || text == "notile" || text.IsEmpty()) wrap = Gdiplus::WrapModeClamp;
  Gdiplus::SetWrapMode(GradientOf<Gdiplus::PathGradientBrush>(self), wrap);
  return Qnil;
}

// More colours than the brush has points (or none) change nothing: the brush keeps
// InvalidParameter as its last status.
VALUE PathGradientSetSurroundColors(VALUE self, VALUE list) {
  auto& brush = GradientOf<Gdiplus::PathGradientBrush>(self);
  std::vector<Gdiplus::ARGB> colours;
  if (RB_TYPE_P(list, T_ARRAY))
    for (long i = 0; i < RARRAY_LEN(list); ++i) colours.push_back(RubyValueToColor(rb_ary_entry(list, i)));
  // GDI+ reads the count and also writes to it, so it has to be a variable. A value that is no
  // Array leaves it at 0 and passes a null pointer.
  INT count = static_cast<INT>(colours.size());
  brush.SetSurroundColors(colours.empty() ? nullptr : colours.data(), &count);
  return Qnil;
}

VALUE PathGradientSetCenterColor(VALUE self, VALUE v) {
  GradientOf<Gdiplus::PathGradientBrush>(self).SetCenterColor(RubyValueToColor(v));
  return Qnil;
}
// Two factors from 0 to 1 that size the inner area filled with the centre colour alone; at 0 it
// shrinks to the centre point.
VALUE PathGradientSetFocusScales(VALUE self, VALUE sx, VALUE sy) {
  GradientOf<Gdiplus::PathGradientBrush>(self).SetFocusScales(RubyValueToFloat(sx), RubyValueToFloat(sy));
  return Qnil;
}
// Moves the point where the centre colour sits, in the same coordinates as the path or points the
// brush was made from.
VALUE PathGradientSetCenterPoint(VALUE self, VALUE x, VALUE y) {
  GradientOf<Gdiplus::PathGradientBrush>(self).SetCenterPoint(Gdiplus::PointF(RubyValueToFloat(x), RubyValueToFloat(y)));
  return Qnil;
}

// (Bitmap): a texture of a copy of its picture; nil for anything else.
VALUE TextureNew(VALUE klass, VALUE bitmap) {
  // Only borrowed for the length of this call; the Bitmap keeps its image, and changing it later
  // does not alter the texture.
  const Gdiplus::Bitmap* image = RubyBitmapImage(bitmap);
  if (!image) return Qnil;
  return WrapBrush(klass, new Gdiplus::TextureBrush(image, Gdiplus::WrapModeTile));
}

VALUE TextureDup(VALUE self) { return BrushDupAs<Gdiplus::TextureBrush>(self, g_textureClass); }

VALUE TextureSetWrapMode(VALUE self, VALUE v) {
  Gdiplus::SetWrapMode(GradientOf<Gdiplus::TextureBrush>(self), ParseWrapMode(RubyValueToString(v)));
  return Qnil;
}

void DefineBrushKinds(CRubyInterpreter* host) {
  VALUE linear = DefineRubyClass("LinearGradientBrush", nullptr,
                                 {{"dup", LinearDup}, {"setWrapMode", LinearSetWrapMode}},
                                 {{"new", LinearNew}});
  // Must follow DefineRubyClass, as it adds to the class made there. The two groups have no method
  // name in common, so their order is free.
  BlendMethods<Gdiplus::LinearGradientBrush>::Define(linear);
  TransformMethods<Gdiplus::LinearGradientBrush>::Define(linear);
  g_linearClass = linear;
  host->SetClass(RubyClassHandle::LinearGradientBrush, linear);

  VALUE path = DefineRubyClass("PathGradientBrush", nullptr,
                               {{"dup", PathGradientDup},
                                {"setWrapMode", PathGradientSetWrapMode},
                                {"setSurroundColors", PathGradientSetSurroundColors},
                                {"setCenterColor", PathGradientSetCenterColor},
                                {"setFocusScales", PathGradientSetFocusScales},
                                {"setCenterPoint", PathGradientSetCenterPoint}},
                               {{"new", PathGradientNew}});
  BlendMethods<Gdiplus::PathGradientBrush>::Define(path);
  TransformMethods<Gdiplus::PathGradientBrush>::Define(path);
  g_pathGradientClass = path;
  host->SetClass(RubyClassHandle::PathGradientBrush, path);

  VALUE texture = DefineRubyClass("TextureBrush", nullptr,
                                  {{"dup", TextureDup}, {"setWrapMode", TextureSetWrapMode}},
                                  {{"new", TextureNew}});
  // No blend methods here: a texture has no gradient to shape.
  TransformMethods<Gdiplus::TextureBrush>::Define(texture);
  g_textureClass = texture;
  host->SetClass(RubyClassHandle::TextureBrush, texture);
}

void DefinePaintClasses(CRubyInterpreter* host) {
  // Gives the Ruby layer a function for reading a Font object, because the data type that unwraps
  // one is private to this code.
  SetRubyFontReader(&RubyFontInfo);
  VALUE font = DefineRubyClass("Font", nullptr, {{"_dump", FontDump}}, {{"new", FontNew}, {"_load", FontLoad}});
  g_fontClass = font;
  host->SetClass(RubyClassHandle::Font, font);

  VALUE format = DefineRubyClass("StringFormat", nullptr,
                                 {{"setAlignment", FormatSetAlignment},
                                  {"setLineAlignment", FormatSetLineAlignment},
                                  {"setFlags", FormatSetFlags},
                                  {"setTrimming", FormatSetTrimming},
                                  {"setTabStops", FormatSetTabStops},
                                  {"_dump", FormatDump}},
                                 {{"new", FormatNew}, {"_load", FormatLoad}});
  g_formatClass = format;
  host->SetClass(RubyClassHandle::StringFormat, format);

  // Each PenSetNamed entry is its own instance of the template. The setter and the parser are
  // template arguments, so what is registered is a plain function taking self and one value, with
  // no table to look up at run time.
  VALUE pen = DefineRubyClass("Pen", nullptr,
                              {{"dup", PenDup},
                               {"_dump", PenDump},
                               {"setWidth", PenSetWidth},
                               {"getWidth", PenGetWidth},
                               {"setColor", PenSetColor},
                               {"setBrush", PenSetBrush},
                               {"setDashStyle", PenSetNamed<&Gdiplus::Pen::SetDashStyle, ParseDashStyle>},
                               {"setAlignment", PenSetNamed<&Gdiplus::Pen::SetAlignment, ParsePenAlignment>},
                               {"setEndCap", PenSetNamed<&Gdiplus::Pen::SetEndCap, ParseLineCap>},
                               {"setStartCap", PenSetNamed<&Gdiplus::Pen::SetStartCap, ParseLineCap>},
                               {"setDashCap", PenSetNamed<&Gdiplus::Pen::SetDashCap, ParseDashCap>},
                               {"setLineJoin", PenSetNamed<&Gdiplus::Pen::SetLineJoin, ParseLineJoin>},
                               {"setMiterLimit", PenSetMiterLimit},
                               {"setCustomStartCap", PenSetCustomStartCap},
                               {"setCustomEndCap", PenSetCustomEndCap},
                               {"scaleTransform", PenScaleTransform},
                               {"resetTransform", PenResetTransform}},
                              {{"new", PenNew}, {"_load", PenLoad}});
  g_penClass = pen;
  host->SetClass(RubyClassHandle::Pen, pen);

  // The only class here with an allocator and without a "new" of its own: Ruby's standard new runs
  // BrushAllocate and then initialize. The other classes build their object inside "new", which
  // may also answer nil for bad input.
  VALUE brush = DefineRubyClass("Brush", BrushAllocate,
                                {{"initialize", BrushInitialize},
                                 {"initialize_copy", BrushInitializeCopy},
                                 {"setColor", BrushSetColor},
                                 {"_dump", BrushDump}},
                                {{"_load", BrushLoad}});
  g_brushClass = brush;
  host->SetClass(RubyClassHandle::Brush, brush);

  DefineBrushKinds(host);
  VALUE hatch = DefineRubyClass("HatchBrush", nullptr, {{"dup", HatchDup}}, {{"new", HatchNew}});
  g_hatchClass = hatch;
  host->SetClass(RubyClassHandle::HatchBrush, hatch);
}

// Called by the host through the pointer that RegisterDrawingScriptClasses stored.
// DefineBitmapClasses also defines View; Transform is not included, since the host defines it
// separately and last.
void DefineDrawingClasses(CRubyInterpreter* host) {
  DefinePaintClasses(host);
  DefinePathClasses(host);
  DefineBitmapClasses(host);
}

}  // namespace

void RegisterDrawingScriptClasses() {
  CRubyInterpreter::SetDrawingClassDefiner(&DefineDrawingClasses, &DefineTransformClass);
}

void StartRubyHostForScripts() {
  // Has to come before Start, because the host builds its classes while starting and would
  // otherwise know no drawing classes.
  RegisterDrawingScriptClasses();
  if (CRubyInterpreter* host = CRubyInterpreter::GetInstance()) host->Start();
}

bool PaintToolFromRuby(RubyValue value, CPaintTool& tool) {
  // Cleared first, so a false answer always leaves an empty tool and never the paint of an earlier
  // call.
  tool.Clear();
  // Must be tested before the fallback at the end, which would turn nil into a colour.
  if (NIL_P(value)) return false;
  if (CRubyInterpreter::IsObjectOfClass(value, "Pen")) {
    if (Gdiplus::Pen* pen = PenOf(value).Clone()) tool.SetPen(pen);
    // A failed clone leaves the kind at None, so the answer is false and the caller draws nothing
    // with it.
    return tool.GetKind() != PaintToolKind::None;
  }
  static const struct {
    const char* className;
    int kind;
  } kBrushKinds[] = {{"Brush", PaintToolKind::Brush},
                     {"HatchBrush", PaintToolKind::HatchBrush},
                     {"LinearGradientBrush", PaintToolKind::LinearGradientBrush},
                     {"PathGradientBrush", PaintToolKind::PathGradientBrush},
                     {"TextureBrush", PaintToolKind::TextureBrush}};
  // The class name decides which kind the tool records, since all five classes unwrap through the
  // same data type. A new brush class needs a row here and a case in NewRubyPaint.
  for (const auto& entry : kBrushKinds) {
    if (!CRubyInterpreter::IsObjectOfClass(value, entry.className)) continue;
    if (Gdiplus::Brush* brush = BrushOf(value).Clone()) tool.SetBrush(brush, entry.kind);
    return tool.GetKind() != PaintToolKind::None;
  }
  // Whatever is no paint object is taken as a colour, so scripts can pass a colour where a brush
  // is expected. This path always gives a brush and true.
  tool.SetBrush(new Gdiplus::SolidBrush(RubyValueToColor(value)), PaintToolKind::Brush);
  return true;
}

// The object gets its own copy, so the caller's font may change or go away afterwards.
RubyValue NewRubyFont(const CFontInfo& font) {
  if (NIL_P(g_fontClass)) return Qnil;
  return TypedData_Wrap_Struct(g_fontClass, &kFontType, new CFontInfo(font));
}

// The way back from PaintToolFromRuby: it clones the tool's pen or brush and wraps it in the class
// that matches the kind. Script changes to the object do not reach the tool.
RubyValue NewRubyPaint(const CPaintTool& tool) {
  switch (tool.GetKind()) {
    case PaintToolKind::Pen:
      if (Gdiplus::Pen* pen = tool.GetPen() ? tool.GetPen()->Clone() : nullptr)
        return TypedData_Wrap_Struct(g_penClass, &kPenType, pen);
      return Qnil;
    case PaintToolKind::Brush:
    case PaintToolKind::HatchBrush:
      if (Gdiplus::Brush* brush = tool.GetBrush() ? tool.GetBrush()->Clone() : nullptr)
        return TypedData_Wrap_Struct(tool.GetKind() == PaintToolKind::Brush ? g_brushClass : g_hatchClass, &kBrushType,
                                     brush);
      return Qnil;
    case PaintToolKind::LinearGradientBrush:
      // WrapBrush turns a missing brush or a failed clone into nil, so these cases need no test of
      // their own.
      return WrapBrush(g_linearClass, tool.GetBrush() ? tool.GetBrush()->Clone() : nullptr);
    case PaintToolKind::PathGradientBrush:
      return WrapBrush(g_pathGradientClass, tool.GetBrush() ? tool.GetBrush()->Clone() : nullptr);
    case PaintToolKind::TextureBrush:
      return WrapBrush(g_textureClass, tool.GetBrush() ? tool.GetBrush()->Clone() : nullptr);
    default:
      return Qnil;
  }
}

RubyValue NewRubyStringFormat(const Gdiplus::StringFormat& format) {
  if (NIL_P(g_formatClass)) return Qnil;
  auto* copy = new Gdiplus::StringFormat(0);
  // The format is copied into a new one by a helper; the object then owns that copy, and the
  // caller keeps the original.
  Gdiplus::CopyStringFormat(format, *copy);
  return TypedData_Wrap_Struct(g_formatClass, &kFormatType, copy);
}

const Gdiplus::StringFormat* RubyStringFormatOf(RubyValue value) {
  // The class is tested first because rb_check_typeddata raises TypeError on a foreign object,
  // while callers expect null here.
  if (!CRubyInterpreter::IsObjectOfClass(value, "StringFormat")) return nullptr;
  return static_cast<const Gdiplus::StringFormat*>(rb_check_typeddata(value, &kFormatType));
}

// The font is borrowed from the object: it must not be deleted, and is valid only while the Font
// object is alive.
const CFontInfo* RubyFontInfo(RubyValue value) {
  if (!CRubyInterpreter::IsObjectOfClass(value, "Font")) return nullptr;
  return static_cast<const CFontInfo*>(rb_check_typeddata(value, &kFontType));
}

}  // namespace wb
