// The interpreter's special values, from its headers.
#include "ruby/RubyValue.h"

#include "ruby/RubyApi.h"

static_assert(wb::kRubyNil == Qnil, "the interpreter's nil of this word size");

namespace wb {
RubyValue RubyNil() { return Qnil; }
RubyValue RubyFalse() { return Qfalse; }
RubyValue RubyTrue() { return Qtrue; }
}  // namespace wb
