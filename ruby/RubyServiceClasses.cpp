// The script classes Registry, DropListItems and LineFormat.
#include "ruby/RubyServiceClasses.h"

#include "model/DropListItems.h"
#include "platform/Registry.h"
#include "ruby/RubyConversions.h"
#include "util/RegistryAccess.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// --- Registry --------------------------------------------------------------------------------

const rb_data_type_t kRegistryType = RubyDataType("Registry", RubyDeleteData<CRegistry>);

CRegistry& RegistryOf(VALUE self) { return RubyDataOf<CRegistry>(self, kRegistryType); }

// A key text: an optional root ("HKEY_CURRENT_USER\..."), then the key path.
bool SetKeyText(CRegistry& registry, const CString& text, bool create) {
  // Empty text never counts as a key, so setKey answers false for it. RegistryNew tests for it
  // beforehand, because there a missing key is allowed.
  if (text.IsEmpty()) return false;
  const int slash = text.Find('\\');
  // With "HKEY_CURRENT_USER\Software\Foo" the first backslash is at 17, so the root is the 17
  // characters before it and the path is "Software\Foo". Without a backslash the whole text is
  // tried as a root and the path stays empty.
  CString root = slash >= 0 ? text.Left(slash) : text;
  CString path = slash >= 0 ? text.Mid(slash + 1) : CString();
  // Upper case is applied to the root alone, so "hkey_users" matches too while the path keeps the
  // script's spelling.
  root.MakeUpper();
  HKEY key = nullptr;
  if (root == "HKEY_CURRENT_USER")
    key = HKEY_CURRENT_USER;
  else if (root == "HKEY_LOCAL_MACHINE")
    key = HKEY_LOCAL_MACHINE;
  else if (root == "HKEY_USERS")
    key = HKEY_USERS;
  else if (root == "HKEY_CLASSES_ROOT")
    key = HKEY_CLASSES_ROOT;
  else if (root == "HKEY_CURRENT_CONFIG")
    key = HKEY_CURRENT_CONFIG;
  bool ok = true;
  // The null test comes first, so SetRoot sees nothing but one of the five roots above.
  // "Software\Foo" matches none of them and goes on whole as the path.
  if (!key || !registry.SetRoot(key)) {
    path = text;  // no root it accepts: the whole text is the path under the root it has
  }
  // A bare root such as "HKEY_USERS" ends here: the root has been switched and there is no key to
  // open.
  if (path.IsEmpty()) return ok;
  return registry.SetKey(path.GetString(), create, false);
}

// Stands in for the class's own `new`, so it can answer nil instead of an object when the key text
// cannot be set. The collector then disposes of the wrapped CRegistry. Without text the object is
// returned with no key set, and a later setKey can choose one. The second argument asks for
// creation and must be exactly `true`.
VALUE RegistryNew(int argc, VALUE* argv, VALUE klass) {
  auto* registry = new CRegistry;
  registry->SetNoFlush(true);
  VALUE object = TypedData_Wrap_Struct(klass, &kRegistryType, registry);
  const CString text = argc > 0 ? RubyValueToString(argv[0]) : CString();
  if (!text.IsEmpty() && !SetKeyText(*registry, text, argc > 1 && argv[1] == Qtrue)) return Qnil;
  return object;
}

VALUE RegistrySetKey(int argc, VALUE* argv, VALUE self) {
  if (argc < 1) return Qfalse;
  return SetKeyText(RegistryOf(self), RubyValueToString(argv[0]), argc > 1 && argv[1] == Qtrue) ? Qtrue : Qfalse;
}

// A missing argument becomes an empty name. The read methods answer nil for that, not the script's
// default value, so a default is used only together with a name.
CString NameOf(int argc, VALUE* argv) { return argc > 0 ? RubyValueToString(argv[0]) : CString(); }

