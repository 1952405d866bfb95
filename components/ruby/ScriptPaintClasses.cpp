// The script classes Font, StringFormat, Pen, Brush and HatchBrush, and the paint tool that the
// drawing methods make from a script value.
#include <cstdlib>

#include "components/ruby/ScriptDrawingClasses.h"
#include "look/GdiplusNames.h"
#include "model/values/FontInfo.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "util/StringUtils.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

template <class T>
void Delete(void* data) {
  delete static_cast<T*>(data);
}

const rb_data_type_t kFontType = {"Font", {nullptr, Delete<CFontInfo>, nullptr, nullptr, {nullptr}}, nullptr, nullptr,
                                  RUBY_TYPED_FREE_IMMEDIATELY};
const rb_data_type_t kFormatType = {"StringFormat", {nullptr, Delete<Gdiplus::StringFormat>, nullptr, nullptr, {nullptr}},
                                    nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY};
const rb_data_type_t kPenType = {"Pen", {nullptr, Delete<Gdiplus::Pen>, nullptr, nullptr, {nullptr}}, nullptr, nullptr,
                                 RUBY_TYPED_FREE_IMMEDIATELY};
const rb_data_type_t kBrushType = {"Brush", {nullptr, Delete<Gdiplus::Brush>, nullptr, nullptr, {nullptr}}, nullptr,
                                   nullptr, RUBY_TYPED_FREE_IMMEDIATELY};

template <class T>
T& DataOf(VALUE self, const rb_data_type_t* type) {
  auto* data = static_cast<T*>(rb_check_typeddata(self, type));
  if (!data) rb_raise(rb_eTypeError, "uninitialized %s", type->wrap_struct_name);
  return *data;
}

VALUE g_fontClass = Qnil;
VALUE g_penClass = Qnil;
VALUE g_brushClass = Qnil;
VALUE g_hatchClass = Qnil;

// --- Font ------------------------------------------------------------------------------------

VALUE FontNew(VALUE klass, VALUE family, VALUE size, VALUE style) {
  CString name = RubyValueToString(family);
  if (name.IsEmpty()) name = "Arial Black";
  const float points = static_cast<float>(NUM2DBL(rb_Float(size)));
  const int bits = RB_INTEGER_TYPE_P(style) ? RubyValueToInt(style) : ParseFontStyle(RubyValueToString(style));
  return TypedData_Wrap_Struct(klass, &kFontType, new CFontInfo(name, points, bits));
}

VALUE FontDump(VALUE self, VALUE) {
  const CFontInfo& font = DataOf<CFontInfo>(self, &kFontType);
  return CStringToRubyString(font.GetFamily() + FormatString(":%f:%d", font.GetSize(), font.GetStyle()));
}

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
  VALUE object = TypedData_Wrap_Struct(klass, &kFormatType, format);
  if (argc > 0) format->SetAlignment(AlignmentOf(argv[0], false));
  if (argc > 1) format->SetLineAlignment(AlignmentOf(argv[1], true));
  if (argc > 2) format->SetFormatFlags(FlagsOf(argv[2]));
  return object;
}

VALUE FormatSetAlignment(VALUE self, VALUE v) {
  DataOf<Gdiplus::StringFormat>(self, &kFormatType).SetAlignment(AlignmentOf(v, false));
  return Qnil;
}
VALUE FormatSetLineAlignment(VALUE self, VALUE v) {
  DataOf<Gdiplus::StringFormat>(self, &kFormatType).SetLineAlignment(AlignmentOf(v, true));
  return Qnil;
}
VALUE FormatSetFlags(VALUE self, VALUE v) {
  DataOf<Gdiplus::StringFormat>(self, &kFormatType).SetFormatFlags(FlagsOf(v));
  return Qnil;
}
VALUE FormatSetTrimming(VALUE self, VALUE v) {
  DataOf<Gdiplus::StringFormat>(self, &kFormatType).SetTrimming(TrimmingOf(v));
  return Qnil;
}

