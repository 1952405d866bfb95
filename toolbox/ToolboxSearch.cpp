/*
 * Cuts a search text into words and rates an item's names against them. ScoreSearch takes the
 * words in order, looks for each in the name it is currently searching and adds up what WordValue
 * gives for the place found. The order of the words therefore matters, both for their weight and
 * for which name is searched.
 */
#include "toolbox/ToolboxSearch.h"

#include <algorithm>
#include <string_view>

namespace wb::toolbox {

std::vector<CString> SplitSearchWords(const CString& text) {
  static const std::string_view kSeparators[] = {"\t", " ", ";", ",", "\r\n", "\n"};
  std::vector<CString> words;
  const std::string s = text.str();
  size_t start = 0;
  int previous = -1;  // the separator that ended the previous piece
  while (start <= s.size()) {
    size_t best = std::string::npos;
    int which = -1;
    for (int k = 0; k < 6; ++k) {
      const size_t at = s.find(kSeparators[k], start);
      // CR LF starts one character before its LF, so the earliest hit takes the pair as one
      // separator. npos is the largest size_t and never wins.
      if (at < best) {
        best = at;
        which = k;
      }
    }
    if (best == std::string::npos) break;
    CString piece(s.substr(start, best - start));
    piece.Trim();
    // A separator at the very start gives nothing.
    if (!piece.IsEmpty() || (best > 0 && which == previous)) words.push_back(piece);
    previous = which;
    start = best + kSeparators[which].size();
  }
  if (start < s.size()) {
    CString rest(s.substr(start));
    rest.Trim();
    if (!rest.IsEmpty()) words.push_back(rest);
  }
  return words;
}

namespace {

// The value of a word found at v in the name (pass 0 the display name, 1 the kind name).
int WordValue(const std::string& name, const std::string& word, size_t v, int pass) {
  int u = 0;
  if (v == 0) {
    u = 1;
    if (word.size() == name.size()) u += pass == 0 ? 100000 : 10;
  } else if (name[v - 1] == ' ') {
    u = 1;
  }
  const size_t end = v + word.size();
  if (end == name.size() || name[end] == ' ') u += 1;
  if (v == 0) {
    u += 81;
  } else {
    int spaces = 0;
    for (size_t i = 1; i < v && spaces < 4; ++i)
      if (name[i] == ' ') ++spaces;
    // In "dc motor", "motor" at 3 gets 1 for the space before it, 1 for ending the name and 41 -
    // 10 for one space passed: 33. "dc" gets 1 + 1 + 81 = 83. At most four spaces count, so the
    // value is at least 1.
    u += 41 - 10 * spaces;
  }
  return u;
}

}  // namespace

SearchScore ScoreSearch(const std::vector<CString>& words, const CString& displayName, const CString& kindName,
                        const CString& fallback) {
  if (words.empty()) return {true, 0};
  const int n = static_cast<int>(words.size());
  std::vector<std::string> lower;
  for (const CString& w : words) {
    CString l = w;
    lower.push_back(l.MakeLower().str());
  }
  CString nLower = displayName, mLower = kindName;
  const std::string m = mLower.MakeLower().str();
  std::string working = nLower.MakeLower().str();
  int score = 0;
  bool all = true;
  for (int j = 0; j < n; ++j) {
    const std::string& word = lower[static_cast<size_t>(j)];
    const int passes = !m.empty() && m != working ? 2 : 1;
    bool found = false;
    for (int pass = 0; pass < passes && !found; ++pass) {
      if (pass == 1) working = m;
      const size_t v = working.find(word);
      if (v == std::string::npos) continue;
      found = true;
      // With two words the factors are 3 and 2: "dc" and "motor" against "dc motor" give 83 * 3 *
      // 4 + 33 * 2 * 4 = 1260.
      score += (n - j + 1) * WordValue(working, word, v, pass) * 4;
    }
    if (!found) {
      all = false;
      break;
    }
  }
  // A found word adds more than 0, so a score of 0 here means the first word failed. A later
  // failure skips the fallback and returns no match with the partial score.
  if (score == 0 && !all) {
    // The first word is in neither name: every word must be in the help text or description.
    CString f = fallback;
    const std::string text = f.MakeLower().str();
    int found = 0;
    for (const std::string& word : lower) {
      if (text.find(word) == std::string::npos) return {false, 0};
      ++found;
    }
    return {true, found};
  }
  return {all, score};
}

}  // namespace wb::toolbox
