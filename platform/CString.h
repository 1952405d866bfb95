// CString: the system's ANSI string (bytes, normally Windows-1252), a value type over
// std::string with the members the component code uses. Positions and lengths are ints, and a
// search that finds nothing answers -1, as the code written against it expects.
//
// FormatString is the one printf-style formatting entry of the system: "C" locale whatever the
// process locale is ("%g" never gives "0,5"), and the Windows runtime's text where runtimes differ
// (exponents of three digits or more, "1e-005"; "%p" as 16 upper-case hexadecimal digits).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : m_s(text ? text : "") {}
  CString(const char* text, int length) : m_s(text, static_cast<size_t>(length)) {}
  CString(char ch, int repeat = 1) : m_s(static_cast<size_t>(repeat > 0 ? repeat : 0), ch) {}
  CString(std::string s) : m_s(std::move(s)) {}
  CString(std::string_view s) : m_s(s) {}

  // --- size and access ---
  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  const char* GetString() const { return m_s.c_str(); }
  operator const char*() const { return m_s.c_str(); }
  char GetAt(int i) const { return m_s.at(static_cast<size_t>(i)); }
  void SetAt(int i, char ch) { m_s.at(static_cast<size_t>(i)) = ch; }
  char operator[](int i) const { return GetAt(i); }
  const std::string& str() const { return m_s; }
  std::string& str() { return m_s; }
  std::string_view view() const { return m_s; }

  // --- building ---
  CString& operator=(const char* text) { m_s = text ? text : ""; return *this; }
  CString& operator=(char ch) { m_s.assign(1, ch); return *this; }
  CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
  CString& operator+=(const char* s) { if (s) m_s += s; return *this; }
  CString& operator+=(char ch) { m_s += ch; return *this; }
  void Append(const char* s, int length) { m_s.append(s, static_cast<size_t>(length)); }
  void AppendChar(char ch) { m_s += ch; }
  int Insert(int index, const char* s);
  int Insert(int index, char ch);
  int Delete(int index, int count = 1);
  int Replace(const char* oldText, const char* newText);
  int Replace(char oldCh, char newCh);
  int Remove(char ch);
  void Truncate(int length) { if (length >= 0 && length < GetLength()) m_s.resize(static_cast<size_t>(length)); }

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  void AppendFormatV(const char* format, va_list args);

  // Text of the string resource with that id; empty (and false) when there is none.
  bool LoadString(UINT id);

  // --- comparing and searching ---
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;
  int Find(const char* sub, int start = 0) const;
  int Find(char ch, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* chars) const;

  // --- pieces ---
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString SpanIncluding(const char* chars) const;
  CString SpanExcluding(const char* chars) const;
  // The next token at or after pos, separated by any of the delimiters; pos is -1 at the end.
  CString Tokenize(const char* delimiters, int& pos) const;

  // --- in-place edits (return *this like the original) ---
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(char ch);
  CString& Trim(const char* chars);
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(const char* chars);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(const char* chars);

  // --- raw buffer ---
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  // Ends the raw access: with -1 the text ends at its first zero byte.
  void ReleaseBuffer(int newLength = -1);

  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
  friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
  friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
  friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

 private:
  std::string m_s;
};

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};

// printf-style formatting into a new string, in the "C" locale.
CString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString FormatStringV(const char* format, va_list args);
