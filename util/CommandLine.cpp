// The Microsoft C runtime's splitting of a command line into arguments.
#include "util/CommandLine.h"

namespace wb {

std::vector<CString> SplitCommandLine(const CString& text) {
  std::vector<CString> arguments;
  const std::string& s = text.str();
  size_t i = 0;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (;;) {
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i >= s.size()) break;
    // A pair of quotes with nothing between them still gets here and reaches the push below, so ""
    // gives one empty argument.
    std::string argument;
    bool quoted = false;
    // White space ends the argument only outside quotes; a quote that is never closed takes in the
    // rest of the text.
    while (i < s.size() && (quoted || !isBlank(s[i]))) {
      if (s[i] == '\\') {
        size_t slashes = 0;
        while (i < s.size() && s[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < s.size() && s[i] == '"') {
          // Three backslashes before a quote give 3 / 2 = 1 backslash and a plain quote. With two,
          // the quote is left unread, and the next pass lets it switch quoting.
          argument.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(slashes, '\\');
        }
        continue;
      }
      if (s[i] == '"') {
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {  // "" inside quotes: one quote
          argument += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += s[i++];
    }
    arguments.emplace_back(std::move(argument));
  }
  return arguments;
}

}  // namespace wb
