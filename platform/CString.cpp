// CString members and the locale-independent formatter under FormatString.
#include "platform/CString.h"

#include <clocale>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "platform/Resources.h"

namespace {

// Formats printf-style text under a fixed "C" locale and supplies the searching, cutting, trimming
// and raw-buffer members of CString, which all work on the one std::string m_s. Formatting ends in
// AppendFormatted, which scans the format first: if no pointer or e/g conversion is in it, the
// whole text goes to vsnprintf, otherwise ParseField and AppendConversion work through it piece by
// piece from one argument list. Out-of-range positions are clamped, ignored or answered with -1.
// After GetBuffer has grown the text, ReleaseBuffer must run before the length means anything
// again.
bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The cast to unsigned char matters for bytes from 0x80 up: as a negative char they would be
// outside the range std::tolower accepts.
char Lower(char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); }
char Upper(char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); }

// The "C" locale, made once; uselocale switches only the calling thread.
locale_t ClassicLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// Appends to out. Texts up to 255 characters come from the stack buffer; a longer one is formatted
// again at its exact size. The list is copied for each pass because vsnprintf uses it up. A
// negative result (format error) leaves out unchanged.
void AppendVPrintf(std::string& out, const char* format, va_list args) {
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    size_t at = out.size();
    // The extra byte is for the terminating zero: for n = 300 the string grows by 301, and the
    // last resize takes the zero off again.
    out.resize(at + static_cast<size_t>(n) + 1);
    va_copy(copy, args);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, copy);
    va_end(copy);
    out.resize(at + static_cast<size_t>(n));
  }
}

void AppendPrintf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendVPrintf(out, format, args);
  va_end(args);
}

// One conversion of a format text: %[flags][width][.precision][length]conversion.
struct FormatField {
  std::string flags;
  // For width and precision -1 means "not given", which differs from 0: "%.0f" asks for no
  // decimals, "%f" for the default six.
  int width = -1;
  int precision = -1;
  char length[3] = {};  // "", "h", "hh", "l", "ll", "L", "z", "j", "t", or "ll" for I64
  char conversion = 0;
  const char* end = nullptr;  // just after the conversion character
};

// Parses the conversion at p (just after '%'); star widths and precisions are taken from args.
bool ParseField(const char* p, va_list* args, FormatField& field) {
  while (*p && std::strchr("-+ #0", *p)) field.flags += *p++;
  if (*p == '*') {
    field.width = va_arg(*args, int);
    // printf's rule for a negative star width: -6 means left-aligned in 6 columns.
    if (field.width < 0) { field.flags += '-'; field.width = -field.width; }
    ++p;
  } else {
    // A leading zero has already been taken as a flag, so "%08X" gives flags "0" and width 8.
    // Without digits the width stays -1.
    for (field.width = *p >= '0' && *p <= '9' ? 0 : -1; *p >= '0' && *p <= '9'; ++p) field.width = field.width * 10 + (*p - '0');
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      // A negative star precision is kept as it is; the later tests for >= 0 drop it, so it counts
      // as not given.
      field.precision = va_arg(*args, int);
      ++p;
    } else {
      // A dot without digits means precision 0.
      for (field.precision = 0; *p >= '0' && *p <= '9'; ++p) field.precision = field.precision * 10 + (*p - '0');
    }
  }
  // Length modifiers, with the Windows forms I64 and I32 (I alone is pointer-sized).
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') { std::strcpy(field.length, "ll"); p += 3; }
  else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') { p += 3; }
  else if (p[0] == 'I') { std::strcpy(field.length, "z"); ++p; }
  else if ((p[0] == 'h' || p[0] == 'l') && p[1] == p[0]) { field.length[0] = field.length[1] = p[0]; p += 2; }
  else if (*p && std::strchr("hlLzjt", *p)) { field.length[0] = *p++; }
  // The text ended before a conversion letter, as in "50%" or "%5". The caller then has no
  // field.end to go on from.
  if (!*p) return false;
  field.conversion = *p;
  field.end = p + 1;
  return true;
}

// Fills piece up to the width and appends it; a longer piece is never cut. The '-' flag wins over
// '0'. Zeros go in behind a sign: "-1.5e+004" at width 12 with '0' becomes "-0001.5e+004".
void Pad(std::string& out, std::string piece, const FormatField& field, bool zeroPadAllowed) {
  if (field.width > 0 && piece.size() < static_cast<size_t>(field.width)) {
    size_t fill = static_cast<size_t>(field.width) - piece.size();
    if (field.flags.find('-') != std::string::npos) {
      piece.append(fill, ' ');
    } else if (zeroPadAllowed && field.flags.find('0') != std::string::npos) {
      size_t at = (!piece.empty() && std::strchr("+- ", piece[0])) ? 1 : 0;
      piece.insert(at, fill, '0');
    } else {
      piece.insert(0, fill, ' ');
    }
  }
  out += piece;
}