VALUE RegistryReadBool(int argc, VALUE* argv, VALUE self) {
  const CString name = NameOf(argc, argv);
  if (name.IsEmpty()) return Qnil;
  // Only `true` itself counts as a true default; 1 or a string gives false.
  return RegistryOf(self).ReadBool(name.GetString(), argc > 1 && argv[1] == Qtrue) ? Qtrue : Qfalse;
}

VALUE RegistryReadInt(int argc, VALUE* argv, VALUE self) {
  const CString name = NameOf(argc, argv);
  if (name.IsEmpty()) return Qnil;
  return INT2NUM(RegistryOf(self).ReadInt(name.GetString(), argc > 1 ? RubyValueToInt(argv[1]) : 0));
}

VALUE RegistryReadFloat(int argc, VALUE* argv, VALUE self) {
  const CString name = NameOf(argc, argv);
  if (name.IsEmpty()) return Qnil;
  return rb_float_new(RegistryOf(self).ReadFloat(name.GetString(), argc > 1 ? RubyValueToFloat(argv[1]) : 0.0f));
}

VALUE RegistryReadString(int argc, VALUE* argv, VALUE self) {
  const CString name = NameOf(argc, argv);
  if (name.IsEmpty()) return Qnil;
  return CStringToRubyString(
      RegistryOf(self).ReadString(name.GetString(), argc > 1 ? RubyValueToString(argv[1]) : CString()));
}

// A bool is stored as the integer 1 or 0. Only `true` gives 1, so a script that passes 1 or "yes"
// stores 0. As in the other write methods, an empty name answers false and writes nothing.
VALUE RegistryWriteBool(VALUE self, VALUE name, VALUE value) {
  const CString n = RubyValueToString(name);
  return !n.IsEmpty() && RegistryOf(self).WriteInt(n.GetString(), value == Qtrue ? 1 : 0) ? Qtrue : Qfalse;
}

VALUE RegistryWriteInt(VALUE self, VALUE name, VALUE value) {
  const CString n = RubyValueToString(name);
  return !n.IsEmpty() && RegistryOf(self).WriteInt(n.GetString(), RubyValueToInt(value)) ? Qtrue : Qfalse;
}

VALUE RegistryWriteFloat(VALUE self, VALUE name, VALUE value) {
  const CString n = RubyValueToString(name);
  return !n.IsEmpty() && RegistryOf(self).WriteFloat(n.GetString(), RubyValueToFloat(value)) ? Qtrue : Qfalse;
}

VALUE RegistryWriteString(VALUE self, VALUE name, VALUE value) {
  const CString n = RubyValueToString(name);
  return !n.IsEmpty() && RegistryOf(self).WriteString(n.GetString(), RubyValueToString(value)) ? Qtrue : Qfalse;
}

// --- DropListItems ---------------------------------------------------------------------------

const rb_data_type_t kItemsType = RubyDataType("DropListItems", RubyDeleteData<CDropListItems>);

CDropListItems& ItemsOf(VALUE self) { return RubyDataOf<CDropListItems>(self, kItemsType); }

// Makes an empty list, which `initialize`, `initialize_copy` or `_load` then fills, so each of
// them finds a wrapped object in place.
VALUE ItemsAllocate(VALUE klass) { return TypedData_Wrap_Struct(klass, &kItemsType, new CDropListItems); }

VALUE ItemsInitialize(int argc, VALUE* argv, VALUE self) {
  ItemsOf(self).SetText(argc > 0 ? RubyValueToString(argv[0]) : CString());
  return self;
}

// Ruby calls this for `dup` and `clone` on a freshly allocated object. Passing the text through
// SetText gives the copy its own items instead of a share in the other's.
VALUE ItemsInitializeCopy(VALUE self, VALUE other) {
  ItemsOf(self).SetText(ItemsOf(other).GetText());
  return self;
}

VALUE ItemsText(VALUE self) { return CStringToRubyString(ItemsOf(self).GetText()); }
// Marshal passes a depth limit, which plain text has no use for. The text is the whole saved
// state, and ItemsLoad rebuilds the items from it.
VALUE ItemsDump(VALUE self, VALUE) { return ItemsText(self); }

