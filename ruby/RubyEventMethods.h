// The event methods that a Ruby component's script may define, with their argument lists, in
// the order of the code editor's submenu (item i has the command id 61100 + i). Built once, by
// the start-up list of process-wide objects; read-only after that.
#pragma once

#include <span>

#include "platform/CString.h"

struct RubyEventMethod {
  const char* name;
  const char* arguments;  // empty for a method without arguments
};

// The 33 methods, "draw" to "viewSize".
std::span<const RubyEventMethod> RubyEventMethodTable();

namespace wb {
// The first command id of the submenu.
constexpr int kRubyEventMethodCommand = 61100;
// The text that the code editor inserts for the method at `index`: "def name(arguments)",
// an indented empty line and "end", with CR LF line ends; empty for an index out of range.
CString RubyEventMethodText(int index);
}  // namespace wb
