// Text wrapped into lines of a number of characters, for the boxes that show a text of any
// length (messages, a file's path) in lines of a width of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wb {

// The characters of a UTF-8 text: its bytes but the continuation bytes.
size_t CodePointCount(std::string_view text);

// A text's lines (at line feeds, an empty one kept) each wrapped into lines of at most `width`
// characters (UTF-8 code points; `width` at least 1): at blanks, and a word longer than a line,
// such as a path, after its last '/' that fits, else at the width. The blanks where a line breaks
// are dropped.
std::vector<std::string> WrapText(std::string_view text, size_t width);

}  // namespace wb