// The exponent of a "%e", "%E", "%g" or "%G" text widened to the three digits at least that the
// Windows C runtime writes ("1.5e+04" becomes "1.5e+004"); a text without an exponent (a plain
// "%g" number, infinity, NaN) is left alone.
void WidenExponent(std::string& piece) {
  const size_t e = piece.find_first_of("eE");
  if (e == std::string::npos || e + 1 >= piece.size() || (piece[e + 1] != '+' && piece[e + 1] != '-')) return;
  // e + 2 is the first digit after the sign. In "1e-05" e is 1, which leaves 2 digits, so one zero
  // goes in at index 3: "1e-005". An exponent such as "e+100" has three already.
  const size_t digits = piece.size() - (e + 2);
  if (digits < 3) piece.insert(e + 2, 3 - digits, '0');
}

// Formats one conversion whose text differs between the C runtimes, the Windows way: pointers
// (texts such as "Assembler Exception at 0x%p") and the exponents of floating-point numbers.
void AppendConversion(std::string& out, const FormatField& field, va_list* args) {
  std::string piece;
  switch (field.conversion) {
    case 'p': {
      // Windows prints a pointer as 16 upper-case hexadecimal digits, without "0x".
      AppendPrintf(piece, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(*args, void*))));
      // Zero padding is refused, so a wider field gets spaces: "%20p" puts four in front of the 16
      // digits.
      Pad(out, piece, field, false);
      return;
    }
    case 'e': case 'E': case 'g': case 'G': {
      // Formatted without its width, widened, then padded to the width: the width counts the
      // widened text, as it does on Windows.
      std::string fmt = "%";
      // '-' and '0' only concern padding, which Pad does after the widening; '+', space and '#'
      // change the number's own text and are passed on.
      for (char flag : field.flags)
        if (flag != '-' && flag != '0') fmt += flag;
      if (field.precision >= 0) fmt += "." + std::to_string(field.precision);
      double value = 0.0;
      // The argument must be read with the type the caller passed, as long double and double are
      // handed over differently.
      if (std::string_view(field.length) == "L") {
        const long double wide = va_arg(*args, long double);
        fmt += 'L';
        fmt += field.conversion;
        AppendPrintf(piece, fmt.c_str(), wide);
        value = static_cast<double>(wide);
      } else {
        value = va_arg(*args, double);
        fmt += field.conversion;
        AppendPrintf(piece, fmt.c_str(), value);
      }
      WidenExponent(piece);
      // Infinity minus itself is NaN and NaN never equals itself, so both fail this test and are
      // padded with spaces.
      Pad(out, piece, field, value == value && value - value == 0.0);  // zeros pad finite numbers only
      return;
    }
    default:
      return;
  }
}

bool NeedsOwnConversion(char c) { return c == 'p' || c == 'e' || c == 'E' || c == 'g' || c == 'G'; }

