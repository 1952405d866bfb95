/*
 * Parses style texts into tables of typed entries and answers lookups by id for the schematic and
 * the UI. A lookup loads its pair of tables if that has not happened yet: the built-in rows fill
 * the default table, then the chosen style is parsed into the current one. Parsing strips
 * comments, reads a value per line, fills the gaps with copies from the fallback and last resolves
 * the references, so a reference may name an entry further down. The tables, the loaded flags and
 * the pass counter are process-wide, and nothing here locks them.
 */
#include "look/StyleTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "util/Folders.h"

namespace {

// One built-in default. The kind decides which value is used: a kColour row's number and a kNumber
// row's colour are ignored.
struct StyleRow {
  int id;
  const char* name;
  int kind;
  Gdiplus::ARGB colour;
  float number;
};
constexpr int kNone = CStyleEntry::kNone;
constexpr int kColour = CStyleEntry::kColour;
constexpr int kNumber = CStyleEntry::kNumber;
// A name's id is its position here (NamesOf, FindId) while its value is stored under the row's own
// id, so the rows must stand in id order without gaps.
constexpr StyleRow kSchematicRows[] = {
#include "look/SchematicStyleData.inc"
};
constexpr StyleRow kUiRows[] = {
#include "look/UiStyleData.inc"
};

template <size_t N>
std::vector<CString> NamesOf(const StyleRow (&rows)[N]) {
  std::vector<CString> names;
  names.reserve(N);
  for (const StyleRow& row : rows) names.emplace_back(row.name);
  return names;
}

// Rows of another kind store no entry, so their ids keep a name in the list but have no value.
template <size_t N>
void FillDefaults(CStyleTable& table, const StyleRow (&rows)[N]) {
  for (const StyleRow& row : rows) {
    if (row.kind == kColour) table.SetEntry(row.id, CStyleEntry::Colour(row.colour, row.name));
    if (row.kind == kNumber) table.SetEntry(row.id, CStyleEntry::Number(row.number, row.name));
  }
}

// Raised before use, so the first pass is 1 and can't equal the -1 of an entry that was never
// resolved.
int g_pass = 0;  // the process-wide resolution pass counter
bool g_schematicLoaded = false;
bool g_uiLoaded = false;
std::function<CString()> g_styleName;
std::function<CString()> g_userDataFolder;

// Callers get references, so the shared empty entry has to be a static that outlives the call.
const CStyleEntry& EmptyEntry() {
  static const CStyleEntry empty;
  return empty;
}

// Plain ASCII ranges keep the syntax independent of the locale, and a negative char (a UTF-8 byte,
// say) simply fails the test.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAlnum(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

void SkipSpace(std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  text.erase(0, i);
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsSpace(s[a])) ++a;
  while (b > a && IsSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The word must be given in lower case, since only the text's side is lowered.
bool StartsWithNoCase(const std::string& text, const char* word) {
  const size_t n = std::char_traits<char>::length(word);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// Backslash escapes of a quoted value: \t, \r, \n and a double backslash.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash before any other character, or at the very end, is copied as it stands.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[i + 1];
      if (n == 't' || n == 'r' || n == 'n' || n == '\\') {
        out += n == 't' ? '\t' : n == 'r' ? '\r' : n == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A number as the C library reads one (sign, decimals, exponent), whatever the process locale.
bool ReadNumber(std::string& text, float& value) {
  size_t start = 0;
  bool negative = false;
  // std::from_chars does not accept a leading plus, so the sign is taken off by hand.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    start = 1;
  }
  float v = 0;
  const char* first = text.data() + start;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), v, std::chars_format::general);
  // A number out of float's range fails here too; the text is still untouched then.
  if (error != std::errc() || end == first) return false;
  value = negative ? -v : v;
  // The end pointer is measured from the start of the text, so the sign is removed along with the
  // digits.
  text.erase(0, static_cast<size_t>(end - text.data()));
  return true;
}

std::uint8_t Channel(Gdiplus::ARGB c, int shift) { return static_cast<std::uint8_t>((c >> shift) & 0xFF); }

// Combines two colours channel by channel, alpha included. The function works on ints, so a sum or
// difference may leave the byte range before the clamp: 0x80 + 0x90 = 0x110 becomes 0xFF, and 0x10
// - 0x20 becomes 0.
template <typename F>
Gdiplus::ARGB PerChannel(Gdiplus::ARGB a, Gdiplus::ARGB b, F f) {
  Gdiplus::ARGB out = 0;
  for (int shift : {24, 16, 8, 0}) out |= static_cast<Gdiplus::ARGB>(std::clamp(f(Channel(a, shift), Channel(b, shift)), 0, 255)) << shift;
  return out;
}

}  // namespace

