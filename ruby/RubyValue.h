// RubyValue: a value of the embedded Ruby interpreter as the rest of the system holds it. It
// is the interpreter's own tagged word (VALUE); headers outside ruby/ use this name so that they
// need not include the interpreter's headers. Ruby values are created, read and kept only on the
// Ruby thread (CRubyInterpreter).
#pragma once

using RubyValue = unsigned long;

namespace wb {
// The interpreter's nil, false and true (taken from its headers by RubyValue.cpp).
RubyValue RubyNil();
RubyValue RubyFalse();
RubyValue RubyTrue();
}  // namespace wb
