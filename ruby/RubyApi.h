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

#include <initializer_list>
#include <type_traits>

#include "ruby/RubyValue.h"

static_assert(std::is_same_v<VALUE, RubyValue>, "RubyValue must be the interpreter's VALUE");

// What the script classes share over that interface.
namespace wb {

// A typed-data record whose objects each own one T, deleted with them: its free function.
template <class T>
void RubyDeleteData(void* data) {
  delete static_cast<T*>(data);
}

// The record of a typed-data class: its name (also the class's, in messages), how its data is
// freed, and optionally marked (the objects it keeps alive) and sized (what it takes beyond
// itself). The data is freed at once when its object is collected.
constexpr rb_data_type_t RubyDataType(const char* name, void (*free)(void*), void (*mark)(void*) = nullptr,
                                      size_t (*size)(const void*) = nullptr) {
  return {name, {mark, free, size, nullptr, {nullptr}}, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY};
}

// An object's data of that record; a TypeError ("uninitialized Name") when it has none.
template <class T>
T& RubyDataOf(VALUE self, const rb_data_type_t& type) {
  auto* data = static_cast<T*>(rb_check_typeddata(self, &type));
  if (!data) rb_raise(rb_eTypeError, "uninitialized %s", type.wrap_struct_name);
  return *data;
}

// A method of a script class, a row of its definition: its name and C function, whose parameters
// give the arity: (int argc, VALUE* argv, VALUE self) takes any number of arguments, (VALUE self,
// VALUE...) one for each VALUE after self.
struct RubyMethod {
  template <class... Args>
  RubyMethod(const char* name, VALUE (*function)(VALUE, Args...))
      : name(name), function(reinterpret_cast<Function>(function)), arity(sizeof...(Args)) {
    static_assert((std::is_same_v<Args, VALUE> && ...), "a method takes its arguments as VALUEs");
  }
  RubyMethod(const char* name, VALUE (*function)(int, VALUE*, VALUE))
      : name(name), function(reinterpret_cast<Function>(function)), arity(-1) {}
  RubyMethod(const char* name, VALUE (*function)(int, const VALUE*, VALUE))
      : name(name), function(reinterpret_cast<Function>(function)), arity(-1) {}

  using Function = VALUE (*)(ANYARGS);
  const char* name;
  Function function;
  int arity;
};

inline void DefineRubyMethods(VALUE klass, std::initializer_list<RubyMethod> methods) {
  for (const RubyMethod& m : methods) (rb_define_method)(klass, m.name, m.function, m.arity);
}

inline void DefineRubySingletonMethods(VALUE klass, std::initializer_list<RubyMethod> methods) {
  for (const RubyMethod& m : methods) (rb_define_singleton_method)(klass, m.name, m.function, m.arity);
}

// Functions that scripts call anywhere (methods of every object, Kernel's), with self first.
inline void DefineRubyGlobalFunctions(std::initializer_list<RubyMethod> functions) {
  for (const RubyMethod& f : functions) (rb_define_global_function)(f.name, f.function, f.arity);
}

// Defines the class `name` under Object with its instance methods and class methods. Its objects
// are made by `allocate`; a class without one makes them only in its own class methods (a
// singleton "new" that wraps the data).
inline VALUE DefineRubyClass(const char* name, VALUE (*allocate)(VALUE), std::initializer_list<RubyMethod> methods,
                             std::initializer_list<RubyMethod> classMethods = {}) {
  VALUE klass = rb_define_class(name, rb_cObject);
  if (allocate)
    rb_define_alloc_func(klass, allocate);
  else
    rb_undef_alloc_func(klass);
  DefineRubyMethods(klass, methods);
  DefineRubySingletonMethods(klass, classMethods);
  return klass;
}

}  // namespace wb
