// The shared string functions.
#include "util/StringUtils.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/HexDigit.h"

// ---------------------------------------------------------------------------------------------
// Splitting and joining

CString TakeToken(CString& text, const char* separator) {
  // A null or empty separator counts as not found, so the whole text becomes the token and the
  // loop of a caller that runs until the text is empty still ends.
  int pos = separator && *separator ? text.Find(separator) : -1;
  if (pos < 0) {
    CString token = text;
    text.Empty();
    return token;
  }
  CString token = text.Left(pos);
  text = text.Mid(pos + 1);
  return token;
}

void SplitAtFirst(const CString& text, const char* separator, CString& left, CString& right) {
  left = text;
  right.Empty();
  int pos = separator && *separator ? text.Find(separator) : -1;
  if (pos < 0) return;
  left = text.Left(pos);
  right = text.Mid(pos + 1);
}

void SplitString(const CString& text, std::vector<CString>& fields, const char* separator,
                 bool trimRightFirst, bool foldLineBreaks) {
  // Nothing is appended here, and whatever `fields` already holds stays.
  if (!separator || !*separator) return;
  CString copy = text;
  // This has to come before the folding: in "a\r\n" the line break would otherwise turn into a
  // separator and leave an empty field at the end.
  if (trimRightFirst) copy.TrimRight();
  // With "\r\n" as the separator, folding would merge blank lines, so it is left out and they
  // yield empty fields.
  if (foldLineBreaks && std::strcmp(separator, "\r\n") != 0) {
    // The longer pattern goes first: "a,\r\nb" becomes "a,b". Replacing the plain line breaks
    // first would give "a,,b" and an empty field in the middle.
    copy.Replace((CString(separator) + "\r\n").GetString(), separator);
    copy.Replace("\r\n", separator);
  }
  copy.Trim();
  if (copy.IsEmpty()) return;
  const int separatorLength = static_cast<int>(std::strlen(separator));
  int pos = 0;
  // The last field is pushed before the loop ends, even when it is empty: "a, b," gives "a", "b"
  // and "".
  for (;;) {
    int found = copy.Find(separator, pos);
    int end = found < 0 ? copy.GetLength() : found;
    CString field = copy.Mid(pos, end - pos);
    fields.push_back(field.Trim());
    if (found < 0) break;
    pos = found + separatorLength;
  }
}

std::vector<CString> CommaFields(const CString& text) {
  std::vector<CString> fields;
  SplitString(text, fields, ",", false, true);
  return fields;
}

void JoinStrings(const std::vector<CString>& parts, CString& out, const char* separator, bool skipEmpty) {
  // The flag, not the state of `out`, decides about the separator, so text already in `out` is
  // followed directly by the first part. Skipped parts leave no doubled separator: "a", "", "b"
  // give "a,b", or "a,,b" when empty parts are kept.
  bool first = true;
  for (const CString& part : parts) {
    if (skipEmpty && part.IsEmpty()) continue;
    if (!first) out += separator;
    out += part;
    first = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Tests and edits in place

bool StartsWith(const CString& text, const char* prefix) {
  // `starts_with` would accept every text for an empty prefix and cannot take a null one.
  if (!prefix || !*prefix) return false;
  return text.view().starts_with(prefix);
}

bool StartsWithNoCase(const CString& text, const char* prefix) {
  if (!prefix || !*prefix) return false;
  int length = static_cast<int>(std::strlen(prefix));
  return text.GetLength() >= length && text.Left(length).CompareNoCase(prefix) == 0;
}

void RemoveChars(CString& text, const char* chars) {
  if (!chars) return;
  std::string& s = text.str();
  // `strchr` also finds the terminator of the set, so without the test of `c` a null character
  // inside the text would be removed too.
  std::erase_if(s, [chars](char c) { return c && std::strchr(chars, c); });
}

bool EscapeControlChars(CString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.GetLength()));
  bool changed = false;
  for (char c : text.view()) {
    // The backslash is doubled so that the inverse can tell a written "\t" of two characters from
    // a real tab.
    const char* escape = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : nullptr;
    if (escape) {
      out += escape;
      changed = true;
    } else {
      out += c;
    }
  }
  if (changed) text = CString(std::move(out));
  return changed;
}

bool UnescapeControlChars(CString& text) {
  std::string_view in = text.view();
  std::string out;
  out.reserve(in.size());
  bool changed = false;
  // `in` looks into the text's own buffer, so the text may be replaced only after this loop. A
  // backslash in last place has no partner and is copied.
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\\' && i + 1 < in.size()) {
      char next = in[i + 1];
      char plain = next == '\\' ? '\\' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : 0;
      if (plain) {
        out += plain;
        // Stepping over the second character keeps it from opening another escape: two backslashes
        // and an "n" become one backslash and an "n", not a line feed.
        ++i;
        changed = true;
        continue;
      }
    }
    out += c;
  }
  if (changed) text = CString(std::move(out));
  return changed;
}

