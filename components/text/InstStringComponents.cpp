// The string components: find, replace, override, split, substring, special characters and the
// code-page conversion.
#include "components/text/InstStringComponents.h"

#include <cstdlib>
#include <string>

#include "platform/Exceptions.h"
#include "util/StringUtils.h"

// Byte-wise text operations that keep no state: each pull reads its inputs again and returns a new
// text or position. Out-of-range positions and empty inputs are sorted out before the std::string
// calls, because substr throws when it starts beyond the end and an empty search text matches
// everywhere. The code-page conversion also turns a CException into an empty answer.
int CInstStringFind::R2L_GetInt(DWORD triggerId, WORD) {
  CString search = InString(1, triggerId);
  if (search.IsEmpty()) return -1;
  CString text = InString(0, triggerId);
  if (!InBool(2, triggerId)) {
    text.MakeUpper();
    search.MakeUpper();
  }
  // Both searches return the start of the match counted from the front: the last "ab" in "abcab"
  // is at 3.
  const size_t at = InBool(3, triggerId) ? text.str().rfind(search.str()) : text.str().find(search.str());
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CInstStringReplace::R2L_GetString(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  if (text.IsEmpty()) return text;
  const CString search = InString(1, triggerId);
  // An empty search text would be found at start again and again without moving it, so the loop
  // below would not end.
  if (search.IsEmpty()) return text;
  const CString replacement = InString(2, triggerId);
  if (replacement == search) return text;
  const bool firstOnly = InBool(3, triggerId);
  const std::string& from = text.str();
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t at = from.find(search.str(), start);
    if (at == std::string::npos) break;
    out.append(from, start, at - start);
    out += replacement.str();
    // The search goes on behind the match in the source, so inserted text is never searched
    // itself: "aaa" with "aa" replaced by "b" gives "ba".
    start = at + search.str().size();
    if (firstOnly) break;
  }
  // Adds what follows the last match, or the whole text when nothing matched, as start is then
  // still 0.
  out.append(from, start, std::string::npos);
  return CString(std::move(out));
}

CString CInstStringOverride::R2L_GetString(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  const int position = InInt(1, triggerId);
  const int n = text.GetLength();
  if (position < 0 || position >= n) return text;
  const CString fresh = InString(2, triggerId);
  std::string out = text.str().substr(0, static_cast<size_t>(position)) + fresh.str();
  const size_t after = static_cast<size_t>(position) + fresh.str().size();
  // Writing "XYZ" at 1 over "abcdef" gives "aXYZ" and then "ef" from here. At 4 the new text
  // passes the end, so nothing is left to add.
  if (after < text.str().size()) out += text.str().substr(after);
  // Cuts off what ran past the end: "abcdXYZ" becomes "abcdXY", the length of the original.
  out.resize(static_cast<size_t>(n));
  return CString(std::move(out));
}

CString CInstStringSplit::R2L_GetString(DWORD triggerId, WORD outIndex) {
  const CString text = InString(0, triggerId);
  const int position = InInt(1, triggerId);
  const int n = text.GetLength();
  // Both outputs clamp the position the same way, so together they give the whole text: "hello" at
  // 2 is "he" and "llo", at 9 "hello" and nothing, at -1 nothing and "hello".
  if (outIndex == 0) return position <= 0 ? CString() : text.Left(position < n ? position : n);
  const int from = position > 0 ? position : 0;
  return from < n ? text.Mid(from) : CString();
}

CString CInstStringSubStr::R2L_GetString(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  const int start = InInt(1, triggerId);
  const int count = InInt(2, triggerId);
  const int n = text.GetLength();
  if (start < 0 || start >= n || count <= 0) return CString();
  // substr itself stops at the end of the text, so a large count needs no clamping and start +
  // count is not computed in int, where it could overflow.
  return CString(text.str().substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

CString CInstStringSpecialCharacters::R2L_GetString(DWORD triggerId, WORD) {
  switch (InInt(0, triggerId)) {
    case 1: return CString("\n");
    case 2: return CString("\r");
    case 3: return CString("\t");
    default: return CString("\r\n");
  }
}

namespace {

// A code page from a charset name or a number: empty gives 0 (the ANSI code page), a known name
// its code page, anything else its leading decimal digits (0 without any).
UINT CodePageOf(CString text) {
  text.Trim();
  if (text.IsEmpty()) return 0;
  const int known = LookupCodePage(text);
  // 0 counts as a found code page; only a negative answer falls through to the number.
  if (known >= 0) return static_cast<UINT>(known);
  return static_cast<UINT>(std::strtoul(text.GetString(), nullptr, 10));
}

}  // namespace

CString CInstStringCharset::R2L_GetString(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  if (text.IsEmpty()) return CString();
  const UINT from = CodePageOf(InString(1, triggerId));
  const UINT to = CodePageOf(InString(2, triggerId));
  // Compares the resolved numbers, so two spellings of one code page, or two empty names, also
  // give the empty text.
  if (from == to) return CString();
  try {
    return ConvertCodePage(text, from, to);
  } catch (const CException&) {
    return CString();  // a code page that cannot be converted: nothing to show
  }
}
