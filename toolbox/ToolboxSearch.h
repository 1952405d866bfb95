// The toolbox's search: the words of a search text and the score of an item's names against them.
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"

namespace wb::toolbox {

// The words of a search text. Tab, space, ";", ",", CR LF and LF separate words; each piece is
// trimmed and kept when not empty, or when the same separator ended the piece before it (so two
// spaces give an empty word between them, ", " none). A separator at the start gives nothing.
std::vector<CString> SplitSearchWords(const CString& text);

struct SearchScore {
  bool matches = false;
  int score = 0;
};

// Scores the display name and the kind name (both compared in lower case) against the words: a
// word at the start of a name weighs most, one after a space more than one inside a word, and
// earlier words more than later ones; a word found only in the kind name moves the search there
// for the words after it. When the first word is in neither name, every word must occur in the
// fallback text (help text or description), scoring the number of words. No words: 0, kept.
SearchScore ScoreSearch(const std::vector<CString>& words, const CString& displayName, const CString& kindName,
                        const CString& fallback);

}  // namespace wb::toolbox
