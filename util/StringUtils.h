// The string functions the whole system shares, on ANSI strings (CString): splitting and
// joining at separators, prefix tests, character removal, escaping of control characters,
// removal of marked sections (comments), path and GUID texts, and code-page conversion with the
// table of charset names. FormatString, the one printf-style entry, lives with CString.
//
// Separators and markers are compared as exact, case-sensitive substrings and must not be
// empty (an empty one splits or removes nothing).
#pragma once

#include <string_view>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

// --- splitting and joining ---

// Cuts the token before the first separator off the text; the text keeps what follows. Without
// a separator the token is the whole text and the text becomes empty.
CString TakeToken(CString& text, const char* separator);
// left = the part before the first separator, right = what follows it; without one, left is
// the whole text and right is empty.
void SplitAtFirst(const CString& text, const char* separator, CString& left, CString& right);
// Appends the fields of the text, each trimmed of white space, to `fields` (not cleared). With
// `foldLineBreaks`, "\r\n" separates fields too and a separator at a line end makes no empty
// field; a text of only white space gives nothing.
void SplitString(const CString& text, std::vector<CString>& fields, const char* separator,
                 bool trimRightFirst, bool foldLineBreaks);
// The text's comma-separated fields, each trimmed, with line breaks folded as above: the lists
// that settings and device inputs take.
std::vector<CString> CommaFields(const CString& text);
// Appends the parts to `out` (not cleared) with the separator between them.
void JoinStrings(const std::vector<CString>& parts, CString& out, const char* separator, bool skipEmpty);

// --- tests and edits in place ---

// False for an empty prefix.
bool StartsWith(const CString& text, const char* prefix);
bool StartsWithNoCase(const CString& text, const char* prefix);
// Removes every character of the set from the text.
void RemoveChars(CString& text, const char* chars);
// Backslash, tab, carriage return and line feed become "\\", "\t", "\r" and "\n". Answers
// whether anything changed.
bool EscapeControlChars(CString& text);
// The inverse of EscapeControlChars in one left-to-right pass: "\\", "\t", "\r" and "\n" become
// a backslash, tab, carriage return and line feed; a backslash before any other character stays
// as it is. Answers whether anything changed.
bool UnescapeControlChars(CString& text);

namespace wb {
// Line and column (both counted from 1) of a byte offset into a text; an offset past the end
// gives the position after the last character.
void LineAndColumn(std::string_view text, int offset, int& line, int& column);

struct MarkedSection {
  const char* start;
  const char* end;
  bool keepEnd;  // the end marker stays in the text (line comments keep their line break)
};
}  // namespace wb

// Removes sections from a start marker up to and including the end marker (up to the end of
// the text when the end marker is missing), at most `limit` of them (negative: all). Answers
// the number removed.
int RemoveMarkedSection(CString& text, const char* start, const char* end, bool keepEnd, int limit);
// Each entry in turn; a positive limit is shared by the entries. Answers the number removed.
int RemoveMarkedSections(CString& text, const std::vector<wb::MarkedSection>& sections, int limit);

// --- paths and GUIDs ---

// A backslash appended unless the path is empty or ends in a backslash or slash.
CString AddTrailingBackslash(const CString& path);
// The braced 38-character form; on failure the GUID is zeroed and the answer is false.
bool ParseGuid(const CString& text, GUID& guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
CString GuidToString(const GUID& guid);

// --- code pages ---

// The text converted from one code page to another through UTF-16. A code page that cannot be
// converted raises CWin32Exception with the error code; memory exhaustion CMemoryException.
CString ConvertCodePage(const CString& text, UINT sourceCodePage, UINT targetCodePage);
// The ANSI text as UTF-8 (unchanged when it is plain ASCII; empty for null).
CString ToUtf8(const char* text);
// The code page of a charset name (trimmed, any case), or -1.
int LookupCodePage(const CString& name);