VALUE FormatSetTabStops(VALUE self, VALUE v) {
  std::vector<float> stops;
  if (RB_TYPE_P(v, T_ARRAY)) {
    for (long i = 0; i < RARRAY_LEN(v); ++i) stops.push_back(RubyValueToFloat(rb_ary_entry(v, i)));
  } else {
    stops.push_back(RubyValueToFloat(v));
  }
  if (!stops.empty())
    DataOf<Gdiplus::StringFormat>(self, &kFormatType).SetTabStops(0.0f, static_cast<INT>(stops.size()), stops.data());
  return Qnil;
}

VALUE FormatDump(VALUE self, VALUE) {
  const Gdiplus::StringFormat& f = DataOf<Gdiplus::StringFormat>(self, &kFormatType);
  return CStringToRubyString(FormatString("%d:%d:%d", f.GetFormatFlags(), f.GetAlignment(), f.GetLineAlignment()));
}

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

Gdiplus::Pen& PenOf(VALUE self) { return DataOf<Gdiplus::Pen>(self, &kPenType); }

VALUE PenNew(int argc, VALUE* argv, VALUE klass) {
  const DWORD colour = argc > 0 ? RubyValueToColor(argv[0]) : 0xFF000000u;
  const float width = argc > 1 ? RubyValueToFloat(argv[1]) : 1.0f;
  return TypedData_Wrap_Struct(klass, &kPenType, new Gdiplus::Pen(colour, width, Gdiplus::UnitWorld));
}

VALUE PenDup(VALUE self) {
  Gdiplus::Pen* copy = PenOf(self).Clone();
  return copy ? TypedData_Wrap_Struct(g_penClass, &kPenType, copy) : Qnil;
}

// "a:r:g:b:width"; the colour of a pen that is no solid colour reads as opaque black.
VALUE PenDump(VALUE self, VALUE) {
  const Gdiplus::Pen& pen = PenOf(self);
  Gdiplus::ARGB c = 0xFF000000u;
  if (pen.GetPenType() != Gdiplus::PenTypeSolidColor || pen.GetColor(&c) != Gdiplus::Ok) c = 0xFF000000u;
  return CStringToRubyString(FormatString("%u:%u:%u:%u:%f", c >> 24, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF,
                                          static_cast<double>(pen.GetWidth())));
}