int RemoveMarkedSection(CString& text, const char* start, const char* end, bool keepEnd, int limit) {
  if (!start || !*start || !end || !*end) return 0;
  const int startLength = static_cast<int>(std::strlen(start));
  const int endLength = static_cast<int>(std::strlen(end));
  int removed = 0;
  // A negative limit never reaches zero, so the loop then runs until no start marker is left.
  while (limit != 0) {
    int from = text.Find(start);
    if (from < 0) break;
    int to = text.Find(end, from + startLength);
    if (to < 0)
      to = text.GetLength();
    else if (!keepEnd)
      to += endLength;
    text.Delete(from, to - from);
    ++removed;
    if (limit > 0) --limit;
  }
  return removed;
}

int RemoveMarkedSections(CString& text, const std::vector<wb::MarkedSection>& sections, int limit) {
  int total = 0;
  // The order of the entries matters, since an earlier one may delete text that holds the markers
  // of a later one. With a limit of 3 and two sections removed by the first entry, the next may
  // remove one.
  for (const wb::MarkedSection& section : sections) {
    if (limit == 0) break;
    int removed = RemoveMarkedSection(text, section.start, section.end, section.keepEnd, limit < 0 ? -1 : limit);
    total += removed;
    if (limit > 0) limit -= removed;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// Paths and GUIDs

CString AddTrailingBackslash(const CString& path) {
  // An empty path has no last character to look at below.
  if (path.IsEmpty()) return path;
  char last = path[path.GetLength() - 1];
  return last == '\\' || last == '/' ? path : path + '\\';
}

namespace {

// The caller guarantees that `pos + digits` lies within the text, and at most 16 digits fit the
// value. After a failure `value` holds just the digits read so far.
bool ParseHex(std::string_view text, size_t pos, size_t digits, std::uint64_t& value) {
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    char c = text[pos + i];
    int d = wb::HexDigitValue(c);
    if (d < 0) return false;
    value = value << 4 | static_cast<unsigned>(d);
  }
  return true;
}

}  // namespace

bool ParseGuid(const CString& text, GUID& guid) {
  guid = GUID{};
  std::string_view s = text.view();
  // The length is tested first because the fixed positions after it, and those passed to ParseHex,
  // rely on it.
  if (s.size() != 38 || s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    return false;
  // The parts are collected here so that a bad digit halfway leaves `guid` zeroed.
  GUID parsed{};
  std::uint64_t v;
  if (!ParseHex(s, 1, 8, v)) return false;
  parsed.Data1 = static_cast<DWORD>(v);
  if (!ParseHex(s, 10, 4, v)) return false;
  parsed.Data2 = static_cast<WORD>(v);
  if (!ParseHex(s, 15, 4, v)) return false;
  parsed.Data3 = static_cast<WORD>(v);
  // The first two bytes stand before the last dash at position 24, the other six after it, hence
  // the step from 22 to 25.
  static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ParseHex(s, kBytePos[i], 2, v)) return false;
    parsed.Data4[i] = static_cast<BYTE>(v);
  }
  guid = parsed;
  return true;
}

CString GuidToString(const GUID& g) {
  return FormatString("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                      g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

// ---------------------------------------------------------------------------------------------
// Code pages

CString ConvertCodePage(const CString& text, UINT sourceCodePage, UINT targetCodePage) {
  // Running out of memory in either conversion step leaves as CMemoryException, while a
  // CWin32Exception passes through and names the code page that failed.
  try {
    std::u16string wide;
    if (int error = wb::DecodeCodePage(sourceCodePage, text.view(), wide))
      throw CWin32Exception(error, FormatString("code page %u", sourceCodePage));
    std::string bytes;
    if (int error = wb::EncodeCodePage(targetCodePage, wide, bytes))
      throw CWin32Exception(error, FormatString("code page %u", targetCodePage));
    return CString(std::move(bytes));
  } catch (const std::bad_alloc&) {
    throw CMemoryException();
  }
}

CString ToUtf8(const char* text) {
  if (!text) return CString();
  // `char` may be signed, so bytes from 0x80 up are recognised by the cast. One of them is enough
  // to convert the whole text.
  for (const char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return ConvertCodePage(text, CP_ACP, CP_UTF8);
  return CString(text);
}

int LookupCodePage(const CString& name) {
  CString key = name;
  key.Trim();
  key.MakeLower();
  return wb::CodePageOfCharsetName(key.view());
}

namespace wb {

void LineAndColumn(std::string_view text, int offset, int& line, int& column) {
  line = 1;
  column = 1;
  for (int i = 0; i < offset && i < static_cast<int>(text.size()); ++i) {
    if (text[static_cast<size_t>(i)] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

}  // namespace wb
