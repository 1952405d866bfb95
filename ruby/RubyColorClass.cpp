// The script class Color. Its data is the ARGB word itself (RubyValueToColor reads it there).
#include "ruby/RubyColorClass.h"

#include <cstdlib>

#include "platform/CString.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// Nil until DefineColorClass has run; until then NewRubyColor returns nil.
VALUE g_colorClass = Qnil;

void FreeColor(void* data) { delete static_cast<DWORD*>(data); }

DWORD& WordOf(VALUE self) {
  Check_Type(self, T_DATA);
  auto* word = static_cast<DWORD*>(DATA_PTR(self));
  if (!word) rb_raise(rb_eTypeError, "uninitialized Color");
  return *word;
}

// A new object owns one DWORD, opaque black at first, which FreeColor deletes when the object is
// collected.
VALUE ColorAllocate(VALUE klass) { return Data_Wrap_Struct(klass, nullptr, FreeColor, new DWORD(0xFF000000u)); }

// Wraps instead of limiting: 256 gives 0 and -1 gives 255.
DWORD Byte(VALUE v) { return static_cast<DWORD>(NUM2LONG(rb_Integer(v))) & 0xFFu; }

// Serves both as initialize and as setARGB. Without arguments the word stays as it was, so a new
// Color is opaque black; arguments beyond the fourth are ignored.
VALUE ColorSetARGB(int argc, VALUE* argv, VALUE self) {
  DWORD& word = WordOf(self);
  switch (argc) {
    case 0: break;
    case 1: word = RubyValueToColor(argv[0]); break;
    // Alpha and grey: the multiplication copies one byte into red, green and blue, so (128, 64)
    // gives 0x80404040.
    case 2: word = Byte(argv[0]) << 24 | Byte(argv[1]) * 0x010101u; break;
    case 3: word = 0xFF000000u | Byte(argv[0]) << 16 | Byte(argv[1]) << 8 | Byte(argv[2]); break;
    default: word = Byte(argv[0]) << 24 | Byte(argv[1]) << 16 | Byte(argv[2]) << 8 | Byte(argv[3]); break;
  }
  return self;
}

VALUE ColorGetARGB(VALUE self) {
  const DWORD w = WordOf(self);
  return rb_ary_new_from_args(4, INT2NUM(w >> 24), INT2NUM((w >> 16) & 0xFF), INT2NUM((w >> 8) & 0xFF), INT2NUM(w & 0xFF));
}

// dup and clone allocate a fresh object and then call this; without it the copy would stay opaque
// black.
VALUE ColorInitializeCopy(VALUE self, VALUE other) {
  WordOf(self) = WordOf(other);
  return self;
}

// Marshal passes a depth limit as the second argument; a flat value has no use for it.
VALUE ColorDump(VALUE self, VALUE) {
  const DWORD w = WordOf(self);
  return CStringToRubyString(FormatString("%u:%u:%u:%u", w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF));
}

// Three numbers each before a ":" (a missing ":" reads 0 and leaves the text), then the fourth.
VALUE ColorLoad(VALUE klass, VALUE textValue) {
  VALUE object = ColorAllocate(klass);
  CString text = RubyValueToString(textValue);
  DWORD parts[4] = {0, 0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const int colon = text.Find(':');
    // "10:20" gives 10 in the first round, then finds no more colons; 20 is left for the last
    // part, so the result is alpha 10 and blue 20.
    if (colon < 0) continue;
    parts[k] = static_cast<DWORD>(std::strtol(text.Left(colon).GetString(), nullptr, 10)) & 0xFF;
    text = text.Mid(colon + 1);
  }
  parts[3] = static_cast<DWORD>(std::strtol(text.GetString(), nullptr, 10)) & 0xFF;
  WordOf(object) = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
  return object;
}

}  // namespace

RubyValue DefineColorClass() {
  g_colorClass = DefineRubyClass("Color", ColorAllocate,
                                 {{"initialize", ColorSetARGB},
                                  {"setARGB", ColorSetARGB},
                                  {"getARGB", ColorGetARGB},
                                  {"initialize_copy", ColorInitializeCopy},
                                  {"_dump", ColorDump}},
                                 {{"_load", ColorLoad}});
  return g_colorClass;
}

RubyValue NewRubyColor(DWORD argb) {
  if (NIL_P(g_colorClass)) return Qnil;
  VALUE object = ColorAllocate(g_colorClass);
  WordOf(object) = argb;
  return object;
}

}  // namespace wb
