// Conversions between the system's values and Ruby values.
#include "ruby/RubyConversions.h"

#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>

#include "platform/gdiplus/ColourNames.h"
#include "util/StringUtils.h"
#include "ruby/RubyApi.h"

namespace {

// Zero and the empty String are not nothing here; they reach the branches of their own types.
bool IsNothing(VALUE value) { return NIL_P(value) || value == Qfalse || value == Qundef; }

// Texts are read as numbers the same way whatever the process locale is.
locale_t CLocale() {
  // Created at the first use and kept for the life of the process, so callers must not free it.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

// A Fixnum's low 32 bits; a Bignum through the interpreter's conversion (RangeError when out of
// the 32-bit range).
int IntegerToInt(VALUE value) {
  // The casts go through unsigned types so that the upper bits simply drop: with a 64-bit long,
  // 4294967297 gives 1 and 2147483648 gives -2147483648.
  if (FIXNUM_P(value)) return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long>(FIX2LONG(value))));
  return NUM2INT(value);
}

// Casting a double outside the int range is undefined in C++, so NaN and both limits are answered
// before the cast. -3.7 gives -3.
int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// A String's bytes as a C string (Ruby Strings need not end in NUL).
std::string StringBytes(VALUE string) { return std::string(RSTRING_PTR(string), static_cast<size_t>(RSTRING_LEN(string))); }

// Has the shape rb_protect calls, because a script's own to_s can raise, and a Ruby exception
// would jump over C++ destructors.
VALUE CallToS(VALUE value) { return rb_funcall(value, rb_intern("to_s"), 0); }

// Without replacement flags a character that the target lacks raises, so this is run under
// rb_protect as well.
VALUE EncodeToWindows1252(VALUE string) {
  static const VALUE target = rb_enc_from_encoding(rb_enc_find("windows-1252"));
  return rb_str_encode(string, target, 0, Qnil);
}

rb_encoding* Utf8() {
  static rb_encoding* utf8 = rb_enc_find("utf-8");
  return utf8;
}

// Element i of an Array as a colour byte: an Integer (or what the interpreter converts to one).
unsigned ColourByte(VALUE array, long i) { return static_cast<unsigned>(IntegerToInt(rb_ary_entry(array, i))) & 0xFFu; }

}  // namespace

// This is not Ruby's own truth: 0 and 0.0 are false, and so are Strings, Symbols and Arrays,
// whatever they hold.
bool RubyValueToBool(RubyValue value) {
  if (IsNothing(value)) return false;
  if (value == Qtrue) return true;
  if (RB_FLOAT_TYPE_P(value)) return RFLOAT_VALUE(value) != 0.0;
  if (RB_INTEGER_TYPE_P(value)) return IntegerToInt(value) != 0;
  return false;
}

int RubyValueToInt(RubyValue value) {
  if (IsNothing(value)) return 0;
  if (value == Qtrue) return 1;
  if (RB_FLOAT_TYPE_P(value)) return TruncateToInt(RFLOAT_VALUE(value));
  if (RB_TYPE_P(value, T_STRING)) {
    const std::string text = StringBytes(value);
    // Parsing stops at the first character that does not fit: "12abc" gives 12, and "abc" or
    // "0x10" gives 0.
    return static_cast<int>(strtol_l(text.c_str(), nullptr, 10, CLocale()));
  }
  if (RB_INTEGER_TYPE_P(value)) return IntegerToInt(value);
  return 0;
}

double RubyValueToDouble(RubyValue value) {
  if (IsNothing(value)) return 0;
  if (value == Qtrue) return 1;
  if (RB_FLOAT_TYPE_P(value)) return RFLOAT_VALUE(value);
  if (RB_TYPE_P(value, T_STRING)) {
    const std::string text = StringBytes(value);
    // Fractions and exponents are read too, so "1e3" gives 1000; a text without a leading number
    // gives 0.
    return strtod_l(text.c_str(), nullptr, CLocale());
  }
  if (RB_INTEGER_TYPE_P(value)) return IntegerToInt(value);
  return 0;
}

float RubyValueToFloat(RubyValue value) {
  // Strings are parsed straight to float, because going through double would round twice.
  if (RB_TYPE_P(value, T_STRING)) {
    const std::string text = StringBytes(value);
    return strtof_l(text.c_str(), nullptr, CLocale());
  }
  return static_cast<float>(RubyValueToDouble(value));
}

