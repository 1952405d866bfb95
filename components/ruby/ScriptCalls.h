// Calls into a Ruby component's script from the Ruby thread.
#pragma once

#include <vector>

#include "ruby/RubyValue.h"

namespace wb {

// Calls `method` of `receiver` with `args` under protection, timed (switched
// off when it takes longer than the component's time-out) or not; `raised`
// tells whether it raised, and then the answer is nil.
RubyValue CallScriptMethod(RubyValue receiver, const char *method,
                           const std::vector<RubyValue> &args, bool timed,
                           bool &raised);

} // namespace wb
