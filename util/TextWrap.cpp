// Text wrapped into lines of a number of characters.
#include "util/TextWrap.h"

#include <algorithm>

namespace wb {

size_t CodePointCount(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

namespace {

// The byte offset of the code point `count` of a UTF-8 text (its size when it has fewer).
size_t OffsetOfCodePoint(std::string_view text, size_t count) {
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count-- == 0) return i;
  return text.size();
}

// One line's words into lines of at most `width` characters.
void WrapLine(std::string_view text, size_t width, std::vector<std::string>& lines) {
  std::string line;
  size_t used = 0;
  size_t at = 0;
  const auto flush = [&] {
    lines.push_back(line);
    line.clear();
    used = 0;
  };
  while (at <= text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    size_t length = CodePointCount(word);
    if (used > 0 && used + 1 + length > width) flush();
    // A word longer than a line goes in pieces, each on a line of its own but the last.
    while (length > width) {
      const std::string_view head = word.substr(0, OffsetOfCodePoint(word, width));
      const size_t slash = head.rfind('/');
      const size_t cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : head.size();
      line.assign(word.substr(0, cut));
      flush();
      word.remove_prefix(cut);
      length = CodePointCount(word);
    }
    if (used > 0) {
      line += ' ';
      ++used;
    }
    line.append(word);
    used += length;
  }
  if (used > 0 || lines.empty()) flush();
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, size_t width) {
  width = std::max<size_t>(width, 1);
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    std::vector<std::string> wrapped;
    WrapLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), width, wrapped);
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

}  // namespace wb