// --- entries ---

template <class T>
CStyleEntry CStyleEntry::Holding(int kind, T CStyleEntry::*field, T value, const CString& name) {
  CStyleEntry e;
  e.m_name = name;
  e.m_kind = kind;
  e.*field = value;
  return e;
}

CStyleEntry CStyleEntry::Colour(Gdiplus::ARGB colour, const CString& name) {
  return Holding(kColour, &CStyleEntry::m_colour, colour, name);
}
CStyleEntry CStyleEntry::Number(float number, const CString& name) {
  return Holding(kNumber, &CStyleEntry::m_number, number, name);
}
CStyleEntry CStyleEntry::Boolean(bool value, const CString& name) {
  return Holding(kBoolean, &CStyleEntry::m_boolean, value, name);
}
CStyleEntry CStyleEntry::Text(const CString& text, const CString& name) {
  return Holding(kText, &CStyleEntry::m_text, text, name);
}

// The first character chooses the form: quote, hash, letter, else a number. What was read is cut
// from the left of the text, which lets the arguments of an operation be read by calling this
// again. When it returns false the text is unchanged and the entry holds just the name.
bool ParseStyleValue(CStyleEntry& entry, const CString& name, std::string& text) {
  entry = CStyleEntry();
  entry.m_name = name;
  if (text.empty()) return false;
  if (text[0] == '"' && text.size() >= 2) {
    size_t close = std::string::npos;
    // A quote with a backslash before it belongs to the text and does not close it.
    for (size_t i = 1; i < text.size(); ++i)
      if (text[i] == '"' && text[i - 1] != '\\') {
        close = i;
        break;
      }
    if (close == std::string::npos) return false;
    std::string inner = text.substr(1, close - 1);
    // Escaped quotes are handled here because Unescape leaves them alone.
    ReplaceAll(inner, "\\\"", "\"");
    entry.m_kind = CStyleEntry::kText;
    entry.m_text = CString(Unescape(inner));
    text.erase(0, close + 1);
    return true;
  }
  if (text[0] == '#') {
    size_t n = 1;
    while (n < text.size() && HexValue(text[n]) >= 0) ++n;
    const std::string digits = text.substr(1, n - 1);
    Gdiplus::ARGB v = 0;
    // More than eight digits wrap around harmlessly in the unsigned value, since the switch below
    // rejects that length.
    for (char c : digits) v = v * 16 + static_cast<Gdiplus::ARGB>(HexValue(c));
    // Times 17 doubles a hex digit: A is 10, 10 * 17 = 170 = 0xAA.
    auto d = [&](size_t i) { return static_cast<Gdiplus::ARGB>(HexValue(digits[i]) * 17); };
    switch (digits.size()) {
      // A grey: #80 gives 0x80 * 0x010101 = 0x808080, made opaque as 0xFF808080.
      case 2: entry.m_colour = 0xFF000000u + v * 0x010101u; break;
      case 3: entry.m_colour = 0xFF000000u | d(0) << 16 | d(1) << 8 | d(2); break;
      case 4: entry.m_colour = d(0) << 24 | d(1) << 16 | d(2) << 8 | d(3); break;
      case 6: entry.m_colour = 0xFF000000u | v; break;
      case 8: entry.m_colour = v; break;
      default: return false;
    }
    entry.m_kind = CStyleEntry::kColour;
    text.erase(0, n);
    return true;
  }
  // Has to come before the references, which also start with a letter.
  if (StartsWithNoCase(text, "true") || StartsWithNoCase(text, "false")) {
    const bool value = StartsWithNoCase(text, "true");
    entry.m_kind = CStyleEntry::kBoolean;
    entry.m_boolean = value;
    text.erase(0, value ? 4 : 5);
    return true;
  }
  if (IsLetter(text[0])) {
    size_t n = 0;
    while (n < text.size() && IsAlnum(text[n])) ++n;
    // The kind stays kNone until ResolveEntry finds the target, so an unresolved reference has a
    // value by HasValue but no usable one.
    entry.m_reference = true;
    entry.m_referencedName = CString(text.substr(0, n));
    text.erase(0, n);
    SkipSpace(text);
    while (!text.empty() && text[0] == '.') {
      text.erase(0, 1);
      SkipSpace(text);
      if (text.empty() || !IsLetter(text[0])) break;  // the "." is consumed, the chain ends
      size_t m = 0;
      while (m < text.size() && IsAlnum(text[m])) ++m;
      std::string opName = text.substr(0, m);
      // ApplyOperations compares with lower-case names, so .Alpha and .alpha mean the same.
      std::transform(opName.begin(), opName.end(), opName.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      text.erase(0, m);
      SkipSpace(text);
      if (text.empty() || text[0] != '(') continue;  // no argument list: the operation is dropped
      text.erase(0, 1);
      SkipSpace(text);
      CStyleOperation op{CString(opName), {}};
      // The comma between arguments is optional. The loop ends because each value that is read
      // removes at least one character, and an unreadable one breaks out.
      while (!text.empty() && text[0] != ')') {
        CStyleEntry argument;
        if (!ParseStyleValue(argument, CString(), text)) break;
        op.arguments.push_back(std::move(argument));
        SkipSpace(text);
        if (!text.empty() && text[0] == ',') text.erase(0, 1);
        SkipSpace(text);
      }
      // Without its closing parenthesis the operation is dropped, while the reference itself is
      // kept.
      if (!text.empty() && text[0] == ')') {
        text.erase(0, 1);
        SkipSpace(text);
        entry.m_operations.push_back(std::move(op));
      }
    }
    return true;
  }
  float number = 0;
  if (!ReadNumber(text, number)) return false;
  if (!text.empty() && text[0] == '%') {
    number /= 100;
    text.erase(0, 1);
  }
  entry.m_kind = CStyleEntry::kNumber;
  entry.m_number = number;
  return true;
}

// --- tables ---

CStyleTable::CStyleTable(const CStyleTable* fallback, const std::vector<CString>* names)
    : m_names(names ? names : &GetSchematicStyleNames()), m_fallback(fallback) {}

// An unresolved reference counts as a value, so it hides the fallback's entry. The returned
// reference points into a table and holds until that table is cleared or grows.
const CStyleEntry& CStyleTable::Find(int id) const {
  if (id < 0) return EmptyEntry();
  const CStyleEntry* last = &m_empty;
  for (const CStyleTable* t = this; t; t = t->m_fallback) {
    const CStyleEntry& candidate = id < static_cast<int>(t->m_entries.size()) ? t->m_entries[static_cast<size_t>(id)] : t->m_empty;
    if (candidate.HasValue()) return candidate;
    last = &candidate;
  }
  return *last;
}

int CStyleTable::FindId(const CString& name) const {
  // Slots created by growing the table can be nameless; an empty name must not match them.
  if (name.IsEmpty()) return -1;
  for (size_t i = 0; i < m_names->size(); ++i)
    if ((*m_names)[i] == name) return static_cast<int>(i);
  if (m_fallback) {
    const int id = m_fallback->FindId(name);
    if (id != -1) return id;
  }
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].m_name == name) return static_cast<int>(i);
  return -1;
}

