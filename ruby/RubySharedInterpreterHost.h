// The hosting side of the shared interpreter (RubySharedInterpreter.h), for the Ruby host of
// this copy: it publishes the interface while its interpreter runs and starts the threads that
// other copies ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace wb {

struct SharedThreadRequest {
  void (*proc)(void* argument);
  void* argument;
};

// From now on other copies find this copy's interface; a request for a thread calls `wakeHost`,
// after which the hosting thread takes the requests. `putClassSet` takes the script classes of
// the set in place (`previous`, a Ruby hash or 0) out of sight and puts those of `set` in place
// (interpreter thread, under the events' lock).
void PublishSharedInterpreter(std::function<void()> wakeHost, void (*putClassSet)(uintptr_t previous, uintptr_t set));
// Puts a module in front of the interpreter's methods that wait (sleep, `system`, the reads of
// IO, a thread's join, a queue's pop and the like) that gives the events' lock up while they
// wait, when the calling thread runs the code of the copy that holds it. The hosting copy, once,
// before any copy's classes are defined.
void DefineBlockingCallWrappers();
// Other copies no longer find it (the interpreter ends); requests not taken are dropped.
void WithdrawSharedInterpreter();
std::vector<SharedThreadRequest> TakeSharedThreadRequests();

}  // namespace wb
