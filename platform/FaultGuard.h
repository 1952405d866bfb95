// A guard around calls into generated machine code.
//
// RunGuarded calls a function on the calling thread with a handler for SIGSEGV, SIGBUS, SIGILL
// and SIGFPE in force. A fault raised inside ends the call at once: the handler records the
// address of the faulting instruction and jumps back (siglongjmp) to RunGuarded, which returns
// false. Faults on other threads, or outside a guarded call, go to the handler that was in place
// before, as if the guard did not exist.
//
// Generated code that keeps values in registers instead of memory may ask for a detour: while a
// guarded call has one set, a fault at an address inside one of its ranges does not end the call
// at once but resumes at the detour's stub with every register as the fault left it; the stub puts
// the registers' values where they belong and faults in turn (ud2), which ends the call with the
// first fault as its record. A fault inside the stub ends the call the same way.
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

struct FaultDetour {
  const void* ranges[2][2] = {};  // [begin, end) twice (an empty range when begin == end)
  const void* stub = nullptr;
};

// Sets the detour of the innermost guarded call of this thread (null: none); it ends with the
// call. Outside a guarded call it does nothing.
void SetFaultDetour(const FaultDetour* detour);

// Calls fn(context); true when it returned, false when it faulted (the fault filled in).
bool RunGuarded(void (*fn)(void*), void* context, GuardedFault* fault = nullptr);

// The same for any callable.
template <typename F>
bool RunGuarded(F&& f, GuardedFault* fault = nullptr) {
  using Fn = std::remove_reference_t<F>;
  return RunGuarded([](void* p) { (*static_cast<Fn*>(p))(); }, static_cast<void*>(&f), fault);
}

}  // namespace wb
