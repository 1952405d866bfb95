// Ruby scripts that colour a code editor's text through `parse`.
#pragma once

namespace wbtest {

// Colours every line's first character as a keyword.
inline constexpr const char* kFirstCharacterKeywordParse =
    "def parse(text, format)\n"
    "  text.split(\"\\r\\n\", -1).each do |line|\n"
    "    format.newLine\n"
    "    format.addSection(0, 1, :keyword)\n"
    "    format.endLine(line.length)\n"
    "  end\n"
    "end\n";

}  // namespace wbtest
