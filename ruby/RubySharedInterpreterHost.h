// The hosting side of the shared interpreter (RubySharedInterpreter.h), for the Ruby host of
// this copy: it publishes the interface while its interpreter runs and starts the threads that
// other copies ask for.
#pragma once

#include <functional>
#include <vector>

namespace wb {

struct SharedThreadRequest {
  void (*proc)(void* argument);
  void* argument;
};

// From now on other copies find this copy's interface; a request for a thread calls `wakeHost`,
// after which the hosting thread takes the requests.
void PublishSharedInterpreter(std::function<void()> wakeHost);
// Other copies no longer find it (the interpreter ends); requests not taken are dropped.
void WithdrawSharedInterpreter();
std::vector<SharedThreadRequest> TakeSharedThreadRequests();

}  // namespace wb