CString RubyValueToString(RubyValue value) {
  if (IsNothing(value)) return CString();
  if (value == Qtrue) return CString("True");
  VALUE string;
  if (RB_SYMBOL_P(value)) {
    string = rb_sym2str(value);
  } else if (RB_TYPE_P(value, T_STRING)) {
    string = value;
  } else {
    int state = 0;
    string = rb_protect(CallToS, value, &state);
    if (state) {
      // Clears the pending exception; otherwise the interpreter would still hold it after this
      // conversion has answered normally.
      rb_set_errinfo(Qnil);
      return CString();
    }
    if (!RB_TYPE_P(string, T_STRING)) return CString();
  }
  int state = 0;
  VALUE encoded = rb_protect(EncodeToWindows1252, string, &state);
  if (state) {
    rb_set_errinfo(Qnil);  // not convertible: the bytes as they are
  } else if (RB_TYPE_P(encoded, T_STRING)) {
    string = encoded;
  }
  const std::string bytes = StringBytes(string);
  return CString(bytes.c_str());
}

namespace wb {

// The table is built once, at the first call, and stays for the life of the process. Where a name
// occurs twice in the rows, emplace keeps the first. argb is left untouched when the name is not
// found.
bool LookupColourName(const CString& upperName, DWORD& argb) {
  static const std::map<std::string, DWORD>* table = [] {
    auto* names = new std::map<std::string, DWORD>;
    for (const Gdiplus::ColourName& row : Gdiplus::ColourNames()) names->emplace(row.name, row.argb);
    return names;
  }();
  auto found = table->find(upperName.str());
  if (found == table->end()) return false;
  argb = found->second;
  return true;
}

}  // namespace wb

DWORD RubyValueToColor(RubyValue value) {
  constexpr DWORD kBlack = 0xFF000000u;
  // The class name must match exactly, so an object of a subclass of Color is not read here.
  if (RB_TYPE_P(value, T_DATA) && CString("Color") == rb_obj_classname(value)) {
    // A Color object keeps its ARGB word as its data.
    const auto* word = static_cast<const DWORD*>(DATA_PTR(value));
    return word ? *word : kBlack;
  }
  if (RB_TYPE_P(value, T_ARRAY)) {
    const long n = RARRAY_LEN(value);
    if (n == 0) return kBlack;
    // Multiplying by 0x010101 copies the byte into red, green and blue: [128] gives 0xFF808080,
    // and in the next form [64, 255] gives 0x40FFFFFF.
    if (n == 1) return kBlack | ColourByte(value, 0) * 0x010101u;
    if (n == 2) return ColourByte(value, 0) << 24 | ColourByte(value, 1) * 0x010101u;
    if (n == 3) return kBlack | ColourByte(value, 0) << 16 | ColourByte(value, 1) << 8 | ColourByte(value, 2);
    // Elements after the fourth are ignored.
    return ColourByte(value, 0) << 24 | ColourByte(value, 1) << 16 | ColourByte(value, 2) << 8 | ColourByte(value, 3);
  }
  if (RB_INTEGER_TYPE_P(value) || RB_FLOAT_TYPE_P(value)) {
    const unsigned u = FIXNUM_P(value) ? static_cast<unsigned>(static_cast<unsigned long>(FIX2LONG(value)))
                                       : NUM2UINT(value);
    // 255 becomes opaque white, while 256 is already a whole word, 0x00000100, with alpha 0. -1
    // turns into 0xFFFFFFFF and so counts as a word too.
    return u > 255 ? u : kBlack | u * 0x010101u;
  }
  if (RB_TYPE_P(value, T_STRING) || RB_SYMBOL_P(value)) {
    CString name = RubyValueToString(value);
    // The lookup expects capitals without surrounding blanks, so " lightGray " is looked up as
    // "LIGHTGRAY".
    name.MakeUpper();
    name.Trim();
    DWORD argb = kBlack;
    return wb::LookupColourName(name, argb) ? argb : kBlack;
  }
  return kBlack;
}

bool RubyValueToPointF(Gdiplus::PointF& out, RubyValue value, float scale) {
  // On false, out keeps what it held.
  if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 2) return false;
  auto clamp = [](float v) {
    // NaN fails both comparisons and would pass through unchanged, so it is tested by name. The
    // clamp sees the value after scaling.
    if (std::isnan(v) || v < -1e8f) return -1e8f;
    return v > 1e8f ? 1e8f : v;
  };
  out.X = clamp(RubyValueToFloat(rb_ary_entry(value, 0)) * scale);
  out.Y = clamp(RubyValueToFloat(rb_ary_entry(value, 1)) * scale);
  return true;
}

