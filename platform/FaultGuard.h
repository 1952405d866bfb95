// A guard around calls into generated machine code.
//
// RunGuarded calls a function on the calling thread with a handler for SIGSEGV, SIGBUS, SIGILL
// and SIGFPE in force. A fault raised inside ends the call at once: the handler records the
// address of the faulting instruction and jumps back (siglongjmp) to RunGuarded, which returns
// false. Faults on other threads, or outside a guarded call, go to the handler that was in place
// before, as if the guard did not exist.
//
// The jump skips the frames between RunGuarded and the fault without unwinding them, so the
// guarded function must not hold objects with destructors across the call that may fault (the
// function pointer trampolines below do not).
#pragma once

#include <type_traits>
#include <utility>

namespace wb {

struct GuardedFault {
  int signal = 0;                  // SIGSEGV, SIGBUS, SIGILL or SIGFPE; 0 when none
  const void* address = nullptr;   // the faulting instruction
  const void* dataAddress = nullptr;  // the address the instruction touched (SIGSEGV, SIGBUS)
};

// Calls fn(context); true when it returned, false when it faulted (the fault filled in).
bool RunGuarded(void (*fn)(void*), void* context, GuardedFault* fault = nullptr);

// The same for any callable.
template <typename F>
bool RunGuarded(F&& f, GuardedFault* fault = nullptr) {
  using Fn = std::remove_reference_t<F>;
  return RunGuarded([](void* p) { (*static_cast<Fn*>(p))(); }, static_cast<void*>(&f), fault);
}

}  // namespace wb
