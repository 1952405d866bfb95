// The interpreter's special values, from its headers.
#include "ruby/RubyValue.h"

#include "ruby/RubyApi.h"

namespace wb {
RubyValue RubyNil() { return Qnil; }
RubyValue RubyFalse() { return Qfalse; }
RubyValue RubyTrue() { return Qtrue; }
}  // namespace wb
