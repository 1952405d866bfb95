// RubyValue: a value of the embedded Ruby interpreter as the rest of the system holds it. It
// is the interpreter's own tagged word (VALUE); headers outside ruby/ use this name so that they
// need not include the interpreter's headers. Ruby values are created, read and kept only on the
// Ruby thread (CRubyInterpreter).
#pragma once

using RubyValue = unsigned long;

namespace wb {
// The interpreter's nil as a constant, for values that start as nil before the interpreter
// runs: its tag differs by word size (Ruby's 64-bit build tags floats in the word as well).
// RubyValue.cpp checks it against the interpreter's headers.
constexpr RubyValue kRubyNil = sizeof(void*) == 8 ? 0x08 : 0x04;

// The interpreter's nil, false and true (taken from its headers by RubyValue.cpp).
RubyValue RubyNil();
RubyValue RubyFalse();
RubyValue RubyTrue();
}  // namespace wb