// Allocates directly from the class Marshal names, without running `initialize`.
VALUE ItemsLoad(VALUE klass, VALUE text) {
  VALUE object = ItemsAllocate(klass);
  ItemsOf(object).SetText(RubyValueToString(text));
  return object;
}

VALUE ItemsCount(VALUE self) { return INT2NUM(static_cast<int>(ItemsOf(self).GetItems().size())); }

VALUE ItemHash(const CDropListItems::Item& item) {
  VALUE hash = rb_hash_new();
  rb_hash_aset(hash, ID2SYM(rb_intern("text")), CStringToRubyString(item.m_text));
  // The script's "index" is the item's id, not its position in the list; getOptionByIndex searches
  // by the same number.
  rb_hash_aset(hash, ID2SYM(rb_intern("index")), INT2NUM(item.m_id));
  rb_hash_aset(hash, ID2SYM(rb_intern("level")), INT2NUM(item.m_level));
  rb_hash_aset(hash, ID2SYM(rb_intern("isPopup")), item.m_hasChildren ? Qtrue : Qfalse);
  return hash;
}

VALUE ItemsOptions(VALUE self) {
  VALUE out = rb_ary_new();
  for (const CDropListItems::Item& item : ItemsOf(self).GetItems()) rb_ary_push(out, ItemHash(item));
  return out;
}

VALUE ItemsOptionById(VALUE self, VALUE id) {
  const CDropListItems::Item* item = ItemsOf(self).FindById(RubyValueToInt(id), true);
  return item ? ItemHash(*item) : Qnil;
}

// Entries with children are passed over. Ids 1 and 4 beside a submenu with id 7 give 4. The search
// starts from 0, which is also the answer for an empty list.
VALUE ItemsHighestIndex(VALUE self) {
  int highest = 0;
  for (const CDropListItems::Item& item : ItemsOf(self).GetItems())
    if (!item.m_hasChildren && item.m_id > highest) highest = item.m_id;
  return INT2NUM(highest);
}

}  // namespace

RubyValue DefineRegistryClass() {
  return DefineRubyClass("Registry", nullptr,
                         {{"setKey", RegistrySetKey},
                          {"readBool", RegistryReadBool},
                          {"readInt", RegistryReadInt},
                          {"readFloat", RegistryReadFloat},
                          {"readString", RegistryReadString},
                          {"writeBool", RegistryWriteBool},
                          {"writeInt", RegistryWriteInt},
                          {"writeFloat", RegistryWriteFloat},
                          {"writeString", RegistryWriteString}},
                         {{"new", RegistryNew}});
}

// --- LineFormat ------------------------------------------------------------------------------