// The table's own name wins over the fallback's, and the name list comes last.
CString CStyleTable::GetEntryName(int id) const {
  if (id >= 0 && id < static_cast<int>(m_entries.size()) && !m_entries[static_cast<size_t>(id)].m_name.IsEmpty())
    return m_entries[static_cast<size_t>(id)].m_name;
  if (m_fallback) {
    CString name = m_fallback->GetEntryName(id);
    if (!name.IsEmpty()) return name;
  }
  if (id >= 0 && id < static_cast<int>(m_names->size())) return (*m_names)[static_cast<size_t>(id)];
  return CString();
}

// One past the highest id known to this table, its names or its fallback, so it is also the next
// free id for a new name.
int CStyleTable::GetIdLimit() const {
  return std::max({m_fallback ? m_fallback->GetIdLimit() : 0, static_cast<int>(m_names->size()), static_cast<int>(m_entries.size())});
}

void CStyleTable::SetEntry(int id, const CStyleEntry& entry, bool complete) {
  if (id < 0) return;
  // Growing moves the stored entries, so references and pointers into them become invalid.
  if (id >= static_cast<int>(m_entries.size())) m_entries.resize(static_cast<size_t>(id) + 1);
  CStyleEntry& stored = m_entries[static_cast<size_t>(id)];
  stored = entry;
  // The slot has no name at this point, so the answer comes from the fallback or the name list.
  if (stored.m_name.IsEmpty()) stored.m_name = GetEntryName(id);
  if (complete) Complete();
}

