// The interpreter's C interface, for the sources of ruby/ and components/ruby/ only. Its headers
// replace snprintf and friends with macros of their own unless told not to, and define many
// short macro names, so they are included here, after everything else a source needs, and never from a header that
// other folders include.
#pragma once

#ifndef RUBY_DONT_SUBST
#define RUBY_DONT_SUBST 1
#endif
#include <ruby.h>
#include <ruby/encoding.h>
#include <ruby/thread.h>

#include <type_traits>

#include "ruby/RubyValue.h"

static_assert(std::is_same_v<VALUE, RubyValue>, "RubyValue must be the interpreter's VALUE");
