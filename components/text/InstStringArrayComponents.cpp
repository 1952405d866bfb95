// The string-array components.
#include "components/text/InstStringArrayComponents.h"

#include <algorithm>
#include <string>

#include "util/StringUtils.h"

// Each method pulls its inputs with the caller's trigger id and computes its answer afresh. The
// array answers are built in member arrays and returned by address, so the next pull of the same
// output overwrites what an earlier caller still holds, while the joined texts are returned by
// value. Without an input array the search gives -1, the split null and the joins an empty text.
int CInstStringArrayFind::R2L_GetInt(DWORD triggerId, WORD) {
  const wb::StringArray* array = InStringArray(0, triggerId);
  CString search = InString(1, triggerId);
  const bool caseSensitive = InBool(2, triggerId);
  const bool fromEnd = InBool(3, triggerId);
  if (!array) return -1;
  if (!caseSensitive) search.MakeUpper();
  const auto equal = [&](const CString& element) {
    if (caseSensitive) return element == search;
    CString upper = element;
    upper.MakeUpper();
    return upper == search;
  };
  const int n = static_cast<int>(array->size());
  for (int k = 0; k < n; ++k) {
    // k counts steps and i is the real index, so a search from the end still returns a position
    // counted from the front: with n = 3 it tries 2, 1, 0.
    const int i = fromEnd ? n - 1 - k : k;
    if (equal((*array)[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

wb::StringArray* CInstStringArraySplit::R2L_GetStringArray(DWORD triggerId, WORD outIndex) {
  const wb::StringArray* array = InStringArray(0, triggerId);
  const int n = InInt(1, triggerId);
  if (!array) return nullptr;
  const wb::StringArray copy = *array;  // the input's list may be ours to read only until the next pull
  const int c = static_cast<int>(copy.size());
  if (outIndex == 0) {
    m_head.clear();
    // An n of 0 or less leaves the head empty and min stops at the end of the array, so no
    // iterator leaves the copy.
    if (n > 0) m_head.assign(copy.begin(), copy.begin() + std::min(n, c));
    return &m_head;
  }
  m_tail.clear();
  // A negative n counts as 0 and puts the whole array in the tail; with n = 5 and 3 elements the
  // tail stays empty.
  const int m = std::max(n, 0);
  if (m < c) m_tail.assign(copy.begin() + m, copy.end());
  return &m_tail;
}

CString CInstStringArrayToString::R2L_GetString(DWORD triggerId, WORD) {
  const wb::StringArray* array = InStringArray(0, triggerId);
  CString out;
  if (array)
    for (const CString& element : *array) out += element;
  return out;
}

CString CInstStringArrayToString2::R2L_GetString(DWORD triggerId, WORD) {
  const wb::StringArray* array = InStringArray(0, triggerId);
  if (!array) return CString();
  const wb::StringArray copy = *array;
  const CString separator = InString(1, triggerId);
  CString out;
  JoinStrings(copy, out, separator.GetString(), true);
  return out;
}

wb::StringArray* CInstStringToStringArray::R2L_GetStringArray(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  m_result.clear();
  // One element per byte, so a multi-byte character is spread over several elements.
  for (char c : text.str()) m_result.emplace_back(c);
  return &m_result;
}

wb::StringArray* CInstStringToStringArray2::R2L_GetStringArray(DWORD triggerId, WORD) {
  m_result.clear();
  const CString text = InString(0, triggerId);
  const CString separator = InString(1, triggerId);
  const int maxLength = InInt(2, triggerId);
  wb::StringArray tokens;
  // An empty separator must not reach the loop below: it would match at start without advancing,
  // and the loop would never end. The text becomes one untrimmed token instead.
  if (separator.IsEmpty()) {
    tokens.push_back(text);
  } else if (!text.IsEmpty()) {
    const std::string& s = text.str();
    const std::string& sep = separator.str();
    std::vector<std::string> raw;
    size_t start = 0;
    for (;;) {
      const size_t at = s.find(sep, start);
      if (at == std::string::npos) {
        raw.push_back(s.substr(start));
        break;
      }
      raw.push_back(s.substr(start, at - start));
      start = at + sep.size();
    }
    for (size_t k = 0; k < raw.size(); ++k) {
      // Only an empty piece at either end is dropped: ",a,,b," at "," gives "a", "", "b". The test
      // comes before the trim, so a blank piece at an end stays as an empty token.
      if (raw[k].empty() && (k == 0 || k + 1 == raw.size())) continue;
      CString token(raw[k]);
      token.Trim();
      tokens.push_back(token);
    }
  }
  for (const CString& token : tokens) {
    const int length = token.GetLength();
    if (maxLength <= 0 || maxLength >= length) {
      m_result.push_back(token);
      continue;
    }
    // "abcdefg" with a maximum of 3 gives "abc", "def", "g".
    for (int at = 0; at < length; at += maxLength) m_result.push_back(token.Mid(at, maxLength));
  }
  return &m_result;
}