namespace {

// The object wraps the lines without owning them; a LineFormat a script makes has none.
struct LineFormatData {
  // Null until NewLineFormat sets it, and again after DetachLineFormat. Freeing the Ruby object
  // deletes this small struct, not the vector it points to.
  std::vector<CTextColourRanges>* lines = nullptr;
};

const rb_data_type_t kLineFormatType = RubyDataType("LineFormat", RubyDeleteData<LineFormatData>);

VALUE g_lineFormatClass = Qnil;
// The styles; a style's kind is its position.
constexpr int kStyleCount = 20;
// Filled by DefineLineFormatClass, so that StyleKind compares interned ids instead of texts.
ID g_styles[kStyleCount] = {};

// Every script method of the class comes through here first, so a detached object raises TypeError
// before anything is touched.
std::vector<CTextColourRanges>& LinesOf(VALUE self) {
  auto* data = static_cast<LineFormatData*>(rb_check_typeddata(self, &kLineFormatType));
  if (!data || !data->lines) rb_raise(rb_eTypeError, "LineFormat without lines");
  return *data->lines;
}

VALUE LineFormatAllocate(VALUE klass) { return TypedData_Wrap_Struct(klass, &kLineFormatType, new LineFormatData); }

VALUE LineFormatNewLine(VALUE self) {
  LinesOf(self).emplace_back();
  return Qnil;
}

// `:keyword` gives 3 and `:schematic` 19. Anything that is no symbol, or an unknown one, falls
// back to 0, the kind of `:ident`, so a wrong style raises no error.
int StyleKind(VALUE style) {
  if (!RB_SYMBOL_P(style)) return 0;
  const ID id = rb_sym2id(style);
  for (int i = 0; i < kStyleCount; ++i)
    if (g_styles[i] == id) return i;
  return 0;
}

VALUE LineFormatAddSection(VALUE self, VALUE startValue, VALUE endValue, VALUE style) {
  auto& lines = LinesOf(self);
  const int start = RubyValueToInt(startValue), end = RubyValueToInt(endValue);
  // Sections go to the newest line. One added before the first newLine, or with its end before its
  // start, is dropped silently; equal start and end are accepted.
  if (!lines.empty() && end >= start) lines.back().Add({start, end, StyleKind(style), -1});
  return Qnil;
}

// Works on the newest line alone, so a script must call it after that line's sections and before
// the next newLine.
VALUE LineFormatEndLine(VALUE self, VALUE length) {
  auto& lines = LinesOf(self);
  if (!lines.empty()) lines.back().Normalize(RubyValueToInt(length));
  return Qnil;
}

VALUE LineFormatClear(VALUE self) {
  LinesOf(self).clear();
  return Qnil;
}

}  // namespace

// Answers nil while the class is not yet defined.
RubyValue NewLineFormat(std::vector<CTextColourRanges>* lines) {
  if (NIL_P(g_lineFormatClass)) return Qnil;
  VALUE object = LineFormatAllocate(g_lineFormatClass);
  static_cast<LineFormatData*>(DATA_PTR(object))->lines = lines;
  return object;
}

void DetachLineFormat(RubyValue lineFormat) {
  // The type test lets a caller pass on whatever NewLineFormat answered, nil included.
  if (RB_TYPE_P(lineFormat, T_DATA) && rb_typeddata_is_kind_of(lineFormat, &kLineFormatType))
    static_cast<LineFormatData*>(DATA_PTR(lineFormat))->lines = nullptr;
}

RubyValue DefineLineFormatClass() {
  static const char* const kStyles[kStyleCount] = {
      "ident",   "delimeter", "operator", "keyword", "class",   "method",  "comment", "class_variable",
      "instance_variable", "global_variable", "symbol", "constant", "integer", "float", "char", "content",
      "string", "regexp", "shell", "schematic"};
  // The order of the names fixes the kind numbers stored in the colour ranges, so a new style must
  // keep the existing positions.
  for (int i = 0; i < kStyleCount; ++i) g_styles[i] = rb_intern(kStyles[i]);
  // The collector does not look into C++ globals by itself; registering the address keeps the
  // class alive and the variable valid.
  rb_gc_register_address(&g_lineFormatClass);
  g_lineFormatClass = DefineRubyClass("LineFormat", LineFormatAllocate,
                                      {{"newLine", LineFormatNewLine},
                                       {"addSection", LineFormatAddSection},
                                       {"endLine", LineFormatEndLine},
                                       {"clear", LineFormatClear}});
  return g_lineFormatClass;
}

RubyValue DefineDropListItemsClass() {
  return DefineRubyClass("DropListItems", ItemsAllocate,
                         {{"initialize", ItemsInitialize},
                          {"initialize_copy", ItemsInitializeCopy},
                          {"items", ItemsText},
                          {"_dump", ItemsDump},
                          {"count", ItemsCount},
                          {"options", ItemsOptions},
                          {"getOptionByIndex", ItemsOptionById},
                          {"highestIndex", ItemsHighestIndex}},
                         {{"_load", ItemsLoad}});
}

}  // namespace wb