// Gives the table a copy of each fallback value it lacks, then resolves all its references. After
// this, a later change of the fallback no longer shows through. A reference copied from the
// fallback is resolved against this table's entries, and so follows its overrides.
bool CStyleTable::Complete() {
  // Going down from the highest id, the table grows at most once.
  for (int id = GetIdLimit() - 1; id >= 0; --id) {
    if (id < static_cast<int>(m_entries.size()) && m_entries[static_cast<size_t>(id)].HasValue()) continue;
    const CStyleEntry copy = m_fallback ? m_fallback->Find(id) : m_empty;
    SetEntry(id, copy);
  }
  // A new number makes results of earlier passes stale, so references are computed again from
  // their targets' present values.
  const int pass = ++g_pass;
  std::vector<CStyleEntry*> all;
  all.reserve(m_entries.size());
  // The pointers are taken after the filling, which may move the entries; resolving does not
  // resize the table.
  for (CStyleEntry& e : m_entries) all.push_back(&e);
  return ResolveEntries(std::move(all), pass);
}

// Repeats over the unresolved entries until a round makes no progress. With A = B, B = C and C a
// colour, the first round settles B but not A, and the next settles A. Entries that refer to each
// other in a circle, or to an unknown name, stay pending and give false.
bool CStyleTable::ResolveEntries(std::vector<CStyleEntry*> entries, int pass) {
  std::vector<CStyleEntry*> pending;
  pending.reserve(1024);
  for (CStyleEntry* e : entries)
    if (!ResolveEntry(*e, pass)) pending.push_back(e);
  while (!pending.empty()) {
    bool any = false;
    for (auto it = pending.begin(); it != pending.end();) {
      if (ResolveEntry(**it, pass)) {
        it = pending.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    if (!any) break;
  }
  return pending.empty();
}

bool CStyleTable::ResolveEntry(CStyleEntry& entry, int pass) {
  if (!entry.m_reference) return true;
  const CStyleEntry* target = &Find(entry.m_referencedId);
  // The remembered id is trusted only while the name there still matches. A new reference has id
  // -1, which finds the nameless empty entry and so leads to the search by name.
  if (target->m_name != entry.m_referencedName) {
    entry.m_referencedId = FindId(entry.m_referencedName);
    target = &Find(entry.m_referencedId);
  }
  if (target->m_kind == CStyleEntry::kNone) return false;
  // The target is itself a reference not yet computed in this pass; its value may be old, so this
  // entry waits for a later round.
  if (target->m_reference && target->m_pass != pass) return false;
  // Working on a copy leaves the entry as it was if an argument can't be resolved. The value
  // starts from the target each time, so operations do not pile up: .alpha(0.5) halves once,
  // however often the table is completed.
  CStyleEntry working = entry;
  working.m_kind = target->m_kind;
  working.m_boolean = target->m_boolean;
  working.m_number = target->m_number;
  working.m_text = target->m_text;
  working.m_colour = target->m_colour;
  if (!ApplyOperations(working, pass)) return false;
  working.m_pass = pass;
  entry = std::move(working);
  return true;
}

// Resolves the arguments of all operations before applying the first, then applies them from left
// to right. An unknown name or a wrong number of arguments is skipped without an error.
bool CStyleTable::ApplyOperations(CStyleEntry& entry, int pass) {
  for (CStyleOperation& op : entry.m_operations) {
    std::vector<CStyleEntry*> arguments;
    for (CStyleEntry& a : op.arguments) arguments.push_back(&a);
    if (!ResolveEntries(arguments, pass)) return false;
  }
  const bool colour = entry.m_kind == CStyleEntry::kColour, number = entry.m_kind == CStyleEntry::kNumber;
  for (const CStyleOperation& op : entry.m_operations) {
    const size_t n = op.arguments.size();
    const std::string name = op.name.str();
    // Texts and booleans pass through unchanged.
    if (!colour && !number) continue;
    if (name == "alpha" && n == 1) {
      if (colour) {
        // Scales the present alpha instead of setting it: 255 * 0.5 = 127.5 is cut to 127.
        const int a = std::clamp(static_cast<int>(std::trunc(static_cast<float>(entry.m_colour >> 24) * op.arguments[0].m_number)), 0, 255);
        entry.m_colour = (entry.m_colour & 0x00FFFFFFu) | static_cast<Gdiplus::ARGB>(a) << 24;
      }
    } else if (name == "add" && n == 1) {
      if (colour) entry.m_colour = PerChannel(entry.m_colour, op.arguments[0].m_colour, [](int a, int b) { return a + b; });
      if (number) entry.m_number += op.arguments[0].m_number;
    } else if (name == "sub" && n == 1) {
      if (colour) entry.m_colour = PerChannel(entry.m_colour, op.arguments[0].m_colour, [](int a, int b) { return a - b; });
      if (number) entry.m_number -= op.arguments[0].m_number;
    } else if (name == "mul" && n == 1) {
      if (number) entry.m_number *= op.arguments[0].m_number;
    } else if (name == "div" && n == 1) {
      // Division by zero leaves the number as it is.
      if (number && op.arguments[0].m_number != 0) entry.m_number /= op.arguments[0].m_number;
    } else if (name == "mix" && n == 2) {
      const float t = op.arguments[1].m_number;
      if (colour)
        entry.m_colour = PerChannel(entry.m_colour, op.arguments[0].m_colour, [t](int a, int b) {
          // From 100 towards 200 with t = 0.25 gives 125. A t outside 0 to 1 goes past the ends,
          // up to the channel's limits.
          return static_cast<int>(std::trunc(std::clamp(static_cast<float>(a) + static_cast<float>(b - a) * t, 0.0f, 255.0f)));
        });
      if (number) entry.m_number += (op.arguments[0].m_number - entry.m_number) * t;
    }
  }
  return true;
}

bool CStyleTable::Parse(const CString& source) {
  m_entries.clear();
  std::string text = source.str();
  // Block comments first (one without an end runs to the end of the text), then line comments.
  for (size_t at = text.find("/*"); at != std::string::npos; at = text.find("/*", at)) {
    const size_t end = text.find("*/", at + 2);
    text.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
  for (size_t at = text.find("//"); at != std::string::npos; at = text.find("//", at)) {
    // Up to the line end, "\r\n" or "\n", which stays.
    const size_t lf = text.find('\n', at);
    size_t stop = lf == std::string::npos ? text.size() : lf;
    if (lf != std::string::npos && lf > at && text[lf - 1] == '\r') stop = lf - 1;
    text.erase(at, stop - at);
  }
  bool ok = true;
  size_t start = 0;
  // The test includes the size itself, and the start then moves past it, which ends the loop after
  // a last line without a line end.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Lines that do not start with a letter, have no equals sign or lack a value are passed over
    // without making the result false.
    if (line.empty() || !IsLetter(line[0])) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (name.empty() || value.empty()) continue;
    CStyleEntry entry;
    if (!ParseStyleValue(entry, CString(name), value)) {
      ok = false;
      continue;
    }
    int id = FindId(CString(name));
    // A name in no list gets the next free id: with a limit of 200 it becomes 200 and the limit
    // 201. A repeated name finds its id again, so the last line wins.
    if (id == -1) id = GetIdLimit();
    SetEntry(id, entry);
  }
  // Complete must stand first: with the operands swapped, one rejected line would leave the gaps
  // unfilled and the references unresolved.
  return Complete() && ok;
}

bool CStyleTable::LoadFile(const CString& path) {
  CString text;
  // An unreadable file counts as an empty text, so the table is filled from its fallback.
  if (!ReadTextFile(path, text)) text = CString();
  return Parse(text);
}

bool CStyleTable::LoadResource(int id, const char* type) {
  const std::span<const BYTE> bytes = wb::FindBinaryResource(type, static_cast<UINT>(id));
  // Unlike an unreadable file, a missing resource leaves the entries untouched.
  if (bytes.empty()) return false;
  const auto* chars = reinterpret_cast<const char*>(bytes.data());
  // The text ends at the first zero byte or, without one, at the end of the resource.
  return Parse(CString(std::string(chars, std::find(chars, chars + bytes.size(), '\0'))));
}

int CStyleTable::FindSchematicId(const CString& name) {
  const std::vector<CString>& names = GetSchematicStyleNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// --- the process-wide tables ---

const std::vector<CString>& GetSchematicStyleNames() {
  // Tables keep a pointer to this list, so it is built once and never changed.
  static const std::vector<CString> names = NamesOf(kSchematicRows);
  return names;
}

const std::vector<CString>& GetUiStyleNames() {
  static const std::vector<CString> names = NamesOf(kUiRows);
  return names;
}

namespace {

CStyleTable& SchematicDefault() {
  static CStyleTable table(nullptr, &GetSchematicStyleNames());
  return table;
}

CStyleTable& UiDefault() {
  static CStyleTable table(nullptr, &GetUiStyleNames());
  return table;
}

// What a product's UI lookups see: the tooltip colours alone.
const CStyleTable& ProductUiTable() {
  // Built on first use and without a fallback: ids other than these four have no value and read as
  // opaque black and 0.
  static const CStyleTable table = [] {
    CStyleTable t(nullptr, &GetUiStyleNames());
    t.SetEntry(UiStyleIds::ColorTooltipBackground, CStyleEntry::Colour(0xFFF0F0F0));
    t.SetEntry(UiStyleIds::ColorTooltipBorder, CStyleEntry::Colour(0xFF767676));
    t.SetEntry(UiStyleIds::ColorTooltipText, CStyleEntry::Colour(0xFF202020));
    t.SetEntry(UiStyleIds::ColorTooltipTitle, CStyleEntry::Colour(0xFF202020));
    return t;
  }();
  return table;
}

CString StyleName() { return g_styleName ? g_styleName() : CString("(default)"); }

CStyleTable& SchematicCurrent() {
  static CStyleTable current(&SchematicDefault(), &GetSchematicStyleNames());
  return current;
}

CStyleTable& UiCurrent() {
  static CStyleTable current(&UiDefault(), &GetUiStyleNames());
  return current;
}

// The built-in default into the default table, and the chosen style into the current one:
// "(default)" nothing, "(default_dark)" the built-in dark style, any other name the user's file.
template <size_t N>
void LoadStyles(CStyleTable& defaults, CStyleTable& current, const StyleRow (&rows)[N], int darkResource,
                const char* file) {
  // The defaults have to be filled before the current table loads, because parsing copies missing
  // values from them. For "(default)" the current table stays empty and lookups fall through.
  defaults.Clear();
  current.Clear();
  FillDefaults(defaults, rows);
  const CString name = StyleName();
  if (name == "(default_dark)")
    current.LoadResource(darkResource, "SETTING");
  else if (name != "(default)")
    current.LoadFile(wb::GetStyleFolder(name, file));
}

void LoadSchematicStyles() {
  // Set before loading, so a style lookup made while the style name is fetched does not start the
  // load again.
  g_schematicLoaded = true;
  LoadStyles(SchematicDefault(), SchematicCurrent(), kSchematicRows, 12003, "schematic.setting");
}

}  // namespace

const CStyleTable& GetDefaultSchematicStyleTable() {
  // Called for its effect: loading fills both tables of the pair.
  GetSchematicStyleTable();
  return SchematicDefault();
}

CStyleTable& GetSchematicStyleTable() {
  if (!g_schematicLoaded) LoadSchematicStyles();
  return SchematicCurrent();
}

const CStyleEntry& GetSchematicStyle(int id) {
  // A product draws its panels only: no style is loaded there.
  if (RunMode() != 0) return EmptyEntry();
  return GetSchematicStyleTable().Find(id);
}

CStyleTable& GetUiStyleTable() {
  if (!g_uiLoaded) LoadUiStyles();
  return UiCurrent();
}

void LoadUiStyles() {
  // Called directly, this reloads at once, even when the tables were loaded before.
  g_uiLoaded = true;
  LoadStyles(UiDefault(), UiCurrent(), kUiRows, 12002, "ui.setting");
}

const CStyleEntry& GetUiStyle(int id) {
  if (RunMode() != 0) return ProductUiTable().Find(id);
  return GetUiStyleTable().Find(id);
}

namespace wb {

void SetStyleSources(std::function<CString()> styleName, std::function<CString()> userDataFolder) {
  // Tables already loaded keep their content; new sources count from the next load on.
  g_styleName = std::move(styleName);
  g_userDataFolder = std::move(userDataFolder);
}

CString GetStyleFolder(const CString& styleName, const char* file) {
  const CString base = g_userDataFolder ? g_userDataFolder() : CString();
  return CString(base.str() + "/Styles/" + styleName.str() + "/" + file);
}

void ResetStyleTables() {
  // Just the flags are cleared. The old entries stay until the next load replaces them.
  g_schematicLoaded = false;
  g_uiLoaded = false;
}

}  // namespace wb
