/*
 * Finds text in a buffer line by line, replaces it throughout, and turns a typed line number into
 * an index. FindTextInBlock does the searching: it clamps the positions, folds case if asked, and
 * uses the two string helpers for the first or last match on a line. FindText runs it over the
 * whole buffer, and ReplaceAll calls it repeatedly while the text changes underneath. As each line
 * is searched by itself, no match spans two lines.
 */
#include "codeedit/TextSearch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace wb {

namespace {

bool TextSearchIsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsWholeAt(const std::string& s, size_t at, size_t n) {
  return (at == 0 || !TextSearchIsWordChar(s[at - 1])) && (at + n >= s.size() || !TextSearchIsWordChar(s[at + n]));
}

// Converts byte by byte and keeps the length, so a column found in the folded text is valid in the
// original.
std::string TextSearchUpper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int FindFirstInString(const std::string& s, const std::string& pattern, bool wholeWord) {
  if (pattern.empty()) return wholeWord ? -1 : 0;
  // A rejected candidate moves the search on by one character only, so a whole word overlapping it
  // is still found.
  for (size_t at = s.find(pattern); at != std::string::npos; at = s.find(pattern, at + 1))
    if (!wholeWord || IsWholeAt(s, at, pattern.size())) return static_cast<int>(at);
  return -1;
}

int FindLastInString(const std::string& s, const std::string& pattern, bool wholeWord) {
  if (pattern.empty()) return wholeWord ? -1 : static_cast<int>(s.size());
  int last = -1;
  for (size_t from = 0;;) {
    const int at = FindFirstInString(s.substr(from), pattern, wholeWord);
    if (at < 0) return last;
    last = static_cast<int>(from) + at;
    from = static_cast<size_t>(last) + pattern.size();
  }
}

bool FindTextInBlock(const CCrystalTextBuffer& buffer, const std::string& text, TextPosition start,
                     TextPosition blockBegin, TextPosition blockEnd, int flags, bool wrap, TextPosition& found) {
  if (blockBegin == blockEnd) return false;
  blockBegin = buffer.Clamp(blockBegin);
  blockEnd = buffer.Clamp(blockEnd);
  start = buffer.Clamp(start);
  // A start before the block moves to its beginning; the wrapped pass begins there too, or at the
  // block's end when searching upward.
  if (start < blockBegin) start = blockBegin;
  const bool matchCase = flags & kFindMatchCase;
  const bool whole = flags & kFindWholeWord;
  const std::string pattern = matchCase ? text : TextSearchUpper(text);
  const auto lineText = [&](int line) { return matchCase ? buffer.GetLine(line) : TextSearchUpper(buffer.GetLine(line)); };
  // A match ends within the block.
  const auto inBlock = [&](int line, int ch) {
    return !(blockEnd < TextPosition{ch + static_cast<int>(pattern.size()), line}) && !(TextPosition{ch, line} < blockBegin);
  };
  if (!(flags & kFindUp)) {
    for (int pass = 0; pass < (wrap ? 2 : 1); ++pass) {
      const TextPosition from = pass == 0 ? start : blockBegin;
      for (int line = from.line; line <= blockEnd.line; ++line) {
        const std::string s = lineText(line);
        const int col = line == from.line ? from.ch : 0;
        if (col >= static_cast<int>(s.size()) && !s.empty()) continue;
        const int at = FindFirstInString(s.substr(static_cast<size_t>(std::min<int>(col, static_cast<int>(s.size())))),
                                         pattern, whole);
        if (at < 0) continue;
        const int ch = col + at;
        // Matches on a line come in rising order, so once the first one passes the block's end no
        // later one can fit, and this pass is over.
        if (!inBlock(line, ch)) break;
        found = {ch, line};
        return true;
      }
    }
    return false;
  }
  // Upward: the last match that ends before the start on its line, then the lines above.
  for (int pass = 0; pass < (wrap ? 2 : 1); ++pass) {
    const TextPosition from = pass == 0 ? start : blockEnd;
    for (int line = from.line; line >= blockBegin.line; --line) {
      std::string s = lineText(line);
      if (line == from.line) s.resize(std::min<size_t>(s.size(), static_cast<size_t>(from.ch)));
      // The cursor stands at the end of the match found last: that match is not found again.
      if (pass == 0 && line == from.line && s.size() >= pattern.size()) s.resize(s.size() - 1);
      const int at = FindLastInString(s, pattern, whole);
      if (at < 0 || !inBlock(line, at)) continue;
      found = {at, line};
      return true;
    }
  }
  return false;
}

bool FindText(const CCrystalTextBuffer& buffer, const std::string& text, TextPosition start, int flags, bool wrap,
              TextPosition& found) {
  return FindTextInBlock(buffer, text, start, {0, 0}, buffer.End(), flags, wrap, found);
}

int ReplaceAll(CCrystalTextBuffer& buffer, const std::string& text, const std::string& replacement, int flags,
               TextPosition from, bool inSelection, TextPosition blockBegin, TextPosition blockEnd) {
  if (text.empty()) return 0;
  // The loop relies on matches coming in forward order; an upward flag would break its test for
  // having wrapped.
  flags &= ~kFindUp;
  if (!inSelection) {
    blockBegin = {0, 0};
    blockEnd = buffer.End();
  }
  const int delta = static_cast<int>(replacement.size()) - static_cast<int>(text.size());
  TextPosition origin = buffer.Clamp(from);  // where the search started; it moves with the text
  TextPosition at = origin;
  bool wrapped = false;
  int count = 0;
  for (;;) {
    TextPosition found;
    if (!FindTextInBlock(buffer, text, at, blockBegin, blockEnd, flags, !inSelection && !wrapped, found)) break;
    // A forward search returns a position before its start only by going round the end. From then
    // on wrapping is off, and origin is the limit.
    if (found < at) wrapped = true;
    // Once round, the search ends where it began.
    if (wrapped && !(found < origin)) break;
    if (wrapped && TextPosition{found.ch + static_cast<int>(text.size()), found.line} > origin) break;
    buffer.BeginUndoGroup(false);
    buffer.DeleteText(found, {found.ch + static_cast<int>(text.size()), found.line}, kActionReplace);
    TextPosition end;
    buffer.InsertText(found, CString(replacement.c_str()), kActionReplace, &end);
    buffer.FlushUndoGroup();
    ++count;
    // Positions behind the match on its line shift with the text: replacing "cat" by "tiger" at
    // column 4 moves an origin at column 10 to 12. One at the match's start stays.
    for (TextPosition* p : {&blockBegin, &blockEnd, &origin})
      if (p->line == found.line && p->ch > found.ch) p->ch += delta;
    if (!inSelection) blockEnd = buffer.End();
    // Going on behind the inserted text keeps a replacement that contains the pattern, such as "a"
    // by "aa", from being matched again.
    at = end;
  }
  return count;
}

bool GotoLineNumber(const CCrystalTextBuffer& buffer, const std::string& field, int& line) {
  const char* s = field.c_str();
  char* end = nullptr;
  const long long n = std::strtoll(s, &end, 10);
  if (end == s || *end != '\0') return false;
  // The typed number counts from 1, the result from 0: in a buffer of 120 lines, "500" gives 119
  // and "0" gives 0. Text that is not wholly a number leaves line untouched.
  line = static_cast<int>(std::max<long long>(0, std::min<long long>(buffer.GetLineCount(), n) - 1));
  return true;
}

}  // namespace wb