// vsnprintf in the "C" locale, with the Windows text for pointers and exponents. Formats without
// "%p", "%e" or "%g" go to vsnprintf in one call.
void AppendFormatted(std::string& out, const char* format, va_list args) {
  if (!format) return;
  // The early return and the end of the function both put the previous locale back; a new return
  // in between has to do the same.
  locale_t previous = uselocale(ClassicLocale());
  bool special = false;
  {
    va_list probe;
    va_copy(probe, args);
    for (const char* p = std::strchr(format, '%'); p && !special; p = std::strchr(p, '%')) {
      // "%%" is a literal percent sign and takes no argument; skipping both characters keeps the
      // second from being read as the start of a conversion.
      if (p[1] == '%') { p += 2; continue; }
      FormatField field;
      // Star arguments are read only to skip them; the real pass reads its own copy.
      if (!ParseField(p + 1, &probe, field)) break;
      // One such conversion is enough to send the whole format through the slower pass below.
      special = NeedsOwnConversion(field.conversion);
      p = field.end;
    }
    va_end(probe);
  }
  if (!special) {
    AppendVPrintf(out, format, args);
    uselocale(previous);
    return;
  }

  // A local list whose address can be handed on: ParseField, AppendConversion and the switch below
  // all take from it, so each conversion must consume exactly its own argument or the later ones
  // shift.
  va_list ap;
  va_copy(ap, args);
  const char* p = format;
  while (*p) {
    const char* percent = std::strchr(p, '%');
    if (!percent) { out += p; break; }
    out.append(p, static_cast<size_t>(percent - p));
    if (percent[1] == '%') { out += '%'; p = percent + 2; continue; }
    FormatField field;
    // An unfinished conversion at the end is copied as plain text.
    if (!ParseField(percent + 1, &ap, field)) { out += percent; break; }
    p = field.end;
    if (NeedsOwnConversion(field.conversion)) {
      AppendConversion(out, field, &ap);
      continue;
    }
    // Any other conversion: rebuild it with resolved star values and take its argument by type.
    std::string fmt = "%" + field.flags;
    // Star values become digits here, so "%-*d" called with 6 is rebuilt as "%-6d", and "%I64d" as
    // "%lld".
    if (field.width >= 0) fmt += std::to_string(field.width);
    if (field.precision >= 0) fmt += "." + std::to_string(field.precision);
    fmt += field.length;
    fmt += field.conversion;
    const std::string_view len(field.length);
    switch (field.conversion) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
        // The type read follows the length modifier. Types shorter than int arrive promoted to
        // int, so "h" and "hh" fall to the last branch, and the modifier kept in fmt narrows the
        // value.
        if (len == "ll" || len == "j") AppendPrintf(out, fmt.c_str(), va_arg(ap, long long));
        else if (len == "l" || len == "z" || len == "t") AppendPrintf(out, fmt.c_str(), va_arg(ap, long));
        else AppendPrintf(out, fmt.c_str(), va_arg(ap, int));
        break;
      case 'f': case 'F': case 'a': case 'A':
        if (len == "L") AppendPrintf(out, fmt.c_str(), va_arg(ap, long double));
        else AppendPrintf(out, fmt.c_str(), va_arg(ap, double));
        break;
      case 's': {
        const char* text = va_arg(ap, const char*);
        AppendPrintf(out, fmt.c_str(), text ? text : "(null)");
        break;
      }
      case 'n':
        (void)va_arg(ap, void*);  // never written: a format text must not write memory
        break;
      default:
        // An unknown letter is written out as text and takes no argument.
        out += fmt;
        break;
    }
  }
  va_end(ap);
  uselocale(previous);
}

}  // namespace

CString FormatStringV(const char* format, va_list args) {
  std::string s;
  AppendFormatted(s, format, args);
  return CString(std::move(s));
}

CString FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  CString s = FormatStringV(format, args);
  va_end(args);
  return s;
}

// The text is built aside and moved in last, so an argument may point into this string, as in
// s.Format("%s!", s.GetString()).
void CString::FormatV(const char* format, va_list args) {
  std::string s;
  AppendFormatted(s, format, args);
  m_s = std::move(s);
}

void CString::AppendFormatV(const char* format, va_list args) { AppendFormatted(m_s, format, args); }

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

bool CString::LoadString(UINT id) {
  *this = wb::LoadStringResource(id);
  // A resource whose text is empty also answers false, and the former content is replaced either
  // way.
  return !IsEmpty();
}

int CString::Insert(int index, const char* s) {
  // A negative index inserts at the front, one past the end appends.
  index = std::clamp(index, 0, GetLength());
  m_s.insert(static_cast<size_t>(index), s ? s : "");
  return GetLength();
}