// Four colour fields and the rest as a number; missing fields read 0.
void ReadColourFields(CString& text, DWORD& colour) {
  DWORD parts[4];
  for (DWORD& part : parts) part = static_cast<DWORD>(std::strtol(TakeToken(text, ":").GetString(), nullptr, 10)) & 0xFF;
  colour = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

VALUE PenLoad(VALUE klass, VALUE textValue) {
  CString text = RubyValueToString(textValue);
  DWORD colour = 0;
  ReadColourFields(text, colour);
  const float width = std::strtof(text.GetString(), nullptr);
  return TypedData_Wrap_Struct(klass, &kPenType, new Gdiplus::Pen(colour, width, Gdiplus::UnitWorld));
}

VALUE PenSetWidth(VALUE self, VALUE v) {
  PenOf(self).SetWidth(static_cast<float>(NUM2DBL(rb_Float(v))));
  return Qnil;
}
VALUE PenGetWidth(VALUE self) { return rb_float_new(PenOf(self).GetWidth()); }
VALUE PenSetColor(VALUE self, VALUE v) {
  PenOf(self).SetColor(RubyValueToColor(v));
  return Qnil;
}
VALUE PenSetBrush(VALUE self, VALUE v) {
  CPaintTool tool;
  if (PaintToolFromRuby(v, tool) && tool.GetBrush()) PenOf(self).SetBrush(tool.GetBrush());
  return Qnil;
}
VALUE PenSetDashStyle(VALUE self, VALUE v) {
  PenOf(self).SetDashStyle(ParseDashStyle(RubyValueToString(v)));
  return Qnil;
}
VALUE PenSetAlignment(VALUE self, VALUE v) {
  PenOf(self).SetAlignment(ParsePenAlignment(RubyValueToString(v)));
  return Qnil;
}
VALUE PenSetEndCap(VALUE self, VALUE v) {
  PenOf(self).SetEndCap(ParseLineCap(RubyValueToString(v)));
  return Qnil;
}
VALUE PenSetStartCap(VALUE self, VALUE v) {
  PenOf(self).SetStartCap(ParseLineCap(RubyValueToString(v)));
  return Qnil;
}
VALUE PenSetDashCap(VALUE self, VALUE v) {
  PenOf(self).SetDashCap(ParseDashCap(RubyValueToString(v)));
  return Qnil;
}
VALUE PenSetLineJoin(VALUE self, VALUE v) {
  PenOf(self).SetLineJoin(ParseLineJoin(RubyValueToString(v)));
  return Qnil;
}

// --- Brush and HatchBrush --------------------------------------------------------------------

Gdiplus::Brush& BrushOf(VALUE self) { return DataOf<Gdiplus::Brush>(self, &kBrushType); }

VALUE BrushAllocate(VALUE klass) { return TypedData_Wrap_Struct(klass, &kBrushType, new Gdiplus::SolidBrush(0xFF000000u)); }

Gdiplus::ARGB SolidColourOf(const Gdiplus::Brush& brush) {
  Gdiplus::ARGB c = 0xFF000000u;
  if (const auto* solid = dynamic_cast<const Gdiplus::SolidBrush*>(&brush)) solid->GetColor(&c);
  return c;
}

VALUE BrushInitialize(int argc, VALUE* argv, VALUE self) {
  if (auto* solid = dynamic_cast<Gdiplus::SolidBrush*>(&BrushOf(self)))
    solid->SetColor(argc > 0 ? RubyValueToColor(argv[0]) : 0xFF000000u);
  return self;
}

VALUE BrushInitializeCopy(VALUE self, VALUE other) {
  if (auto* solid = dynamic_cast<Gdiplus::SolidBrush*>(&BrushOf(self))) solid->SetColor(SolidColourOf(BrushOf(other)));
  return self;
}

VALUE BrushSetColor(VALUE self, VALUE v) { return BrushInitialize(1, &v, self); }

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
  const int style = ParseHatchStyle(argc >= 2 ? RubyValueToString(argv[0]) : CString());
  const DWORD fore = argc >= 2 ? RubyValueToColor(argv[1]) : 0;
  const DWORD back = argc == 3 ? RubyValueToColor(argv[2]) : 0;
  return TypedData_Wrap_Struct(klass, &kBrushType, new Gdiplus::HatchBrush(style, fore, back));
}

VALUE HatchDup(VALUE self) {
  Gdiplus::Brush* copy = BrushOf(self).Clone();
  return copy ? TypedData_Wrap_Struct(g_hatchClass, &kBrushType, copy) : Qnil;
}