bool RubyValueToRectF(Gdiplus::RectF& out, RubyValue value, float scale) {
  if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 4) return false;
  out.X = RubyValueToFloat(rb_ary_entry(value, 0)) * scale;
  out.Y = RubyValueToFloat(rb_ary_entry(value, 1)) * scale;
  out.Width = RubyValueToFloat(rb_ary_entry(value, 2)) * scale;
  out.Height = RubyValueToFloat(rb_ary_entry(value, 3)) * scale;
  return true;
}

namespace {

template <typename T, typename Convert>
bool AppendArray(std::vector<T>& out, VALUE value, Convert convert) {
  // The callers' vectors are appended to, not replaced, and an empty Array answers false just like
  // a value of another type.
  if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) == 0) return false;
  const long n = RARRAY_LEN(value);
  out.reserve(out.size() + static_cast<size_t>(n));
  // Converting an element can run a script's to_s, which may shorten the Array; rb_ary_entry
  // answers nil past the end, so the count read before stays usable.
  for (long i = 0; i < n; ++i) out.push_back(convert(rb_ary_entry(value, i)));
  return true;
}

bool IsPointArray(VALUE value) {
  if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) == 0) return false;
  // Only the first element decides; the later ones are checked one at a time during conversion.
  VALUE first = rb_ary_entry(value, 0);
  return RB_TYPE_P(first, T_ARRAY) && RARRAY_LEN(first) >= 2;
}

}  // namespace

bool RubyArrayToFloatVector(std::vector<float>& out, RubyValue value) {
  return AppendArray(out, value, RubyValueToFloat);
}

bool RubyArrayToIntVector(std::vector<int>& out, RubyValue value) { return AppendArray(out, value, RubyValueToInt); }

bool RubyArrayToStringVector(std::vector<CString>& out, RubyValue value) {
  return AppendArray(out, value, RubyValueToString);
}

bool RubyArrayToPointVector(std::vector<Gdiplus::PointF>& out, RubyValue value, float scale) {
  if (!IsPointArray(value)) return false;
  return AppendArray(out, value, [scale](VALUE element) {
    Gdiplus::PointF point;
    // A bad element still takes a place, so that point i keeps matching element i of the Array.
    if (!RubyValueToPointF(point, element, scale)) point = Gdiplus::PointF();
    return point;
  });
}

int RubyArrayToPointArray(Gdiplus::PointF*& out, RubyValue value, float scale) {
  out = nullptr;
  if (!IsPointArray(value)) return 0;
  const long n = RARRAY_LEN(value);
  out = new Gdiplus::PointF[static_cast<size_t>(n)];
  for (long i = 0; i < n; ++i)
    if (!RubyValueToPointF(out[i], rb_ary_entry(value, i), scale)) out[i] = Gdiplus::PointF();
  return static_cast<int>(n);
}

int RubyStringToBytes(BYTE*& out, RubyValue value) {
  out = nullptr;
  if (!RB_TYPE_P(value, T_STRING)) return 0;
  const long length = RSTRING_LEN(value);
  // An empty String gives count 0 but a non-null array, so the caller must decide on delete[] by
  // the pointer and not by the count.
  out = new BYTE[static_cast<size_t>(length)];
  std::copy(RSTRING_PTR(value), RSTRING_PTR(value) + length, reinterpret_cast<char*>(out));
  return static_cast<int>(length);
}

RubyValue CStringToRubyString(const CString& text) {
  const CString utf8 = ToUtf8(text.GetString());
  return rb_enc_str_new(utf8.GetString(), utf8.GetLength(), Utf8());
}

RubyValue BytesToRubyString(const void* bytes, int length) {
  // rb_str_new raises on a negative length, so that counts as 0 and gives an empty String.
  return rb_str_new(static_cast<const char*>(bytes), length > 0 ? length : 0);
}

namespace {
// Until a reader is set, RubyValueToFontInfo answers null for whatever it is given.
std::atomic<RubyFontReader> g_fontReader{nullptr};
}  // namespace

void SetRubyFontReader(RubyFontReader reader) { g_fontReader.store(reader); }

const CFontInfo* RubyValueToFontInfo(RubyValue value) {
  // Loaded once, so that the pointer tested is the pointer called even if the reader is replaced
  // in between.
  const RubyFontReader reader = g_fontReader.load();
  return reader ? reader(value) : nullptr;
}