int CString::Insert(int index, char ch) {
  index = std::clamp(index, 0, GetLength());
  m_s.insert(m_s.begin() + index, ch);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  // A count past the end is cut by erase: Delete(1, 99) on "abc" leaves "a".
  if (count > 0 && index < GetLength()) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

// Goes left to right and resumes behind each hit, so inserted text is not searched again: "aa" to
// "a" in "aaa" gives "aa" with count 1. m_s stays untouched until the end, so both arguments may
// point into it. An empty search text returns 0, as it would match everywhere.
int CString::Replace(const char* oldText, const char* newText) {
  if (!oldText || !*oldText) return 0;
  std::string_view from(oldText);
  std::string_view to(newText ? newText : "");
  std::string out;
  int count = 0;
  size_t pos = 0;
  for (size_t hit; (hit = m_s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(m_s, pos, hit - pos);
    out.append(to);
    ++count;
  }
  if (count) {
    out.append(m_s, pos, std::string::npos);
    m_s = std::move(out);
  }
  return count;
}

int CString::Replace(char oldCh, char newCh) {
  int count = 0;
  for (char& c : m_s)
    if (c == oldCh) { c = newCh; ++count; }
  return count;
}

int CString::Remove(char ch) {
  size_t before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return static_cast<int>(before - m_s.size());
}

// Stops at the first zero byte, whereas operator== on two CStrings compares the full lengths.
int CString::Compare(const char* s) const { return std::strcmp(m_s.c_str(), s ? s : ""); }

int CString::CompareNoCase(const char* s) const {
  const char* a = m_s.c_str();
  const char* b = s ? s : "";
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(Lower(*a)), cb = static_cast<unsigned char>(Lower(*b));
    // Unequal bytes end the loop, and so does a zero in both. The result's sign gives the order;
    // its size is just the byte difference.
    if (ca != cb || !ca) return ca - cb;
  }
}

int CString::Find(const char* sub, int start) const {
  // A start equal to the length is allowed here, since an empty sub is found there; the search for
  // a single character refuses it.
  if (start < 0 || start > GetLength() || !sub) return -1;
  size_t hit = m_s.find(sub, static_cast<size_t>(start));
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t hit = m_s.find(ch, static_cast<size_t>(start));
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char ch) const {
  size_t hit = m_s.rfind(ch);
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(const char* chars) const {
  size_t hit = m_s.find_first_of(chars ? chars : "");
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_s.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  // Clamped after first, so the piece never runs past the end: Mid(3, 10) on "hello" gives "lo".
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const char* chars) const {
  // If every character belongs to the set, n is npos and substr returns the whole string.
  size_t n = m_s.find_first_not_of(chars ? chars : "");
  return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(const char* chars) const {
  size_t n = m_s.find_first_of(chars ? chars : "");
  return CString(m_s.substr(0, n));
}

// Runs of delimiters are skipped, so no empty tokens come out. With "a,,b" and ",", pos 0 gives
// "a" and pos 2, then "b" and pos 4; the next call returns empty with pos -1. Loop until pos is
// -1, as the last token still leaves it non-negative.
CString CString::Tokenize(const char* delimiters, int& pos) const {
  if (pos < 0 || pos >= GetLength()) { pos = -1; return CString(); }
  std::string_view delims(delimiters ? delimiters : "");
  size_t begin = m_s.find_first_not_of(delims, static_cast<size_t>(pos));
  if (begin == std::string::npos) { pos = -1; return CString(); }
  size_t end = m_s.find_first_of(delims, begin);
  if (end == std::string::npos) end = m_s.size();
  pos = static_cast<int>(end + (end < m_s.size() ? 1 : 0));
  return CString(m_s.substr(begin, end - begin));
}

CString& CString::MakeUpper() { for (char& c : m_s) c = Upper(c); return *this; }
CString& CString::MakeLower() { for (char& c : m_s) c = Lower(c); return *this; }
CString& CString::MakeReverse() { std::reverse(m_s.begin(), m_s.end()); return *this; }

CString& CString::TrimLeft() {
  size_t n = 0;
  while (n < m_s.size() && IsSpace(m_s[n])) ++n;
  m_s.erase(0, n);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_s.size();
  while (n > 0 && IsSpace(m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

CString& CString::TrimLeft(const char* chars) {
  // When nothing but trimmed characters is found the search gives npos, and min turns that into
  // the full length. An empty set trims nothing.
  m_s.erase(0, std::min(m_s.size(), m_s.find_first_not_of(chars ? chars : "")));
  return *this;
}

CString& CString::TrimRight(const char* chars) {
  size_t last = m_s.find_last_not_of(chars ? chars : "");
  m_s.resize(last == std::string::npos ? 0 : last + 1);
  return *this;
}

CString& CString::TrimLeft(char ch) { const char s[2] = {ch, 0}; return TrimLeft(s); }
CString& CString::TrimRight(char ch) { const char s[2] = {ch, 0}; return TrimRight(s); }
// Trimming the right end first leaves fewer bytes to move when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }

char* CString::GetBuffer(int minLength) {
  // Grows with zero bytes and never shrinks. Until ReleaseBuffer, GetLength counts the added bytes
  // too.
  if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength));
  return m_s.data();
}

char* CString::GetBufferSetLength(int length) {
  m_s.resize(static_cast<size_t>(length > 0 ? length : 0));
  return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) newLength = static_cast<int>(std::strlen(m_s.c_str()));
  // Can only shorten: a newLength above the current length is cut to it.
  m_s.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}
