// Searching and replacing in a text buffer, as the text views' find and replace commands do.
//
// A search runs over a block of the text (the whole text, or a selection) line by line, from a
// start position downward or upward, optionally once more from the other end (wrap). Matching
// compares bytes, upper-cased unless the case must match; a whole-word search only takes
// occurrences whose neighbours are no letters, digits or "_".
#pragma once

#include <string>

#include "codeedit/CrystalTextBuffer.h"

namespace wb {

constexpr int kFindMatchCase = 0x1;
constexpr int kFindWholeWord = 0x2;
constexpr int kFindUp = 0x10;

// The first (last) occurrence of pattern in s, -1 when none; an empty pattern is found at 0
// (at the end), except as a whole word, which is never empty.
int FindFirstInString(const std::string& s, const std::string& pattern, bool wholeWord);
int FindLastInString(const std::string& s, const std::string& pattern, bool wholeWord);

// Searches [blockBegin, blockEnd) from start; true with the match's position in found.
bool FindTextInBlock(const CCrystalTextBuffer& buffer, const std::string& text, TextPosition start,
                     TextPosition blockBegin, TextPosition blockEnd, int flags, bool wrap, TextPosition& found);
// The same over the whole text.
bool FindText(const CCrystalTextBuffer& buffer, const std::string& text, TextPosition start, int flags, bool wrap,
              TextPosition& found);

// Replace all, as the replace dialog runs it from a position: in the block (inSelection, the block
// moving with the replacements made on its lines) or in the whole text, searching on from each
// replacement's end and wrapping around once. Each replacement is one undoable edit. It ends once
// the search has come round to where it started, so a replacement that matches the text again
// is not replaced over and over. Returns the number of replacements.
int ReplaceAll(CCrystalTextBuffer& buffer, const std::string& text, const std::string& replacement, int flags,
               TextPosition from, bool inSelection, TextPosition blockBegin, TextPosition blockEnd);

// The go-to-line field: a decimal number with leading blanks and a sign; false when anything
// follows it. The line is then min(line count, number) - 1, at least 0.
bool GotoLineNumber(const CCrystalTextBuffer& buffer, const std::string& field, int& line);

}  // namespace wb