void DefinePaintClasses(CRubyInterpreter* host) {
  VALUE font = rb_define_class("Font", rb_cObject);
  rb_undef_alloc_func(font);
  rb_define_singleton_method(font, "new", FontNew, 3);
  rb_define_method(font, "_dump", FontDump, 1);
  rb_define_singleton_method(font, "_load", FontLoad, 1);
  g_fontClass = font;
  host->SetClass(RubyClassHandle::Font, font);

  VALUE format = rb_define_class("StringFormat", rb_cObject);
  rb_undef_alloc_func(format);
  rb_define_singleton_method(format, "new", FormatNew, -1);
  rb_define_method(format, "setAlignment", FormatSetAlignment, 1);
  rb_define_method(format, "setLineAlignment", FormatSetLineAlignment, 1);
  rb_define_method(format, "setFlags", FormatSetFlags, 1);
  rb_define_method(format, "setTrimming", FormatSetTrimming, 1);
  rb_define_method(format, "setTabStops", FormatSetTabStops, 1);
  rb_define_method(format, "_dump", FormatDump, 1);
  rb_define_singleton_method(format, "_load", FormatLoad, 1);
  host->SetClass(RubyClassHandle::StringFormat, format);

  VALUE pen = rb_define_class("Pen", rb_cObject);
  rb_undef_alloc_func(pen);
  rb_define_singleton_method(pen, "new", PenNew, -1);
  rb_define_method(pen, "dup", PenDup, 0);
  rb_define_method(pen, "_dump", PenDump, 1);
  rb_define_singleton_method(pen, "_load", PenLoad, 1);
  rb_define_method(pen, "setWidth", PenSetWidth, 1);
  rb_define_method(pen, "getWidth", PenGetWidth, 0);
  rb_define_method(pen, "setColor", PenSetColor, 1);
  rb_define_method(pen, "setBrush", PenSetBrush, 1);
  rb_define_method(pen, "setDashStyle", PenSetDashStyle, 1);
  rb_define_method(pen, "setAlignment", PenSetAlignment, 1);
  rb_define_method(pen, "setEndCap", PenSetEndCap, 1);
  rb_define_method(pen, "setStartCap", PenSetStartCap, 1);
  rb_define_method(pen, "setDashCap", PenSetDashCap, 1);
  rb_define_method(pen, "setLineJoin", PenSetLineJoin, 1);
  g_penClass = pen;
  host->SetClass(RubyClassHandle::Pen, pen);

  VALUE brush = rb_define_class("Brush", rb_cObject);
  rb_define_alloc_func(brush, BrushAllocate);
  rb_define_method(brush, "initialize", BrushInitialize, -1);
  rb_define_method(brush, "initialize_copy", BrushInitializeCopy, 1);
  rb_define_method(brush, "setColor", BrushSetColor, 1);
  rb_define_method(brush, "_dump", BrushDump, 1);
  rb_define_singleton_method(brush, "_load", BrushLoad, 1);
  g_brushClass = brush;
  host->SetClass(RubyClassHandle::Brush, brush);

  // LATER(ruby-classes): LinearGradientBrush, PathGradientBrush and TextureBrush.
  VALUE hatch = rb_define_class("HatchBrush", rb_cObject);
  rb_undef_alloc_func(hatch);
  rb_define_singleton_method(hatch, "new", HatchNew, -1);
  rb_define_method(hatch, "dup", HatchDup, 0);
  g_hatchClass = hatch;
  host->SetClass(RubyClassHandle::HatchBrush, hatch);
}

void DefineDrawingClasses(CRubyInterpreter* host) {
  DefinePaintClasses(host);
  DefinePathClasses(host);
  DefineBitmapClasses(host);
}

}  // namespace

void RegisterDrawingScriptClasses() { CRubyInterpreter::SetDrawingClassDefiner(&DefineDrawingClasses); }

void StartRubyHostForScripts() {
  RegisterDrawingScriptClasses();
  if (CRubyInterpreter* host = CRubyInterpreter::GetInstance()) host->Start();
}

bool PaintToolFromRuby(RubyValue value, CPaintTool& tool) {
  tool.Clear();
  if (NIL_P(value)) return false;
  if (CRubyInterpreter::IsObjectOfClass(value, "Pen")) {
    if (Gdiplus::Pen* pen = PenOf(value).Clone()) tool.SetPen(pen);
    return tool.GetKind() != PaintToolKind::None;
  }
  if (CRubyInterpreter::IsObjectOfClass(value, "Brush") || CRubyInterpreter::IsObjectOfClass(value, "HatchBrush")) {
    const bool hatch = CRubyInterpreter::IsObjectOfClass(value, "HatchBrush");
    if (Gdiplus::Brush* brush = BrushOf(value).Clone())
      tool.SetBrush(brush, hatch ? PaintToolKind::HatchBrush : PaintToolKind::Brush);
    return tool.GetKind() != PaintToolKind::None;
  }
  tool.SetBrush(new Gdiplus::SolidBrush(RubyValueToColor(value)), PaintToolKind::Brush);
  return true;
}

RubyValue NewRubyFont(const CFontInfo& font) {
  if (NIL_P(g_fontClass)) return Qnil;
  return TypedData_Wrap_Struct(g_fontClass, &kFontType, new CFontInfo(font));
}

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
    default:
      return Qnil;  // LATER(ruby-classes): the gradient and texture brush classes
  }
}

const CFontInfo* RubyFontInfo(RubyValue value) {
  if (!CRubyInterpreter::IsObjectOfClass(value, "Font")) return nullptr;
  return static_cast<const CFontInfo*>(rb_check_typeddata(value, &kFontType));
}

}  // namespace wb
